// The line editor typed through the key intake: what each keystroke leaves on screen and
// in the variables, for every variable type, the editing keys, the page copies and the
// cursor on pixel pages, and what the statement restores.
#include "runtime/input/line_input.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/platform/clock.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"
#include "tests/input/line_typing.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/scenario.h"

namespace {

// Type words passed to input_variable_set. The bits under INPUT_SIZE_MASK give the size that
// Variable::integer and Variable::real read, and INPUT_UNSIGNED, INPUT_FLOAT and INPUT_STRING mark
// the kind. EXTENDED's size of 256 matches neither 32 nor 64, so Variable::real reads it as a long
// double.
constexpr uint32_t I8 = 8;
constexpr uint32_t U8 = 8 | INPUT_UNSIGNED;
constexpr uint32_t I16 = 16;
constexpr uint32_t U16 = 16 | INPUT_UNSIGNED;
constexpr uint32_t I32 = 32;
constexpr uint32_t I64 = 64;
constexpr uint32_t U64 = 64 | INPUT_UNSIGNED;
constexpr uint32_t SINGLE = 32 | INPUT_FLOAT;
constexpr uint32_t DOUBLE = 64 | INPUT_FLOAT;
constexpr uint32_t EXTENDED = 256 | INPUT_FLOAT;
constexpr uint32_t STRING = INPUT_STRING;

// Screen fixture plus an initialised key intake and key buffer, which the scripted key presses go
// through. TearDown detaches the before-key seam, so a hook left by a test that stopped early does
// not run in the next one.
class LineInputTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        keyboard_intake_init();
        keyboard_buffer_init();
    }
    void TearDown() override {
        input_line_seam_before_key(nullptr);
        ScreenTest::TearDown();
    }

    // The text row the line is typed on: the cursor's row when the call starts.
    static std::string row(int32_t n) { return shown_row(*write_page.image, n); }
};

// A variable of any type the editor takes, with room for the largest.
struct Variable {
    // Zeroed, so bytes beyond a narrower type read back as 0; numeric types are written straight
    // into this array.
    alignas(16) uint8_t bytes[EXTENDED_VARIABLE_BYTES] = {};
    // Created on the first storage call for a string type and returned by every later one, so the
    // descriptor handed to the editor and the one text reads are the same.
    StrDesc* string = nullptr;

    // Returns where the editor stores a value of type: the raw bytes for every numeric type, or
    // the string descriptor whenever INPUT_STRING is set, even with other flags such as
    // INPUT_WHOLE_LINE.
    void* storage(uint32_t type) {
        if ((type & INPUT_STRING) == 0) return bytes;
        if (string == nullptr) string = string_new(0, NOT_TEMPORARY);
        return string;
    }
    // Reads size/8 bytes into the first bytes of raw, the low end on a little-endian host. Signed
    // sizes under 64 are sign-extended by shifting the value to the top and arithmetically back:
    // for I16 holding FFFFh, 48 unused bits give FFFF000000000000h, which shifts back to -1.
    // Unsigned and 64-bit values come back as raw bits, so U64's largest value reads as -1.
    int64_t integer(uint32_t type) const {
        const uint32_t size = type & INPUT_SIZE_MASK;
        uint64_t raw = 0;
        std::memcpy(&raw, bytes, size / 8);
        if ((type & INPUT_UNSIGNED) != 0 || size == 64) return static_cast<int64_t>(raw);
        const uint32_t unused = 64 - size;
        return static_cast<int64_t>(raw << unused) >> unused;
    }
    // Widens the stored float or double to long double. A test's float literal, widened the same
    // way, then compares equal with no tolerance. Any other size is read as EXTENDED_VALUE_BYTES
    // of a long double.
    long double real(uint32_t type) const {
        const uint32_t size = type & INPUT_SIZE_MASK;
        if (size == 32) {
            float value = 0;
            std::memcpy(&value, bytes, sizeof value);
            return value;
        }
        if (size == 64) {
            double value = 0;
            std::memcpy(&value, bytes, sizeof value);
            return value;
        }
        long double value = 0;
        std::memcpy(&value, bytes, EXTENDED_VALUE_BYTES);
        return value;
    }
    std::string text() const { return string_copy_of(string); }
};

