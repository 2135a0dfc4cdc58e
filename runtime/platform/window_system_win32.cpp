// Windows backend of the window system ties: the window library's window procedure is
// subclassed, so that the program's own procedure sees every message first. It turns a
// close request into a notification and reports it handled (the library would destroy the
// window), takes the Pause, Break and Scroll Lock keys and the Ctrl and Shift forms of
// Enter, Tab and Backspace before the library sees them, reads raw mouse input, and holds
// the window to the size it was given: the window has no sizing border, and maximising it
// changes nothing.
#include <windows.h>

#include "runtime/platform/window_system.h"

namespace {

// Window thread only, like every message of the window.
WindowSystemEvents events{};
bool raw_motion_requested = false;
// The client size the window is held to; 0 until the first fix.
int32_t fixed_width = 0;
int32_t fixed_height = 0;
// The character message the system derives from a key taken here (Ctrl+Break gives
// Ctrl+C, Ctrl+Enter a line feed, and so on); the library must not see it either. 0 when
// none is due.
WPARAM swallowed_char = 0;

// The window library's own procedure, kept on the window it belongs to: full screen opens
// another window, which is subclassed when it gets its size.
constexpr char ORIGINAL_PROCEDURE_PROPERTY[] = "gravewick.window_procedure";

bool down(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

// The key that msg's virtual key stands for when it is one of those taken from the
// library; false for every other key.
bool hooked_key_of(WPARAM virtual_key, HookedKey* key, WPARAM* derived_char) {
    const bool ctrl = down(VK_CONTROL);
    const bool shift = down(VK_SHIFT);
    *derived_char = 0;
    switch (virtual_key) {
        case VK_PAUSE:
            // Ctrl+Pause is the Break key, which the system reports as VK_CANCEL; some
            // keyboards still report Pause with Ctrl held.
            *key = ctrl ? HookedKey::BREAK_KEY : HookedKey::PAUSE;
            return true;
        case VK_CANCEL:
            *key = HookedKey::BREAK_KEY;
            *derived_char = 3;
            return true;
        case VK_SCROLL:
            *key = HookedKey::SCROLL_LOCK;
            return true;
        case VK_RETURN:
            if (!ctrl) return false;
            *key = HookedKey::ENTER;
            *derived_char = '\n';
            return true;
        case VK_TAB:
            if (!ctrl && !shift) return false;
            *key = HookedKey::TAB;
            *derived_char = '\t';
            return true;
        case VK_BACK:
            if (!ctrl) return false;
            *key = HookedKey::BACKSPACE;
            *derived_char = 0x7F;
            return true;
        default:
            return false;
    }
}

// Handles a key message; true when it was taken from the library.
bool take_key(UINT message, WPARAM virtual_key) {
    const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (press && events.modifiers_at_key != nullptr)
        events.modifiers_at_key(down(VK_SHIFT), down(VK_CONTROL), down(VK_MENU));
    // A key that makes no character (Ctrl+Tab) leaves nothing to swallow: the next key's
    // character must come through.
    if (press) swallowed_char = 0;
    HookedKey key;
    WPARAM derived_char = 0;
    if (!hooked_key_of(virtual_key, &key, &derived_char)) return false;
    if (press) swallowed_char = derived_char;
    if (events.hooked_key != nullptr) events.hooked_key(key, press ? 1 : -1);
    return true;
}

void take_raw_input(LPARAM input) {
    RAWINPUT raw{};
    UINT size = sizeof raw;
    if (GetRawInputData(reinterpret_cast<HRAWINPUT>(input), RID_INPUT, &raw, &size,
                        sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1)) {
        return;
    }
    if (raw.header.dwType != RIM_TYPEMOUSE) return;
    // Tablets and remote sessions report absolute positions, which are no motion.
    if ((raw.data.mouse.usFlags & MOUSE_MOVE_ABSOLUTE) != 0) return;
    const int32_t dx = raw.data.mouse.lLastX;
    const int32_t dy = raw.data.mouse.lLastY;
    if ((dx != 0 || dy != 0) && events.raw_motion != nullptr) events.raw_motion(dx, dy);
}

// The outer size of window for a client area of width x height with its present style.
SIZE outer_size(HWND window, int32_t width, int32_t height) {
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE)));
    return {rect.right - rect.left, rect.bottom - rect.top};
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto original = reinterpret_cast<WNDPROC>(GetPropA(window, ORIGINAL_PROCEDURE_PROPERTY));
    switch (message) {
        case WM_CLOSE:
            if (events.close_requested != nullptr) events.close_requested();
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (take_key(message, wparam)) return 0;
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (swallowed_char != 0 && wparam == swallowed_char) {
                swallowed_char = 0;
                return 0;
            }
            swallowed_char = 0;
            break;
        case WM_INPUT:
            take_raw_input(lparam);
            // The system frees the input's buffer in its default handling.
            return DefWindowProcA(window, message, wparam, lparam);
        case WM_GETMINMAXINFO:
            if (fixed_width > 0 && fixed_height > 0) {
                auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
                const SIZE outer = outer_size(window, fixed_width, fixed_height);
                limits->ptMaxSize = {outer.cx, outer.cy};
                limits->ptMinTrackSize = {outer.cx, outer.cy};
                limits->ptMaxTrackSize = {outer.cx, outer.cy};
                return 0;
            }
            break;
        case WM_NCDESTROY:
            RemovePropA(window, ORIGINAL_PROCEDURE_PROPERTY);
            if (original != nullptr) {
                SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
                return CallWindowProcA(original, window, message, wparam, lparam);
            }
            break;
        default:
            break;
    }
    if (original == nullptr) return DefWindowProcA(window, message, wparam, lparam);
    return CallWindowProcA(original, window, message, wparam, lparam);
}

