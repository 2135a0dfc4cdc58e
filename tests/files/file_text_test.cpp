// Text output and the text-input statements on real files.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/input/line_input.h"
#include "tests/files/file_statements_fixture.h"

namespace {

using FileText = FileStatementsTest;

// These are type words for input_number_from_file: a bit width, combined with INPUT_UNSIGNED or
// INPUT_FLOAT where needed.
constexpr uint32_t INT8_TYPE = 8;
constexpr uint32_t INT16_TYPE = 16;
constexpr uint32_t INT64_TYPE = 64;
constexpr uint32_t UINT16_TYPE = 16 | INPUT_UNSIGNED;
constexpr uint32_t SINGLE_TYPE = 32 | INPUT_FLOAT;
constexpr uint32_t DOUBLE_TYPE = 64 | INPUT_FLOAT;

// A text to print, with the FILE_PRINT_ flag, or 0, for what follows it.
struct PrintStep {
    const char* text;
    uint32_t after;
};

struct PrintCase {
    const char* what;
    std::vector<PrintStep> steps;
    std::string expected;
};

TEST_F(FileText, PrintKeepsColumnsAndZones) {
    // Print zones are 14 columns wide. "A" leaves the column at 2, so 13 spaces reach column 15. A
    // 14-letter text fills its zone and still moves to the zone after it, column 29. A carriage
    // return resets the column count and a line feed does not. Empty texts still advance one zone
    // each, giving 28 spaces.
    const std::vector<PrintCase> cases = {
        {"zone after one letter ends at column 15",
         {{"A", FILE_PRINT_NEXT_ZONE}, {"B", FILE_PRINT_NEW_LINE}},
         "A" + std::string(13, ' ') + "B\r\n"},
        {"a text filling its zone still gets a space",
         {{"ABCDEFGHIJKLMN", FILE_PRINT_NEXT_ZONE}, {"B", 0}},
         "ABCDEFGHIJKLMN" + std::string(14, ' ') + "B"},
        {"one space after", {{"A", FILE_PRINT_SPACE}, {"B", 0}}, "A B"},
        {"a carriage return starts the column again",
         {{"xyz\rc", FILE_PRINT_NEXT_ZONE}, {"B", 0}},
         "xyz\rc" + std::string(13, ' ') + "B"},
        {"a line feed leaves the column",
         {{"ab\n", FILE_PRINT_NEXT_ZONE}, {"B", 0}},
         "ab\n" + std::string(12, ' ') + "B"},
        {"a new line starts the zones again",
         {{"abc", FILE_PRINT_NEW_LINE}, {"A", FILE_PRINT_NEXT_ZONE}, {"B", 0}},
         "abc\r\nA" + std::string(13, ' ') + "B"},
        {"zones go on past the second",
         {{"", FILE_PRINT_NEXT_ZONE}, {"", FILE_PRINT_NEXT_ZONE}, {"C", 0}},
         std::string(28, ' ') + "C"},
    };
    for (const PrintCase& c : cases) {
        // Opening for output replaces what an earlier pass wrote, so each case compares the whole
        // file. A new line is written as CR LF.
        open("out.txt", FILE_MODE_OUTPUT, 1);
        for (const PrintStep& step : c.steps)
            print_to_file(1, literal(step.text), step.after);
        EXPECT_EQ(take_error(), 0u) << c.what;
        close(1);
        EXPECT_EQ(file_bytes(path("out.txt")), c.expected) << c.what;
    }
}

TEST_F(FileText, PrintNeedsAnOpenOutputFile) {
    print_to_file(3, literal("x"), 0);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER);
    open_input("in.txt", "abc", 1);
    print_to_file(1, literal("x"), 0);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_MODE);
    // The refused PRINT left the input file untouched.
    EXPECT_EQ(file_bytes(path("in.txt")), "abc");
}

TEST_F(FileText, AppendKeepsWhatWasThere) {
    write_file_bytes(path("log.txt"), "one\r\n");
    open("log.txt", FILE_MODE_APPEND, 2);
    print_to_file(2, literal("two"), FILE_PRINT_NEW_LINE);
    close(2);
    // Append mode writes after the bytes already present.
    EXPECT_EQ(file_bytes(path("log.txt")), "one\r\ntwo\r\n");
}

struct LineCase {
    const char* what;
    std::string contents;
    std::vector<std::string> lines;  // read before the end
};

