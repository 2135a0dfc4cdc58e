/*
 * Checks the string functions: case and trim transforms, left, right and mid, search, comparison,
 * runs and single bytes, byte values, mid assignment and fixed-field setting. Besides each result,
 * the tests check the ownership rules the functions keep for temporaries. Arguments come from
 * make, literal or variable_holding and are pushed onto the temporary list above the fixture's
 * mark. After each case free_temporaries(mark, 0) releases everything the case left, and
 * descriptors_in_use is compared with the fixture's baseline, so a leaked or double-freed
 * descriptor shows up in the case that caused it.
 */
#include "runtime/strings/string_functions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <list>
#include <string>

#include "runtime/core/errors.h"
#include "tests/strings/strings_fixture.h"

namespace {

using namespace std::string_literals;

// Adds a count of the temporaries a case still holds, which the lifetime checks compare against 0
// or 1.
class StringFunctions : public StringsTest {
protected:
    // Live temporaries above the test's mark.
    uint32_t live_temporaries() const {
        uint32_t live = 0;
        // Slots holding STRING_LIST_HOLE are skipped, so entries already freed inside the list are
        // not counted.
        for (uint32_t n = mark; n < temporary_list.count; ++n)
            live += temporary_list.entries[n] != STRING_LIST_HOLE;
        return live;
    }
};

// The kinds of argument a string function meets, each with its own rule: a variable is
// never changed, a reusable temporary may be changed in place, and the other temporaries
// are freed when the function returns a different string.
enum class Kind { VARIABLE, REUSABLE_TEMPORARY, LITERAL, CONVENTIONAL_TEMPORARY };
// Each transform case runs once for every kind, because each kind has a different rule for what
// the function may do with its argument.
const Kind ALL_KINDS[] = {Kind::VARIABLE, Kind::REUSABLE_TEMPORARY, Kind::LITERAL,
                          Kind::CONVENTIONAL_TEMPORARY};

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::VARIABLE:
            return "variable";
        case Kind::REUSABLE_TEMPORARY:
            return "reusable temporary";
        case Kind::LITERAL:
            return "literal";
        case Kind::CONVENTIONAL_TEMPORARY:
            return "conventional temporary";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// Builds an argument of the given kind holding value. A variable is an empty non-temporary
// descriptor given a copy of a literal; the two temporary kinds get a buffer of the right length
// that the copy below fills.
StrDesc* make(Kind kind, const std::string& value) {
    const auto length = static_cast<uint32_t>(value.size());
    StrDesc* s = nullptr;
    switch (kind) {
        case Kind::VARIABLE: {
            StrDesc* v = string_new(0, NOT_TEMPORARY);
            return string_assign(v, string_from_literal(value.data(), value.size()));
        }
        case Kind::REUSABLE_TEMPORARY:
            s = string_new(length, TEMPORARY);
            break;
        case Kind::LITERAL: {
            // The literal references its text, which must outlive it.
            static std::list<std::string> texts;
            return string_from_literal(texts.emplace_back(value).data(), length);
        }
        case Kind::CONVENTIONAL_TEMPORARY:
            s = string_new_conventional(length, TEMPORARY);
            break;
    }
    if (length != 0) std::memcpy(s->text, value.data(), length);
    return s;
}

struct TransformCase {
    const char* operation;
    std::function<StrDesc*(StrDesc*)> apply;
    std::string input;
    std::string expected;
};

// Besides the texts, the cases pin the edges: trims remove only spaces, never tabs, and upper
// leaves ` and { and bytes above 127 alone. Mid counts positions from 1: mid 0,3 covers positions
// 0 to 2 and gives "AB", mid -5,7 covers -5 to 1 and gives "A", and INT_MIN with INT_MAX ends at
// -2, giving nothing. With the length omitted, mid runs to the end.
TEST_F(StringFunctions, EachTransformGivesItsTextAndKeepsTheLifetimeRules) {
    const TransformCase cases[] = {
        {"upper", string_to_upper, "Mixed case, 123 z{", "MIXED CASE, 123 Z{"},
        {"upper", string_to_upper, "NO SMALL LETTERS", "NO SMALL LETTERS"},
        {"upper", string_to_upper, "", ""},
        {"upper", string_to_upper, "\xE4\xFF`{", "\xE4\xFF`{"},
        {"lower", string_to_lower, "Mixed CASE @[", "mixed case @["},
        {"lower", string_to_lower, "already", "already"},
        {"trim left", string_trim_left, "   lead", "lead"},
        {"trim left", string_trim_left, "     ", ""},
        {"trim left", string_trim_left, "\tspace", "\tspace"},
        {"trim left", string_trim_left, "none  ", "none  "},
        {"trim right", string_trim_right, "trail   ", "trail"},
        {"trim right", string_trim_right, "     ", ""},
        {"trim right", string_trim_right, "tab\t", "tab\t"},
        {"trim right", string_trim_right, "", ""},
        {"left 2", [](StrDesc* s) { return string_left(s, 2); }, "ABCDE", "AB"},
        {"left -3", [](StrDesc* s) { return string_left(s, -3); }, "ABCDE", ""},
        {"left 100", [](StrDesc* s) { return string_left(s, 100); }, "ABCDE", "ABCDE"},
        {"right 2", [](StrDesc* s) { return string_right(s, 2); }, "ABCDE", "DE"},
        {"right 0", [](StrDesc* s) { return string_right(s, 0); }, "ABCDE", ""},
        {"right max", [](StrDesc* s) { return string_right(s, INT_MAX); }, "ABCDE", "ABCDE"},
        {"mid 2,3", [](StrDesc* s) { return string_mid(s, 2, 3, GIVEN); }, "ABCDE", "BCD"},
        {"mid 0,3", [](StrDesc* s) { return string_mid(s, 0, 3, GIVEN); }, "ABCDE", "AB"},
        {"mid 6,1", [](StrDesc* s) { return string_mid(s, 6, 1, GIVEN); }, "ABCDE", ""},
        {"mid 4,9", [](StrDesc* s) { return string_mid(s, 4, 9, GIVEN); }, "ABCDE", "DE"},
        {"mid 1,0", [](StrDesc* s) { return string_mid(s, 1, 0, GIVEN); }, "ABCDE", ""},
        {"mid -5,7", [](StrDesc* s) { return string_mid(s, -5, 7, GIVEN); }, "ABCDE", "A"},
        {"mid min,max", [](StrDesc* s) { return string_mid(s, INT_MIN, INT_MAX, GIVEN); }, "ABCDE",
         ""},
        {"mid 1,max", [](StrDesc* s) { return string_mid(s, 1, INT_MAX, GIVEN); }, "ABCDE",
         "ABCDE"},
        {"mid 2", [](StrDesc* s) { return string_mid(s, 2, 0, OMITTED); }, "ABCDE", "BCDE"},
        {"mid -1", [](StrDesc* s) { return string_mid(s, -1, 0, OMITTED); }, "ABCDE", "ABCDE"},
        {"mid 9", [](StrDesc* s) { return string_mid(s, 9, 0, OMITTED); }, "ABCDE", ""},
    };
    for (const TransformCase& c : cases) {
        for (Kind kind : ALL_KINDS) {
            SCOPED_TRACE(std::string(c.operation) + " of \"" + c.input + "\" as " +
                         kind_name(kind));
            StrDesc* given = make(kind, c.input);
            // Taken after the argument is made, so the count compares only what the call itself
            // allocates and frees.
            const uint32_t in_use = descriptors_in_use();
            StrDesc* result = c.apply(given);
            EXPECT_EQ(text(result), c.expected);

            // When the text does not change, a function may hand back its argument as the result.
            const bool unchanged = c.input == c.expected;
            // A variable is never touched: an unchanged result is the variable itself, a changed
            // one is exactly one new temporary.
            if (kind == Kind::VARIABLE) {
                EXPECT_EQ(text(given), c.input) << "a variable is never changed";
                EXPECT_EQ(result == given, unchanged);
                EXPECT_EQ(live_temporaries(), unchanged ? 0u : 1u);
            } else if (kind == Kind::REUSABLE_TEMPORARY) {
                // A reusable temporary is rewritten and returned, so the call needs no new
                // descriptor.
                EXPECT_EQ(result, given) << "changed in place";
                EXPECT_EQ(descriptors_in_use(), in_use);
            } else {
                // A literal or conventional temporary is either returned as it is or freed in
                // favour of one new result, so one temporary remains and the descriptor count is
                // unchanged.
                EXPECT_EQ(result == given, unchanged);
                EXPECT_EQ(live_temporaries(), 1u) << "the argument was freed or returned";
                EXPECT_EQ(descriptors_in_use(), in_use);
            }
            EXPECT_EQ(string_state_problem(), "");
            // Temporaries are freed back to the mark, but a variable is not on that list and must
            // be freed by hand before the baseline can match.
            free_temporaries(mark, 0);
            if (kind == Kind::VARIABLE) string_free(given);
            EXPECT_EQ(descriptors_in_use(), baseline);
        }
    }
}

// Positions count from 1, and 0 means not found. An omitted start means 1, and a start below 1
// counts as 1, so -7 still finds "BC" at 2. An empty needle is found at the start itself while
// that start lies from 1 to the haystack's length, so 3 in "ABC" gives 3, but 4, a given 0 or an
// empty haystack gives 0.
TEST_F(StringFunctions, SearchFindsTheFirstMatchFromTheStart) {
    struct Case {
        int32_t start;
        Given start_given;
        const char* haystack;
        const char* needle;
        int32_t position;
    };
    const Case cases[] = {
        {0, OMITTED, "ABC", "", 1},
        {3, GIVEN, "ABC", "", 3},
        {4, GIVEN, "ABC", "", 0},
        {0, GIVEN, "ABC", "", 0},
        {0, OMITTED, "", "", 0},
        {0, OMITTED, "", "A", 0},
        {3, GIVEN, "ABCBC", "BC", 4},
        {0, OMITTED, "ABCBC", "BC", 2},
        {-7, GIVEN, "ABCBC", "BC", 2},
        {5, GIVEN, "ABCBC", "BC", 0},
        {0, OMITTED, "AAAB", "AAB", 2},
        {0, OMITTED, "AB", "ABC", 0},
        {0, OMITTED, "NORTH SOUTH", "SOUTH", 7},
        {INT_MAX, GIVEN, "ABC", "A", 0},
    };
    for (const Case& c : cases) {
        StrDesc* haystack = literal(c.haystack);
        StrDesc* needle = literal(c.needle);
        EXPECT_EQ(string_instr(c.start, haystack, needle, c.start_given), c.position)
            << "\"" << c.needle << "\" in \"" << c.haystack << "\" from " << c.start
            << (c.start_given ? "" : " (omitted)");
        // Both literals still sit above the mark, so the search freed neither.
        EXPECT_EQ(temporary_mark(), mark + 2) << "searching frees neither argument";
        free_temporaries(mark, 0);
    }
    // Bytes after a zero are searched like any other.
    const std::string with_zero("a\0b\0c", 5);
    // Texts are counted by length, not ended by a zero, so "c" is found at position 5.
    EXPECT_EQ(string_instr(0, make(Kind::LITERAL, with_zero), literal("c"), OMITTED), 5);
    free_temporaries(mark, 0);
}

// A true comparison gives -1 and a false one 0. Bytes compare unsigned, so 80h beats 7Fh and "abc"
// beats "ABC". When one string is a prefix of the other, the shorter is smaller.
TEST_F(StringFunctions, ComparisonsAreUnsignedBytewiseWithThePrefixSmaller) {
    struct Case {
        std::string a;
        std::string b;
        int order;  // <0, 0, >0
    };
    const Case cases[] = {
        {"AB", "ABC", -1},      {"ABC", "AB", 1},
        {"ABC", "ABC", 0},      {"", "", 0},
        {"", "A", -1},          {"A", "", 1},
        {"B", "AZZ", 1},        {"ABD", "ABC", 1},
        {"\x80", "\x7F", 1},    {"\xFF", "\xFF\x00"s, -1},
        {"a\0b"s, "a\0c"s, -1}, {"abc", "ABC", 1},
    };
    for (const Case& c : cases) {
        StrDesc* a = make(Kind::LITERAL, c.a);
        StrDesc* b = make(Kind::LITERAL, c.b);
        const auto truth = [](bool holds) { return holds ? -1 : 0; };
        SCOPED_TRACE("\"" + c.a + "\" against \"" + c.b + "\"");
        EXPECT_EQ(string_equal(a, b), truth(c.order == 0));
        EXPECT_EQ(string_not_equal(a, b), truth(c.order != 0));
        EXPECT_EQ(string_less(a, b), truth(c.order < 0));
        EXPECT_EQ(string_greater(a, b), truth(c.order > 0));
        EXPECT_EQ(string_less_equal(a, b), truth(c.order <= 0));
        EXPECT_EQ(string_greater_equal(a, b), truth(c.order >= 0));
        EXPECT_EQ(temporary_mark(), mark + 2) << "comparing frees neither argument";
        free_temporaries(mark, 0);
    }
}

// Repeat keeps only the low byte of its code, so 321 = 256 + 65 repeats "A". Chr accepts only 0 to
// 255; outside that it gives an empty string and error 5. A negative count gives an empty string
// with no error.
TEST_F(StringFunctions, RunsOfACharacterAndSingleBytes) {
    struct Case {
        const char* call;
        std::function<StrDesc*()> make;
        std::string expected;
        ErrorCode error;
    };
    const Case cases[] = {
        {"spaces 3", [] { return string_spaces(3); }, "   ", 0},
        {"spaces -1", [] { return string_spaces(-1); }, "", 0},
        {"repeat 3 of 65", [] { return string_repeat(3, 65); }, "AAA", 0},
        {"repeat 2 of 321", [] { return string_repeat(2, 321); }, "AA", 0},
        {"repeat -4", [] { return string_repeat(-4, 65); }, "", 0},
        {"chr 0", [] { return string_chr(0); }, "\0"s, 0},
        {"chr 255", [] { return string_chr(255); }, "\xFF", 0},
        {"chr 256", [] { return string_chr(256); }, "", 5},
        {"chr -1", [] { return string_chr(-1); }, "", 5},
    };
    for (const Case& c : cases) {
        // Cleared first because a pending error from the previous case would make every call
        // return at once.
        pending_error = 0;
        StrDesc* s = c.make();
        EXPECT_EQ(text(s), c.expected) << c.call;
        // Every result is a temporary, so free_temporaries below releases it.
        EXPECT_TRUE(s->temporary) << c.call;
        EXPECT_EQ(pending_error, c.error) << c.call;
        free_temporaries(mark, 0);
    }
}

TEST_F(StringFunctions, ByteValuesAndLengths) {
    struct Case {
        std::string s;
        int32_t position;
        Given given;
        int32_t value;
        ErrorCode error;
    };
    // Asc reads one byte as unsigned, so E9h gives 233. An omitted position means the first byte.
    // A given position outside 1 to the length, or an empty string, gives 0 and error 5.
    const Case cases[] = {
        {"AB", 0, OMITTED, 65, 0}, {"AB", 2, GIVEN, 66, 0}, {"\xE9", 0, OMITTED, 233, 0},
        {"", 0, OMITTED, 0, 5},    {"AB", 3, GIVEN, 0, 5},  {"AB", 0, GIVEN, 0, 5},
        {"AB", -1, GIVEN, 0, 5},
    };
    for (const Case& c : cases) {
        pending_error = 0;
        StrDesc* s = make(Kind::LITERAL, c.s);
        EXPECT_EQ(string_asc(s, c.position, c.given), c.value) << c.s << " at " << c.position;
        EXPECT_EQ(pending_error, c.error) << c.s << " at " << c.position;
        EXPECT_EQ(string_length(s), static_cast<int32_t>(c.s.size()));
        free_temporaries(mark, 0);
    }
}

TEST_F(StringFunctions, MiddleAssignmentOverwritesInsideTheDestination) {
    struct Case {
        const char* destination;
        int32_t start;
        int32_t length;
        Given length_given;
        const char* source;
        const char* result;
    };
    // The source is laid from start onward while positions outside the destination swallow source
    // bytes: -1 with "XYZW" puts X and Y at -1 and 0, so Z and W land at 1 and 2, giving "ZWCDE".
    // The destination never changes length, and a given length of 0 writes nothing.
    const Case cases[] = {
        {"ABCDE", 0, 2, GIVEN, "XYZ", "YBCDE"},
        {"ABCDE", 2, 0, OMITTED, "XY", "AXYDE"},
        {"ABCDE", 4, 0, OMITTED, "XYZ", "ABCXY"},
        {"ABCDE", 2, 1, GIVEN, "XYZ", "AXCDE"},
        {"ABCDE", 6, 0, OMITTED, "XYZ", "ABCDE"},
        {"ABCDE", 1, 0, GIVEN, "XYZ", "ABCDE"},
        {"ABCDE", -2, 0, OMITTED, "XYZ", "ABCDE"},
        {"ABCDE", -1, 0, OMITTED, "XYZW", "ZWCDE"},
        {"ABCDE", 1, 0, OMITTED, "", "ABCDE"},
        {"", 1, 0, OMITTED, "XYZ", ""},
        {"ABCDE", INT_MIN, INT_MAX, GIVEN, "XYZ", "ABCDE"},
    };
    for (const Case& c : cases) {
        StrDesc* dest = variable_holding(c.destination);
        StrDesc* source = literal(c.source);
        string_mid_assign(dest, c.start, c.length, source, c.length_given);
        EXPECT_EQ(text(dest), c.result)
            << c.source << " into " << c.destination << " at " << c.start;
        // Only the source literal is left above the mark; the destination is a variable.
        EXPECT_EQ(temporary_mark(), mark + 1) << "the source is not freed";
        free_temporaries(mark, 0);
        string_free(dest);
    }
}

// Copying ABCD onto positions 2 to 5 of v itself must read the old bytes, giving "AABCD"; the
// second call copies v onto its whole self.
TEST_F(StringFunctions, MiddleAssignmentFromItselfMovesSafely) {
    StrDesc* v = variable_holding("ABCDE");
    string_mid_assign(v, 2, 0, v, OMITTED);
    EXPECT_EQ(text(v), "AABCD");
    string_mid_assign(v, 1, 0, v, OMITTED);
    EXPECT_EQ(text(v), "AABCD") << "a part copied onto itself";
}

TEST_F(StringFunctions, MiddleAssignmentLeavesTheSharedEmptyStringAndPendingErrorsAlone) {
    // The shared empty string has no room, so the assignment must leave its length at 0.
    string_mid_assign(shared_empty_string, 1, 0, literal("X"), OMITTED);
    EXPECT_EQ(shared_empty_string->length, 0);
    StrDesc* v = variable_holding("ABC");
    raise_error(9);
    // With error 9 pending the assignment does nothing.
    string_mid_assign(v, 1, 0, literal("X"), OMITTED);
    EXPECT_EQ(text(v), "ABC");
    free_temporaries(mark, 0);
}

TEST_F(StringFunctions, SetLeftAndRightPadAFixedFieldWithSpaces) {
    struct Case {
        bool right;
        const char* source;
        const char* field;
    };
    // Left puts the source at the start and right at the end; both pad the rest with spaces and
    // keep only the first five bytes of a longer source. The # fill shows that every byte of the
    // field is written.
    const Case cases[] = {
        {false, "ab", "ab   "},   {false, "abcdefg", "abcde"}, {false, "", "     "},
        {true, "ab", "   ab"},    {true, "abcdefg", "abcde"},  {true, "", "     "},
        {true, "abcde", "abcde"},
    };
    for (const Case& c : cases) {
        uint8_t field[5] = {'#', '#', '#', '#', '#'};
        StrDesc* f = string_new_fixed(field, 5, NOT_TEMPORARY);
        StrDesc* source = literal(c.source);
        (c.right ? string_set_right : string_set_left)(f, source);
        EXPECT_EQ(text(f), c.field) << (c.right ? "right " : "left ") << c.source;
        EXPECT_EQ(temporary_mark(), mark + 1) << "the source is not freed";
        free_temporaries(mark, 0);
        string_free(f);
    }
    uint8_t field[3] = {'a', 'b', 'c'};
    StrDesc* f = string_new_fixed(field, 3, NOT_TEMPORARY);
    raise_error(5);
    string_set_left(f, literal("x"));
    string_set_right(f, literal("x"));
    EXPECT_EQ(text(f), "abc") << "nothing happens while an error is pending";
    free_temporaries(mark, 0);
}

// The game's prompt statement: command = trim left(trim right(upper(command))).
TEST_F(StringFunctions, TheCommandCleanupChainOnAVariable) {
    StrDesc* command = variable_holding("  north  ");
    // Each call's temporary result becomes the next call's argument; after assignment and freeing,
    // only the command's own descriptor stays above the baseline.
    string_assign(command, string_trim_left(string_trim_right(string_to_upper(command))));
    EXPECT_EQ(text(command), "NORTH");
    free_temporaries(mark, 0);
    EXPECT_EQ(descriptors_in_use(), baseline + 1);
}

}  // namespace
