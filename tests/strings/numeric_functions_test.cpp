/*
 * Checks the numeric runtime functions: hex and octal text of a rounded value, the natural log and
 * exponentials with their argument guards, truncation, and the lower and upper bounds of array
 * dimensions. Every call reports failure through the shared pending_error, not a return flag, so
 * each test reads and clears it with raised() right after the calls it checks. A failing call
 * returns zero or an empty string and sets an error number. A call made while an error is already
 * pending returns the same zero at once and leaves that error in place.
 */
#include "runtime/strings/numeric_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "runtime/core/errors.h"
#include "tests/strings/strings_fixture.h"

namespace {

class NumericFunctions : public StringsTest {
protected:
    // The error the last call raised; clears it.
    static ErrorCode raised() {
        // A pending error makes later calls return at once, so reading it without clearing would
        // make every following call look like a failure.
        const ErrorCode error = pending_error;
        pending_error = 0;
        return error;
    }
};

// Negative values down to -2^31 print in 32-bit two's complement, so -1 is FFFFFFFF, while
// -2147483649 needs 64 bits and prints 16 hex digits. Values are rounded half to even first, so
// 2.5 gives 2 and 3.5 gives 4. Only rounded results strictly between -2^63 and 2^63 are accepted;
// anything else, NaN and infinity give empty text and error 6.
TEST_F(NumericFunctions, HexAndOctalTextsUseTwosComplementWidths) {
    struct Case {
        long double value;
        const char* hex;
        const char* oct;
        ErrorCode error;
    };
    // clang-format off
    const Case cases[] = {
        // value                      hex                  oct                       error
        {0,                           "0",                 "0",                      0},
        {8,                           "8",                 "10",                     0},
        {255,                         "FF",                "377",                    0},
        {-1,                          "FFFFFFFF",          "37777777777",            0},
        {-2147483648.0L,              "80000000",          "20000000000",            0},
        {-2147483649.0L,              "FFFFFFFF7FFFFFFF",  "1777777777757777777777", 0},
        {2.5L,                        "2",                 "2",                      0},
        {3.5L,                        "4",                 "4",                      0},
        {-0.5L,                       "0",                 "0",                      0},
        {9223372036854775807.0L,      "7FFFFFFFFFFFFFFF",  "777777777777777777777",  0},
        {-9223372036854775807.0L,     "8000000000000001",  "1000000000000000000001", 0},
        {9223372036854775808.0L,      "",                  "",                       6},
        {-9223372036854775808.0L,     "",                  "",                       6},
        {9223372036854775807.5L,      "",                  "",                       6},  // rounds up to 2^63
        {NAN,                         "",                  "",                       6},
        {INFINITY,                    "",                  "",                       6},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The error is read after each conversion, so a failure in one cannot be credited to the
        // other.
        EXPECT_EQ(string_copy_of(hex_text(c.value)), c.hex) << c.value;
        EXPECT_EQ(raised(), c.error) << c.value;
        EXPECT_EQ(string_copy_of(oct_text(c.value)), c.oct) << c.value;
        EXPECT_EQ(raised(), c.error) << c.value;
    }
}

// Log needs a strictly positive argument: zero and negatives give 0 with error 5. The exponentials
// give 0 with error 6 once the result would pass the type's largest finite value, near e^88.72 for
// float and e^709.78 for double.
TEST_F(NumericFunctions, LogarithmAndExponentialsGuardTheirArguments) {
    EXPECT_EQ(natural_log(0), 0);
    EXPECT_EQ(raised(), 5u);
    EXPECT_EQ(natural_log(-1), 0);
    EXPECT_EQ(raised(), 5u);
    EXPECT_DOUBLE_EQ(natural_log(std::exp(2.0)), 2.0);
    EXPECT_EQ(raised(), 0u);

    EXPECT_EQ(exponential_single(89), 0);
    EXPECT_EQ(raised(), 6u);
    EXPECT_FLOAT_EQ(exponential_single(88), std::exp(88.0f));
    // This argument lies just under the float limit, so the result must be finite; the one read
    // below covers both successful calls.
    EXPECT_TRUE(std::isfinite(exponential_single(88.02969f)));
    EXPECT_EQ(raised(), 0u);

    EXPECT_EQ(exponential_double(709.8), 0);
    EXPECT_EQ(raised(), 6u);
    EXPECT_TRUE(std::isfinite(exponential_double(709.782712893)));
    EXPECT_DOUBLE_EQ(exponential_double(1), std::exp(1.0));
    EXPECT_EQ(raised(), 0u);
}

// 1e300 is beyond every integer type, so the last check expects large values back whole.
TEST_F(NumericFunctions, TruncateRoundsTowardsZero) {
    EXPECT_EQ(truncate(-2.7), -2);
    EXPECT_EQ(truncate(2.7), 2);
    EXPECT_EQ(truncate(-2.7L), -2);
    EXPECT_EQ(truncate(1e300), 1e300);
}

// The upper bound is lower + count - 1: 1 with 9 elements ends at 9, and -5 with 3 elements ends
// at -5 + 3 - 1 = -3.
TEST_F(NumericFunctions, BoundsOfAnAllocatedDimension) {
    const ArrayDescriptor* exits = array_new(1, 9, 8);
    EXPECT_EQ(lower_bound(exits, 1, 1), 1);
    EXPECT_EQ(upper_bound(exits, 1, 1), 9);
    const ArrayDescriptor* from_minus_five = array_new(-5, 3, 4);
    EXPECT_EQ(lower_bound(from_minus_five, 1, 1), -5);
    EXPECT_EQ(upper_bound(from_minus_five, 1, 1), -3);
    EXPECT_EQ(raised(), 0u);

    struct Case {
        const ArrayDescriptor* array;
        int32_t dimension;
        int32_t count;
    };
    // Dimension 2 or 0 lies outside a one-dimensional array, count 0 disagrees with its one
    // dimension, and a null array has none; each gives 0 and error 9.
    const Case refused[] = {{exits, 2, 1}, {exits, 0, 1}, {exits, 1, 0}, {nullptr, 1, 1}};
    for (const Case& c : refused) {
        EXPECT_EQ(lower_bound(c.array, c.dimension, c.count), 0) << c.dimension;
        EXPECT_EQ(raised(), 9u);
        EXPECT_EQ(upper_bound(c.array, c.dimension, c.count), 0) << c.dimension;
        EXPECT_EQ(raised(), 9u);
    }
}

// Each dimension is read on its own: the plane's first runs -3 + 4 - 1 = 0, and its second has one
// element, so both bounds are 10.
TEST_F(NumericFunctions, BoundsOfEveryDimensionOfAnArrayOfSeveral) {
    const ArrayDimension plane[] = {{-3, 4}, {10, 1}};
    const ArrayDimension cube[] = {{0, 2}, {-7, 3}, {1, 100}};
    const ArrayDescriptor* two = array_new(plane, 4);
    const ArrayDescriptor* three = array_new(cube, 8);
    struct Case {
        const ArrayDescriptor* array;
        int32_t dimension, count;
        int32_t lower, upper;
    };
    const Case cases[] = {
        {two, 1, 2, -3, 0},    {two, 2, 2, 10, 10},   {three, 1, 3, 0, 1},
        {three, 2, 3, -7, -5}, {three, 3, 3, 1, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lower_bound(c.array, c.dimension, c.count), c.lower)
            << "dimension " << c.dimension;
        EXPECT_EQ(upper_bound(c.array, c.dimension, c.count), c.upper)
            << "dimension " << c.dimension;
        EXPECT_EQ(raised(), 0u) << "dimension " << c.dimension;
    }
}

// The dimension count is the one the program gives the array; any other is a program
// error, as is a dimension outside it.
TEST_F(NumericFunctions, ADimensionOrDimensionCountTheArrayLacksRaisesError9) {
    const ArrayDimension cube[] = {{0, 2}, {-7, 3}, {1, 100}};
    const ArrayDescriptor* three = array_new(cube, 8);
    const ArrayDescriptor* exits = array_new(1, 9, 8);
    const ArrayDescriptor* refused = array_new(std::span<const ArrayDimension>(), 8);
    // Discards any error the setup calls left, so each case starts with none pending.
    raised();
    struct Case {
        const char* name;
        const ArrayDescriptor* array;
        int32_t dimension, count;
    };
    const Case cases[] = {
        {"fewer dimensions than the array's", three, 1, 2},
        {"the first of one", three, 1, 1},
        {"more dimensions than the array's", three, 3, 4},
        {"the fourth of four", three, 4, 4},
        {"past the count", three, 4, 3},
        {"dimension 0", three, 0, 3},
        {"a negative dimension", three, -1, 3},
        {"two of a one-dimensional array", exits, 1, 2},
        {"an array of none", refused, 1, 1},
        {"no dimension of an array of none", refused, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lower_bound(c.array, c.dimension, c.count), 0) << c.name;
        EXPECT_EQ(raised(), 9u) << c.name;
        EXPECT_EQ(upper_bound(c.array, c.dimension, c.count), 0) << c.name;
        EXPECT_EQ(raised(), 9u) << c.name;
    }
}

// INT32_MAX with 2 elements would end at INT32_MAX + 1, and INT32_MIN with none at INT32_MIN - 1,
// so both give 0 and error 6, while the lower bound is still returned.
TEST_F(NumericFunctions, AnUpperBoundBeyondThirtyTwoBitsRaisesError6) {
    struct Case {
        int32_t lower, count;
        int32_t upper;
        ErrorCode error;
    };
    const Case cases[] = {
        {INT32_MAX, 1, INT32_MAX, 0},     {INT32_MAX, 2, 0, 6},
        {INT32_MIN, 1, INT32_MIN, 0},     {INT32_MIN, 0, 0, 6},
        {INT32_MIN, 2, INT32_MIN + 1, 0},
    };
    for (const Case& c : cases) {
        const ArrayDimension shape[] = {{0, 1}, {c.lower, c.count}};
        const ArrayDescriptor* a = array_new(shape, 1);
        EXPECT_EQ(lower_bound(a, 2, 2), c.lower) << c.lower << " count " << c.count;
        EXPECT_EQ(upper_bound(a, 2, 2), c.upper) << c.lower << " count " << c.count;
        // The lower bound raises nothing, so any error read here comes from the upper bound.
        EXPECT_EQ(raised(), c.error) << c.lower << " count " << c.count;
    }
}

// Log of 0, exp(1000) and a null array would raise 5, 6 and 9 on their own; here each returns zero
// at once and 11 stays pending.
TEST_F(NumericFunctions, APendingErrorReturnsAtOnce) {
    pending_error = 11;
    EXPECT_EQ(string_copy_of(hex_text(255)), "");
    EXPECT_EQ(natural_log(0), 0);
    EXPECT_EQ(exponential_double(1000), 0);
    EXPECT_EQ(truncate(2.5), 0);
    EXPECT_EQ(upper_bound(nullptr, 1, 1), 0);
    EXPECT_EQ(raised(), 11u);
}

}  // namespace