// Types keys into one variable of type on a fresh line and returns what the line shows.
std::string type_one(Variable& variable, uint32_t type, const std::string& keys) {
    // Slot 1 gets the variable's storage, and the page is cleared so the line is typed on row 1,
    // the row read back. The keys are followed by Enter with end_line 0, and the returned row has
    // its trailing blanks dropped.
    input_variable_set(1, variable.storage(type), type);
    clear_screen(0, 0, 0);
    type_into_input_line(keys_of(keys), 1, 0);
    return shown_row(*write_page.image, 1);
}

TEST_F(LineInputTest, ParseRadixLiteralClassifiesPrefixesDigitsAndLimits) {
    struct Case {
        std::string text;
        int32_t result;
        uint64_t value;
    };
    // The cases cover an empty or partial literal, classed hexadecimal with value 0, and a missing
    // & or unknown radix letter, which gives RADIX_NONE. They also cover mixed-case digits and
    // prefixes, and the 64-bit limit. Sixteen hex F digits fit and seventeen do not. Twenty-two
    // octal digits led by 1 give all 64 bits, while a lead 2 overflows. A leading 0 that makes
    // twenty-three digits is refused, although its value would fit.
    const Case cases[] = {
        {"", RADIX_HEXADECIMAL, 0},
        {"12", RADIX_NONE, 0},
        {"&", RADIX_HEXADECIMAL, 0},
        {"&H", RADIX_HEXADECIMAL, 0},
        {"&o", RADIX_OCTAL, 0},
        {"&X", RADIX_NONE, 0},
        {"&HfF", RADIX_HEXADECIMAL, 255},
        {"&HFFFFFFFFFFFFFFFF", RADIX_HEXADECIMAL, ~uint64_t{0}},
        {"&H1FFFFFFFFFFFFFFFF", RADIX_NONE, 0},
        {"&HG", RADIX_NONE, 0},
        {"&O777", RADIX_OCTAL, 511},
        {"&O8", RADIX_NONE, 0},
        {"&O1777777777777777777777", RADIX_OCTAL, ~uint64_t{0}},
        {"&O2000000000000000000000", RADIX_NONE, 0},
        {"&O01777777777777777777777", RADIX_NONE, 0},
    };
    for (const Case& c : cases) {
        // Preset to 99 to show that parse_radix_literal writes value every time, including 0 when
        // it returns RADIX_NONE or the literal has no digits.
        uint64_t value = 99;
        EXPECT_EQ(parse_radix_literal(c.text, value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(LineInputTest, IntegerFieldsTakeBackWhatLeavesTheirRange) {
    struct Case {
        uint32_t type;
        std::string typed;
        std::string shown;
        int64_t stored;
    };
    // A key is taken back and left off the screen if it would push the value out of the type's
    // range, add a second leading zero or add a character the type cannot hold. Tracing I16
    // "40000": "4000" fits, but the last 0 would make 40000, above 32767, so 4000 is shown and
    // stored. Hex and octal literals fill the type's bits, so &HFFFF in I16 and &O377 in I8 store
    // -1. Spaces, a plus sign, and a minus on an unsigned type are dropped.
    const Case cases[] = {
        {I16, "34X", "34", 34},
        {I16, "40000", "4000", 4000},
        {I16, "-", "-", 0},
        {I16, "-32768", "-32768", -32768},
        {I16, "32768", "3276", 3276},
        {I16, "007", "0", 0},
        {I16, "1 2", "12", 12},
        {I16, "+5", "5", 5},
        {U16, "-5", "5", 5},
        {U16, "65535", "65535", 65535},
        {I16, "&HFFFF", "&HFFFF", -1},
        {I16, "&H10000", "&H1000", 4096},
        {I16, "&H0FFFF", "&H0FFF", 4095},
        {I16, "&", "&", 0},
        {I16, "&H", "&H", 0},
        {I16, "&Z1", "&", 0},
        {I8, "&O377", "&O377", -1},
        {I8, "&O400", "&O40", 32},
        {U8, "256", "25", 25},
        {I8, "-128", "-128", -128},
        {I32, "12a", "12", 12},
        {I32, "-2147483649", "-214748364", -214748364},
        {I64, "9223372036854775807", "9223372036854775807", INT64_MAX},
        {I64, "9223372036854775808", "922337203685477580", 922337203685477580},
        {I64, "-9223372036854775808", "-9223372036854775808", INT64_MIN},
        {I64, "99999999999999999999", "999999999999999999", 999999999999999999},
        {U64, "18446744073709551615", "18446744073709551615", -1},
        {U64, "18446744073709551616", "1844674407370955161", 1844674407370955161},
        {U64, "&HFFFFFFFFFFFFFFFF", "&HFFFFFFFFFFFFFFFF", -1},
    };
    for (const Case& c : cases) {
        Variable variable;
        EXPECT_EQ(type_one(variable, c.type, c.typed), c.shown) << c.typed;
        EXPECT_EQ(variable.integer(c.type), c.stored) << c.typed;
    }
}

TEST_F(LineInputTest, FloatFieldsKeepTheirFormRangeAndPrecision) {
    struct Case {
        uint32_t type;
        std::string typed;
        std::string shown;
        long double stored;
    };
    // Each case shows where an exponent letter is accepted: D or d only for DOUBLE and EXTENDED,
    // not as the first key ("E5") or right after a point ("1.E5"). A digit that would leave the
    // range is taken back: the 8 of SINGLE "4E38" would exceed the float maximum of about 3.4E38,
    // leaving 4E3 = 4000. "1.234567891" stops at eight significant digits for SINGLE, and
    // "1.23456789012345678" stops at sixteen for DOUBLE. A comma with only one variable is
    // refused.
    const Case cases[] = {
        {SINGLE, "1.5D2", "1.52", 1.52f},
        {DOUBLE, "1.5D2", "1.5D2", 150},
        {EXTENDED, "1.5d2", "1.5d2", 150},
        {SINGLE, "1.5E2", "1.5E2", 150},
        {DOUBLE, "-", "-", 0},
        {SINGLE, "E5", "5", 5},
        {SINGLE, "0.0E1", "0.01", 0.01f},
        {SINGLE, "00.5", "0.5", 0.5f},
        {SINGLE, "05", "0", 0},
        {SINGLE, "1.E5", "1.5", 1.5f},
        {SINGLE, "1E05", "1E0", 1},
        {SINGLE, "1E-0", "1E-0", 1},
        {SINGLE, "2E", "2E", 2},
        {SINGLE, "2E-", "2E-", 2},
        {SINGLE, "-.5", "-.5", -0.5f},
        {SINGLE, ".", ".", 0},
        {SINGLE, "+5", "5", 5},
        {SINGLE, "&H10", "&H10", 16},
        {SINGLE, "123456789.5", "1234567895", 1234567895.0f},
        {SINGLE, "1.234567891", "1.2345678", 1.2345678f},
        {SINGLE, "0.000123456789", "0.00012345678", 0.00012345678f},
        {SINGLE, "4E38", "4E3", 4000},
        {SINGLE, "3.402823E38", "3.402823E38", 3.402823e38f},
        {SINGLE, "3.4028236E38", "3.4028236E3", 3402.8236f},
        {SINGLE, "1E-46", "1E-4", 1e-4f},
        {SINGLE, "1.401298E-45", "1.401298E-45", 1.401298e-45f},
        {DOUBLE, "1E309", "1E30", 1e30},
        {DOUBLE, "1.7976931E308", "1.7976931E308", 1.7976931e308},
        {DOUBLE, "1.23456789012345678", "1.234567890123456", 1.234567890123456},
        {DOUBLE, "1e+5", "1e+5", 1e5},
        {EXTENDED, "1D40", "1D40", 1e40},
        {SINGLE, "1,", "1", 1},
    };
    for (const Case& c : cases) {
        Variable variable;
        EXPECT_EQ(type_one(variable, c.type, c.typed), c.shown) << c.typed;
        EXPECT_EQ(variable.real(c.type), c.stored) << c.typed;
    }
}

TEST_F(LineInputTest, StringFieldsSplitAtCommasOutsideQuotes) {
    struct Case {
        uint32_t type;
        std::string typed;
        std::string shown;
        std::string stored;
    };
    // Without INPUT_WHOLE_LINE, a comma outside quotes would start a second field that one
    // variable cannot take, so it is refused. Quotes matter only as the first character: they are
    // stripped from the stored text, and a key after the closing quote is refused. ESC is kept as
    // an ordinary character. With INPUT_WHOLE_LINE, commas and quotes are stored as typed.
    const Case cases[] = {
        {STRING, "\"a,b\"", "\"a,b\"", "a,b"},
        {STRING, "ab\"c", "ab\"c", "ab\"c"},
        {STRING, "\"ab\"c", "\"ab\"", "ab"},
        {STRING, "a,b", "ab", "ab"},
        {STRING | INPUT_WHOLE_LINE, "a,\"b\"", "a,\"b\"", "a,\"b\""},
        {STRING, std::string("x\x1b", 2) + "y", std::string("x\x1b", 2) + "y",
         std::string("x\x1b", 2) + "y"},
    };
    for (const Case& c : cases) {
        Variable variable;
        EXPECT_EQ(type_one(variable, c.type, c.typed), c.shown) << c.typed;
        EXPECT_EQ(variable.text(), c.stored) << c.typed;
    }
}

TEST_F(LineInputTest, FixedLengthStringTakesNoMoreThanItsLengthAndIsPadded) {
    // Four bytes preset to z show the editor writing through the fixed-length descriptor into this
    // buffer. The fifth key of abcde is refused, and a shorter line is padded with spaces to the
    // full length.
    uint8_t field[4] = {'z', 'z', 'z', 'z'};
    StrDesc* fixed = string_new_fixed(field, 4, NOT_TEMPORARY);
    input_variable_set(1, fixed, STRING);
    type_into_input_line(keys_of("abcde"), 1, 0);
    EXPECT_EQ(row(1), "abcd");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 4), "abcd");
    // The second line starts on row 2. Slot 1 is set again because a finished input_line leaves no
    // variable entries, as BadCountsTypeWordsAndUnsetEntriesRaiseIllegalFunctionCall checks.
    locate(2, 1, 0, 0, 0, LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
    input_variable_set(1, fixed, STRING);
    type_into_input_line(keys_of("ab"), 1, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 4), "ab  ");
    string_free(fixed);
}

TEST_F(LineInputTest, SecondCommaForTwoVariablesIsTakenBack) {
    int16_t first = 7;
    int16_t second = 7;
    input_variable_set(1, &first, I16);
    input_variable_set(2, &second, I16);
    // Tracing "1,2,3": 1 fills the first field, the comma opens the second, and 2 goes into it.
    // The second comma would open a third field and is refused, so 3 joins the second field,
    // giving 23.
    type_into_input_line(keys_of("1,2,3"), 2, 0);
    EXPECT_EQ(row(1), "1,23");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 23);
}

TEST_F(LineInputTest, FieldsNeverTypedLeaveTheirVariablesCleared) {
    int16_t first = 7;
    float second = 7;
    Variable third;
    // Preset to old, like the numbers preset to 7, so that clearing a field that was never typed
    // shows.
    string_assign(static_cast<StrDesc*>(third.storage(STRING)), string_from_cstring("old"));
    int16_t bit_field = 5;
    input_variable_set(1, &first, I16);
    input_variable_set(2, &second, SINGLE);
    input_variable_set(3, third.storage(STRING), STRING);
    input_variable_set(4, &bit_field, 3 | INPUT_BIT_FIELD);
    // Fields 2 and 3 are left empty between commas, so the SINGLE reads back 0 and the string
    // reads back empty.
    type_into_input_line(keys_of("4,,,3"), 4, 0);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third.text(), "");
    EXPECT_EQ(bit_field, 5) << "a bit field is neither cleared nor stored";
}

