// The mouse queue and its intake: each window mouse event appends the states it leaves.
#include "runtime/display/mouse.h"

#include "runtime/core/errors.h"
#include "runtime/display/private/mouse_internals.h"
#include "runtime/platform/thread.h"

std::atomic<uint32_t> mouse_write{0};
std::atomic<uint32_t> mouse_read{0};

namespace {

MouseState mouse_queue[MOUSE_QUEUE_COUNT];

// An entry is copied field by field through atomic references: the intake may overwrite
// the program's current entry when a full queue drops it, and the program then reads a
// mix of the two states rather than undefined bytes.
MouseState load_state(uint32_t at) {
    MouseState& entry = mouse_queue[at & MOUSE_QUEUE_MASK];
    MouseState state;
    state.x = std::atomic_ref<int16_t>(entry.x).load(std::memory_order_relaxed);
    state.y = std::atomic_ref<int16_t>(entry.y).load(std::memory_order_relaxed);
    state.buttons = std::atomic_ref<uint32_t>(entry.buttons).load(std::memory_order_relaxed);
    state.move_x = std::atomic_ref<int16_t>(entry.move_x).load(std::memory_order_relaxed);
    state.move_y = std::atomic_ref<int16_t>(entry.move_y).load(std::memory_order_relaxed);
    return state;
}

void store_state(uint32_t at, const MouseState& state) {
    MouseState& entry = mouse_queue[at & MOUSE_QUEUE_MASK];
    std::atomic_ref<int16_t>(entry.x).store(state.x, std::memory_order_relaxed);
    std::atomic_ref<int16_t>(entry.y).store(state.y, std::memory_order_relaxed);
    std::atomic_ref<uint32_t>(entry.buttons).store(state.buttons, std::memory_order_relaxed);
    std::atomic_ref<int16_t>(entry.move_x).store(state.move_x, std::memory_order_relaxed);
    std::atomic_ref<int16_t>(entry.move_y).store(state.move_y, std::memory_order_relaxed);
}

// Appends state after the newest entry. A full queue first drops the program's oldest
// state by moving mouse_read on; when the program has just moved it itself, its move
// stands and nothing more is dropped.
void append_state(const MouseState& state) {
    const uint32_t next = (mouse_write.load(std::memory_order_relaxed) + 1) & MOUSE_QUEUE_MASK;
    uint32_t oldest = next;
    mouse_read.compare_exchange_strong(oldest, (next + 1) & MOUSE_QUEUE_MASK,
                                       std::memory_order_acq_rel);
    store_state(next, state);
    mouse_write.store(next, std::memory_order_release);
}

// A program polling the queue with zero-length sleeps looks again at once.
void states_appended() {
    platform_wake_sleepers();
}

// The intake's own view of the newest entry: it is the only writer.
MouseState previous_state() {
    return load_state(mouse_write.load(std::memory_order_relaxed));
}

// Window coordinates are kept in 16 bits; a pointer far outside the window saturates
// there rather than wrapping to the other side.
int16_t clamp16(int32_t v) {
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// The intake's number for a window button: 0, 1, 2 (left, middle, right) become 1, 2, 3,
// the wheel's 4 and 5 stay; anything else counts as the left button.
int32_t intake_button(int32_t window_button) {
    switch (window_button) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 3;
        case 4:
            return 4;
        case 5:
            return 5;
        default:
            return 1;
    }
}

enum class ButtonChange { PRESS, RELEASE };

void button_event(int32_t window_button, int32_t x, int32_t y, ButtonChange change) {
    const int32_t button = intake_button(window_button);
    const uint32_t bit = 1u << (button - 1);
    MouseState state = previous_state();
    state.x = clamp16(x);
    state.y = clamp16(y);
    state.buttons = change == ButtonChange::PRESS ? state.buttons | bit : state.buttons & ~bit;
    state.move_x = 0;
    state.move_y = 0;
    append_state(state);
    if (mouse_device_enabled()) mouse_device_record_button(button, change == ButtonChange::PRESS);
    states_appended();
}

}  // namespace

void mouse_queue_reset() {
    for (uint32_t i = 0; i < MOUSE_QUEUE_COUNT; ++i)
        store_state(i, MouseState{});
    mouse_write.store(0, std::memory_order_release);
    mouse_read.store(0, std::memory_order_release);
}

MouseState mouse_newest_state() {
    return load_state(mouse_write.load(std::memory_order_acquire));
}

MouseState mouse_current_state() {
    return load_state(mouse_read.load(std::memory_order_acquire));
}

void mouse_button_down(int32_t button, int32_t x, int32_t y) {
    button_event(button, x, y, ButtonChange::PRESS);
}

void mouse_button_up(int32_t button, int32_t x, int32_t y) {
    button_event(button, x, y, ButtonChange::RELEASE);
}

void mouse_move(int32_t x, int32_t y) {
    MouseState state = previous_state();
    state.x = clamp16(x);
    state.y = clamp16(y);
    state.move_x = 0;
    state.move_y = 0;
    append_state(state);
    append_state(state);
    if (mouse_device_enabled()) mouse_device_record_move(x, y);
    states_appended();
}

void mouse_raw_motion(int32_t dx, int32_t dy) {
    MouseState state = previous_state();
    state.move_x = clamp16(dx);
    state.move_y = clamp16(dy);
    append_state(state);
    state.move_x = 0;
    state.move_y = 0;
    append_state(state);
    states_appended();
}

int32_t mouse_next() {
    if (error_pending()) return 0;
    uint32_t read = mouse_read.load(std::memory_order_acquire);
    for (;;) {
        if (read == mouse_write.load(std::memory_order_acquire)) return 0;
        // A failed exchange means the intake dropped a state meanwhile: step from there.
        if (mouse_read.compare_exchange_weak(read, (read + 1) & MOUSE_QUEUE_MASK,
                                             std::memory_order_acq_rel))
            return -1;
    }
}
