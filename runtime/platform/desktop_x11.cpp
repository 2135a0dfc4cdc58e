// The desktop under X11: the root window's image for the copy, the XTest extension for
// injected clicks and keys, on a connection of its own opened at first use.
//
// A failed X request would end the process through the default error handler, so every
// request is kept inside what the server is known to allow: copies only of rectangles
// within the root window, and only keys the keyboard map has.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "runtime/platform/desktop.h"

namespace {

struct DesktopConnection {
    bool opened = false;
    Display* display = nullptr;
    bool input = false;  // the server has XTest
    int width = 0;
    int height = 0;
    // The off-screen copy, kept while captures keep the same size.
    XImage* copy = nullptr;
};

DesktopConnection desktop;

Display* desktop_display() {
    if (desktop.opened) return desktop.display;
    desktop.opened = true;
    desktop.display = XOpenDisplay(nullptr);
    if (desktop.display == nullptr) return nullptr;
    const int screen = DefaultScreen(desktop.display);
    desktop.width = DisplayWidth(desktop.display, screen);
    desktop.height = DisplayHeight(desktop.display, screen);
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    desktop.input =
        XTestQueryExtension(desktop.display, &event_base, &error_base, &major, &minor) != 0;
    return desktop.display;
}

// How far a colour mask's lowest bit lies from bit 0, and its width in bits.
struct MaskShape {
    int shift = 0;
    int bits = 0;
};

MaskShape shape_of(unsigned long mask) {
    MaskShape shape;
    if (mask == 0) return shape;
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++shape.shift;
    }
    while ((mask & 1) != 0) {
        mask >>= 1;
        ++shape.bits;
    }
    return shape;
}

// One colour component of a pixel, widened or narrowed to 8 bits.
uint32_t component(unsigned long pixel, MaskShape shape) {
    if (shape.bits == 0) return 0;
    const uint32_t value =
        static_cast<uint32_t>((pixel >> shape.shift) & ((1ul << shape.bits) - 1));
    return shape.bits >= 8 ? value >> (shape.bits - 8) : value * 255 / ((1u << shape.bits) - 1);
}

void hold(Display* display, KeySym keysym, bool down) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code != 0) XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
}

// Presses and releases the key of keycode with modifier held around it.
void stroke(Display* display, KeyCode code, DesktopModifier modifier) {
    const KeySym held = modifier == DesktopModifier::SHIFT     ? XK_Shift_L
                        : modifier == DesktopModifier::CONTROL ? XK_Control_L
                                                               : NoSymbol;
    if (held != NoSymbol) hold(display, held, true);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (held != NoSymbol) hold(display, held, false);
    XFlush(display);
}

KeySym keysym_of(DesktopKey key) {
    switch (key) {
        case DesktopKey::TAB:
            return XK_Tab;
        case DesktopKey::BACKSPACE:
            return XK_BackSpace;
        case DesktopKey::ENTER:
            return XK_Return;
        case DesktopKey::LEFT:
            return XK_Left;
        case DesktopKey::RIGHT:
            return XK_Right;
        case DesktopKey::UP:
            return XK_Up;
        case DesktopKey::DOWN:
            return XK_Down;
        case DesktopKey::INSERT:
            return XK_Insert;
        case DesktopKey::HOME:
            return XK_Home;
        case DesktopKey::FORWARD_DELETE:
            return XK_Delete;
        case DesktopKey::END:
            return XK_End;
        case DesktopKey::PAGE_DOWN:
            return XK_Page_Down;
        case DesktopKey::PAGE_UP:
            return XK_Page_Up;
    }
    return NoSymbol;
}

}  // namespace

bool platform_desktop_size(int32_t* width, int32_t* height) {
    if (desktop_display() == nullptr) return false;
    *width = desktop.width;
    *height = desktop.height;
    return true;
}

bool platform_desktop_copy(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) {
    Display* display = desktop_display();
    if (display == nullptr || width < 1 || height < 1 || x < 0 || y < 0 ||
        x + width > desktop.width || y + height > desktop.height) {
        return false;
    }
    const Window root = DefaultRootWindow(display);
    if (desktop.copy != nullptr &&
        (desktop.copy->width != width || desktop.copy->height != height)) {
        XDestroyImage(desktop.copy);
        desktop.copy = nullptr;
    }
    if (desktop.copy == nullptr) {
        desktop.copy = XGetImage(display, root, x, y, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), AllPlanes, ZPixmap);
    } else if (XGetSubImage(display, root, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap, desktop.copy, 0,
                            0) == nullptr) {
        return false;
    }
    if (desktop.copy == nullptr) return false;
    const MaskShape red = shape_of(desktop.copy->red_mask);
    const MaskShape green = shape_of(desktop.copy->green_mask);
    const MaskShape blue = shape_of(desktop.copy->blue_mask);
    for (int32_t row = 0; row < height; ++row) {
        uint32_t* out = pixels + static_cast<size_t>(row) * width;
        for (int32_t column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(desktop.copy, column, row);
            out[column] =
                component(pixel, red) << 16 | component(pixel, green) << 8 | component(pixel, blue);
        }
    }
    return true;
}

void platform_desktop_click(int32_t x, int32_t y, int32_t, int32_t) {
    Display* display = desktop_display();
    if (display == nullptr || !desktop.input) return;
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XFlush(display);
}

void platform_desktop_key(DesktopKey key, DesktopModifier modifier) {
    Display* display = desktop_display();
    if (display == nullptr || !desktop.input) return;
    const KeyCode code = XKeysymToKeycode(display, keysym_of(key));
    if (code != 0) stroke(display, code, modifier);
}

void platform_desktop_character(char c, DesktopModifier modifier) {
    Display* display = desktop_display();
    if (display == nullptr || !desktop.input || c < 32 || c > 126) return;
    // The printable ASCII characters are their own keysyms; Control goes with the letter
    // key itself, which the map lists under its lower-case keysym.
    KeySym keysym = static_cast<KeySym>(c);
    if (modifier == DesktopModifier::CONTROL && c >= 'A' && c <= 'Z') keysym = c - 'A' + 'a';
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) return;
    if (modifier == DesktopModifier::CONTROL) {
        stroke(display, code, modifier);
        return;
    }
    const bool plain = XkbKeycodeToKeysym(display, code, 0, 0) == keysym;
    stroke(display, code, plain ? DesktopModifier::NONE : DesktopModifier::SHIFT);
}
