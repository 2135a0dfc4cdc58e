/*
 * Runs the Windows build of the game under Wine on the test's X server and drives it as the window
 * tests do. The constructor starts wine with the executable named in GRAVEWICK_WINDOWS_EXE, waits
 * for Wine's frame window titled Untitled, then for the child X window holding its client area.
 * Screenshots of that child are read as text in a fixed 16-pixel font, while keys are sent to the
 * frame or to dialog boxes. A failed step throws with the screen text it saw, and the destructor
 * ends the whole Wine prefix through wineserver.
 */
#include "tests/windows/wine_game.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/e2e/screenshot.h"
#include "tests/support/wall_clock.h"
#include "tests/support/window_fixture.h"

namespace {

// Screens are read in this one font rather than by trying every font.
constexpr int32_t GAME_FONT = 16;
constexpr char WINE[] = "/usr/bin/wine";
constexpr int CLIENT_AREA_WAIT_MS = 10000;

std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give "".
    return value != nullptr ? value : "";
}

// Uppercase letters map to the lowercase keysym, so a typed 'A' presses the unshifted a key;
// anything else except space, Return and BackSpace names itself, e.g. '5' gives "5".
std::string keysym_of(char c) {
    switch (c) {
        case ' ':
            return "space";
        case '\r':
            return "Return";
        case '\b':
            return "BackSpace";
        default:
            return std::string(1, static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
}

// The widest child of frame: Wine draws a top-level window's client area in an X window
// of its own inside the frame's.
unsigned long client_area_of(Display* display, unsigned long frame) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    int widest = 0;
    // This returns 0 when the frame can't be queried or has no mapped child yet, which the
    // constructor keeps polling on; on equal widths, the first child in stacking order is kept.
    if (!XQueryTree(display, frame, &root, &parent, &children, &count)) return 0;
    for (unsigned int n = 0; n < count; ++n) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[n], &attributes) &&
            attributes.map_state == IsViewable && attributes.width > widest) {
            widest = attributes.width;
            found = children[n];
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Ends every process of the test's Wine prefix, and its server.
void end_wine_server() {
    const std::string server = environment_value("WINESERVER");
    // WINESERVER chooses the wineserver binary, falling back to the packaged path; -k kills every
    // process of the prefix.
    ChildProcess kill(server.empty() ? "/usr/lib/wine/wineserver" : server, {"-k"});
    kill.wait(10000);
}

}  // namespace

std::string windows_executable() {
    return environment_value("GRAVEWICK_WINDOWS_EXE");
}

WineGame::WineGame(XvfbServer& server, XClient& client, const std::vector<std::string>& args)
    : server_(server), client_(client) {
    // wine gets the .exe first, then the game's own arguments.
    std::vector<std::string> wine_args{windows_executable()};
    wine_args.insert(wine_args.end(), args.begin(), args.end());
    game_ = std::make_unique<ChildProcess>(WINE, wine_args,
                                           std::vector<std::string>{server.display_env()});
    frame_ = wait_for_program_window(client, "Untitled", GAME_WAIT_MS);
    require(frame_ != 0, "a window titled Untitled, moved onto the screen");
    const int64_t deadline = now_ms() + CLIENT_AREA_WAIT_MS;
    // Polls every 20 ms for up to 10 s, since the frame can be mapped before Wine has made its
    // client-area window.
    while ((client_area_ = client_area_of(client.display(), frame_)) == 0 && now_ms() < deadline)
        sleep_ms(20);
    require(client_area_ != 0, "the client area inside Wine's window");
}

WineGame::~WineGame() {
    // The game process is dropped before wineserver -k ends the rest of the prefix.
    game_.reset();
    end_wine_server();
}

ScreenText WineGame::read() {
    Screenshot shot;
    std::string error;
    // A failed screenshot gives an empty ScreenText with 0 rows and 0 columns.
    if (!take_screenshot(server_.display_name(), client_area_, &shot, &error)) return {};
    return read_screenshot(shot, GAME_FONT);
}

bool WineGame::wait_for(const std::function<bool(const ScreenText&)>& done, int timeout_ms) {
    Screenshot shot;
    // Each screenshot wait_for_screenshot takes is read as text in GAME_FONT before done sees it.
    return wait_for_screenshot(
        server_.display_name(), client_area_,
        [&](const Screenshot& taken) { return done(read_screenshot(taken, GAME_FONT)); },
        timeout_ms, &shot);
}

void WineGame::type(const std::string& text) {
    // Each character gets its own focus, press and release on the frame; a key that cannot be sent
    // throws through require.
    for (const char c : text)
        press_on(frame_, keysym_of(c));
}

void WineGame::press_on(unsigned long window, const std::string& keysym_name) {
    require(client_.press_key(window, keysym_name), "pressing " + keysym_name);
}

bool WineGame::answer_box(const std::string& title, const std::string& keysym_name) {
    // The box is found by title prefix; no box within GAME_WAIT_MS gives false.
    const unsigned long box = client_.wait_for_window(title, GAME_WAIT_MS);
    if (box == 0) return false;
    constexpr int ATTEMPTS = 20;
    constexpr int ANSWER_WAIT_MS = 500;
    // Inside the box, left of and above its text: no button is there.
    constexpr int TEXT_X = 12;
    constexpr int TEXT_Y = 30;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        // The first check does not wait, so a box already gone costs nothing; later checks give
        // the previous answer 500 ms to close it.
        if (client_.wait_for_no_window(title, attempt == 0 ? 0 : ANSWER_WAIT_MS)) return true;
        // Each try presses and releases the left button at this point, then the key. Nineteen
        // waits of 500 ms plus the final one give about 10 s in all.
        client_.move_pointer_to(box, TEXT_X, TEXT_Y);
        XTestFakeButtonEvent(client_.display(), 1, True, CurrentTime);
        XTestFakeButtonEvent(client_.display(), 1, False, CurrentTime);
        XSync(client_.display(), False);
        press_on(box, keysym_name);
    }
    return client_.wait_for_no_window(title, ANSWER_WAIT_MS);
}

void WineGame::require(bool ok, const std::string& what) {
    if (ok) return;
    std::string shown;
    // The screen is read only once the client area is known, so a failure while waiting for the
    // frame shows no rows; each row is shown between '|' markers.
    const ScreenText screen = client_area_ != 0 ? read() : ScreenText{};
    for (int32_t row = 1; row <= screen.rows; ++row)
        shown += "|" + screen.row_text(row) + "|\n";
    throw std::runtime_error("gravewick.exe under Wine failed: " + what + "\nscreen:\n" + shown);
}

void WineGame::check_screen(const std::string& name) {
    // The same golden screens as the Linux build's.
    expect_golden(without_countdown_digits(read()), "game/data/" + name + ".txt");
}

void WineGame::close() {
    // This only sends the close request; finish then waits for the process to end.
    client_.send_delete_window(frame_);
}

ChildResult WineGame::finish(int wait_ms) {
    // Waits up to wait_ms for the wine process started by the constructor.
    return game_->wait(wait_ms);
}

void WineGame::size(int* width, int* height) {
    // Measures the client-area child, not the frame; on failure width and height keep what the
    // caller set.
    client_.client_size(client_area_, width, height);
}
