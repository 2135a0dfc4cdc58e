/*
 * Starts a private Xvfb server and wraps the Xlib and XTest calls the window tests make. The
 * server's constructor spawns Xvfb with -displayfd set to a pipe and reads from it the display
 * number Xvfb writes; an XClient opened on ":N" then walks the root window's children to find
 * windows by title. Waits poll every 20 ms until a window, its absence or a size shows up. Key,
 * button and pointer input is faked through XTest, and each call that changes the server's state
 * ends with XSync, so the server has acted before the test looks again.
 */
#include "tests/support/xvfb.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/wall_clock.h"

// This is the test process's own environment, passed whole to Xvfb, so Xvfb inherits the
// LP_NUM_THREADS set just before.
extern char** environ;

namespace {

// Errors of a window that vanished while it was being looked at are expected.
int ignore_x_errors(Display*, XErrorEvent*) {
    // Returning 0 replaces Xlib's default handler, which ends the process; a failed request then
    // shows only in return values, such as a zero from XGetWindowAttributes.
    return 0;
}

}  // namespace

XvfbServer::XvfbServer() {
    // Windows on this server are drawn by Mesa's software renderer, whose rasterizer threads
    // synchronise in ways ThreadSanitizer cannot see; drawing on the calling thread instead
    // keeps its reports to the program's own threads. Every child started from here on
    // inherits the setting.
    setenv("LP_NUM_THREADS", "0", 0);
    int fds[2];
    // On failure pid_ and display_number_ stay -1, so ok() is false and the destructor kills
    // nothing.
    if (pipe(fds) != 0) return;
    // Xvfb inherits the pipe's write end and is told its number.
    const std::string fd_text = std::to_string(fds[1]);
    // -noreset keeps the server from resetting when its last client disconnects; -nolisten tcp
    // leaves only local connections.
    const char* argv[] = {"Xvfb",         "-displayfd", fd_text.c_str(), "-screen",  "0",
                          "1280x1024x24", "-nolisten",  "tcp",           "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Xvfb's output is discarded, and the child closes the read end it never uses.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // posix_spawnp searches PATH for the Xvfb binary.
    const int failed =
        posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its own write end, so once Xvfb closes or exits, read sees end of file
    // instead of waiting.
    close(fds[1]);
    if (failed != 0) {
        pid_ = -1;
        close(fds[0]);
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    // Ten seconds are allowed for the number to arrive; a poll that times out after 100 ms only
    // checks the deadline again.
    const int64_t deadline = now_ms() + 10000;
    while (now_ms() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        // End of file or an error stops reading; the newline ends the number. For example, the
        // bytes '1', '2', '\n' give "12" and display ":12".
        if (read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    // When no digit arrived, display_number_ stays -1 and ok() is false, although pid_ is set and
    // the destructor still kills Xvfb.
    if (!number.empty()) display_number_ = std::atoi(number.c_str());
}

XvfbServer::~XvfbServer() {
    if (pid_ > 0) {
        // SIGTERM is sent first; waitpid then reaps the child so no zombie is left.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string XvfbServer::display_name() const {
    return ":" + std::to_string(display_number_);
}

XClient::XClient(const std::string& display_name) {
    display_ = XOpenDisplay(display_name.c_str());
    // Xlib's error handler is process-wide, so this one covers every connection in the test
    // process.
    XSetErrorHandler(ignore_x_errors);
}

XClient::~XClient() {
    // A client whose XOpenDisplay failed holds null and closes nothing.
    if (display_ != nullptr) XCloseDisplay(display_);
}

// Each listed mark maps to its keysym name; any other character, letters and digits among them, is
// passed as a one-character name.
std::string keysym_of_character(char c) {
    switch (c) {
        case ' ':
            return "space";
        case '\r':
            return "Return";
        case '\b':
            return "BackSpace";
        case '.':
            return "period";
        case '/':
            return "slash";
        case '-':
            return "minus";
        case ',':
            return "comma";
        default:
            return std::string(1, c);
    }
}

std::string XClient::title_of(unsigned long window) {
    // Titles may be stored as UTF-8 rather than Latin-1; either way the bytes of an
    // 8-bit text property are the title, which is all the tests compare.
    XTextProperty property{};
    std::string title;
    // XGetWMName fails when the window has no WM_NAME or has gone; the empty title is returned
    // then, and nothing needs freeing.
    if (!XGetWMName(display_, window, &property) || property.value == nullptr) return title;
    // Only 8-bit properties are copied; any other format gives an empty title, but its value is
    // still freed.
    if (property.format == 8) {
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
    }
    XFree(property.value);
    return title;
}

std::vector<std::string> XClient::window_titles() {
    // Only direct children of the root are looked at, in the order XQueryTree gives them (bottom
    // of the stack first). Unmapped windows and empty titles are left out.
    std::vector<std::string> titles;
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent_return, &children,
                    &count)) {
        return titles;
    }
    for (unsigned int n = 0; n < count; ++n) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, children[n], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        std::string title = title_of(children[n]);
        if (!title.empty()) titles.push_back(title);
    }
    if (children != nullptr) XFree(children);
    return titles;
}

// Checks at once and then every 20 ms; the do-while gives a timeout of 0 one look. The first
// viewable child of the root whose title begins with prefix wins (rfind(prefix, 0) == 0 tests
// that), and an empty prefix matches any such window.
unsigned long XClient::wait_for_window(const std::string& prefix, int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    do {
        Window root_return, parent_return;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent_return,
                       &children, &count)) {
            for (unsigned int n = 0; n < count; ++n) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display_, children[n], &attributes) &&
                    attributes.map_state == IsViewable &&
                    title_of(children[n]).rfind(prefix, 0) == 0) {
                    const Window found = children[n];
                    // children is not null here, since count was above 0.
                    XFree(children);
                    return found;
                }
            }
            if (children != nullptr) XFree(children);
        }
        sleep_ms(20);
    } while (now_ms() < deadline);
    return 0;
}

