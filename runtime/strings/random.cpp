// The pseudo-random generator and its reseeding.
#include "runtime/strings/random.h"

#include <cstring>

#include "runtime/core/errors.h"

namespace {

// The generator's state; only the low 24 bits are ever set. Program thread only.
uint32_t state = RANDOM_START_STATE;

float state_value() {
    return static_cast<float>(state) / RANDOM_STATE_RANGE;
}

}  // namespace

float random_next(float x, Given x_given) {
    if (error_pending()) return 0;
    if (x_given == GIVEN) {
        if (x == 0) return state_value();
        if (x < 0) {
            // A negative argument starts a sequence of its own: the same argument always
            // gives the same sequence, whatever came before.
            uint32_t bits = 0;
            std::memcpy(&bits, &x, sizeof bits);
            state = (bits & RANDOM_STATE_MASK) + (bits >> 24);
        }
    }
    state = (state * RANDOM_MULTIPLIER + RANDOM_INCREMENT) & RANDOM_STATE_MASK;
    return state_value();
}

uint16_t random_seed_bits(double seed) {
    uint64_t pattern = 0;
    std::memcpy(&pattern, &seed, sizeof pattern);
    const auto high = static_cast<uint32_t>(pattern >> 32);
    return static_cast<uint16_t>(high ^ (high >> 16));
}

void random_reseed(uint16_t bits, RandomRestart restart) {
    const uint32_t low_byte =
        (restart == RandomRestart::RESTART_SEQUENCE ? RANDOM_START_STATE : state) & 0xFF;
    state = uint32_t{bits} << 8 | low_byte;
}

uint32_t random_state() {
    return state;
}

void random_init() {
    state = RANDOM_START_STATE;
}
