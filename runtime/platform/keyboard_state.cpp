// The keyboard state and its seam, over the host's answers of
// private/keyboard_state_backend.h.
#include <atomic>
#include <cstdint>
#include <iterator>

#include "runtime/platform/keyboard_state.h"
#include "runtime/platform/private/keyboard_state_backend.h"

namespace {

// The state a test put in the host's place, one bit a field, with SEAM_ON set while it
// stands in: a test may replace it while the housekeeping thread polls, and one word keeps
// every reading whole.
constexpr uint32_t SEAM_ON = 1u << 31;
std::atomic<uint32_t> seam_word{0};

// The fields of HostKeyboardState in the order of their bits.
constexpr bool HostKeyboardState::*SEAM_FIELDS[] = {
    &HostKeyboardState::scroll_lock_on,  &HostKeyboardState::caps_lock_on,
    &HostKeyboardState::num_lock_on,     &HostKeyboardState::scroll_lock_down,
    &HostKeyboardState::left_shift_down, &HostKeyboardState::right_shift_down,
    &HostKeyboardState::left_ctrl_down,  &HostKeyboardState::right_ctrl_down,
    &HostKeyboardState::left_alt_down,   &HostKeyboardState::right_alt_down,
};

bool seam_state(HostKeyboardState* state) {
    const uint32_t word = seam_word.load(std::memory_order_acquire);
    if ((word & SEAM_ON) == 0) return false;
    for (size_t bit = 0; bit < std::size(SEAM_FIELDS); ++bit)
        state->*SEAM_FIELDS[bit] = (word >> bit & 1) != 0;
    return true;
}

}  // namespace

HostKeyboardState platform_keyboard_state() {
    HostKeyboardState state;
    if (seam_state(&state)) return state;
    return host_keyboard_state();
}

HostKeyboardState platform_lock_toggles() {
    HostKeyboardState state;
    HostKeyboardState seam_answer;
    if (seam_state(&seam_answer)) {
        // Only the toggles, as the host's answer would have them.
        state.scroll_lock_on = seam_answer.scroll_lock_on;
        state.caps_lock_on = seam_answer.caps_lock_on;
        state.num_lock_on = seam_answer.num_lock_on;
        return state;
    }
    return host_lock_toggles();
}

void keyboard_state_seam_set(const HostKeyboardState* state) {
    uint32_t word = 0;
    if (state != nullptr) {
        word = SEAM_ON;
        for (size_t bit = 0; bit < std::size(SEAM_FIELDS); ++bit)
            if (state->*SEAM_FIELDS[bit]) word |= 1u << bit;
    }
    seam_word.store(word, std::memory_order_release);
}
