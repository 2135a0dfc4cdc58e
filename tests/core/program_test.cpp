/*
 * Checks the return stack, array descriptors and array element addressing. Arrays are made by
 * array_new, either from a lower bound and count or from a list of dimensions. They live in
 * variable memory with zeroed storage and a lock record of kind LOCK_ARRAY. array_element turns
 * one or more double indexes into a flat element number, rounding halves to even and checking each
 * index against its own dimension; any failure returns 0 and sets pending_error to 9. Tests reset
 * pending_error before each call so that each case reads only its own error.
 */
#include "runtime/core/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "tests/core/core_fixture.h"
#include "tests/support/scenario.h"

namespace {

class Program : public CoreTest {};

TEST_F(Program, ReturnPointsComeBackNewestFirst) {
    return_stack_push(1);
    return_stack_push(2);
    return_stack_push(11);
    EXPECT_EQ(return_stack_pop(), 11);
    EXPECT_EQ(return_stack_pop(), 2);
    EXPECT_EQ(return_stack_pop(), 1);
    EXPECT_EQ(pending_error, 0u);
}

TEST_F(Program, AReturnWithoutACallRaisesError3) {
    // Popping an empty stack returns 0, sets error 3 and also requests a checkpoint.
    EXPECT_EQ(return_stack_pop(), 0);
    EXPECT_EQ(pending_error, 3u);
    EXPECT_EQ(checkpoint_requested.load(), 1);
}

TEST_F(Program, TheReturnStackDoublesPastItsFirstCapacity) {
    // Twice the first capacity plus one forces the stack to grow. Popping every value back in
    // reverse shows that growing keeps the order.
    for (int32_t n = 0; n < RETURN_STACK_FIRST_CAPACITY * 2 + 1; ++n)
        return_stack_push(n);
    EXPECT_EQ(return_stack_depth(), RETURN_STACK_FIRST_CAPACITY * 2 + 1);
    for (int32_t n = RETURN_STACK_FIRST_CAPACITY * 2; n >= 0; --n) {
        ASSERT_EQ(return_stack_pop(), n);
    }
    EXPECT_EQ(pending_error, 0u);
}

TEST_F(Program, ArrayIndexesRoundHalvesToEvenAndFailOutsideTheBounds) {
    ArrayDescriptor* exits = array_new(1, 9, 8);
    EXPECT_EQ(exits->lower_bound, 1);
    EXPECT_EQ(exits->count, 9);
    EXPECT_EQ(exits->lock->kind, LOCK_ARRAY);
    struct Case {
        double index;
        int32_t element;
        ErrorCode error;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The array covers indexes 1 to 9, so the element is the rounded index minus 1. 1.5 and 2.5
    // both round to 2 (element 1), and 8.5 rounds to 8 (element 7). 0.5 rounds to 0 and 9.5 to 10,
    // both outside. NaN and ±1e30 fail like any other out-of-range index.
    const Case cases[] = {
        {1, 0, 0},   {9, 8, 0},   {1.4, 0, 0},   {1.5, 1, 0},  {2.5, 1, 0},
        {8.5, 7, 0}, {9.4, 8, 0}, {0.5, 0, 9},   {0, 0, 9},    {9.5, 0, 9},
        {10, 0, 9},  {-1, 0, 9},  {-1e30, 0, 9}, {1e30, 0, 9}, {nan, 0, 9},
    };
    for (const Case& c : cases) {
        pending_error = 0;
        EXPECT_EQ(array_element(*exits, c.index), c.element) << "index " << c.index;
        EXPECT_EQ(pending_error, c.error) << "index " << c.index;
    }
}

TEST_F(Program, ArrayStorageIsZeroedAndLivesInVariableMemory) {
    uint8_t* before = variable_memory.top;
    ArrayDescriptor* a = array_new(1, 9, 8);
    EXPECT_GE(reinterpret_cast<uint8_t*>(a), before);
    EXPECT_GE(a->elements, before);
    // 72 bytes are the 9 elements of 8 bytes each, all below the new top.
    EXPECT_LE(a->elements + 72, variable_memory.top);
    for (int n = 0; n < 72; ++n)
        EXPECT_EQ(a->elements[n], 0);
}

TEST_F(Program, ANegativeArraySizeRaisesError9AndEveryIndexFails) {
    // A descriptor is still returned, but no index can reach an element of it.
    ArrayDescriptor* a = array_new(1, -3, 4);
    EXPECT_EQ(pending_error, 9u);
    pending_error = 0;
    EXPECT_EQ(array_element(*a, 1), 0);
    EXPECT_EQ(pending_error, 9u);
}

// The shapes the tests below use: indexes -1 to 1 by 2 to 3; and 0 to 1 by -2 to 0 by
// 5 to 6.
constexpr ArrayDimension TWO_BY[] = {{-1, 3}, {2, 2}};
// Each dimension is a lower bound, then a count, so TWO_BY holds 3 × 2 = 6 elements and THREE_BY
// holds 2 × 3 × 2 = 12.
constexpr ArrayDimension THREE_BY[] = {{0, 2}, {-2, 3}, {5, 2}};

std::string indexes_text(std::span<const double> indexes) {
    std::string text = "(";
    // The separator goes before every index but the first, which is recognised by the text still
    // being only the opening parenthesis.
    for (const double index : indexes)
        text += (text.size() > 1 ? ", " : "") + std::to_string(index);
    return text + ")";
}

TEST_F(Program, ADescriptorRecordsEveryDimensionAndTheElementSize) {
    struct Case {
        std::span<const ArrayDimension> shape;
        int32_t element_size, element_count;
    };
    const ArrayDimension one[] = {{1, 9}};
    const Case cases[] = {{one, 8, 9}, {TWO_BY, 4, 6}, {THREE_BY, 16, 12}};
    for (const Case& c : cases) {
        uint8_t* before = variable_memory.top;
        const ArrayDescriptor* a = array_new(c.shape, c.element_size);
        EXPECT_EQ(pending_error, 0u);
        EXPECT_EQ(a->dimension_count, static_cast<int32_t>(c.shape.size()));
        EXPECT_EQ(a->element_count, c.element_count);
        EXPECT_EQ(a->element_size_bytes, c.element_size);
        EXPECT_EQ(a->lock->kind, LOCK_ARRAY);
        // The first dimension is also kept in the descriptor's own lower_bound and count fields.
        EXPECT_EQ(a->lower_bound, c.shape[0].lower_bound) << "the first dimension";
        EXPECT_EQ(a->count, c.shape[0].count) << "the first dimension";
        for (size_t d = 0; d < c.shape.size(); ++d) {
            // array_dimension numbers dimensions from 1, hence d + 1.
            const ArrayDimension kept = array_dimension(*a, static_cast<int32_t>(d + 1));
            EXPECT_EQ(kept.lower_bound, c.shape[d].lower_bound) << "dimension " << d + 1;
            EXPECT_EQ(kept.count, c.shape[d].count) << "dimension " << d + 1;
        }
        const int32_t bytes = c.element_count * c.element_size;
        EXPECT_GE(reinterpret_cast<const uint8_t*>(a), before);
        EXPECT_GE(a->elements, before);
        EXPECT_LE(a->elements + bytes, variable_memory.top);
        for (int32_t n = 0; n < bytes; ++n)
            ASSERT_EQ(a->elements[n], 0) << "byte " << n;
    }
}

// Counting through the indexes with the first one turning fastest visits the elements in
// storage order, one after another.
TEST_F(Program, ElementsLieWithTheFirstIndexVaryingFastest) {
    // The flat element is (i − lower₀) + count₀ × ((j − lower₁) + count₁ × (k − lower₂)). For
    // THREE_BY, (1, 0, 6) gives 1 + 2 × (2 + 3 × 1) = 11.
    const ArrayDescriptor* two = array_new(TWO_BY, 4);
    int32_t expected = 0;
    for (double j = 2; j <= 3; ++j) {
        for (double i = -1; i <= 1; ++i) {
            const double indexes[] = {i, j};
            EXPECT_EQ(array_element(*two, indexes), expected++) << indexes_text(indexes);
        }
    }
    const ArrayDescriptor* three = array_new(THREE_BY, 4);
    expected = 0;
    for (double k = 5; k <= 6; ++k) {
        for (double j = -2; j <= 0; ++j) {
            for (double i = 0; i <= 1; ++i) {
                const double indexes[] = {i, j, k};
                EXPECT_EQ(array_element(*three, indexes), expected++) << indexes_text(indexes);
            }
        }
    }
    EXPECT_EQ(pending_error, 0u);
}

TEST_F(Program, EachIndexRoundsHalvesToEvenAndIsCheckedAgainstItsOwnDimension) {
    const ArrayDescriptor* two = array_new(TWO_BY, 8);
    const ArrayDescriptor* three = array_new(THREE_BY, 8);
    struct Case {
        const ArrayDescriptor* array;
        std::vector<double> indexes;
        int32_t element;
        ErrorCode error;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rounding to even is applied to each index on its own: 0.5 and -0.5 become 0, while 1.5 and
    // 2.5 become 2. A count of indexes that differs from the dimension count fails, even when
    // every index given would be in range.
    const Case cases[] = {
        {two, {-1, 2}, 0, 0},
        {two, {1, 3}, 5, 0},
        {two, {0.5, 2.5}, 1, 0},   // 0 and 2
        {two, {-0.5, 1.5}, 1, 0},  // 0 and 2
        {two, {1.4, 3.4}, 5, 0},
        {two, {-1.5, 2}, 0, 9},  // -2 is below the first dimension
        {two, {1.5, 2}, 0, 9},   // 2 is above it
        {two, {0, 1.4}, 0, 9},   // 1 is below the second
        {two, {0, 3.5}, 0, 9},   // 4 is above it
        {two, {nan, 2}, 0, 9},
        {two, {0, nan}, 0, 9},
        {two, {0}, 0, 9},        // too few indexes
        {two, {0, 2, 0}, 0, 9},  // too many
        {three, {0, -2, 5}, 0, 0},
        {three, {1, 0, 6}, 11, 0},
        {three, {1, -1, 5}, 3, 0},
        {three, {0.5, -1.5, 5.5}, 6, 0},  // 0, -2 and 6: 0 + 0 + 6
        {three, {1.5, -2, 5}, 0, 9},
        {three, {0, -2.6, 5}, 0, 9},
        {three, {0, 0.5, 5}, 4, 0},  // 0.5 rounds to 0, still inside
        {three, {0, 1, 5}, 0, 9},
        {three, {0, -2, 4.5}, 0, 9},
        {three, {0, -2, 7}, 0, 9},
        {three, {1e30, -2, 5}, 0, 9},
        {three, {0, -2}, 0, 9},
    };
    for (const Case& c : cases) {
        pending_error = 0;
        EXPECT_EQ(array_element(*c.array, c.indexes), c.element) << indexes_text(c.indexes);
        EXPECT_EQ(pending_error, c.error) << indexes_text(c.indexes);
    }
    pending_error = 0;
    // The single-index overload fails on a two-dimensional array, just as too few indexes do.
    EXPECT_EQ(array_element(*two, 0.0), 0) << "one index for two dimensions";
    EXPECT_EQ(pending_error, 9u);
}

TEST_F(Program, AnElementsBytesRunFromItToTheArraysEnd) {
    struct Case {
        const char* name;
        const ArrayDescriptor* array;
        int32_t element;
        int32_t offset_bytes, bytes_to_end;
    };
    const ArrayDescriptor* exits = array_new(1, 9, 8);
    const ArrayDescriptor* two = array_new(TWO_BY, 2);
    const ArrayDescriptor* three = array_new(THREE_BY, 4);
    const ArrayDescriptor* empty = array_new(1, 0, 4);
    const double from_0_minus_1_5[] = {0, -1, 5};
    // The address is elements + element × element size, and the bytes run to count × size. (0, -1,
    // 5) is element 0 + 2 × 1 = 2, so it starts 8 bytes in, with 40 of 48 bytes left. An element
    // outside the array, or any element of an empty one, gives the start address and 0 bytes.
    const Case cases[] = {
        {"first of one dimension", exits, 0, 0, 72},
        {"last of one dimension", exits, 8, 64, 8},
        {"first of two", two, 0, 0, 12},
        {"last of two", two, 5, 10, 2},
        {"first of three", three, 0, 0, 48},
        {"(0, -1, 5) of three", three, array_element(*three, from_0_minus_1_5), 8, 40},
        {"last of three", three, 11, 44, 4},
        {"past the last", three, 12, 0, 0},
        {"before the first", three, -1, 0, 0},
        {"of an empty array", empty, 0, 0, 0},
    };
    // Making the four arrays and finding (0, -1, 5) must raise no error before the byte ranges are
    // checked.
    EXPECT_EQ(pending_error, 0u);
    for (const Case& c : cases) {
        const ArrayElementBytes bytes = array_element_bytes(*c.array, c.element);
        EXPECT_EQ(bytes.address, c.array->elements + c.offset_bytes) << c.name;
        EXPECT_EQ(bytes.bytes_to_end, c.bytes_to_end) << c.name;
    }
}

TEST_F(Program, ANegativeCountInAnyDimensionRaisesError9AndEmptiesTheArray) {
    const ArrayDimension shapes[][3] = {
        {{0, -1}, {0, 4}, {1, 2}}, {{0, 3}, {0, 4}, {1, -7}}, {{-4, 3}, {-9, -9}, {1, 2}}};
    for (const auto& shape : shapes) {
        pending_error = 0;
        const ArrayDescriptor* a = array_new(shape, 4);
        const std::string counts = std::to_string(shape[0].count) + ", " +
                                   std::to_string(shape[1].count) + ", " +
                                   std::to_string(shape[2].count);
        EXPECT_EQ(pending_error, 9u) << counts;
        EXPECT_EQ(a->dimension_count, 3) << counts;
        // A negative count clamps that dimension to 0 and empties the array, yet the dimension
        // count and the other dimensions are kept as given.
        EXPECT_EQ(a->element_count, 0) << counts;
        for (int32_t d = 1; d <= 3; ++d) {
            EXPECT_EQ(array_dimension(*a, d).count, std::max(shape[d - 1].count, 0))
                << counts << ": dimension " << d;
        }
        pending_error = 0;
        const double first[] = {static_cast<double>(shape[0].lower_bound),
                                static_cast<double>(shape[1].lower_bound),
                                static_cast<double>(shape[2].lower_bound)};
        EXPECT_EQ(array_element(*a, first), 0);
        EXPECT_EQ(pending_error, 9u) << "every index fails";
    }
}

TEST_F(Program, NoDimensionsOrMoreThanTheMostRaiseError9AndMakeAnArrayOfNone) {
    std::vector<ArrayDimension> shape(ARRAY_MAX_DIMENSIONS, ArrayDimension{1, 1});
    const ArrayDescriptor* widest = array_new(shape, 4);
    EXPECT_EQ(pending_error, 0u) << "the most dimensions an array may have";
    EXPECT_EQ(widest->dimension_count, ARRAY_MAX_DIMENSIONS);
    const std::vector<double> ones(ARRAY_MAX_DIMENSIONS, 1.0);
    // With every count 1, the all-ones indexes reach element 0 with no error at the widest allowed
    // shape.
    EXPECT_EQ(array_element(*widest, ones), 0);
    EXPECT_EQ(pending_error, 0u);

    for (const size_t dimensions : {size_t{0}, size_t{ARRAY_MAX_DIMENSIONS + 1}, size_t{1000}}) {
        shape.assign(dimensions, ArrayDimension{1, 1});
        pending_error = 0;
        const ArrayDescriptor* refused = array_new(shape, 4);
        EXPECT_EQ(pending_error, 9u) << dimensions << " dimensions";
        // A refused dimension list keeps no dimensions at all. A negative count, by contrast,
        // keeps its dimensions with a count of 0.
        EXPECT_EQ(refused->dimension_count, 0) << dimensions << " dimensions";
        EXPECT_EQ(refused->element_count, 0) << dimensions << " dimensions";
        pending_error = 0;
        EXPECT_EQ(array_element(*refused, std::vector<double>(dimensions, 1.0)), 0);
        EXPECT_EQ(pending_error, 9u) << dimensions << " dimensions";
    }
}

// An empty dimension empties the array, so counts whose product would overflow are no
// trouble beside it.
TEST_F(Program, AnEmptyDimensionBesideHugeOnesMakesAnEmptyArray) {
    // 65536 × 65536 is 2^32, which no 32-bit count can hold. The zero count still makes the array
    // empty, and no error is raised.
    const ArrayDimension shape[] = {{0, 65536}, {0, 65536}, {0, 0}};
    const ArrayDescriptor* a = array_new(shape, 8);
    EXPECT_EQ(pending_error, 0u);
    EXPECT_EQ(a->element_count, 0);
    EXPECT_EQ(array_element_bytes(*a, 0).bytes_to_end, 0);
}

// Storage too large for a 32-bit size is refused before any byte is taken: the critical
// box shows and the process ends, where a size that had wrapped round would have made an
// array and gone on. Arguments: the element size, then the count of each dimension.
SCENARIO(oversized_array) {
    reset_core_state();
    message_box_seam_install({MessageBoxAnswer::OK});
    const int32_t element_size = std::stoi(args.at(0));
    std::vector<ArrayDimension> shape;
    for (size_t n = 1; n < args.size(); ++n)
        shape.push_back({0, std::stoi(args[n])});
    // A single count goes through the lower-bound-and-count overload and several counts go through
    // the dimension list, so both overloads face the oversized storage.
    if (shape.size() == 1) {
        array_new(0, shape[0].count, element_size);
    } else {
        array_new(shape, element_size);
    }
    scenario_say("the array was made");
}

TEST(ProgramProcess, StorageBeyondThirtyTwoBitsIsCriticalError504BeforeAnyAllocation) {
    const std::string most = "2147483647";
    // 8 × 2^30 = 2^33 bytes, 65536² = 2^32 elements, 46341² = 2147488281 elements, and 8 × 65536 ×
    // 16384 = 2^33 bytes. Each of these overflows a 32-bit size.
    std::vector<std::vector<std::string>> cases = {
        {"8", "1073741824"},                  // one dimension, 2^33 bytes
        {"1", "65536", "65536"},              // 2^32 elements
        {"1", "46341", "46341"},              // just past 2^31 - 1 elements
        {"8", "65536", "16384"},              // 2^30 elements, 2^33 bytes
        {"1", most, most, most, most, most},  // far past 64 bits
        {"16"},                               // 2^60 elements of 16 bytes: 2^64 wraps to 0
    };
    // The last case gets a count of 2 for every allowed dimension after its element size of 16.
    cases.back().insert(cases.back().end(), ARRAY_MAX_DIMENSIONS, "2");
    for (const auto& c : cases) {
        std::string shape;
        for (const std::string& part : c)
            shape += part + " ";
        const ChildResult result = run_scenario("oversized_array", c);
        // The child still exits with code 0 after the critical box, and the line after array_new
        // never prints.
        EXPECT_EQ(result.exit_code, 0) << shape << "\n" << result.output;
        EXPECT_NE(result.output.find("[Critical Error #4] [Out of memory]"), std::string::npos)
            << shape << "\n"
            << result.output;
        EXPECT_EQ(result.output.find("the array was made"), std::string::npos) << shape;
    }
}

}  // namespace
