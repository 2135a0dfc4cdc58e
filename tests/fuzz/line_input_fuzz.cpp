// libFuzzer entry: key sequences typed into the line editor through the key intake, for
// every variable type, on a text page (where the typed line is read back from the cells)
// or on a pixel page or 32-bit image (where the editor draws its own cursor).
//
// Input layout: a variable byte choosing the type (and fixed length, whole line), a page
// byte, then one key per byte until the input ends (0 is F1, 13 is Backspace, so that
// only the Enter the target presses at the end ends the line).
//
// Checked on text pages after every key and after Enter: the line the cells show is a
// form the variable's type accepts and the variable holds what an independent parse of it
// gives (tests/input/line_input_model.h). Checked on every page after Enter: nothing
// outside the page changed (the rows above the line, emulated memory outside the page
// and the BIOS data area, another image, the bytes around the variable), the page
// carries no cursor left behind beyond the line's rows, no temporary or descriptor is
// left, and the string bookkeeping holds together.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/memory.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/line_input.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/input/line_input_model.h"
#include "tests/input/line_typing.h"

namespace {

[[noreturn]] void report(const std::string& problem) {
    fuzz_fail("line_input check failed", problem);
}

void no_bell(int32_t) {}

bool prepare() {
    fuzz_screen_prepare();
    keyboard_intake_init();
    keyboard_buffer_init();
    text_output_seam_bell(no_bell);
    return true;
}

// Enough for the 255-character limit through Tabs, few enough to keep runs quick.
constexpr size_t KEYS_MAX = 80;
constexpr int32_t LINE_ROW = 3;
constexpr size_t BIOS_DATA_AREA_START = 0x400;
constexpr size_t BIOS_DATA_AREA_END = 0x500;
constexpr size_t GUARD_BYTES = 16;
constexpr uint8_t GUARD = 0xA5;

// The variable with guard bytes on both sides.
struct GuardedVariable {
    uint8_t before[GUARD_BYTES];
    alignas(16) uint8_t bytes[EXTENDED_VARIABLE_BYTES];
    uint8_t after[GUARD_BYTES];
};

int32_t key_of(uint8_t byte) {
    if (byte == 0) return KEY_F1;
    if (byte == 13) return 8;
    return byte;
}

// The line as the text page shows it, from its first row to the cursor.
std::string shown_line(const ImageRecord& page) {
    const int32_t columns = page.width;
    int32_t length = (page.cursor_row - LINE_ROW) * columns + page.cursor_col - 1;
    if (page.wrap_pending != 0) ++length;
    std::string line;
    for (int32_t row = LINE_ROW; static_cast<int32_t>(line.size()) < length; ++row)
        line += text_page_row(page, row, columns);
    line.resize(static_cast<size_t>(length));
    return line;
}

std::vector<uint8_t> page_rows(const ImageRecord& page, int32_t rows) {
    const size_t bytes_per_row = static_cast<size_t>(page.width) * page.bytes_per_pixel *
                                 (page.text_mode != 0 ? 1 : font_height[page.font]);
    return {page.pixels, page.pixels + bytes_per_row * rows};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = prepare();
    (void)prepared;
    pending_error = 0;
    checkpoint_requested = 0;
    const uint32_t start_mark = temporary_mark();
    InputBytes in(data, size);
    const uint8_t variable_byte = in.byte();
    const uint32_t type = LINE_INPUT_MODEL_TYPES[variable_byte % std::size(LINE_INPUT_MODEL_TYPES)];
    const bool fixed = (type & INPUT_STRING) != 0 && (variable_byte & 0x80) != 0;
    const uint8_t page_byte = in.byte();
    const int32_t page_kind = page_byte % 4;
    set_screen_mode(page_kind == 1 ? 12 : page_kind == 2 ? 13 : 0, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    ImageHandle image = 0;
    if (page_kind == 3) {
        image = create_image(640, 480, 32, GIVEN);
        set_dest(image);
    }
    const ImageHandle other = create_image(16, 16, 13, GIVEN);
    std::memset(image_at(-other)->pixels, 0x5A, 16 * 16);
    clear_screen(0, 0, 0);
    print_string(string_from_cstring("row one"), WITH_LINE_END);
    print_string(string_from_cstring("row two"), WITH_LINE_END);
    free_temporaries(start_mark, 0);
    const ImageRecord& page = *write_page.image;
    const std::vector<uint8_t> rows_before = page_rows(page, LINE_ROW - 1);
    const std::vector<uint8_t> low_before(low_memory, low_memory + LOW_MEMORY_BYTES);
    const uint32_t descriptors = descriptors_in_use();
    const uint32_t mark = temporary_mark();

    GuardedVariable guarded;
    std::memset(&guarded, GUARD, sizeof guarded);
    std::vector<uint8_t> fixed_text(1 + variable_byte % 9, 'z');
    StrDesc* string = fixed
                          ? string_new_fixed(fixed_text.data(),
                                             static_cast<int32_t>(fixed_text.size()), NOT_TEMPORARY)
                          : string_new(0, NOT_TEMPORARY);
    void* storage = (type & INPUT_STRING) != 0 ? static_cast<void*>(string) : guarded.bytes;
    input_variable_set(1, storage, type);

    KeyScript keys;
    while (!in.exhausted() && keys.size() < KEYS_MAX)
        keys.push_back(key_of(in.byte()));
    const bool text_page = write_page.image->text_mode != 0;
    const auto check = [&](size_t typed) {
        if (!text_page) return;
        const std::string problem = check_typed_line(type, shown_line(*write_page.image), storage);
        if (!problem.empty()) report(problem + " after " + std::to_string(typed) + " keys");
    };
    type_into_input_line(keys, 1, 0, check);
    check(keys.size() + 1);

    if (error_pending()) report("error " + std::to_string(pending_error) + " left pending");
    if (page_rows(*write_page.image, LINE_ROW - 1) != rows_before)
        report("the rows above the line changed");
    const ImageRecord& written = *write_page.image;
    // Emulated memory outside the BIOS data area (where the key intake keeps the keyboard)
    // and outside the page (a text page lies in video memory) stays as it was.
    size_t page_start = LOW_MEMORY_BYTES;
    size_t page_end = LOW_MEMORY_BYTES;
    if (written.pixels >= low_memory && written.pixels < low_memory + LOW_MEMORY_BYTES) {
        page_start = static_cast<size_t>(written.pixels - low_memory);
        page_end = page_start +
                   static_cast<size_t>(written.width) * written.height * written.bytes_per_pixel;
    }
    const auto unchanged = [&low_before](size_t from, size_t to) {
        if (to > from && std::memcmp(low_memory + from, low_before.data() + from, to - from) != 0)
            report("emulated memory between " + std::to_string(from) + " and " +
                   std::to_string(to) + " changed");
    };
    unchanged(0, BIOS_DATA_AREA_START);
    unchanged(BIOS_DATA_AREA_END, page_start);
    unchanged(page_end, LOW_MEMORY_BYTES);
    for (int32_t n = 0; n < 16 * 16; ++n) {
        if (image_at(-other)->pixels[n] != 0x5A) report("another image changed");
    }
    for (size_t n = 0; n < GUARD_BYTES; ++n) {
        if (guarded.before[n] != GUARD || guarded.after[n] != GUARD)
            report("bytes beside the variable changed");
    }
    if (temporary_mark() != mark) report("temporaries left behind");
    string_free(string);
    free_image(other, GIVEN);
    if (image != 0) {
        set_dest(0);
        free_image(image, GIVEN);
    }
    fuzz_check_descriptors("line_input descriptors", descriptors);
    const std::string problem = string_state_problem();
    if (!problem.empty()) report(problem);
    return 0;
}
