/*
 * Drives the line editor from a script of keys on the calling thread. type_into_input_line_then
 * stores the script and look in the shared Typing state, installs before_key as the editor's wait
 * seam, runs the statement, then removes the seam and clears the state. At each wait, before_key
 * lets look see the page and then presses the next key, or Enter once the script runs out. Codes
 * up to 255 go through normalize_char_key; larger ones go through key_down and key_up.
 */
#include "tests/input/line_typing.h"

#include "runtime/input/keyboard.h"
#include "runtime/input/line_input.h"

namespace {

struct Typing {
    const KeyScript* keys = nullptr;
    size_t next = 0;
    const std::function<void(size_t)>* look = nullptr;
};

Typing typing;

void press(int32_t code) {
    if (code <= 255) {
        normalize_char_key(code, KeyDirection::PRESSED, {});
        normalize_char_key(code, KeyDirection::RELEASED, {});
    } else {
        key_down(code);
        key_up(code);
    }
}

void before_key() {
    // look is called only while next <= size: before each key, and once after the last, but not
    // again while Enter keeps being pressed.
    if (typing.look != nullptr && *typing.look && typing.next <= typing.keys->size())
        (*typing.look)(typing.next);
    if (typing.next < typing.keys->size()) {
        press((*typing.keys)[typing.next]);
    } else {
        press(SCRIPT_ENTER);
    }
    ++typing.next;
}

}  // namespace

KeyScript keys_of(const std::string& text) {
    KeyScript keys;
    for (const char c : text)
        keys.push_back(static_cast<uint8_t>(c));
    return keys;
}

void type_into_input_line_then(const std::function<void()>& statement, const KeyScript& keys,
                               const std::function<void(size_t typed)>& look) {
    // Typing holds pointers to the caller's keys and look, so the seam is removed and the state
    // cleared before they go out of scope.
    typing = Typing{&keys, 0, &look};
    input_line_seam_before_key(before_key);
    statement();
    input_line_seam_before_key(nullptr);
    typing = Typing{};
}

void type_into_input_line(const KeyScript& keys, int32_t count, int32_t end_line,
                          const std::function<void(size_t typed)>& look) {
    type_into_input_line_then([count, end_line] { input_line(count, end_line); }, keys, look);
}

std::string text_page_row(const ImageRecord& page, int32_t row, int32_t columns) {
    std::string text;
    // Each cell is two bytes with the character first, so column c of row r is byte 2 × ((r - 1) ×
    // width + c); reading stops at the page width.
    for (int32_t column = 0; column < columns && column < page.width; ++column)
        text += static_cast<char>(
            page.pixels[2 * (static_cast<size_t>(row - 1) * page.width + column)]);
    return text;
}
