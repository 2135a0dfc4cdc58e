// Random key sequences typed into every variable type: after every key the line the
// screen shows must be a form the variable's type accepts and the variable must hold what
// an independent parse of it gives; after Enter too.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/line_input.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"
#include "tests/input/line_input_model.h"
#include "tests/input/line_typing.h"
#include "tests/screen/screen_fixture.h"

namespace {

// The count applies per type and per fixed-length case. The first failing sequence ends the test.
constexpr int32_t SEQUENCES_PER_TYPE = 150;
constexpr int32_t KEYS_MAX = 24;
// At most two Tabs per sequence; random_keys turns later Tab picks into F1.
constexpr int32_t TABS_MAX = 2;
// Keys that matter to some type, and a few that matter to none.
constexpr char KEY_CHARACTERS[] = "0123456789001-+.EeDd&HhOoAaFf9,\" x";
// The ASCII codes of Backspace and Tab, used as key values in a KeyScript.
constexpr int32_t KEY_BACKSPACE = 8;
constexpr int32_t KEY_TAB = 9;

class LineInputModel : public ScreenTest {
protected:
    // The keyboard intake and buffer are set up after the screen fixture's own set-up.
    void SetUp() override {
        ScreenTest::SetUp();
        keyboard_intake_init();
        keyboard_buffer_init();
    }
};

KeyScript random_keys(std::mt19937& random) {
    KeyScript keys;
    // Zero keys is a possible count, so an untouched line gets checked too.
    const int32_t count = std::uniform_int_distribution<int32_t>(0, KEYS_MAX)(random);
    int32_t tabs = 0;
    for (int32_t n = 0; n < count; ++n) {
        // Picks 0 to 9 give Backspace (10%), 10 and 11 give Tab while the cap allows, and 12 gives
        // F1. Once the cap is hit, 10 and 11 also fall through to F1. The other 87% pick a
        // character uniformly.
        const int32_t pick = std::uniform_int_distribution<int32_t>(0, 99)(random);
        if (pick < 10) {
            keys.push_back(KEY_BACKSPACE);
        } else if (pick < 12 && tabs < TABS_MAX) {
            keys.push_back(KEY_TAB);
            ++tabs;
        } else if (pick < 13) {
            keys.push_back(KEY_F1);
        } else {
            // Subtracting 2 from sizeof keeps the index off the terminating NUL.
            const size_t at =
                std::uniform_int_distribution<size_t>(0, sizeof KEY_CHARACTERS - 2)(random);
            keys.push_back(static_cast<uint8_t>(KEY_CHARACTERS[at]));
        }
    }
    return keys;
}

// Renders the script for the failure message, naming the three keys that are not characters.
std::string describe(const KeyScript& keys) {
    std::string text;
    for (const int32_t key : keys)
        text += key == KEY_BACKSPACE ? "<BS>"
                : key == KEY_TAB     ? "<TAB>"
                : key == KEY_F1      ? "<F1>"
                                     : std::string(1, static_cast<char>(key));
    return text;
}

TEST_F(LineInputModel, EveryShownLineIsAcceptableAndStoredAsItParses) {
    // Each integer width signed and unsigned, the three float sizes, and strings with and without
    // INPUT_WHOLE_LINE.
    const uint32_t types[] = {8,
                              8 | INPUT_UNSIGNED,
                              16,
                              16 | INPUT_UNSIGNED,
                              32,
                              32 | INPUT_UNSIGNED,
                              64,
                              64 | INPUT_UNSIGNED,
                              32 | INPUT_FLOAT,
                              64 | INPUT_FLOAT,
                              256 | INPUT_FLOAT,
                              INPUT_STRING,
                              INPUT_STRING | INPUT_WHOLE_LINE};
    // A fixed seed makes a failing sequence repeat on every run.
    std::mt19937 random(20261213);
    // Zeroed six-byte backing for the fixed-length strings, so check_string expects their text
    // padded to 6.
    uint8_t fixed_text[6] = {};
    for (const uint32_t type : types) {
        for (const bool fixed : {false, true}) {
            // Only string types get a fixed-length case.
            if (fixed && (type & INPUT_STRING) == 0) continue;
            for (int32_t sequence = 0; sequence < SEQUENCES_PER_TYPE; ++sequence) {
                // Numeric storage is zeroed afresh for each sequence and sized for the largest
                // variable.
                alignas(16) uint8_t bytes[EXTENDED_VARIABLE_BYTES] = {};
                StrDesc* string =
                    fixed ? string_new_fixed(fixed_text, sizeof fixed_text, NOT_TEMPORARY)
                          : string_new(0, NOT_TEMPORARY);
                void* storage = (type & INPUT_STRING) != 0 ? static_cast<void*>(string) : bytes;
                input_variable_set(1, storage, type);
                clear_screen(0, 0, 0);
                const KeyScript keys = random_keys(random);
                std::string problem;
                // Keeps only the first problem, tagged with the number of keys typed. The shown
                // line is read from row 1 of the write page, with cursor_col - 1 passed to
                // text_page_row.
                const auto check = [&](size_t typed) {
                    const std::string shown =
                        text_page_row(*write_page.image, 1, write_page.image->cursor_col - 1);
                    if (problem.empty()) {
                        problem = check_typed_line(type, shown, storage);
                        if (!problem.empty())
                            problem += " after " + std::to_string(typed) + " keys";
                    }
                };
                type_into_input_line(keys, 1, 0, check);
                // A last check once typing ends, counted as one key past the script.
                check(keys.size() + 1);
                EXPECT_EQ(problem, "") << "type " << std::hex << type << std::dec
                                       << (fixed ? " fixed" : "") << ", keys " << describe(keys);
                string_free(string);
                // Stops at the first failing sequence, after its string is freed, so one failure
                // is reported.
                if (!problem.empty()) return;
            }
        }
    }
}

}  // namespace
