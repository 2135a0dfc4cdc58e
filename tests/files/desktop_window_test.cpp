// Capturing, clicking and typing on a private X server: against the real gravewick window
// and against a small window of the test's own that records what reaches it.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/files/printing.h"
#include "runtime/strings/strings.h"
#include "tests/e2e/screenshot.h"
#include "tests/game/game_script.h"
#include "tests/game/window_game.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/xvfb.h"

// After the test headers: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

constexpr int EVENT_WAIT_MS = 5000;
constexpr int CAPTURE_ATTEMPTS = 20;

class DesktopWindow : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        ASSERT_TRUE(server.ok());
        // The desktop calls open their own connection to the display this names.
        setenv("DISPLAY", server.display_name().c_str(), 1);
        reset_core_state();
        screen_start_up();
    }

    static std::vector<uint32_t> pixels_of(ImageHandle handle) {
        const ImageRecord& image = *image_at(-handle);
        const auto* pixels = reinterpret_cast<const uint32_t*>(image.pixels);
        return {pixels, pixels + static_cast<size_t>(image.width) * image.height};
    }

    static std::vector<uint32_t> corner_of(const Screenshot& shot, int32_t width, int32_t height) {
        std::vector<uint32_t> corner;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                corner.push_back(shot.at(x, y));
        return corner;
    }

    static void type(const std::string& text) {
        StrDesc* s = string_from_literal(text.data(), static_cast<int32_t>(text.size()));
        screen_type(s);
        string_free(s);
    }
};

// A plain window of the test's own at (x, y) that takes the focus and keeps the key
// presses and button presses that reach it.
class RecorderWindow {
public:
    RecorderWindow(const std::string& display_name, int x, int y, int width, int height) {
        display_ = XOpenDisplay(display_name.c_str());
        if (display_ == nullptr) return;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = KeyPressMask | ButtonPressMask | ExposureMask;
        window_ =
            XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(display_, window_);
        XSync(display_, False);
        XEvent event;
        XWindowEvent(display_, window_, ExposureMask, &event);
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    ~RecorderWindow() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    bool ok() const { return display_ != nullptr; }

    // Waits for count key presses other than the modifiers': each keysym (of level 0) with
    // the Shift and Control state.
    std::vector<std::pair<KeySym, unsigned>> keys(size_t count) {
        std::vector<std::pair<KeySym, unsigned>> seen;
        XEvent event;
        while (seen.size() < count && next(KeyPressMask, &event)) {
            const KeySym keysym = XLookupKeysym(&event.xkey, 0);
            // The modifiers' own presses show in the state of the key they hold.
            if (keysym == XK_Shift_L || keysym == XK_Control_L) continue;
            seen.emplace_back(keysym, event.xkey.state & (ShiftMask | ControlMask));
        }
        return seen;
    }

    // Waits for a button press; its button and position in the window, or button 0.
    XButtonEvent click() {
        XEvent event{};
        if (!next(ButtonPressMask, &event)) return XButtonEvent{};
        return event.xbutton;
    }

private:
    bool next(long mask, XEvent* event) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(EVENT_WAIT_MS);
        while (std::chrono::steady_clock::now() < deadline) {
            if (XCheckWindowEvent(display_, window_, mask, event)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    Display* display_ = nullptr;
    Window window_ = 0;
};

TEST_F(DesktopWindow, ACaptureAroundTheGameWindowEqualsItsScreenshot) {
    WindowGame game(server, client, {});
    GamePlayer player(game);
    player.expect_row(3, "It is the first week since the infection took over.");
    int width = 0;
    int height = 0;
    game.size(&width, &height);
    // The window lies at the screen's top left; a blinking cursor may change it between
    // the two pictures, so they are taken until a capture sits between two equal shots.
    bool equal = false;
    for (int attempt = 0; attempt < CAPTURE_ATTEMPTS && !equal; ++attempt) {
        Screenshot before;
        Screenshot after;
        std::string error;
        ASSERT_TRUE(take_screenshot(server.display_name(), game.window(), &before, &error))
            << error;
        const ImageHandle captured = capture_screen(0, 0, width - 1, height - 1, GIVEN);
        ASSERT_LT(captured, -1);
        ASSERT_TRUE(take_screenshot(server.display_name(), game.window(), &after, &error)) << error;
        ASSERT_EQ(image_at(-captured)->width, width);
        ASSERT_EQ(image_at(-captured)->height, height);
        equal = before == after && pixels_of(captured) == before.pixels;
        free_image(captured, GIVEN);
    }
    EXPECT_TRUE(equal);
}

TEST_F(DesktopWindow, ARectangleOverTheEdgeIsClampedToTheTopLeftCorner) {
    WindowGame game(server, client, {});
    GamePlayer player(game);
    player.expect_row(3, "It is the first week since the infection took over.");
    bool equal = false;
    for (int attempt = 0; attempt < CAPTURE_ATTEMPTS && !equal; ++attempt) {
        Screenshot shot;
        std::string error;
        ASSERT_TRUE(take_screenshot(server.display_name(), game.window(), &shot, &error)) << error;
        const ImageHandle captured = capture_screen(-10, -10, 99, 99, GIVEN);
        ASSERT_LT(captured, -1);
        ASSERT_EQ(image_at(-captured)->width, 100);
        ASSERT_EQ(image_at(-captured)->height, 100);
        equal = pixels_of(captured) == corner_of(shot, 100, 100);
        free_image(captured, GIVEN);
    }
    EXPECT_TRUE(equal);
}

TEST_F(DesktopWindow, TypingEntersACommandAtTheGamesPrompt) {
    WindowGame game(server, client, {});
    GamePlayer player(game);
    player.press_a_key();
    player.expect_prompt(1, "after the introduction");
    client.focus_window(game.window());
    type("Q\r");
    player.expect_closing_prompt();
}

TEST_F(DesktopWindow, TypedBytesArriveAsTheirKeys) {
    RecorderWindow recorder(server.display_name(), 200, 200, 100, 100);
    ASSERT_TRUE(recorder.ok());
    type(std::string("aZ~\x01\t\b\r", 7) + std::string("\0H\0\x0f\0P\0\x99", 8) + "\x7f" + "1");
    struct Case {
        KeySym keysym;
        unsigned state;
    };
    const Case expected[] = {
        {XK_a, 0},           {XK_z, ShiftMask}, {XK_grave, ShiftMask},
        {XK_a, ControlMask}, {XK_Tab, 0},       {XK_BackSpace, 0},
        {XK_Return, 0},      {XK_Up, 0},        {XK_Tab, ShiftMask},
        {XK_Down, 0},        {XK_1, 0},
    };
    const auto seen = recorder.keys(std::size(expected));
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, expected[i].keysym) << "key " << i;
        EXPECT_EQ(seen[i].second, expected[i].state) << "key " << i;
    }
}

TEST_F(DesktopWindow, AClickReachesTheWindowUnderThePoint) {
    RecorderWindow recorder(server.display_name(), 300, 250, 100, 100);
    ASSERT_TRUE(recorder.ok());
    screen_click(310, 275);
    const XButtonEvent click = recorder.click();
    EXPECT_EQ(click.button, 1u);
    EXPECT_EQ(click.x, 10);
    EXPECT_EQ(click.y, 25);
}

}  // namespace