TEST_F(FileText, LineInputSplitsAtEveryKindOfLineEnd) {
    // A line ends at CR LF, LF CR, a lone CR or LF, or at the end of the file. A byte 0x1A ends
    // the file, and the bytes after it are never read. Commas, quotes and zero bytes are kept as
    // text.
    const std::vector<LineCase> cases = {
        {"carriage return and line feed", "abc\r\ndef\r\n", {"abc", "def"}},
        {"last line without an end", "abc\r\ndef", {"abc", "def"}},
        {"a lone carriage return leaves the next byte unread", "abc\rx", {"abc", "x"}},
        {"line feed then carriage return is one end", "a\n\rb", {"a", "b"}},
        {"two carriage returns make an empty line", "a\r\r\nb", {"a", "", "b"}},
        {"the end mark ends the file",
         "a\r\nb\x1a"
         "c\r\n",
         {"a", "b"}},
        {"the end mark first: the end at once",
         "\x1a"
         "abc",
         {}},
        {"an empty file", "", {}},
        {"commas and quotes are text", "\"a, b\",c\r\n", {"\"a, b\",c"}},
        {"zero bytes are text", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const LineCase& c : cases) {
        open_input("in.txt", c.contents, 1);
        for (const std::string& expected : c.lines) {
            EXPECT_EQ(line_from(1), expected) << c.what;
            EXPECT_EQ(take_error(), 0u) << c.what;
        }
        // Once the expected lines are read, EOF is true. One more LINE INPUT then raises
        // ERROR_INPUT_PAST_END and leaves the variable empty rather than keeping "old".
        EXPECT_EQ(eof_function(1), -1) << c.what;
        StrDesc* v = variable_holding("old");
        line_input_from_file(1, v);
        EXPECT_EQ(take_error(), ERROR_INPUT_PAST_END) << c.what;
        EXPECT_EQ(text(v), "") << c.what;
        string_free(v);
        close(1);
    }
}

TEST_F(FileText, EndMarkFirstReportsTheEndAtOnce) {
    open_input("in.txt",
               "\x1a"
               "abc",
               1);
    // EOF is already true before any read when the first byte is the end mark.
    EXPECT_EQ(eof_function(1), -1);
}

TEST_F(FileText, LinePositionMovesPastTheLineEnd) {
    open_input("in.txt", "abc\r\ndef", 1);
    EXPECT_EQ(line_from(1), "abc");
    // "abc\r\n" is 5 bytes, so the next byte is position 6.
    EXPECT_EQ(seek_function(1), 6);
    EXPECT_EQ(eof_function(1), 0);
    EXPECT_EQ(chars_from(1, 3), "def");
    EXPECT_EQ(eof_function(1), -1);
}

struct FieldCase {
    const char* what;
    std::string contents;
    std::vector<std::string> fields;
};

TEST_F(FileText, FieldsSplitAtCommasAndLineEnds) {
    // Fields end at commas or line ends, with blanks and tabs around a field dropped. Quotes keep
    // commas and line ends inside a field. Text after a closing quote is skipped up to the next
    // comma. An unclosed quote runs to the end of the file.
    const std::vector<FieldCase> cases = {
        {"blanks around a field go", "  hello world  ,next\r\n", {"hello world", "next"}},
        {"quotes keep commas", "\"a,b\",c\r\n", {"a,b", "c"}},
        {"quotes keep line ends", "\"x\r\ny\"\r\nz", {"x\r\ny", "z"}},
        {"text after a closing quote is skipped", "\"ab\"cd,e", {"ab", "e"}},
        {"tabs are blanks", "\t a \t\r\nb", {"a", "b"}},
        {"an empty field between commas", "a,,b", {"a", "", "b"}},
        {"a lone carriage return ends a field", "a\rx", {"a", "x"}},
        {"an unclosed quote runs to the end", "\"abc", {"abc"}},
        {"the end mark ends a field",
         "a,b\x1a"
         "c",
         {"a", "b"}},
    };
    for (const FieldCase& c : cases) {
        open_input("in.txt", c.contents, 1);
        for (const std::string& expected : c.fields) {
            EXPECT_EQ(field_from(1), expected) << c.what;
            EXPECT_EQ(take_error(), 0u) << c.what;
        }
        // After the last field, one more read gives an empty field and ERROR_INPUT_PAST_END.
        EXPECT_EQ(field_from(1), "") << c.what;
        EXPECT_EQ(take_error(), ERROR_INPUT_PAST_END) << c.what;
        close(1);
    }
}

struct NumberCase {
    const char* contents;
    uint32_t type_word;
    std::vector<long double> values;
    ErrorCode last_error;  // of one more read after the values
};

TEST_F(FileText, NumbersReadAsTheInputStatementReadsThem) {
    // &H and &O numbers are hexadecimal and octal, and E or D gives an exponent. A field that is
    // not a number reads as 0. Trailing junk after digits is skipped up to the comma. A value
    // outside the type's range raises ERROR_OVERFLOW.
    const std::vector<NumberCase> cases = {
        {"12, -3.5\r\n&HFF,&O17,1E3", DOUBLE_TYPE, {12, -3.5, 255, 15, 1000}, ERROR_INPUT_PAST_END},
        {"  7  ,  8  \r\n", INT16_TYPE, {7, 8}, ERROR_INPUT_PAST_END},
        {"2.5D2 1.5E-1", DOUBLE_TYPE, {250}, 0},
        {"9223372036854775807\r\n", INT64_TYPE, {9223372036854775807.0L}, ERROR_INPUT_PAST_END},
        {"x,5", INT16_TYPE, {0, 5}, ERROR_INPUT_PAST_END},
        {"12abc,4", INT16_TYPE, {12, 4}, ERROR_INPUT_PAST_END},
        {"300", INT8_TYPE, {}, ERROR_OVERFLOW},
        {"70000", INT16_TYPE, {}, ERROR_OVERFLOW},
        {"-1", UINT16_TYPE, {}, ERROR_OVERFLOW},
        {"1E39", SINGLE_TYPE, {}, ERROR_OVERFLOW},
        {"&H12345678901234567", DOUBLE_TYPE, {}, ERROR_OVERFLOW},
        {"-", DOUBLE_TYPE, {}, ERROR_INPUT_PAST_END},
        {"\x1a"
         "5",
         DOUBLE_TYPE,
         {},
         ERROR_INPUT_PAST_END},
    };
    for (const NumberCase& c : cases) {
        open_input("in.txt", c.contents, 1);
        for (long double expected : c.values) {
            // The value is compared exactly as a long double, which the integers and exact binary
            // fractions used here allow.
            EXPECT_EQ(input_number_from_file(1, c.type_word), expected) << c.contents;
            EXPECT_EQ(take_error(), 0u) << c.contents;
        }
        // A last_error of zero skips the extra read, so for the blank-separated pair only the
        // first value is checked.
        if (c.last_error != 0) {
            input_number_from_file(1, c.type_word);
            EXPECT_EQ(take_error(), c.last_error) << c.contents;
        }
        close(1);
    }
}

TEST_F(FileText, NumberOfAStringTypeIsAMismatch) {
    open_input("in.txt", "5", 1);
    input_number_from_file(1, INPUT_STRING);
    EXPECT_EQ(take_error(), ERROR_TYPE_MISMATCH);
}

TEST_F(FileText, CountedCharactersByMode) {
    open_input("in.txt", "abcdef", 1);
    // A count of 0 returns an empty text. Three more bytes when only two remain raise past end,
    // and a negative count is refused with ERROR_BAD_FILE_NAME_OR_NUMBER.
    EXPECT_EQ(chars_from(1, 4), "abcd");
    EXPECT_EQ(chars_from(1, 0), "");
    chars_from(1, 3);
    EXPECT_EQ(take_error(), ERROR_INPUT_PAST_END);
    chars_from(1, -1);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER);

    write_file_bytes(path("bin.dat"), "0123456789");
    open("bin.dat", FILE_MODE_BINARY, 2);
    seek_statement(2, 8);
    // In binary mode, a count beyond the end gives only the bytes left, with no error, and sets
    // EOF.
    EXPECT_EQ(chars_from(2, 100), "789");
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(eof_function(2), -1);

    open("out.txt", FILE_MODE_OUTPUT, 3);
    // Reading characters from an output file raises past end rather than a mode error.
    chars_from(3, 1);
    EXPECT_EQ(take_error(), ERROR_INPUT_PAST_END);
}