TEST_F(LineInputTest, ScreenShowsEachAcceptedKeyAndTakesBackTheRest) {
    // The same keys must give the same text on the text page of mode 0 and the pixel page of mode
    // 12.
    for (const int32_t mode : {0, 12}) {
        set_screen_mode(mode, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
        int16_t value = 0;
        input_variable_set(1, &value, I16);
        std::vector<std::string> rows;
        type_into_input_line(keys_of("34X"), 1, 0, [&rows](size_t) {
            // The pixel page's cursor inverts the cell after the text: read up to it.
            rows.push_back(
                shown_row(*write_page.image, 1).substr(0, write_page.image->cursor_col - 1));
        });
        // look runs before each of the three keys and once more before Enter, giving nothing, then
        // 3, then 34, then 34 again because X was refused.
        EXPECT_EQ(rows, (std::vector<std::string>{"", "3", "34", "34"})) << "mode " << mode;
        EXPECT_EQ(value, 34);
    }
}

TEST_F(LineInputTest, EditingKeys) {
    struct Case {
        const char* what;
        KeyScript keys;
        std::string stored;
    };
    // Three hundred keys, more than the 255 characters the line keeps. Tab pads to the next
    // multiple of eight characters: after abc that is five spaces, and on an empty line eight.
    std::vector<int32_t> many(300, 'a');
    const Case cases[] = {
        {"Tab after three characters adds five spaces", {'a', 'b', 'c', 9, 'd'}, "abc     d"},
        {"Tab at a tab stop adds eight", {9, 'x'}, "        x"},
        {"Backspace on an empty line does nothing", {8, 8, 'q'}, "q"},
        {"Backspace takes back the last character", {'a', 'b', 8, 'c'}, "ac"},
        {"F1 is ignored", {'a', KEY_F1, 'b'}, "ab"},
        {"the bell is not added to the text", {'a', 7, 'b'}, "ab"},
        {"the 256th character is ignored", many, std::string(255, 'a')},
    };
    // The bell output is swapped for a no-op during the loop and restored afterwards, so any bell
    // rung while typing makes no sound.
    text_output_seam_bell([](int32_t) {});
    for (const Case& c : cases) {
        Variable variable;
        input_variable_set(1, variable.storage(STRING), STRING);
        clear_screen(0, 0, 0);
        type_into_input_line(c.keys, 1, 0);
        EXPECT_EQ(variable.text(), c.stored) << c.what;
    }
    text_output_seam_bell(nullptr);
}

TEST_F(LineInputTest, BackspaceAfterWrapRedrawsBothRowsFromTheSnapshot) {
    // KEEP goes on row 2, then the cursor moves to column 75 of row 1. Of the ten keys, a to f
    // fill columns 75 to 80, and g to j wrap onto row 2 over KEEP.
    locate(2, 1, 0, 0, 0, LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
    print_string(string_from_cstring("KEEP"), WITHOUT_LINE_END);
    locate(1, 75, 0, 0, 0, LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
    Variable variable;
    input_variable_set(1, variable.storage(STRING), STRING);
    std::vector<std::string> second_rows;
    KeyScript keys = keys_of("abcdefghij");
    keys.insert(keys.end(), {8, 8, 8});
    type_into_input_line(keys, 1, 0, [&second_rows](size_t typed) {
        if (typed >= 10) second_rows.push_back(shown_row(*write_page.image, 2));
    });
    // Read after 10, 11, 12 and 13 keys. Each Backspace takes a character off row 2 and puts back
    // what the snapshot held there: j gives back P, i gives back E, and h gives back E again.
    EXPECT_EQ(second_rows, (std::vector<std::string>{"ghij", "ghiP", "ghEP", "gEEP"}));
    EXPECT_EQ(row(1), std::string(74, ' ') + "abcdef");
    EXPECT_EQ(variable.text(), "abcdefg");
}

TEST_F(LineInputTest, EnterEndsTheLineWhenAsked) {
    // end_line 1 ends the line, so the cursor goes to column 1 of the next row. end_line 0 leaves
    // it after the two typed characters, at column 3 of row 1.
    for (const int32_t end_line : {0, 1}) {
        clear_screen(0, 0, 0);
        int16_t value = 0;
        input_variable_set(1, &value, I16);
        type_into_input_line(keys_of("12"), 1, end_line);
        EXPECT_EQ(write_page.image->cursor_row, end_line == 1 ? 2 : 1);
        EXPECT_EQ(write_page.image->cursor_col, end_line == 1 ? 1 : 3);
    }
}

TEST_F(LineInputTest, FinishingRestoresSelectionsAndFreesWhatTheCallMade) {
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    // Settings the call must put back: the source moved to another image, automatic display off
    // and the cursor hidden. Also recorded before typing are the string descriptor count, the
    // temporary string mark and the number of valid images.
    const ImageHandle other = create_image(8, 8, 12, GIVEN);
    set_source(other);
    auto_display = 0;
    write_page.image->cursor_visible = 0;
    const uint32_t descriptors = descriptors_in_use();
    const uint32_t mark = temporary_mark();
    // Counts image slots marked valid among those handed out, so images the call creates and
    // releases leave the count unchanged.
    const auto valid_images = [] {
        int32_t valid = 0;
        for (int32_t slot = 0; slot < image_table.handed_out; ++slot)
            valid += image_at(slot)->valid;
        return valid;
    };
    const int32_t images = valid_images();
    int16_t value = 0;
    input_variable_set(1, &value, I16);
    uint8_t visible_while_typing = 0;
    // While typing, the editor shows the cursor, turns automatic display on and reads from the
    // page it writes to.
    type_into_input_line(keys_of("5X"), 1, 1, [&visible_while_typing](size_t) {
        visible_while_typing = write_page.image->cursor_visible;
        EXPECT_EQ(auto_display.load(), 1);
        EXPECT_EQ(get_source(), get_dest());
    });
    EXPECT_EQ(visible_while_typing, 1);
    EXPECT_EQ(write_page.image->cursor_visible, 0);
    EXPECT_EQ(auto_display.load(), 0);
    EXPECT_EQ(get_source(), other);
    EXPECT_EQ(descriptors_in_use(), descriptors);
    EXPECT_EQ(temporary_mark(), mark);
    EXPECT_EQ(valid_images(), images) << "both page copies are released";
    EXPECT_EQ(value, 5);
    EXPECT_EQ(string_state_problem(), "");
}

// The page as bytes, for comparing what a pixel-page cursor leaves behind.
std::vector<uint8_t> page_bytes() {
    const ImageRecord& image = *write_page.image;
    // width is widened to size_t first, so width × height × bytes_per_pixel is computed in size_t
    // rather than int.
    const size_t size = static_cast<size_t>(image.width) * image.height * image.bytes_per_pixel;
    return {image.pixels, image.pixels + size};
}

TEST_F(LineInputTest, PixelPageCursorInvertsTheCellAndIsRemovedBeforeEachKey) {
    struct Case {
        int32_t mode;
        int32_t cursor_width;  // pixels inverted across the cell
    };
    const Case cases[] = {{12, 8}, {13, 1}, {32, 1}};
    for (const Case& c : cases) {
        // A 32-bit page is an image of its own: the screen has no such mode.
        if (c.mode == 32) {
            set_dest(create_image(640, 480, 32, GIVEN));
        } else {
            set_screen_mode(c.mode, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
        }
        // The blinking bar shows while bit 9 of the clock is 0.
        clock_seam_set_ms(0);
        clock_seam_freeze();
        const std::vector<uint8_t> before = page_bytes();
        std::vector<int32_t> inverted_widths;
        Variable variable;
        input_variable_set(1, variable.storage(STRING), STRING);
        // With no keys, look runs once, at 0 typed, while the cursor is drawn, and then Enter ends
        // the line.
        type_into_input_line({}, 1, 0, [&inverted_widths, &before](size_t) {
            // Row 2 of the first cell, which every font covers.
            const ImageRecord& image = *write_page.image;
            const size_t bytes = image.bytes_per_pixel;
            const size_t row_start = 2 * static_cast<size_t>(image.width) * bytes;
            int32_t width = 0;
            // Nine pixels are compared, one more than the widest expected cursor, so an inversion
            // spilling past eight pixels would be counted.
            for (size_t x = 0; x < 9; ++x) {
                if (std::memcmp(image.pixels + row_start + x * bytes,
                                before.data() + row_start + x * bytes, bytes) != 0)
                    ++width;
            }
            inverted_widths.push_back(width);
        });
        EXPECT_EQ(inverted_widths, std::vector<int32_t>{c.cursor_width}) << "mode " << c.mode;
        // With no keys typed, the page must match the snapshot byte for byte after the call, so
        // the cursor drawn while waiting has been taken off.
        EXPECT_EQ(page_bytes(), before) << "mode " << c.mode << ": the cursor was left behind";
        // Returns the clock to normal so the next case and later tests do not see a frozen time.
        clock_seam_reset();
    }
}

TEST_F(LineInputTest, BarCursorBlinksWithBitNineOfTheClock) {
    set_screen_mode(13, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    // 512 is 1 << 9, so bit 9 is set and the bar is in its hidden phase: the page looks unchanged
    // while the editor waits.
    clock_seam_set_ms(512);
    clock_seam_freeze();
    Variable variable;
    input_variable_set(1, variable.storage(STRING), STRING);
    const std::vector<uint8_t> before = page_bytes();
    bool hidden = false;
    type_into_input_line({}, 1, 0, [&hidden, &before](size_t) { hidden = page_bytes() == before; });
    EXPECT_TRUE(hidden);
}

TEST_F(LineInputTest, ReturnsAtOnceWhenTheProcessBeginsToEnd) {
    int16_t value = 0;
    input_variable_set(1, &value, I16);
    int32_t looks = 0;
    // look runs at 0, 1 and 2 keys, and at 2 it raises exit_in_progress. before_key still presses
    // 3, but the editor returns without taking it or Enter. value therefore holds the 12 already
    // typed, and the line is not ended despite end_line 1.
    type_into_input_line(keys_of("12345"), 1, 1, [&looks](size_t typed) {
        ++looks;
        if (typed == 2) exit_in_progress = 1;
    });
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(write_page.image->cursor_row, 1) << "nothing is finished";
}

TEST_F(LineInputTest, ConsolePageReadsStandardInputWithLineFeedAsEnter) {
    // A console page takes its keys from standard input, so stdin is pointed at a pipe filled with
    // the keys beforehand, and the saved descriptor is restored afterwards.
    const ImageHandle console = create_image(80, 25, 0, GIVEN);
    image(console).console = 1;
    set_dest(console);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const int saved_input = dup(STDIN_FILENO);
    dup2(pipe_ends[0], STDIN_FILENO);
    // x is refused, \b removes the 2, 3 is added and the line feed ends the line. input_line must
    // stop reading there, leaving "left over" unread in the pipe.
    const std::string typed = "12x\b3\nleft over";
    ASSERT_EQ(write(pipe_ends[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    int16_t value = 0;
    input_variable_set(1, &value, I16);
    input_line(1, 0);
    char rest[16] = {};
    const ssize_t left = read(STDIN_FILENO, rest, sizeof rest);
    dup2(saved_input, STDIN_FILENO);
    close(saved_input);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    EXPECT_EQ(value, 13) << "x taken back, Backspace took the 2";
    EXPECT_EQ(std::string(rest, static_cast<size_t>(std::max<ssize_t>(left, 0))), "left over");
    EXPECT_EQ(image(console).cursor_col, 1) << "nothing echoed on a console";
}

TEST_F(LineInputTest, BadCountsTypeWordsAndUnsetEntriesRaiseIllegalFunctionCall) {
    int16_t value = 0;
    input_variable_set(1, &value, I16);
    // Counts of 0 and of one past INPUT_VARIABLE_COUNT_MAX are refused.
    input_line(0, 0);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL);
    input_line(INPUT_VARIABLE_COUNT_MAX + 1, 0);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL);
    // A type word of 12 carries no kind flag and a size none of the types above uses, and
    // input_line refuses it.
    input_variable_set(1, &value, 12);
    input_line(1, 0);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL);
    // Slot 0 is refused by input_variable_set itself; the error is pending before any input_line
    // runs.
    input_variable_set(0, &value, I16);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL);
    // A finished call leaves no entry behind for the next one to write through.
    input_variable_set(1, &value, I16);
    type_into_input_line(keys_of("7"), 1, 0);
    EXPECT_EQ(value, 7);
    input_line(1, 0);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL);
}

// The page copies cannot be made: the process may map only room_mb more megabytes than it
// has, too little for one copy of a 16 MB page (room 8) or for the second (room 24).
SCENARIO(line_input_copies_fail) {
    // room_mb comes from the parent test's argument, 8 or 24.
    const long room_mb = std::stol(args.at(0));
    reset_core_state();
    message_box_seam_install({MessageBoxAnswer::OK});
    screen_start_up();
    keyboard_intake_init();
    keyboard_buffer_init();
    // 2048 × 2048 pixels at 32 bits (4 bytes) is 16,777,216 bytes, the 16 MB page the copies are
    // made of.
    set_dest(create_image(2048, 2048, 32, GIVEN));
    int16_t value = 0;
    input_variable_set(1, &value, I16);
    long pages = 0;
    // The first field of /proc/self/statm is the process's total virtual size in pages. Multiplied
    // by the page size and raised by room_mb megabytes, it becomes both the soft and hard
    // RLIMIT_AS, so mappings past that fail.
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                         static_cast<rlim_t>(room_mb) * 1024 * 1024;
    const rlimit address_space{limit, limit};
    setrlimit(RLIMIT_AS, &address_space);
    // If both copies were made, look would raise exit_in_progress at the first wait and the call
    // would return. It would then print "input_line returned", which the parent test counts as
    // failure.
    type_into_input_line({}, 1, 0, [](size_t) { exit_in_progress = 1; });
    scenario_say("input_line returned");
}

TEST(LineInputProcess, PageCopiesThatCannotBeMadeAreCriticalErrors) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#endif
    struct Case {
        const char* room_mb;
        const char* caption;
    };
    // Each room has its own caption. The child must show it in an Out of memory box, exit with
    // status 0 and never print "input_line returned".
    const Case cases[] = {{"8", "Critical Error #16"}, {"24", "Critical Error #17"}};
    for (const Case& c : cases) {
        const ChildResult result = run_scenario("line_input_copies_fail", {c.room_mb});
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exit_code, 0) << result.output;
        EXPECT_NE(
            result.output.find(std::string("message box [") + c.caption + "] [Out of memory]"),
            std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("input_line returned"), std::string::npos) << result.output;
    }
}

}  // namespace
