// The line editor's main loop: the check of each new line with its take-back and redraw,
// the key reading (owed Tab spaces, standard input on a console page, the keyboard buffer
// otherwise), the cursor the editor draws itself on pixel pages, and every key's action.
#include <atomic>
#include <cstring>

#include "runtime/core/lifecycle.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/private/line_editor.h"
#include "runtime/input/waits.h"
#include "runtime/platform/standard_input.h"
#include "runtime/platform/thread.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/images.h"
#include "runtime/screen/pixels.h"
#include "runtime/screen/text_output.h"
#include "runtime/strings/strings.h"

namespace {

// Each pass of the key wait sleeps this long unless a key (or the exit) wakes it first.
constexpr int32_t KEY_WAIT_MS = 10;
// Fonts from this number up are loaded ones, which get a bar cursor.
constexpr int32_t FIRST_BAR_CURSOR_FONT = 32;
// A blinking cursor shows while this bit of the millisecond clock is 0.
constexpr int64_t BLINK_BIT = 1 << 9;

constexpr uint8_t KEY_BELL = 7;
constexpr uint8_t KEY_BACKSPACE = 8;
constexpr uint8_t KEY_TAB = 9;
constexpr uint8_t KEY_LINE_FEED = 10;
constexpr uint8_t KEY_ENTER = 13;
constexpr int32_t TAB_WIDTH = 8;

void (*before_key_seam)() = nullptr;

ImageRecord& page() {
    return *write_page.image;
}

void set_text(StrDesc* s, std::string_view text) {
    string_assign(s, string_from_literal(text.data(), static_cast<int32_t>(text.size())));
}

// ---------------------------------------------------------------------------------------
// The cursor on pixel pages: the cell at the text cursor inverted against the foreground.
// ---------------------------------------------------------------------------------------

bool is_pixel_page(const ImageRecord& image) {
    return image.text_mode == 0 && image.console == 0;
}

// Loaded fonts and pages of 256 or more colours get a one-pixel bar that blinks; the
// others a whole cell that stays.
bool bar_cursor(const ImageRecord& image) {
    return image.font >= FIRST_BAR_CURSOR_FONT || image.bytes_per_pixel == 4 ||
           image.bits_per_pixel == 8;
}

void invert_cursor_cell() {
    ImageRecord& image = page();
    const int32_t cell_width = font_width[image.font];
    const int32_t cell_height = font_height[image.font];
    const int32_t left = (cursor_column() - 1) * cell_width;
    const int32_t top = (cursor_line() - 1) * cell_height;
    const int32_t width = bar_cursor(image) ? 1 : cell_width;
    const auto foreground = static_cast<uint32_t>(image.fg);
    // The inversion replaces pixels outright: with blending on, a 32-bit page would mix
    // the inverted colour in instead, and the second inversion would not undo the first.
    const uint8_t no_blend = image.no_blend;
    image.no_blend = 1;
    for (int32_t y = top; y < top + cell_height && y < image.height; ++y) {
        for (int32_t x = left; x < left + width && x < image.width; ++x) {
            const size_t at = static_cast<size_t>(y) * image.width + x;
            uint32_t pixel = 0;
            if (image.bytes_per_pixel == 4) {
                std::memcpy(&pixel, image.pixels + at * 4, sizeof pixel);
            } else {
                pixel = image.pixels[at];
            }
            store_pixel(image, x, y, pixel ^ foreground);
        }
    }
    image.no_blend = no_blend;
}

// Draws the cursor, or blinks it, while the editor waits for a key.
void show_cursor(LineEditor& editor) {
    const ImageRecord& image = page();
    if (!is_pixel_page(image)) return;
    const bool wanted = !bar_cursor(image) || (clock_ms() & BLINK_BIT) == 0;
    if (wanted != editor.cursor_drawn) {
        invert_cursor_cell();
        editor.cursor_drawn = wanted;
    }
}

void remove_cursor(LineEditor& editor) {
    if (!editor.cursor_drawn) return;
    invert_cursor_cell();
    editor.cursor_drawn = false;
}

// ---------------------------------------------------------------------------------------
// Checking the line and taking back what cannot stand
// ---------------------------------------------------------------------------------------

// Splits the candidate and checks (and stores) the field being typed.
bool candidate_acceptable(LineEditor& editor) {
    const auto count = static_cast<int32_t>(editor.variables.size());
    if (!split_line(string_view_of(editor.candidate), count, editor.split, editor.fields))
        return false;
    const size_t last = editor.fields.size() - 1;
    return accept_field(editor.fields[last], editor.variables[last]);
}

// Shows the candidate afresh: the page as the call found it with the candidate printed
// from the starting cursor, composed on the scratch page and copied over in one step, so
// that the page never shows a half-drawn line.
void redraw(LineEditor& editor) {
    copy_page(editor.snapshot, editor.scratch);
    set_dest(editor.scratch);
    ImageRecord& scratch = page();
    scratch.cursor_col = editor.start_column;
    scratch.cursor_row = editor.start_row;
    scratch.wrap_pending = editor.start_wrap_pending;
    for (int32_t at = 0; at < editor.candidate->length; ++at) {
        editor.scratch_character->text[0] = editor.candidate->text[at];
        print_string(editor.scratch_character, WITHOUT_LINE_END);
    }
    const int16_t column = page().cursor_col;
    const int16_t row = page().cursor_row;
    const uint8_t wrap_pending = page().wrap_pending;
    set_dest(editor.page);
    copy_page(editor.scratch, editor.page);
    page().cursor_col = column;
    page().cursor_row = row;
    page().wrap_pending = wrap_pending;
}

// Takes the last character back off the candidate and redraws; nothing on an empty line.
void take_back(LineEditor& editor) {
    if (editor.candidate->length == 0) return;
    std::string line(string_view_of(editor.candidate));
    line.pop_back();
    set_text(editor.candidate, line);
    // A console shows no line of its own to redraw: what was typed went to standard input.
    if (page().console == 0) redraw(editor);
}

// ---------------------------------------------------------------------------------------
// Reading a key
// ---------------------------------------------------------------------------------------

bool exit_begun() {
    return exit_in_progress.load(std::memory_order_acquire) != 0;
}

// One pass of the wait: a character, or -1 when none came.
int32_t poll_key(LineEditor& editor) {
    if (editor.owed_spaces > 0) {
        --editor.owed_spaces;
        return ' ';
    }
    if (page().console != 0) {
        const int32_t byte = platform_read_input_byte(KEY_WAIT_MS);
        return byte == KEY_LINE_FEED ? KEY_ENTER : byte;
    }
    const uint32_t seen = platform_wake_sequence();
    if (keyboard_buffer_count() == 0) {
        if (before_key_seam != nullptr) before_key_seam();
        platform_wait_for_wake(seen, int64_t{KEY_WAIT_MS} * 1000);
    }
    // The single-key read parks the program once the exit has begun; the editor returns
    // instead, so that the caller's checkpoint parks it.
    if (exit_begun()) return -1;
    const StrDesc* key = read_key();
    return key->length == 1 ? key->text[0] : -1;
}

// Waits for a key of one character (extended keys are ignored); false when the process
// began to end meanwhile.
bool read_one_key(LineEditor& editor, uint8_t& key) {
    for (;;) {
        show_cursor(editor);
        const int32_t polled = poll_key(editor);
        free_temporaries(editor.temporary_mark, 0);
        if (exit_begun()) return false;
        if (polled >= 0) {
            remove_cursor(editor);
            key = static_cast<uint8_t>(polled);
            return true;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Acting on a key
// ---------------------------------------------------------------------------------------

void print_character(LineEditor& editor, uint8_t character) {
    editor.scratch_character->text[0] = character;
    print_string(editor.scratch_character, WITHOUT_LINE_END);
}

// Adds a typed character to the line: echoed at once and checked on the next pass.
void type_character(LineEditor& editor, uint8_t character) {
    if (editor.accepted->length >= INPUT_LINE_MAX_LENGTH) return;
    std::string line(string_view_of(editor.accepted));
    line += static_cast<char>(character);
    set_text(editor.accepted, line);
    if (page().console == 0) print_character(editor, character);
    set_text(editor.candidate, line);
}

}  // namespace

void input_line_seam_before_key(void (*before_key)()) {
    before_key_seam = before_key;
}

EditorEnd run_line_editor(LineEditor& editor) {
    for (;;) {
        if (!candidate_acceptable(editor)) {
            take_back(editor);
            continue;
        }
        string_assign(editor.accepted, editor.candidate);
        uint8_t key = 0;
        if (!read_one_key(editor, key)) return EditorEnd::PROCESS_ENDING;
        switch (key) {
            case KEY_BELL:
                print_character(editor, key);
                break;
            case KEY_LINE_FEED:
            case 11:
            case 12:
            case 28:
            case 29:
            case 30:
            case 31:
                break;  // cursor-moving codes that have no place in a typed line
            case KEY_TAB:
                editor.owed_spaces = TAB_WIDTH - editor.accepted->length % TAB_WIDTH;
                break;
            case KEY_ENTER:
                return EditorEnd::ENTER;
            case KEY_BACKSPACE:
                take_back(editor);
                break;
            default:
                type_character(editor, key);
                break;
        }
    }
}