bool XClient::wait_for_no_window(const std::string& prefix, int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    // This checks once even for a timeout of 0. An empty prefix matches every titled window, so it
    // succeeds only when no mapped window has a title.
    do {
        bool seen = false;
        for (const std::string& title : window_titles()) {
            if (title.rfind(prefix, 0) == 0) seen = true;
        }
        if (!seen) return true;
        sleep_ms(20);
    } while (now_ms() < deadline);
    return false;
}

bool XClient::key_event(const std::string& keysym_name, bool down) {
    // The name becomes a keysym, and the keysym a keycode in the server's keyboard map; an unknown
    // name or a keysym with no key gives false, and nothing is sent.
    const KeySym symbol = XStringToKeysym(keysym_name.c_str());
    if (symbol == NoSymbol) return false;
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    if (code == 0) return false;
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    // XSync makes the server take the event before this returns.
    XSync(display_, False);
    return true;
}

void XClient::focus_window(unsigned long window) {
    // RevertToParent: if window goes away, the focus passes to its parent.
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
    // A 50 ms pause follows each focus change, before any key is sent.
    sleep_ms(50);
}

bool XClient::press_key(unsigned long window, const std::string& keysym_name) {
    focus_window(window);
    // The && short-circuits, so a failed press sends no release.
    return key_event(keysym_name, true) && key_event(keysym_name, false);
}

bool XClient::press_chord(unsigned long window, const std::vector<std::string>& modifiers,
                          const std::string& keysym_name) {
    focus_window(window);
    bool sent = true;
    // held counts the modifiers whose press was tried, the failed one included, so the release
    // loop releases it too. With {"Control_L", "Shift_L"} and Shift_L unknown, held ends at 2, the
    // key is not pressed, and both releases are tried.
    size_t held = 0;
    for (; held < modifiers.size() && sent; ++held)
        sent = key_event(modifiers[held], true);
    if (sent) sent = key_event(keysym_name, true) && key_event(keysym_name, false);
    // Whatever went wrong, no modifier is left held for the keys that come after.
    while (held > 0)
        sent = key_event(modifiers[--held], false) && sent;
    return sent;
}

