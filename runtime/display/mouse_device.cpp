// The mouse device's event record: once the program has enabled device input, each mouse
// event is also kept as device events of three buttons, two axes and three wheels.
//
// The record belongs to the window thread, which appends to it; the buffer doubles while
// it holds fewer than MOUSE_DEVICE_EVENTS_MAX events and then drops its oldest event for
// each new one, so a program that never reads it costs a bounded amount of memory.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "runtime/display/mouse.h"
#include "runtime/display/private/mouse_internals.h"
#include "runtime/display/window.h"

namespace {

std::atomic<bool> device_enabled{false};
// The serial number of the next device event, shared by every device of the process.
std::atomic<uint64_t> next_device_serial{1};

struct DeviceBuffer {
    MouseDeviceEvent* events = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
DeviceBuffer device_buffer;

MouseDeviceEvent last_event() {
    return device_buffer.count > 0 ? device_buffer.events[device_buffer.count - 1]
                                   : MouseDeviceEvent{};
}

void append_event(MouseDeviceEvent event) {
    DeviceBuffer& b = device_buffer;
    event.serial = next_device_serial.fetch_add(1, std::memory_order_relaxed);
    if (b.count == MOUSE_DEVICE_EVENTS_MAX) {
        std::memmove(b.events, b.events + 1, sizeof(MouseDeviceEvent) * (b.count - 1));
        b.events[b.count - 1] = event;
        return;
    }
    if (b.count == b.capacity) {
        const int32_t capacity = b.capacity == 0 ? 1 : b.capacity * 2;
        void* grown = std::realloc(b.events, sizeof(MouseDeviceEvent) * capacity);
        // Without memory the event is not recorded; the mouse queue still has it.
        if (grown == nullptr) return;
        b.events = static_cast<MouseDeviceEvent*>(grown);
        b.capacity = capacity;
    }
    b.events[b.count++] = event;
}

// A window coordinate as an axis value from -1 at the drawn frame's first pixel to 1 at
// its last. The coordinate is first moved into the drawn frame (the offset is minus the
// width of a left or top bar), and the extent is that of the drawn frame, so full screen
// with bars or stretching maps the same way as the window does.
float axis_value(int32_t window, int32_t offset, int32_t max) {
    const int64_t extent = static_cast<int64_t>(max) + 1;
    if (extent < 2) return 0.0f;
    int64_t q = static_cast<int64_t>(window) + offset;
    if (q < 0) q = 0;
    if (q > extent - 1) q = extent - 1;
    return static_cast<float>(q) / static_cast<float>(extent - 1) * 2.0f - 1.0f;
}

}  // namespace

void mouse_device_enable() {
    device_enabled.store(true, std::memory_order_release);
}

bool mouse_device_enabled() {
    return device_enabled.load(std::memory_order_acquire);
}

void mouse_device_record_button(int32_t button, bool pressed) {
    MouseDeviceEvent event = last_event();
    if (button <= MOUSE_DEVICE_BUTTONS) {
        event.buttons[button - 1] = pressed ? 1 : 0;
        append_event(event);
        return;
    }
    // A wheel notch is one event with the notch and one that takes it back; the release
    // of a notch adds nothing.
    if (!pressed) return;
    event.wheels[0] = button == 4 ? -1.0f : 1.0f;
    append_event(event);
    event.wheels[0] = 0.0f;
    append_event(event);
}

void mouse_device_record_move(int32_t x, int32_t y) {
    MouseDeviceEvent event = last_event();
    event.axes[0] =
        axis_value(x, presentation.mouse_offset_x.load(), presentation.mouse_max_x.load());
    event.axes[1] =
        axis_value(y, presentation.mouse_offset_y.load(), presentation.mouse_max_y.load());
    append_event(event);
    event.axes[0] = 0.0f;
    event.axes[1] = 0.0f;
    append_event(event);
}

int32_t mouse_device_event_count() {
    return device_buffer.count;
}

MouseDeviceEvent mouse_device_event(int32_t i) {
    if (i < 0 || i >= device_buffer.count) return MouseDeviceEvent{};
    return device_buffer.events[i];
}

uint64_t device_event_serial_peek() {
    return next_device_serial.load(std::memory_order_relaxed);
}

void mouse_device_reset() {
    device_enabled.store(false, std::memory_order_release);
    std::free(device_buffer.events);
    device_buffer = DeviceBuffer{};
}
