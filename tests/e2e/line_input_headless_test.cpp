// The line editor end to end in the headless driver: a program reads one line per case on
// a mode-12 screen while the script types each key through the window's entry points and
// reads the composed frames back as text after every key; the program then prints what
// the variables hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/checkpoint.h"
#include "runtime/input/line_input.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"
#include "runtime/strings/number_text.h"
#include "runtime/strings/strings.h"
#include "tests/e2e/headless_driver.h"
#include "tests/support/scenario.h"

namespace {

// Long enough for a wrongly kept key to be composed, short enough to keep the test quick.
constexpr int QUIET_MS = 150;
constexpr char PROMPT[] = "? ";

struct EdgeCase {
    uint32_t first_type;
    uint32_t second_type;  // 0: one variable
    std::string keys;      // '\t' Tab, '\b' Backspace
    std::string shown;     // the line when all keys are typed
    std::string stored;    // what the program prints of the variables after Enter
};

// clang-format off
const EdgeCase CASES[] = {
    // first                second  keys                 shown              stored
    {16,                    0,      "34X",               "34",              "34"},
    {16,                    0,      "40000",             "4000",            "4000"},
    {16,                    0,      "-",                 "-",               "0"},
    {16,                    16,     "1,2,3",             "1,23",            "1 23"},
    {INPUT_STRING,          0,      "\"a,b\"",           "\"a,b\"",         "[a,b]"},
    {INPUT_STRING,          0,      "abc\td",            "abc     d",       "[abc     d]"},
    {INPUT_STRING,          0,      "\b\bok",            "ok",              "[ok]"},
    {32 | INPUT_FLOAT,      0,      "1.5D2",             "1.52",            "1.52"},
    {64 | INPUT_FLOAT,      0,      "1.5D2",             "1.5D2",           "150"},
    {INPUT_STRING,          0,      "\x1b" "x",          "\x1b" "x",        "[\x1b" "x]"},
};
// clang-format on

// What a program prints of a value: a number as its classic text without the sign's space,
// a string between brackets.
std::string shown_value(uint32_t type, const void* storage) {
    StrDesc* text = nullptr;
    if ((type & INPUT_STRING) != 0)
        return "[" + string_copy_of(static_cast<const StrDesc*>(storage)) + "]";
    if ((type & INPUT_FLOAT) != 0) {
        text = (type & INPUT_SIZE_MASK) == 32
                   ? number_to_text_single(*static_cast<const float*>(storage))
                   : number_to_text_double(*static_cast<const double*>(storage));
    } else {
        text = number_to_text_int16(*static_cast<const int16_t*>(storage));
    }
    std::string shown = string_copy_of(text);
    string_free(text);
    return shown.substr(shown.find_first_not_of(' '));
}

void print_text(const std::string& text, LineEnd line_end) {
    StrDesc* s = string_from_literal(text.data(), static_cast<int32_t>(text.size()));
    print_string(s, line_end);
    string_free(s);
}

void edge_program(int32_t /*argument*/) {
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    statement_end(1);
    for (const EdgeCase& c : CASES) {
        alignas(16) uint8_t first[16] = {};
        alignas(16) uint8_t second[16] = {};
        StrDesc* string = string_new(0, NOT_TEMPORARY);
        void* first_storage =
            (c.first_type & INPUT_STRING) != 0 ? static_cast<void*>(string) : first;
        print_text(PROMPT, WITHOUT_LINE_END);
        input_variable_set(1, first_storage, c.first_type);
        input_variable_set(2, second, c.second_type);
        input_line(c.second_type == 0 ? 1 : 2, 1);
        statement_end(2);
        std::string stored = shown_value(c.first_type, first_storage);
        if (c.second_type != 0) stored += " " + shown_value(c.second_type, second);
        print_text("=" + stored, WITH_LINE_END);
        string_free(string);
        statement_end(3);
    }
    end_program();
}

std::string trimmed(const std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

void type_the_cases(HeadlessSession& session) {
    int32_t row = 1;
    for (const EdgeCase& c : CASES) {
        session.require(session.wait_for_row(row, PROMPT), "prompt on row " + std::to_string(row));
        std::string line;
        for (const char key : c.keys) {
            session.type(std::string(1, key));
            // Keys that lengthen the line must show; the others are given time to go wrong.
            if (key != '\b' && key != '\t' && c.shown.starts_with(line + key)) {
                line += key;
                const std::string expected = std::string(PROMPT) + line;
                session.require(session.wait_for_screen([&](const ScreenText& screen) {
                    return trimmed(screen.row_text(row)) == expected;
                }),
                                "after typing " + std::string(1, key) + ", row " +
                                    std::to_string(row) + " shows " + expected);
            } else {
                platform_sleep_ms(QUIET_MS);
                session.wait_for_new_frame(QUIET_MS);
            }
        }
        const std::string expected = std::string(PROMPT) + c.shown;
        session.require(session.wait_for_screen([&](const ScreenText& screen) {
            return trimmed(screen.row_text(row)) == expected;
        }),
                        "the typed line " + expected + " on row " + std::to_string(row));
        session.type("\r");
        session.require(session.wait_for_row(row + 1, "=" + c.stored),
                        "row " + std::to_string(row + 1) + " shows =" + c.stored);
        row += 2;
    }
    session.require(session.wait_for_row(30, "Press any key to continue"), "the closing prompt");
    session.type(" ");
}

SCENARIO(line_input_edge_cases) {
    run_headless(edge_program, type_the_cases);
}

TEST(LineInputHeadless, EdgeCasesTypedKeyByKeyShowAndStoreAsTheyShould) {
    const ChildResult result = run_scenario("line_input_edge_cases", {}, {}, 60000);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

}  // namespace
