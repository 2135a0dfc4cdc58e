// Seeding the generator: with a seed, restarting the sequence, and from the seed prompt
// typed through the line editor.
#include "runtime/input/random_seed.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/errors.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/strings/random.h"
#include "tests/input/line_typing.h"
#include "tests/screen/screen_fixture.h"

namespace {

// Screen fixture with the key intake, key buffer and generator set up again, so each test starts
// from random_init's state.
class RandomSeed : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        keyboard_intake_init();
        keyboard_buffer_init();
        random_init();
    }
    // Draws count successive values, each advancing random_state.
    static std::vector<float> next_values(int32_t count) {
        std::vector<float> values;
        for (int32_t n = 0; n < count; ++n)
            values.push_back(random_next(1, OMITTED));
        return values;
    }
};

TEST_F(RandomSeed, SeedKindThreeRestartsTheSameSequence) {
    randomize_seed(42, SEED_GIVEN_RESTART);
    const std::vector<float> first = next_values(10);
    // Restarting with the same seed repeats the ten values; seed 43 gives a different run.
    randomize_seed(42, SEED_GIVEN_RESTART);
    EXPECT_EQ(next_values(10), first);
    randomize_seed(43, SEED_GIVEN_RESTART);
    EXPECT_NE(next_values(10), first);
}

TEST_F(RandomSeed, SeedKindOneKeepsTheLowByteOfTheCurrentState) {
    next_values(3);
    const uint32_t low_byte = random_state() & 0xFF;
    randomize_seed(42, SEED_GIVEN);
    // 42.0 is 4045000000000000h: high word 40450000h folds to 4045h.
    EXPECT_EQ(random_state(), 0x4045u << 8 | low_byte);
    randomize_seed(42, SEED_GIVEN_RESTART);
    // SEED_GIVEN_RESTART takes the low byte from 50000h instead of the current state, and 50000h &
    // FFh is 0.
    EXPECT_EQ(random_state(), 0x4045u << 8 | (0x50000u & 0xFF));
}

TEST_F(RandomSeed, PromptReadsASixteenBitSeedThroughTheLineEditor) {
    next_values(2);
    const uint32_t low_byte = random_state() & 0xFF;
    // Anything outside -32768 to 32767 cannot be typed: the last digit is taken back.
    type_into_input_line_then([] { randomize_seed(0, 0); }, keys_of("-400000"));
    EXPECT_EQ(shown_row(*write_page.image, 1), "Random-number seed (-32768 to 32767)? -4000");
    // In 16 bits, -4000 is F060h (65536 - 4000 = 61536). It lands above the kept low byte, giving
    // F06000h | low byte.
    EXPECT_EQ(random_state(), (uint32_t{0xFFFF & -4000} << 8) | low_byte);
    EXPECT_EQ(write_page.image->cursor_row, 2) << "the prompt's line is ended";
}

TEST_F(RandomSeed, DoesNothingWhileAnErrorIsPending) {
    raise_error(5);
    const uint32_t state = random_state();
    // With error 5 pending, neither a given seed nor the prompt changes the state or prints
    // anything.
    randomize_seed(7, SEED_GIVEN);
    randomize_seed(7, 0);
    EXPECT_EQ(random_state(), state);
    EXPECT_EQ(shown_row(*write_page.image, 1), "");
}

}  // namespace
