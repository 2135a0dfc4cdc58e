// The statement that seeds the pseudo-random generator of runtime/strings/random.h: with a
// seed given, or asking the user for one through the line editor.
#pragma once

#include <cstdint>

// randomize_seed kinds; any other kind asks the user for the seed.
inline constexpr int32_t SEED_GIVEN = 1;
inline constexpr int32_t SEED_GIVEN_RESTART = 3;

// Seeds the generator from seed (kind 1), restarts its sequence from seed (kind 3), or
// prints the seed prompt and reads a seed of -32768 to 32767 with the line editor.
// Returns at once while an error is pending.
void randomize_seed(double seed, int32_t kind);
