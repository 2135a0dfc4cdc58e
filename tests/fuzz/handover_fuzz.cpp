// libFuzzer entry: any bytes as a chain hand-over file, read by the check at the entry of
// a program that starts on the start-up text screen with the chain tag on its command
// line.
//
// Each input becomes the file chain000.tmp in a scratch directory that is the working
// directory, and the check runs on it. Checked afterwards: the tag has left the command
// line; the error left, if any, is one the hand-over's statements raise; every screen
// page has its buffer, its cursor and text window on the page, its viewport inside the
// page and finite graphics numbers; the three selections name valid images; no image the
// hand-over made is left behind unreachable; no temporary string is left. Reads and
// writes past a buffer are AddressSanitizer's to catch.
//
// The check may change the working directory to anything the file names; the target goes
// back to the scratch directory after every input, so the next file lands there again.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/process/chain_handover.h"
#include "runtime/process/process.h"
#include "runtime/screen/screen.h"
#include "runtime/strings/strings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scratch_directory.h"

namespace {

constexpr char FILE_NAME[] = "chain000.tmp";

// The working directory of every input; removed with what is left in it when the run ends.
const ScratchDirectory scratch("handover-fuzz");

[[noreturn]] void report(const std::string& problem) {
    fuzz_fail("handover check failed", problem);
}

bool prepare() {
    fuzz_strings_prepare();
    font_metrics_init();
    palettes_init();
    if (!scratch.ok()) report("no scratch directory");
    if (chdir(scratch.path().c_str()) != 0) report("cannot enter the scratch directory");
    return true;
}

void write_file(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(FILE_NAME, "wb");
    if (file == nullptr) report("cannot write the hand-over file");
    if (size > 0 && std::fwrite(data, 1, size, file) != size) report("short write");
    std::fclose(file);
}

void set_command_line(const std::string& text) {
    if (command_line() != nullptr) string_free(command_line());
    std::string argument = text;
    char program[] = "gravewick";
    char* argv[] = {program, argument.data()};
    command_line_build(2, argv);
}

void check_page(int32_t number, const ImageRecord& p) {
    const std::string page = "page " + std::to_string(number) + ": ";
    if (p.valid == 0 || p.pixels == nullptr) report(page + "no buffer");
    const int32_t rows = std::max(image_text_rows(p), 1);
    const int32_t columns = std::max(image_text_columns(p), 1);
    if (p.cursor_row < 1 || p.cursor_row > rows || p.cursor_col < 1 || p.cursor_col > columns) {
        report(page + "cursor at row " + std::to_string(p.cursor_row) + " column " +
               std::to_string(p.cursor_col) + " of " + std::to_string(rows) + " by " +
               std::to_string(columns));
    }
    if (p.text_top < 1 || p.text_top > p.text_bottom || p.text_bottom > rows) {
        report(page + "text window " + std::to_string(p.text_top) + " to " +
               std::to_string(p.text_bottom) + " of " + std::to_string(rows) + " rows");
    }
    if (p.text_mode == 0 && (p.view_x1 < 0 || p.view_x1 > p.view_x2 || p.view_x2 >= p.width ||
                             p.view_y1 < 0 || p.view_y1 > p.view_y2 || p.view_y2 >= p.height)) {
        report(page + "viewport off the page");
    }
    const double numbers[] = {p.gfx_x,          p.gfx_y,           p.window_scale_x,
                              p.window_scale_y, p.window_offset_x, p.window_offset_y,
                              p.draw_angle,     p.draw_scale};
    for (double value : numbers) {
        if (!std::isfinite(value)) report(page + "a graphics number that is not finite");
    }
    if (p.print_mode < PRINT_KEEP_BACKGROUND || p.print_mode > PRINT_FILL_BACKGROUND)
        report(page + "print mode " + std::to_string(p.print_mode));
}

void check_screen() {
    if (page_table.slots[0] == 0) report("no page 0");
    for (int32_t n = 0; n < page_table.size; ++n) {
        if (page_table.slots[n] != 0) check_page(n, *image_at(page_table.slots[n]));
    }
    const ImageRecord* selections[] = {write_page.image, source_image.image, display_page.load()};
    for (const ImageRecord* image : selections) {
        if (image == nullptr || image->valid == 0) report("a selection names no image");
    }
    for (int32_t slot = 2; slot < image_table.handed_out; ++slot) {
        const ImageRecord& image = *image_at(slot);
        if (image.valid != 0 && (image.image_flags & SCREEN_PAGE) == 0)
            report("image slot " + std::to_string(slot) + " left behind");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = prepare();
    (void)prepared;
    pending_error = 0;
    checkpoint_requested = 0;
    image_table_init();
    screen_init_first_mode();
    set_command_line(std::string("arg ") + CHAIN_TAG + "000.tmp");
    const uint32_t descriptors_before = descriptors_in_use();
    write_file(data, size);

    chain_handover_check();

    const ErrorCode error = pending_error;
    if (error != 0 && error != ERROR_ILLEGAL_FUNCTION_CALL && error != ERROR_OUT_OF_MEMORY &&
        error != ERROR_INVALID_HANDLE && error != 76) {
        report("error " + std::to_string(error));
    }
    if (string_copy_of(command_line()) != "arg") report("the tag is still on the command line");
    check_screen();
    fuzz_check_descriptors("handover", descriptors_before);

    if (chdir(scratch.path().c_str()) != 0) report("cannot go back to the scratch directory");
    unlink(FILE_NAME);
    pending_error = 0;
    checkpoint_requested = 0;
    return 0;
}