HWND current_window() {
    const HDC context = wglGetCurrentDC();
    return context != nullptr ? WindowFromDC(context) : nullptr;
}

// Puts the program's procedure in front of the library's on window, once.
void subclass(HWND window) {
    if (window == nullptr || GetPropA(window, ORIGINAL_PROCEDURE_PROPERTY) != nullptr) return;
    const LONG_PTR original = GetWindowLongPtrA(window, GWLP_WNDPROC);
    SetPropA(window, ORIGINAL_PROCEDURE_PROPERTY, reinterpret_cast<HANDLE>(original));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window_procedure));
}

}  // namespace

void platform_window_thread_begin() {
    // Nothing here forks: a new process on this system starts empty.
}

bool platform_display_available() {
    // A process on this system always has a desktop to open windows on; a service's
    // invisible desktop has no monitor.
    return GetSystemMetrics(SM_CMONITORS) > 0;
}

bool platform_window_rows_showable() {
    // The window shows whole buffers only: every frame is swapped.
    return false;
}

void platform_window_show_rows(int32_t /*x*/, int32_t /*y*/, int32_t /*width*/,
                               int32_t /*height*/) {}

void platform_window_hooks_install(const WindowSystemEvents& installed) {
    events = installed;
    subclass(current_window());
}

void platform_window_fix_size(int32_t width, int32_t height) {
    const HWND window = current_window();
    if (window == nullptr) return;
    subclass(window);
    fixed_width = width;
    fixed_height = height;
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    // Only a framed window has a sizing border to take away; the full-screen one has none.
    if ((style & WS_CAPTION) == 0) return;
    if ((style & WS_THICKFRAME) != 0) {
        SetWindowLongPtrA(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_THICKFRAME));
    }
    // The client area keeps its size when the border changes: the frame is redrawn and the
    // window takes the outer size that gives it that client size.
    const SIZE outer = outer_size(window, width, height);
    SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void platform_window_request_raw_motion() {
    if (raw_motion_requested) return;
    raw_motion_requested = true;
    const HWND window = current_window();
    if (window == nullptr) return;
    // The generic desktop mouse, delivered to the window even while it is in the background.
    RAWINPUTDEVICE mouse{};
    mouse.usUsagePage = 1;
    mouse.usUsage = 2;
    mouse.dwFlags = RIDEV_INPUTSINK;
    mouse.hwndTarget = window;
    RegisterRawInputDevices(&mouse, 1, sizeof mouse);
}

void platform_window_fork_point() {
    // Nothing forks on this system; see platform_window_thread_begin.
}
