// The pseudo-random generator: the start state, repeats, reseeding from a negative
// argument, and the seeded kinds.
#include "runtime/strings/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/errors.h"
#include "tests/strings/strings_fixture.h"

namespace {

class RandomTest : public StringsTest {
protected:
    // Restarting the generator for each test makes every expected state independent of which tests
    // ran before.
    void SetUp() override {
        StringsTest::SetUp();
        random_init();
    }
    static std::vector<float> next_values(int32_t count) {
        std::vector<float> values;
        for (int32_t n = 0; n < count; ++n)
            values.push_back(random_next(1, OMITTED));
        return values;
    }
};

// Each value is the new 24-bit state over 2^24: one step from the start state gives B49EC3h, which
// is 11837123.
TEST_F(RandomTest, FirstValueAfterStartUp) {
    EXPECT_EQ(random_state(), 0x50000u);
    EXPECT_EQ(random_next(0, OMITTED), 11837123.0f / 16777216.0f);
    EXPECT_EQ(random_state(), 0xB49EC3u);
    EXPECT_FLOAT_EQ(11837123.0f / 16777216.0f, 0.7055475f);
}

TEST_F(RandomTest, ZeroRepeatsTheCurrentValueWithoutStepping) {
    const float first = random_next(1, GIVEN);
    // An argument of 0 returns the last value again and leaves the state as it was.
    EXPECT_EQ(random_next(0, GIVEN), first);
    EXPECT_EQ(random_next(0, GIVEN), first);
    EXPECT_NE(random_next(1, GIVEN), first);
}

TEST_F(RandomTest, NegativeArgumentRestartsFromItsOwnBits) {
    next_values(5);
    const float first = random_next(-3.5f, GIVEN);
    next_values(7);
    // Reseeding from the same negative argument gives the same value however many draws came
    // between.
    EXPECT_EQ(random_next(-3.5f, GIVEN), first);
    // -3.5f is C0600000h: (600000h) + C0h, stepped once.
    EXPECT_EQ(random_state(), ((0x6000C0u * 0xFD43FDu) + 0xC39EC3u) & 0xFFFFFFu);
    EXPECT_NE(random_next(-2.5f, GIVEN), first);
}

TEST_F(RandomTest, EveryValueLiesInTheUnitInterval) {
    // A value is a 24-bit state over 2^24, so it is at most (2^24 - 1) / 2^24, below 1.
    for (const float value : next_values(100000)) {
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
    }
}

TEST_F(RandomTest, SeedBitsFoldTheHighHalfOfTheDouble) {
    struct Case {
        double seed;
        uint16_t bits;
    };
    // 1.0 is 3FF00000 00000000h: 3FF00000h XOR 3FF0h = 3FF03FF0h, low half 3FF0h.
    const Case cases[] = {{0, 0}, {1, 0x3FF0}, {-1, 0xBFF0}, {42, 0x4045}};
    for (const Case& c : cases)
        EXPECT_EQ(random_seed_bits(c.seed), c.bits) << c.seed;
}

// KEEP_SEQUENCE keeps the current state's low byte under the seed bits; RESTART_SEQUENCE takes it
// from the start state, whose low byte is 0.
TEST_F(RandomTest, ReseedKeepsTheLowByteOfTheCurrentOrTheStartState) {
    next_values(3);
    const uint32_t low_byte = random_state() & 0xFF;
    random_reseed(0x1234, RandomRestart::KEEP_SEQUENCE);
    EXPECT_EQ(random_state(), 0x123400u | low_byte);
    random_reseed(0x1234, RandomRestart::RESTART_SEQUENCE);
    EXPECT_EQ(random_state(), 0x123400u);
}

// While an error is pending the call returns 0 without stepping the state.
TEST_F(RandomTest, ReturnsZeroWhileAnErrorIsPending) {
    raise_error(5);
    const uint32_t state = random_state();
    EXPECT_EQ(random_next(1, OMITTED), 0.0f);
    EXPECT_EQ(random_state(), state);
}

}  // namespace
