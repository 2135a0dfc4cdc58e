// X11 backend of the window system ties.
//
// The window library reads its events with XNextEvent, destroys its window on a close
// request and drops the Pause and Break keys. This file gives the program its own
// XNextEvent, which the library's calls reach instead of libX11's because the executable's
// definition comes first in symbol lookup: it fetches the event from libX11 and, for the
// window's display, reports the three notifications and hides from the library what it
// must not act on, before returning the event.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <GL/glx.h>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/window_system.h"

// libX11's process-wide locks and the functions that take them, set by XInitThreads. They
// are exported for Xlib's own extension libraries but declared in no public header.
extern "C" {
struct _LockInfoRec;
extern void (*_XLockMutex_fn)(_LockInfoRec*);
extern void (*_XUnlockMutex_fn)(_LockInfoRec*);
extern _LockInfoRec* _Xglobal_lock;
extern _LockInfoRec* _Xi18n_lock;
}

namespace {

// The display whose events are intercepted; null until the hooks are installed. Other
// connections of the process (message boxes, test clients) pass through untouched.
std::atomic<Display*> hooked_display{nullptr};

// Window thread only, like every event of the hooked display.
WindowSystemEvents events{};
Atom wm_protocols = None;
Atom wm_delete_window = None;
int xinput_opcode = -1;
bool raw_motion_requested = false;

// The window library has a case for every core event it handles and ignores the rest;
// no core event has type 0 (it marks errors on the wire), so it acts on nothing.
constexpr int IGNORED_EVENT_TYPE = 0;

void ignore_event(XEvent* event) {
    event->type = IGNORED_EVENT_TYPE;
}

void intercept_close(XEvent* event) {
    if (event->xclient.message_type != wm_protocols || event->xclient.format != 32 ||
        static_cast<Atom>(event->xclient.data.l[0]) != wm_delete_window) {
        return;
    }
    if (events.close_requested != nullptr) events.close_requested();
    // The library destroys its window for this protocol message whatever it is told to do
    // on close; with another protocol atom it recognises nothing and leaves the window.
    event->xclient.data.l[0] = None;
}

void intercept_key(XEvent* event) {
    if (event->type == KeyPress && events.modifiers_at_key != nullptr) {
        const unsigned int state = event->xkey.state;
        events.modifiers_at_key((state & ShiftMask) != 0, (state & ControlMask) != 0,
                                (state & Mod1Mask) != 0);
    }
    KeySym symbol = NoSymbol;
    char text[8];
    // The Control state turns the Pause key's symbol into Break, which is how the two keys
    // are told apart.
    XLookupString(&event->xkey, text, sizeof text, &symbol, nullptr);
    // With Ctrl held the window library reports Enter, Tab and Backspace as the control
    // characters they share with Ctrl+M, Ctrl+I and Ctrl+H, which a key code cannot tell
    // apart afterwards; and Shift+Tab has a symbol of its own that it ignores.
    const bool ctrl = (event->xkey.state & ControlMask) != 0;
    HookedKey key;
    switch (symbol) {
        case XK_Pause:
            key = HookedKey::PAUSE;
            break;
        case XK_Break:
            key = HookedKey::BREAK_KEY;
            break;
        case XK_Scroll_Lock:
            key = HookedKey::SCROLL_LOCK;
            break;
        case XK_ISO_Left_Tab:
            key = HookedKey::TAB;
            break;
        case XK_Return:
        case XK_KP_Enter:
            if (!ctrl) return;
            key = HookedKey::ENTER;
            break;
        case XK_Tab:
            if (!ctrl) return;
            key = HookedKey::TAB;
            break;
        case XK_BackSpace:
            if (!ctrl) return;
            key = HookedKey::BACKSPACE;
            break;
        default:
            return;
    }
    if (events.hooked_key != nullptr) events.hooked_key(key, event->type == KeyPress ? 1 : -1);
    ignore_event(event);
}

void intercept_raw_motion(Display* display, XEvent* event) {
    XGenericEventCookie* cookie = &event->xcookie;
    // The library selects input events of its own from the same extension; only raw
    // motion, which it never asked for, is taken away from it.
    if (cookie->extension != xinput_opcode || cookie->evtype != XI_RawMotion ||
        !XGetEventData(display, cookie)) {
        return;
    }
    const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
    double motion[2] = {0.0, 0.0};
    const double* value = raw->raw_values;
    for (int axis = 0; axis < raw->valuators.mask_len * 8; ++axis) {
        if (!XIMaskIsSet(raw->valuators.mask, axis)) continue;
        if (axis < 2) motion[axis] = *value;
        ++value;
    }
    const auto dx = static_cast<int32_t>(motion[0]);
    const auto dy = static_cast<int32_t>(motion[1]);
    if ((dx != 0 || dy != 0) && events.raw_motion != nullptr) events.raw_motion(dx, dy);
    XFreeEventData(display, cookie);
    ignore_event(event);
}

void intercept(Display* display, XEvent* event) {
    switch (event->type) {
        case Expose:
        case MapNotify:
            if (events.picture_lost != nullptr) events.picture_lost();
            break;
        case ClientMessage:
            intercept_close(event);
            break;
        case KeyPress:
        case KeyRelease:
            intercept_key(event);
            break;
        case GenericEvent:
            intercept_raw_motion(display, event);
            break;
        default:
            break;
    }
}

// The GL library's copy of part of a back buffer to the window, or null where it has none.
// Looked up once, with the first window's drawing context current: every window of the
// process draws through the same GL library and display.
using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

CopySubBuffer copy_sub_buffer() {
    static const CopySubBuffer copy = []() -> CopySubBuffer {
        Display* display = glXGetCurrentDisplay();
        if (display == nullptr) return nullptr;
        const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
        if (extensions == nullptr ||
            std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr) {
            return nullptr;
        }
        return reinterpret_cast<CopySubBuffer>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    }();
    return copy;
}

using NextEventFunction = int (*)(Display*, XEvent*);

NextEventFunction libx11_next_event() {
    static const NextEventFunction next =
        reinterpret_cast<NextEventFunction>(dlsym(RTLD_NEXT, "XNextEvent"));
    return next;
}

// The message boxes are shown by a child process that the box library forks from the
// thread raising the box. A forked child has only that thread, and every lock another thread
// held at the fork stays locked in it for good. The window thread takes libX11's
// process-wide locks while it opens its display and input method, which is exactly when the
// program's first statements may raise a box; the child's own XOpenDisplay then waits
// forever and so does the program. Holding the two locks across the fork keeps them free in
// the child. Locale state is locked before the global lock, the order libX11 uses.
// The other locks a child may need are those of the memory allocator, which the window
// thread takes all the time while it draws. The C library's allocator prepares itself for a
// fork, but a replaced allocator (the sanitizers') may not; so the forking thread also waits
// briefly for the window thread to stop at a point where it holds nothing, and keeps it there
// until the fork is done.
enum ForkGate : int { GATE_OPEN, GATE_FORK_WAITING, GATE_WINDOW_HELD };
std::atomic<int> fork_gate{GATE_OPEN};
std::atomic<bool> window_thread_known{false};
pthread_t window_thread;
constexpr int FORK_GATE_WAIT_MS = 250;

void hold_window_thread_for_fork() {
    if (!window_thread_known.load(std::memory_order_acquire) ||
        pthread_equal(pthread_self(), window_thread)) {
        return;
    }
    fork_gate.store(GATE_FORK_WAITING, std::memory_order_release);
    const timespec one_ms{0, 1000000};
    for (int waited = 0; waited < FORK_GATE_WAIT_MS; ++waited) {
        if (fork_gate.load(std::memory_order_acquire) == GATE_WINDOW_HELD) return;
        nanosleep(&one_ms, nullptr);
    }
}

void lock_xlib_for_fork() {
    hold_window_thread_for_fork();
    if (_XLockMutex_fn == nullptr) return;
    if (_Xi18n_lock != nullptr) _XLockMutex_fn(_Xi18n_lock);
    if (_Xglobal_lock != nullptr) _XLockMutex_fn(_Xglobal_lock);
}

void unlock_xlib_after_fork() {
    if (_XUnlockMutex_fn != nullptr) {
        if (_Xglobal_lock != nullptr) _XUnlockMutex_fn(_Xglobal_lock);
        if (_Xi18n_lock != nullptr) _XUnlockMutex_fn(_Xi18n_lock);
    }
    fork_gate.store(GATE_OPEN, std::memory_order_release);
}

void guard_xlib_across_fork() {
    static const bool registered = [] {
        pthread_atfork(lock_xlib_for_fork, unlock_xlib_after_fork, unlock_xlib_after_fork);
        return true;
    }();
    (void)registered;
}

}  // namespace