TEST_F(FileText, TextInputNeedsAnInputFile) {
    open("out.txt", FILE_MODE_OUTPUT, 1);
    line_from(1);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_MODE);
    field_from(1);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_MODE);
    input_number_from_file(1, DOUBLE_TYPE);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_MODE);
    // File 9 is not open, so its number is refused.
    line_from(9);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER);
}

TEST_F(FileText, SeekAgainReadsAgain) {
    open_input("in.txt", "first\r\nsecond\r\n", 1);
    EXPECT_EQ(line_from(1), "first");
    seek_statement(1, 1);
    EXPECT_EQ(line_from(1), "first");
    // "first\r\n" is 7 bytes, so position 8 is the start of the second line.
    seek_statement(1, 8);
    EXPECT_EQ(line_from(1), "second");
}

TEST_F(FileText, AFileThatShrinksWhileOpenEndsEarly) {
    std::string contents;
    for (int32_t i = 0; i < 5000; ++i)
        contents += "line " + std::to_string(i) + "\r\n";
    open_input("in.txt", contents, 1);
    EXPECT_EQ(line_from(1), "line 0");
    // The file is emptied on disk while it is still open for input.
    write_file_bytes(path("in.txt"), "");
    // What was read ahead may still come, but the reading ends with the end of the file,
    // never beyond it.
    int32_t lines = 0;
    // Each check picks up the error of the previous line_from. The loop stops at the first error,
    // and the 10000 cap ends it even if no error comes.
    while (take_error() == 0 && lines < 10000) {
        line_from(1);
        ++lines;
    }
    EXPECT_LT(lines, 5000);
}

TEST_F(FileText, LinesLongerThanTheReadAheadComeWhole) {
    const std::string longer(40000, 'q');
    open_input("in.txt", longer + "\r\nshort\r\n", 1);
    // A 40000-byte line comes back whole, and the next line starts right after its CR LF.
    EXPECT_EQ(line_from(1), longer);
    EXPECT_EQ(line_from(1), "short");
}

}  // namespace