bool XClient::num_lock_on() {
    XkbStateRec state{};
    // This reads the core keyboard's state; a failure reads as off.
    if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return false;
    // The mask is the modifier Num Lock is bound to; 0, when no modifier carries it, also reads as
    // off.
    const unsigned int mask = XkbKeysymToModifiers(display_, XK_Num_Lock);
    return mask != 0 && (state.locked_mods & mask) != 0;
}

bool XClient::client_size(unsigned long window, int* width, int* height) {
    XWindowAttributes attributes;
    // This is the inside size, without the border; on failure width and height are left untouched.
    if (!XGetWindowAttributes(display_, window, &attributes)) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

bool XClient::wait_for_client_size(unsigned long window, int width, int height, int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    // Checked at once, then every 20 ms until the deadline.
    do {
        int w = 0;
        int h = 0;
        if (client_size(window, &w, &h) && w == width && h == height) return true;
        sleep_ms(20);
    } while (now_ms() < deadline);
    return false;
}

bool XClient::move_window(unsigned long window, int x, int y) {
    XMoveWindow(display_, window, x, y);
    XSync(display_, False);
    XWindowAttributes attributes;
    // attributes.x and y are relative to the parent; for a top-level window with no window manager
    // that is the root, so this confirms the screen position.
    return XGetWindowAttributes(display_, window, &attributes) && attributes.x == x &&
           attributes.y == y;
}

void XClient::resize_window(unsigned long window, int width, int height) {
    // The casts need width and height to be positive; a negative value would wrap to a huge size.
    XResizeWindow(display_, window, static_cast<unsigned int>(width),
                  static_cast<unsigned int>(height));
    XSync(display_, False);
}

void XClient::cover_and_uncover(int width, int height) {
    XSetWindowAttributes attributes{};
    // override_redirect keeps any window manager from handling the cover, and the white background
    // paints it with no drawing calls.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    const Window cover =
        XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned int>(width),
                      static_cast<unsigned int>(height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, cover);
    XSync(display_, False);
    // The cover stays mapped for 200 ms before it is destroyed, which exposes the area below it
    // again.
    usleep(200 * 1000);
    XDestroyWindow(display_, cover);
    XSync(display_, False);
}

void XClient::send_delete_window(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // The layout is the ICCCM one: the WM_PROTOCOLS message type, the WM_DELETE_WINDOW atom in
    // l[0] and a timestamp in l[1]; XInternAtom with False creates an atom if it is missing.
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

bool XClient::size_limits(unsigned long window, int* min_width, int* min_height, int* max_width,
                          int* max_height) {
    XSizeHints hints{};
    long supplied = 0;
    // This fails when the window has no WM_NORMAL_HINTS.
    if (!XGetWMNormalHints(display_, window, &hints, &supplied)) return false;
    // Both a minimum and a maximum must be stated; with only one, it returns false and leaves
    // every output untouched.
    if ((hints.flags & (PMinSize | PMaxSize)) != (PMinSize | PMaxSize)) return false;
    *min_width = hints.min_width;
    *min_height = hints.min_height;
    *max_width = hints.max_width;
    *max_height = hints.max_height;
    return true;
}

void XClient::move_pointer_to(unsigned long window, int x, int y) {
    Window child;
    int root_x = 0;
    int root_y = 0;
    // XTest motion takes screen positions, so window coordinates are first translated to the
    // root's.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y,
                          &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
    XSync(display_, False);
}

void XClient::move_pointer_by(int dx, int dy) {
    // The pointer moves from wherever it is now, by dx and dy.
    XTestFakeRelativeMotionEvent(display_, dx, dy, CurrentTime);
    XSync(display_, False);
}