extern "C" int XNextEvent(Display* display, XEvent* event) {
    const NextEventFunction next = libx11_next_event();
    // Without libX11's own definition nothing could have opened the display.
    if (next == nullptr) std::abort();
    const int result = next(display, event);
    if (display != nullptr && display == hooked_display.load(std::memory_order_acquire)) {
        intercept(display, event);
    }
    return result;
}

bool platform_window_rows_showable() {
    return copy_sub_buffer() != nullptr;
}

void platform_window_show_rows(int32_t x, int32_t y, int32_t width, int32_t height) {
    const CopySubBuffer copy = copy_sub_buffer();
    if (copy != nullptr) copy(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, y, width, height);
}

void platform_window_thread_begin() {
    // Registered before the window thread's first Xlib call: a fork that comes earlier finds
    // no lock of this thread held.
    guard_xlib_across_fork();
    window_thread = pthread_self();
    window_thread_known.store(true, std::memory_order_release);
}

bool platform_display_available() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') return false;
    Display* display = XOpenDisplay(name);
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

void platform_window_hooks_install(const WindowSystemEvents& installed) {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return;
    events = installed;
    wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    int first_event = 0;
    int first_error = 0;
    if (!XQueryExtension(display, "XInputExtension", &xinput_opcode, &first_event, &first_error)) {
        xinput_opcode = -1;
    }
    // The library looks up its event functions lazily; resolve libX11's now, before the
    // first event arrives.
    libx11_next_event();
    hooked_display.store(display, std::memory_order_release);
}

void platform_window_fix_size(int32_t width, int32_t height) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == None) return;
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) return;
    long supplied = 0;
    // The library's own hints (position and size) stay; only the limits are added.
    if (!XGetWMNormalHints(display, window, hints, &supplied)) hints->flags = 0;
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
    XFlush(display);
}

void platform_window_request_raw_motion() {
    if (raw_motion_requested) return;
    raw_motion_requested = true;
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr || xinput_opcode < 0) return;
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success) return;
    unsigned char mask_bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{};
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof mask_bits;
    mask.mask = mask_bits;
    XISetMask(mask_bits, XI_RawMotion);
    // Raw events are only ever delivered to the root window; they come whichever window
    // has the pointer or the focus.
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
}

void platform_window_fork_point() {
    int waiting = GATE_FORK_WAITING;
    if (!fork_gate.compare_exchange_strong(waiting, GATE_WINDOW_HELD, std::memory_order_acq_rel)) {
        return;
    }
    const timespec one_ms{0, 1000000};
    while (fork_gate.load(std::memory_order_acquire) == GATE_WINDOW_HELD)
        nanosleep(&one_ms, nullptr);
}
