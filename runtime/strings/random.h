// The pseudo-random generator: a 24-bit linear congruential state stepped once per value,
// and the seeding that folds a number into its upper 16 bits.
//
// The state lives for the whole run and starts at RANDOM_START_STATE. Program thread only.
// The statement that seeds the generator, which may ask the user for a seed through the
// line editor, sits in the input layer above (runtime/input/random_seed.h).
#pragma once

#include <cstdint>

#include "runtime/core/arguments.h"

inline constexpr uint32_t RANDOM_START_STATE = 0x50000;
inline constexpr uint32_t RANDOM_MULTIPLIER = 0xFD43FD;
inline constexpr uint32_t RANDOM_INCREMENT = 0xC39EC3;
inline constexpr uint32_t RANDOM_STATE_MASK = 0xFFFFFF;
// The divisor that turns the 24-bit state into a value in [0, 1).
inline constexpr float RANDOM_STATE_RANGE = 16777216.0f;

// Whether a reseed keeps the low byte of the current state or of the start state.
enum class RandomRestart { KEEP_SEQUENCE, RESTART_SEQUENCE };

// The next value in [0, 1): x 0 repeats the current value, a negative x first reseeds
// from x's bits; without x it counts as 1. Returns 0 while an error is pending.
float random_next(float x, Given x_given);

// The 16 bits a seed contributes: the high half of its double pattern folded onto itself.
uint16_t random_seed_bits(double seed);

// Puts bits into the state's upper 16 bits over the low byte of the current state, or of
// the start state when the sequence restarts.
void random_reseed(uint16_t bits, RandomRestart restart);

// The current state, 24 bits (tests and the seed prompt).
uint32_t random_state();

// Puts the state back to its start-up value (start-up; tests).
void random_init();
