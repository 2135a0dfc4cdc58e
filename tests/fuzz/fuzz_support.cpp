// Set-up and failure reports shared by the fuzz targets.
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/memory.h"
#include "runtime/files/files.h"
#include "runtime/platform/message_box.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/images.h"
#include "runtime/screen/screen.h"
#include "runtime/strings/strings.h"

// Always returns true, so a caller can keep the result in a function-local static and the set-up
// runs only on the first input.
bool fuzz_strings_prepare() {
    message_box_seam_install({});
    low_memory_init();
    string_tables_init();
    strings_init();
    return true;
}

void fuzz_fail(const char* check, const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", check, problem.c_str());
    std::fflush(stderr);
    std::abort();
}

void fuzz_check_descriptors(const char* check, uint32_t before) {
    if (descriptors_in_use() == before) return;
    // descriptors_in_use is called again for the message, so the report shows the count as it
    // stands when the check fails.
    fuzz_fail(check, std::to_string(descriptors_in_use()) +
                         " descriptors in use after the input, " + std::to_string(before) +
                         " before it");
}

bool fuzz_screen_prepare() {
    fuzz_strings_prepare();
    font_metrics_init();
    image_table_init();
    palettes_init();
    screen_init_first_mode();
    return true;
}

void fuzz_settle_errors() {
    pending_error = 0;
    checkpoint_requested = 0;
}

void fuzz_screen_mode(int32_t mode) {
    set_screen_mode(mode, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
}

bool fuzz_files_prepare(const char* check, const std::string& path) {
    fuzz_strings_prepare();
    file_layer_init();
    if (path.empty()) fuzz_fail(check, "no scratch directory");
    // After this, the relative names that fuzz_write_file opens resolve inside the scratch
    // directory.
    if (chdir(path.c_str()) != 0) fuzz_fail(check, "cannot enter the scratch directory");
    return true;
}

void fuzz_write_file(const char* check, const char* name, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) fuzz_fail(check, "cannot write the file");
    // An empty input skips fwrite and leaves an empty file, so data is never handed to fwrite when
    // there is nothing to write.
    if (size > 0 && std::fwrite(data, 1, size, file) != size) fuzz_fail(check, "short write");
    std::fclose(file);
}

void fuzz_choose_page(InputBytes& in, const char* check) {
    constexpr int32_t SCREEN_MODES[] = {0, 1, 2, 7, 8, 9, 10, 11, 12, 13};
    const uint8_t kind = in.byte();
    // An odd page byte passes through mode 12 and an even one through mode 13 before mode 0, so
    // the mode asked for next is entered from text mode. For example, byte 6 goes to 13, then 0,
    // then a table mode because 6 % 3 == 0; byte 7 goes to 12, then 0, then an image.
    fuzz_screen_mode(kind & 1 ? 12 : 13);
    fuzz_screen_mode(0);
    auto_tall_text = 0;
    if (kind % 3 == 0) {
        fuzz_screen_mode(SCREEN_MODES[in.byte() % std::size(SCREEN_MODES)]);
    } else {
        constexpr int32_t IMAGE_MODES[] = {13, 256, 12, 11, 1, 2, 10, 32, 32};
        const int32_t mode = IMAGE_MODES[in.byte() % std::size(IMAGE_MODES)];
        // Width falls in 1 to 211 and height in 1 to 157; for example, byte 255 gives width 1 +
        // 255 % 211 = 45.
        const int32_t width = 1 + in.byte() % 211;
        const int32_t height = 1 + in.byte() % 157;
        const ImageHandle handle = create_image(width, height, mode, GIVEN);
        // Only a handle below -1 counts as a made image; -1 or anything above it fails the input.
        if (handle >= -1) fuzz_fail(check, "no image could be made");
        set_dest(handle);
    }
    // The source page is set to the new write page, so both selections name the same page.
    set_source(get_dest());
}

void fuzz_start_on_page(InputBytes& in, const char* check) {
    static const bool prepared = fuzz_screen_prepare();
    (void)prepared;
    // Errors are cleared both before and after building the page, so an error raised while making
    // it does not block the input's first statement.
    fuzz_settle_errors();
    fuzz_choose_page(in, check);
    fuzz_settle_errors();
}

namespace {

size_t page_size(const ImageRecord& p) {
    // The width is widened to size_t before the multiplication, so the whole product is computed
    // in size_t.
    return static_cast<size_t>(p.width) * p.height * p.bytes_per_pixel;
}

}  // namespace

WritePageGuard::WritePageGuard()
    : memory_(low_memory, low_memory + LOW_MEMORY_BYTES),
      page_(write_page.image->pixels, write_page.image->pixels + page_size(*write_page.image)),
      page_offset_(write_page.image->pixels - low_memory),
      text_page_(write_page.image->text_mode != 0) {}

void WritePageGuard::check(const char* check, const char* text_page_changed) const {
    const ImageRecord& p = *write_page.image;
    const size_t bytes = page_.size();
    if (text_page_ && std::memcmp(page_.data(), p.pixels, bytes) != 0)
        fuzz_fail(check, text_page_changed);
    // The expected image is the snapshot, with a non-text page's own bytes taken from memory as it
    // is now, so writes inside that page pass. Changes anywhere else, or anywhere on a text page,
    // fail.
    std::vector<uint8_t> expected = memory_;
    const bool in_video_memory =
        page_offset_ >= 0 && page_offset_ < static_cast<int64_t>(LOW_MEMORY_BYTES);
    if (in_video_memory && !text_page_)
        std::memcpy(expected.data() + page_offset_, low_memory + page_offset_, bytes);
    if (std::memcmp(expected.data(), low_memory, LOW_MEMORY_BYTES) != 0) {
        const auto [a, b] = std::mismatch(expected.begin(), expected.end(), low_memory);
        fuzz_fail(check, "emulated memory changed at " + std::to_string(a - expected.begin()));
    }
}

void fuzz_release_pages() {
    // All images are freed first, then both selections go back to 0, so neither is left naming a
    // freed image.
    free_all_images();
    set_dest(0);
    set_source(0);
}
