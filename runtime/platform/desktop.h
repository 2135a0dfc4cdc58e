// The desktop: a copy of what the screen shows, and mouse clicks and key strokes injected
// as if the user made them. Without a desktop to talk to (no display), the size is
// unknown, copies fail and injected input goes nowhere; nothing blocks or crashes.
// Program thread only.
#pragma once

#include <cstdint>

// The desktop's size in pixels; false when there is no desktop.
bool platform_desktop_size(int32_t* width, int32_t* height);

// Copies the desktop rectangle at (x, y) of width x height into pixels (rows top first,
// 0xAARRGGBB, alpha as read) through an off-screen copy kept until the size changes;
// false when there is no desktop or the rectangle cannot be read.
bool platform_desktop_copy(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels);

// Moves the system pointer to (x, y) of a desktop of width x height and clicks the left
// button: a move, a press and a release, three separate events.
void platform_desktop_click(int32_t x, int32_t y, int32_t width, int32_t height);

// Keys that injected typing can name besides characters.
enum class DesktopKey : int32_t {
    TAB,
    BACKSPACE,
    ENTER,
    LEFT,
    RIGHT,
    UP,
    DOWN,
    INSERT,
    HOME,
    FORWARD_DELETE,
    END,
    PAGE_DOWN,
    PAGE_UP,
};

// Modifiers held around an injected key.
enum class DesktopModifier : int32_t { NONE, SHIFT, CONTROL };

// Presses and releases key, with the modifier held down around it.
void platform_desktop_key(DesktopKey key, DesktopModifier modifier);

// Presses and releases the key the keyboard layout gives for the printable character c
// (32 to 126), with Shift around it when the layout needs Shift; with CONTROL, Control is
// held around it instead (c is then an upper-case letter).
void platform_desktop_character(char c, DesktopModifier modifier);
