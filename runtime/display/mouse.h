// The mouse: the window's mouse events as a queue of mouse states, and the program's
// queries over it.
//
// Every press, release, wheel notch and movement appends the state it leaves (position,
// buttons held, relative movement) to a ring of 65,536 states. The intake runs on the
// window thread and is the ring's only writer; the program thread steps through the ring
// with mouse_next and reads the current state's position in the coordinates of the display
// page. The two sides meet through the two atomic indices alone: an entry is complete
// before mouse_write names it.
#pragma once

#include <atomic>
#include <cstdint>

// ---------------------------------------------------------------------------------------
// The mouse queue
// ---------------------------------------------------------------------------------------

// One queue entry: the pointer in window client coordinates, the buttons held and the
// relative movement reported with this state.
struct MouseState {
    int16_t x;
    int16_t y;
    uint32_t buttons;  // MOUSE_* bits below
    int16_t move_x;
    int16_t move_y;
};
static_assert(sizeof(MouseState) == 12, "a mouse state is 12 bytes");

// MouseState::buttons bits: the intake button number minus one.
inline constexpr uint32_t MOUSE_LEFT = 1;
inline constexpr uint32_t MOUSE_MIDDLE = 2;
inline constexpr uint32_t MOUSE_RIGHT = 4;
inline constexpr uint32_t MOUSE_WHEEL_UP = 8;
inline constexpr uint32_t MOUSE_WHEEL_DOWN = 16;

inline constexpr int32_t MOUSE_QUEUE_COUNT = 65536;
inline constexpr uint32_t MOUSE_QUEUE_MASK = MOUSE_QUEUE_COUNT - 1;

// The newest entry (written by the intake) and the program's current entry (moved by
// mouse_next, and by the intake when a full queue drops its oldest state).
extern std::atomic<uint32_t> mouse_write;
extern std::atomic<uint32_t> mouse_read;

// An all-zero queue with both indices at 0, as at start-up (tests).
void mouse_queue_reset();

// The entry the intake wrote last; the program's read position stays where it is.
MouseState mouse_newest_state();

// ---------------------------------------------------------------------------------------
// Intake (window thread)
// ---------------------------------------------------------------------------------------

// A button went down at window position (x, y): 0 left, 1 middle, 2 right, 4 and 5 the
// wheel notches; any other number counts as the left button.
void mouse_button_down(int32_t button, int32_t x, int32_t y);

// A button went up at window position (x, y).
void mouse_button_up(int32_t button, int32_t x, int32_t y);

// The pointer moved to window position (x, y): two states there, no movement.
void mouse_move(int32_t x, int32_t y);

// The mouse reported relative motion (dx, dy), wherever the pointer is: a state carrying
// the movement, then one without.
void mouse_raw_motion(int32_t dx, int32_t dy);

// ---------------------------------------------------------------------------------------
// Queries (program thread)
// ---------------------------------------------------------------------------------------

// -1 after stepping to the next state; 0 when the program has seen the newest one.
int32_t mouse_next();

// The current state's position on the display page: a pixel on pixel pages, on text pages
// a column (row) that rounds to the cell under the pointer.
float mouse_x();
float mouse_y();

// Window position (x, y) mapped to the display page as mouse_x and mouse_y map it.
float mouse_page_x(int32_t window_x);
float mouse_page_y(int32_t window_y);

// -1 when button n (1 left, 2 right, 3 middle) is held in the current state, else 0;
// n < 1 raises error 5.
int32_t mouse_button(int32_t n);

// -1 for a wheel notch up in the current state, 1 for one down, 0 otherwise.
int32_t mouse_wheel();

// The relative movement of the current state.
int32_t mouse_movement_x();
int32_t mouse_movement_y();

// Checks (x, y) against the display page, raising error 5 outside it; the pointer stays
// where the user put it.
void mouse_move_to(float x, float y);

// The pointer is the window system's own: showing and hiding it does nothing.
void mouse_show();
void mouse_hide();

// ---------------------------------------------------------------------------------------
// The mouse device's event record, kept once the program has enabled device input
// ---------------------------------------------------------------------------------------

inline constexpr int32_t MOUSE_DEVICE_BUTTONS = 3;
inline constexpr int32_t MOUSE_DEVICE_AXES = 2;
inline constexpr int32_t MOUSE_DEVICE_WHEELS = 3;
// The buffer doubles while it holds fewer events; at this many the oldest is dropped.
inline constexpr int32_t MOUSE_DEVICE_EVENTS_MAX = 1024;
inline constexpr const char* MOUSE_DEVICE_NAME = "[MOUSE][BUTTON][AXIS][WHEEL]";

#pragma pack(push, 1)
struct MouseDeviceEvent {
    uint8_t buttons[MOUSE_DEVICE_BUTTONS];  // 1 pressed
    float axes[MOUSE_DEVICE_AXES];          // the pointer mapped to -1 .. 1
    float wheels[MOUSE_DEVICE_WHEELS];      // -1 or 1 for a notch, then back to 0
    uint64_t serial;                        // from the process-wide event counter
};
#pragma pack(pop)
static_assert(sizeof(MouseDeviceEvent) == 31, "a device event of the mouse is 31 bytes");

// Starts recording mouse events as device events (the program enabled device input).
// Program thread, before the intake records anything.
void mouse_device_enable();

// Whether the device record exists.
bool mouse_device_enabled();

// The number of recorded events and event i, oldest first. The record belongs to the
// window thread; read it only while no intake runs (tests).
int32_t mouse_device_event_count();
MouseDeviceEvent mouse_device_event(int32_t i);

// The process-wide serial number the next device event gets.
uint64_t device_event_serial_peek();

// No device record, as at start-up (tests).
void mouse_device_reset();
