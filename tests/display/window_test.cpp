// The presentation's decisions without a window: which call draws, when the window is
// asked to change size, the full-screen transitions and the placement of a frame, through
// a backend that records what it is asked to do; and the window statements and the hook.
#include "runtime/display/window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/display/frames.h"
#include "runtime/display/mouse.h"
#include "runtime/screen/images.h"
#include "runtime/strings/strings.h"
#include "tests/screen/screen_fixture.h"

namespace {

// ---------------------------------------------------------------------------------------
// A recording backend
// ---------------------------------------------------------------------------------------

std::vector<std::string> calls;
// The mode strings the recorder's "possible?" callback accepts. Each full-screen test fills the
// set before making its request, and an empty set refuses every mode, as the test at the end of
// the present_frame section relies on.
std::set<std::string> possible_modes;
// The desktop size the recorder reports when asked for the screen size. The desktop fall-back is
// expected to take 1920 x 1080 from here.
int32_t screen_w = 1920;
int32_t screen_h = 1080;
// Window ids for the recorder's "current window" answer. Entering game mode makes GAME_MODE_WINDOW
// current and leaving makes the id passed back current, so a return from full screen records
// "leave game mode to 1".
constexpr int32_t NORMAL_WINDOW = 1;
constexpr int32_t GAME_MODE_WINDOW = 2;
int32_t current = NORMAL_WINDOW;
// A copy of the plan given to the last draw call, so tests can check its path, rows, smoothing and
// placement after present() returns.
DrawPlan last_plan;
// Whether the backend can show part of a buffer, as the X11 window can and Windows' cannot.
bool rows_showable = false;

// Each backend action appends one line, and tests compare the whole sequence, so both the order of
// the calls and their count matter.
void record(const std::string& call) {
    calls.push_back(call);
}

// Formats a size as "640x480", matching the text of the reshape and draw lines.
std::string size_text(int32_t w, int32_t h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// PresentationBackend is aggregate-initialised here, so the lambdas must stay in the order of its
// fields. The callbacks that only answer a query record nothing and never appear in the expected
// calls: the current window, the screen size and whether rows can be shown.
const PresentationBackend recorder = {
    [](int32_t w, int32_t h) { record("reshape " + size_text(w, h)); },
    [] { record("redisplay"); },
    [](const char* mode) {
        // The mode text is recorded as given, such as "640x480:32", so tests see which sizes were
        // tried and in what order.
        record(std::string("possible? ") + mode);
        return possible_modes.count(mode) != 0;
    },
    [] {
        record("enter game mode");
        // Entering game mode makes the game-mode window current, as the real backend's window
        // switch would.
        current = GAME_MODE_WINDOW;
    },
    [](int32_t saved) {
        record("leave game mode to " + std::to_string(saved));
        // Leaving restores whatever id the presentation passes back, which is expected to be the
        // saved normal window.
        current = saved;
    },
    [] { return current; },
    [](int32_t* w, int32_t* h) {
        *w = screen_w;
        *h = screen_h;
    },
    [] { record("register callbacks"); },
    [](const FrameSlot& frame, const DrawPlan& plan) {
        // The plan is copied before recording so tests can inspect it afterwards. The frame slot
        // itself is not kept.
        last_plan = plan;
        // The line gives the frame size, then the target size, for example "draw texture 640x480
        // on 1920x1080" for a frame stretched to the desktop.
        record(std::string(plan.path == DrawPath::PIXELS ? "draw pixels " : "draw texture ") +
               size_text(frame.width, frame.height) + " on " +
               size_text(plan.target_width, plan.target_height));
    },
    [] { record("swap"); },
    [] { return rows_showable; },
    [](const FrameSlot&, const DrawPlan& plan) {
        // The band is recorded half-open as first to end. Band 10 of 8-row bands gives "show rows
        // 80 to 88".
        record("show rows " + std::to_string(plan.rows.first) + " to " +
               std::to_string(plan.rows.end));
    },
};

using Calls = std::vector<std::string>;

// Runs present_frame against the recorder with a frame ring filled by hand, so no composer or real
// window takes part.
class Presentation : public ::testing::Test {
protected:
    // The test at the end of the resize-mode cases calls SetUp again for each case, so everything
    // a case can change must be reset here, including the globals that the presentation reset does
    // not cover.
    void SetUp() override {
        presentation_state_reset();
        window_seam_backend(&recorder);
        calls.clear();
        possible_modes.clear();
        current = NORMAL_WINDOW;
        rows_showable = false;
        // suspended and the band marks live outside the presentation state, so they are cleared
        // here. A leftover hold or band mark would otherwise change which calls the next test
        // sees.
        suspended.store(0);
        for (std::atomic<uint64_t>& mark : band_changed_in)
            mark.store(0);
        // freeglut reports the created window's size before its first display.
        on_reshape(1024, 552);
    }

    void TearDown() override {
        // Slots run from 1 to FRAME_SLOTS, with 0 meaning no slot, as publish's check of
        // ring_oldest shows. The pixel pointers point into this fixture's vectors, so they are
        // cleared before the fixture goes away.
        for (int32_t n = 1; n <= FRAME_SLOTS; ++n) {
            frame_ring[n].pixels = nullptr;
            frame_ring[n].width = frame_ring[n].height = frame_ring[n].byte_size = 0;
            frame_ring[n].consumed.store(0);
            frame_ring[n].shown.store(0);
        }
        ring_oldest.store(0);
        ring_newest.store(0);
        // The recorder is uninstalled so later tests without this fixture cannot reach it.
        window_seam_backend(nullptr);
        presentation_state_reset();
        suspended.store(0);
    }

    // Publishes a width x height frame in the next slot, as the composer does.
    void publish(int32_t width, int32_t height) {
        // On an empty ring the next slot is 1, since the first test finds its frame in
        // frame_ring[1]. Later publishes take slots 2, 3 and 4 in turn.
        const int32_t slot = ring_next(ring_newest.load());
        // Opaque pixels with the slot number in the low byte, so each slot's buffer holds
        // different values.
        pixels_[slot].assign(static_cast<size_t>(width) * height, 0xFF000000u | slot);
        FrameSlot& f = frame_ring[slot];
        f.pixels = pixels_[slot].data();
        f.width = width;
        f.height = height;
        // Four bytes per pixel: a 640 x 400 frame has a byte_size of 1,024,000.
        f.byte_size = width * height * 4;
        // Generations rise with each publish. The row-band test stamps band_changed_in with this
        // value, so a band counts as changed in this frame or a later one.
        f.generation = ++generation_;
        // A slot may be reused, so its consumed and shown flags start cleared.
        f.consumed.store(0);
        f.shown.store(0);
        // Oldest is set only when the ring is empty, while newest always moves. Earlier frames
        // therefore stay between the two for present_frame to consume.
        if (ring_oldest.load() == 0) ring_oldest.store(slot);
        ring_newest.store(slot);
    }

    // Calls present_frame and returns what it asked of the backend.
    Calls present() {
        // Cleared first so the result holds only this present_frame call's actions.
        calls.clear();
        present_frame();
        return calls;
    }

    // A 640 x h frame published and shown one to one in a window of its size.
    void shown_in_window(int32_t height) {
        // The first present asks the window for the frame's size, because the window is 1024 x
        // 552. on_reshape answers, and the second present draws the frame, leaving it shown one to
        // one.
        publish(640, height);
        present();
        on_reshape(640, height);
        present();
    }

    // Indexed by slot number from 1, hence the extra element at index 0.
    std::vector<uint32_t> pixels_[FRAME_SLOTS + 1];
    uint64_t generation_ = 0;
};

// ---------------------------------------------------------------------------------------
// present_frame
// ---------------------------------------------------------------------------------------

TEST_F(Presentation, NoFrameYetDrawsAndSwapsNothing) {
    // With no frame published, present_frame leaves the backend untouched, not even swapping.
    EXPECT_EQ(present(), Calls{});
}

TEST_F(Presentation, FirstFrameResizesTheWindowThenDrawsOneToOneAfterTheReshape) {
    // The frame differs from the 1024 x 552 window, so the window is asked to match it before
    // anything is drawn.
    publish(640, 400);
    EXPECT_EQ(present(), (Calls{"reshape 640x400", "redisplay"}));
    EXPECT_EQ(frame_ring[1].shown.load(), 0) << "nothing is drawn during the exchange";
    // reshape_pending stays 1 until on_reshape arrives, which clears it as the reshape test below
    // checks.
    EXPECT_EQ(presentation.reshape_pending, 1);
    EXPECT_EQ(present(), (Calls{"reshape 640x400", "redisplay"}))
        << "until the window answers, every display asks again";
    on_reshape(640, 400);
    EXPECT_EQ(present(), (Calls{"draw pixels 640x400 on 640x400", "swap"}));
    EXPECT_EQ(frame_ring[1].shown.load(), 1);
    EXPECT_EQ(present(), (Calls{"draw pixels 640x400 on 640x400", "swap"}))
        << "drawn once more, in case the first draw found the buffer at its old size";
    EXPECT_EQ(present(), Calls{}) << "a frame already shown costs nothing";
}

TEST_F(Presentation, AModeChangeIsFollowedWithinOneReshapeExchange) {
    // Slot 1 is shown at 640 x 400. The 640 x 480 frame goes into slot 2, and its new size starts
    // a reshape exchange.
    shown_in_window(400);
    publish(640, 480);
    EXPECT_EQ(present(), (Calls{"reshape 640x480", "redisplay"}));
    // The shown frame in slot 1 is marked consumed once a newer one is seen. Slot 2 stays
    // unconsumed because it has not been drawn yet.
    EXPECT_EQ(frame_ring[1].consumed.load(), 1) << "the older frame was seen";
    EXPECT_EQ(frame_ring[2].consumed.load(), 0);
    on_reshape(640, 480);
    EXPECT_EQ(present(), (Calls{"draw pixels 640x480 on 640x480", "swap"}));
}

TEST_F(Presentation, OnlyTheNewestFrameIsDrawnAndEveryOlderOneIsConsumed) {
    shown_in_window(400);
    publish(640, 400);
    publish(640, 400);
    publish(640, 400);
    // Slots 2 to 4 are published after the shown slot 1, and only slot 4, the newest, is drawn.
    EXPECT_EQ(present(), (Calls{"draw pixels 640x400 on 640x400", "swap"}));
    for (int32_t slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(frame_ring[slot].consumed.load(), 1) << "slot " << slot;
    EXPECT_EQ(frame_ring[4].consumed.load(), 0);
    EXPECT_EQ(frame_ring[4].shown.load(), 1);
    EXPECT_EQ(frame_ring[2].shown.load(), 0) << "skipped frames are never drawn";
}

// What the window shows is kept between frames: only the rows changed since are drawn and
// shown where the window can show part of a buffer; a whole buffer is drawn and swapped
// where it cannot, after a reshape, a lost picture or a held program, and in full screen.
TEST_F(Presentation, OnlyTheRowsChangedSinceThePictureTheWindowKeepsAreDrawnAndShown) {
    // Set before the first picture so the backend reports that it can show part of a buffer
    // throughout.
    rows_showable = true;
    shown_in_window(480);
    EXPECT_EQ(last_plan.rows, (RowBand{0, 480})) << "the first picture is made whole";
    EXPECT_FALSE(last_plan.rows_only);
    // 480 rows make bands of 8 rows.
    const auto publish_changing = [this](std::initializer_list<int32_t> bands) {
        publish(640, 480);
        for (const int32_t band : bands)
            band_changed_in[band].store(frame_ring[ring_newest.load()].generation);
    };
    publish_changing({10});
    // Band 10 is rows 80 to 88 (10 x 8 to 11 x 8), and only those rows are shown.
    EXPECT_EQ(present(), (Calls{"draw pixels 640x480 on 640x480", "show rows 80 to 88"}));
    EXPECT_TRUE(last_plan.rows_only);
    publish_changing({2});
    publish_changing({50});
    // Bands 2 and 50 come from two frames, the first skipped. One span covers both: rows 16 to
    // 408, including the unchanged rows between them.
    EXPECT_EQ(present(), (Calls{"draw pixels 640x480 on 640x480", "show rows 16 to 408"}))
        << "the changes of a skipped frame too";

    rows_showable = false;
    publish_changing({3});
    // Without showable rows the whole buffer is drawn and swapped, even though only band 3
    // changed.
    EXPECT_EQ(present(), (Calls{"draw pixels 640x480 on 640x480", "swap"}));
    EXPECT_EQ(last_plan.rows, (RowBand{0, 480})) << "where the window cannot keep a picture";
    rows_showable = true;
    publish_changing({3});
    // Once rows are showable again, only band 3 (rows 24 to 32) is shown, because the previous
    // swap made the window's picture whole.
    EXPECT_EQ(present(), (Calls{"draw pixels 640x480 on 640x480", "show rows 24 to 32"}));

    on_picture_lost();
    EXPECT_EQ(present(), (Calls{"draw pixels 640x480 on 640x480", "swap"}))
        << "a lost picture is drawn again whole, though the frame was shown";
    EXPECT_EQ(last_plan.rows, (RowBand{0, 480}));

    on_reshape(640, 480);
    // The first draw after a reshape covers the whole picture. The second present takes the extra
    // draw that follows a reshape, so the hold part below starts settled.
    present();
    EXPECT_EQ(last_plan.rows, (RowBand{0, 480})) << "after a reshape";
    present();

    suspended.store(1);
    publish_changing({4});
    // While held, the frame is drawn but neither swapped nor shown.
    EXPECT_EQ(present(), (Calls{"draw pixels 640x480 on 640x480"}));
    suspended.store(0);
    publish_changing({5});
    EXPECT_EQ(present(), (Calls{"draw pixels 640x480 on 640x480", "swap"}))
        << "the window still shows the picture from before the hold";
    EXPECT_EQ(last_plan.rows, (RowBand{0, 480}));

    // Full screen at the frame's own size: the present at 555 enters game mode, and each later
    // frame is drawn whole and swapped.
    possible_modes = {"640x480:32"};
    presentation.fullscreen_request.store(1);
    present();
    publish_changing({0});
    EXPECT_EQ(present(), (Calls{"draw pixels 640x480 on 640x480", "swap"}))
        << "in the full-screen window";
    EXPECT_EQ(last_plan.rows, (RowBand{0, 480}));
    publish_changing({1});
    EXPECT_EQ(present(), (Calls{"draw pixels 640x480 on 640x480", "swap"}))
        << "full screen swaps whole buffers";
    EXPECT_EQ(last_plan.rows, (RowBand{0, 480}));
}

TEST_F(Presentation, AMaximisedWindowReturnsToTheFrameSizeOnTheNextDisplay) {
    shown_in_window(480);
    // The user maximises the window. The size is locked by default, so the next display asks for
    // the frame size back.
    on_reshape(1280, 1001);
    EXPECT_EQ(present(), (Calls{"reshape 640x480", "redisplay"}));
    on_reshape(640, 480);
    EXPECT_EQ(present(), (Calls{"draw pixels 640x480 on 640x480", "swap"}));
}

TEST_F(Presentation, AnUnlockedWindowKeepsItsSizeUntilTheFrameSizeChanges) {
    // Resize type 1 unlocks the window size, as the statements test shows with resize_locked
    // becoming 0.
    set_resize_mode(1, 0);
    shown_in_window(400);
    on_reshape(800, 600);
    // An unlocked window keeps the size the user gave it, and the 640 x 400 frame is drawn onto
    // 800 x 600.
    EXPECT_EQ(present(), (Calls{"draw pixels 640x400 on 800x600", "swap"}));
    publish(640, 480);
    // A new frame size still asks for a reshape, even when unlocked.
    EXPECT_EQ(present(), (Calls{"reshape 640x480", "redisplay"}));
}

TEST_F(Presentation, WhileSuspendedFramesAreDrawnButNeverSwapped) {
    shown_in_window(400);
    suspended.store(1);
    publish(640, 400);
    // While held, only the draw is recorded, with no swap.
    EXPECT_EQ(present(), (Calls{"draw pixels 640x400 on 640x400"}));
    suspended.store(0);
    publish(640, 400);
    EXPECT_EQ(present(), (Calls{"draw pixels 640x400 on 640x400", "swap"}));
}

TEST_F(Presentation, ThePixelPathMapsTheMouseOneToOne) {
    shown_in_window(480);
    EXPECT_EQ(last_plan.path, DrawPath::PIXELS);
    EXPECT_EQ(presentation.mouse_offset_x, 0);
    EXPECT_EQ(presentation.mouse_offset_y, 0);
    EXPECT_EQ(presentation.mouse_scale_x, 1.0f);
    EXPECT_EQ(presentation.mouse_scale_y, 1.0f);
    // The maximum is the window size minus one in each axis: 640 x 480 gives 639 and 479.
    EXPECT_EQ(presentation.mouse_max_x, 639);
    EXPECT_EQ(presentation.mouse_max_y, 479);
}

TEST_F(Presentation, AResizeModeStretchesTheFrameAndKeepsTheWindowAtTheFrameAspect) {
    struct Case {
        int32_t width, height;  // the size the user gave the window
        const char* asked;      // the size the window is asked to take instead
    };
    // The frame is 640 x 400 (aspect 1.6); the window was 640 x 400 before.
    const Case cases[] = {
        {800, 400, "reshape 800x500"},  // only the width changed: it stays
        {640, 300, "reshape 480x300"},  // only the height changed: it stays
        {900, 450, "reshape 900x562"},  // the width changed more
        {700, 600, "reshape 960x600"},  // the height changed more
        {700, 460, "reshape 736x460"},  // both by 60: the height stays
    };
    for (const Case& c : cases) {
        // Each case restarts from a 640 x 400 window through the fixture's own SetUp and TearDown,
        // so the aspect check compares against that size.
        SetUp();
        set_resize_mode(1, 1);
        shown_in_window(400);
        on_reshape(c.width, c.height);
        // The reshape request comes first, yet the same call still draws the frame stretched onto
        // the size the user gave.
        EXPECT_EQ(present(),
                  (Calls{c.asked, "redisplay",
                         "draw texture 640x400 on " + size_text(c.width, c.height), "swap"}))
            << c.width << "x" << c.height;
        // Resize mode 1 stretches without smoothing, while mode 2 smooths, as the next test shows.
        EXPECT_FALSE(last_plan.smooth);
        TearDown();
    }
}

TEST_F(Presentation, ResizeModeTwoMagnifiesSmoothly) {
    set_resize_mode(2, 2);
    shown_in_window(400);
    EXPECT_EQ(last_plan.path, DrawPath::TEXTURE);
    EXPECT_TRUE(last_plan.smooth);
    // Even on the texture path, a window at the frame's size keeps the mouse scale at 1.
    EXPECT_EQ(presentation.mouse_scale_x, 1.0f);
}

TEST_F(Presentation, FullScreenAtTheFrameSizeShowsTheFrameOneToOne) {
    shown_in_window(480);
    possible_modes = {"640x480:32"};
    presentation.fullscreen_request.store(1);
    // The frame size is available, so only that one mode is tried before game mode is entered and
    // the callbacks are registered again for the new window.
    EXPECT_EQ(present(), (Calls{"possible? 640x480:32", "enter game mode", "register callbacks"}));
    EXPECT_EQ(presentation.fullscreen_state.load(), 1);
    // A request reads -1 once it has been acted on, so it is not repeated on the next display.
    EXPECT_EQ(presentation.fullscreen_request.load(), -1);
    EXPECT_EQ(presentation.saved_window_id, NORMAL_WINDOW);
    EXPECT_EQ(presentation.fullscreen_kind, 0) << "only the desktop fall-back records the kind";
    on_reshape(640, 480);  // the game-mode window reports its size
    EXPECT_EQ(present(), (Calls{"draw pixels 640x480 on 640x480", "swap"}));

    presentation.fullscreen_request.store(0);
    // Request 0 leaves game mode and returns to the saved window id 1.
    EXPECT_EQ(present(), (Calls{"leave game mode to 1", "register callbacks"}));
    EXPECT_EQ(presentation.fullscreen_state.load(), 0);
    EXPECT_EQ(presentation.fullscreen_request.load(), -1);
}

TEST_F(Presentation, FullScreenFallsBackToTheDesktopResolutionWithBarsWhenKeepingTheAspect) {
    shown_in_window(480);
    possible_modes = {"1920x1080:32"};
    presentation.fullscreen_request.store(2);
    // Request 2 tries the frame's size first, then the desktop size from the screen-size callback.
    EXPECT_EQ(present(), (Calls{"possible? 640x480:32", "possible? 1920x1080:32", "enter game mode",
                                "register callbacks"}));
    EXPECT_EQ(presentation.fullscreen_state.load(), 2);
    EXPECT_EQ(presentation.fullscreen_kind, 2);
    EXPECT_EQ(presentation.target_width, 1920);
    EXPECT_EQ(presentation.target_height, 1080);
    on_reshape(1920, 1080);
    EXPECT_EQ(present(), (Calls{"draw texture 640x480 on 1920x1080", "swap"}));
    EXPECT_EQ(presentation.bar_kind, BARS_LEFT_RIGHT);
    // The 640 x 480 frame is scaled by 1080 / 480 = 2.25 to 1440 x 1080, leaving (1920 - 1440) / 2
    // = 240-pixel bars, so the picture spans x 240 to 1680.
    EXPECT_EQ(last_plan.placement.x0, 240);
    EXPECT_EQ(last_plan.placement.x1, 1680);
    EXPECT_EQ(presentation.mouse_offset_x, -240);
    EXPECT_EQ(presentation.mouse_scale_x, 640.0f / 1440.0f);
    EXPECT_FALSE(last_plan.smooth);
}

TEST_F(Presentation, TheMouseOverTheBarsOfAspectKeepingFullScreenMapsToTheFrameEdges) {
    reset_core_state();
    // The start-up screen and mode 12 give a 640 x 480 pixel page, so mouse_page_x maps onto
    // pixels rather than text cells.
    screen_start_up();
    set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    shown_in_window(480);
    possible_modes = {"1920x1080:32"};
    presentation.fullscreen_request.store(2);
    present();
    on_reshape(1920, 1080);
    present();
    ASSERT_EQ(presentation.bar_kind, BARS_LEFT_RIGHT);
    struct Case {
        int32_t window_x;
        float page_x;
    };
    // Window x is shifted by -240 and scaled by 640 / 1440, then truncated and kept inside the
    // page. 243 gives 3 x 0.444 = 1.33, so 1. 1679 gives 639.56, so 639. Positions over either bar
    // stay at 0 or 639.
    const Case cases[] = {{0, 0},     {239, 0},    {240, 0},    {241, 0},   {243, 1},
                          {960, 320}, {1679, 639}, {1680, 639}, {1919, 639}};
    for (const Case& c : cases)
        EXPECT_EQ(mouse_page_x(c.window_x), c.page_x) << "window x " << c.window_x;
    // 1079 x 480 / 1080 = 479.56, truncated to 479.
    EXPECT_EQ(mouse_page_y(1079), 479.0f);
}

TEST_F(Presentation, StretchedFullScreenAtTheDesktopResolutionCoversTheWholeScreen) {
    shown_in_window(480);
    possible_modes = {"1920x1080:32"};
    // Smoothing is asked for. With only the desktop mode possible, the frame is stretched over the
    // whole 1920 x 1080 screen without bars.
    presentation.fullscreen_smooth.store(1);
    presentation.fullscreen_request.store(1);
    present();
    on_reshape(1920, 1080);
    EXPECT_EQ(present(), (Calls{"draw texture 640x480 on 1920x1080", "swap"}));
    EXPECT_EQ(presentation.bar_kind, BARS_NONE);
    EXPECT_TRUE(last_plan.smooth);
    EXPECT_EQ(presentation.mouse_offset_x, 0);
    EXPECT_EQ(presentation.mouse_scale_x, 640.0f / 1920.0f);
    EXPECT_EQ(presentation.mouse_scale_y, 480.0f / 1080.0f);
    EXPECT_EQ(presentation.mouse_max_x, 1919);
    EXPECT_EQ(presentation.mouse_max_y, 1079);
}

TEST_F(Presentation, AFullScreenModeTheDisplayCannotTakeLeavesTheWindowAsItWas) {
    shown_in_window(480);
    presentation.fullscreen_request.store(2);
    // Both modes are refused, so the request is dropped and the same call draws the frame in the
    // window as usual.
    EXPECT_EQ(present(), (Calls{"possible? 640x480:32", "possible? 1920x1080:32",
                                "draw pixels 640x480 on 640x480", "swap"}));
    EXPECT_EQ(presentation.fullscreen_state.load(), 0);
    EXPECT_EQ(presentation.fullscreen_request.load(), -1);
}

TEST_F(Presentation, NoFullScreenSwitchWhileAReshapeIsPending) {
    publish(640, 400);
    EXPECT_EQ(present(), (Calls{"reshape 640x400", "redisplay"}));
    possible_modes = {"640x400:32"};
    presentation.fullscreen_request.store(1);
    // While the window has not answered the reshape, the waiting request draws the frame onto the
    // window's current 1024 x 552.
    EXPECT_EQ(present(), (Calls{"draw pixels 640x400 on 1024x552", "swap"}))
        << "the request waits; the frame is drawn in the window as it is";
    EXPECT_EQ(presentation.fullscreen_request.load(), 1);
    on_reshape(640, 400);
    // Once the window answers, the waiting request is handled on the next display.
    EXPECT_EQ(present(), (Calls{"possible? 640x400:32", "enter game mode", "register callbacks"}));
}

// ---------------------------------------------------------------------------------------
// Placement and the reshape callback
// ---------------------------------------------------------------------------------------

TEST(WindowPlacement, BarsKeepTheFrameAspectOnAnotherScreenShape) {
    struct Case {
        int32_t frame_w, frame_h, target_w, target_h;
        FramePlacement expected;
    };
    // Builds an expected placement. The bar coordinates are compared only when the kind is not
    // BARS_NONE.
    auto bars = [](BarKind kind, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ox,
                   int32_t oy, float sx, float sy, int32_t mx, int32_t my) {
        FramePlacement p;
        p.bar_kind = kind;
        p.x0 = x0, p.y0 = y0, p.x1 = x1, p.y1 = y1;
        p.mouse_offset_x = ox, p.mouse_offset_y = oy;
        p.mouse_scale_x = sx, p.mouse_scale_y = sy;
        p.mouse_max_x = mx, p.mouse_max_y = my;
        return p;
    };
    const Case cases[] = {
        // The desktop fall-back: a 1440 x 1080 picture with 240-pixel bars left and right.
        {640, 480, 1920, 1080,
         bars(BARS_LEFT_RIGHT, 240, 0, 1680, 1080, -240, 0, 640.0f / 1440.0f, 480.0f / 1080.0f,
              1439, 1079)},
        // The frame's own size: one to one, no bars.
        {640, 480, 640, 480, bars(BARS_NONE, 0, 0, 0, 0, 0, 0, 1.0f, 1.0f, 639, 479)},
        // The same aspect on a larger screen: stretched, no bars.
        {640, 480, 1280, 960, bars(BARS_NONE, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1279, 959)},
        // A frame wider than the screen: bars above and below.
        {640, 320, 1280, 1024,
         bars(BARS_TOP_BOTTOM, 0, 192, 1280, 832, 0, -192, 0.5f, 320.0f / 640.0f, 1279, 639)},
    };
    for (const Case& c : cases) {
        const FramePlacement p =
            place_frame_with_bars(c.frame_w, c.frame_h, c.target_w, c.target_h);
        const FramePlacement& e = c.expected;
        const std::string context =
            size_text(c.frame_w, c.frame_h) + " on " + size_text(c.target_w, c.target_h);
        EXPECT_EQ(p.bar_kind, e.bar_kind) << context;
        // Without bars the picture fills the target, so its corner fields carry no meaning and are
        // not compared.
        if (e.bar_kind != BARS_NONE) {
            EXPECT_EQ(p.x0, e.x0) << context;
            EXPECT_EQ(p.y0, e.y0) << context;
            EXPECT_EQ(p.x1, e.x1) << context;
            EXPECT_EQ(p.y1, e.y1) << context;
        }
        EXPECT_EQ(p.mouse_offset_x, e.mouse_offset_x) << context;
        EXPECT_EQ(p.mouse_offset_y, e.mouse_offset_y) << context;
        EXPECT_FLOAT_EQ(p.mouse_scale_x, e.mouse_scale_x) << context;
        EXPECT_FLOAT_EQ(p.mouse_scale_y, e.mouse_scale_y) << context;
        EXPECT_EQ(p.mouse_max_x, e.mouse_max_x) << context;
        EXPECT_EQ(p.mouse_max_y, e.mouse_max_y) << context;
    }
}

TEST(WindowReshape, RecordsTheSizeAndForcesTheNextDraw) {
    presentation_state_reset();
    on_reshape(800, 600);
    // The earlier size is kept as the previous one. A second reshape moves 800 x 600 there.
    on_reshape(640, 480);
    EXPECT_EQ(presentation.window_width, 640);
    EXPECT_EQ(presentation.window_height, 480);
    EXPECT_EQ(presentation.previous_window_width, 800);
    EXPECT_EQ(presentation.previous_window_height, 600);
    // The resize event reads -1 with the new size, which resize_happened reports in the statements
    // test.
    EXPECT_EQ(presentation.resize_event.load(), -1);
    EXPECT_EQ(presentation.resize_event_width.load(), 640);
    EXPECT_EQ(presentation.resize_event_height.load(), 480);
    EXPECT_EQ(presentation.reshape_pending, 0);
    // A reshape clears any pending request and forces REDRAWS_AFTER_RESHAPE draws, which is why
    // the first test draws twice after it.
    EXPECT_EQ(presentation.force_redraw, REDRAWS_AFTER_RESHAPE);
    // Reset again, since this test has no fixture to undo its changes.
    presentation_state_reset();
}

// ---------------------------------------------------------------------------------------
// Statements and the hook
// ---------------------------------------------------------------------------------------

class WindowStatements : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        presentation_state_reset();
    }
    void TearDown() override {
        presentation_state_reset();
        // Also clears the frame ring, so later tests find it empty.
        frame_ring_clear();
        ScreenTest::TearDown();
    }
};

TEST_F(WindowStatements, AResizeIsReportedOnceAndOnlyWhileTheSizeIsUnlocked) {
    on_reshape(800, 600);
    // The size starts locked, so the earlier reshape is not reported.
    EXPECT_EQ(resize_happened(), 0) << "locked at start";
    set_resize_mode(1, 0);
    EXPECT_EQ(presentation.resize_locked.load(), 0);
    // After unlocking, the pending reshape is reported as -1 with its 800 x 600 size, and reading
    // it once uses it up.
    EXPECT_EQ(resize_happened(), -1);
    EXPECT_EQ(resized_width(), 800);
    EXPECT_EQ(resized_height(), 600);
    EXPECT_EQ(resize_happened(), 0) << "once per reshape";
    on_reshape(640, 480);
    set_resize_mode(2, 0);
    EXPECT_EQ(presentation.resize_locked.load(), 1);
    EXPECT_EQ(resize_happened(), 0);
    // Type 3 changes only the resize mode, which takes the second argument.
    set_resize_mode(3, 2);
    EXPECT_EQ(presentation.resize_locked.load(), 1) << "other types leave the lock alone";
    EXPECT_EQ(presentation.resize_mode.load(), 2);
}

TEST_F(WindowStatements, FullScreenModesBecomeRequestsAfterOneFrame) {
    struct Case {
        int32_t mode, flags, request, smooth;
    };
    // Mode 0 asks for request 1 and mode 1 for request 0. Modes 2 and 3 ask for 1 and 2, with bit
    // 0 of the flags turning smoothing on.
    const Case cases[] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {2, 1, 1, 1}, {3, 3, 2, 1}};
    auto_display.store(0);
    for (const Case& c : cases) {
        presentation.fullscreen_request.store(-1);
        set_fullscreen(c.mode, c.flags);
        EXPECT_EQ(presentation.fullscreen_request.load(), c.request) << "mode " << c.mode;
        EXPECT_EQ(presentation.fullscreen_smooth.load(), c.smooth) << "mode " << c.mode;
        EXPECT_EQ(take_error(), 0);
    }
    presentation.fullscreen_state.store(2);
    // get_fullscreen reports the current state, not the request.
    EXPECT_EQ(get_fullscreen(), 2);
}

TEST_F(WindowStatements, AFullScreenModeOutsideZeroToThreeIsAnIllegalFunctionCall) {
    for (const int32_t mode : {-1, 4}) {
        set_fullscreen(mode, 0);
        // Error 5 is raised, and the request keeps the -1 the reset gave it.
        EXPECT_EQ(take_error(), 5) << "mode " << mode;
        EXPECT_EQ(presentation.fullscreen_request.load(), -1);
    }
}

TEST_F(WindowStatements, TheTitleIsUntitledUntilTheProgramSetsOne) {
    EXPECT_STREQ(window_title_text(), "Untitled");
    // The bytes carry no terminator, since StrDesc gives the length. window_title_text must still
    // return text terminated by NUL for EXPECT_STREQ to read it.
    uint8_t bytes[] = {'M', 'y', ' ', 'g', 'a', 'm', 'e'};
    StrDesc title{};
    title.text = bytes;
    title.length = sizeof bytes;
    set_window_title(&title);
    EXPECT_STREQ(window_title_text(), "My game");
}

TEST_F(WindowStatements, HidingAndShowingTheScreenStopsAndResumesComposition) {
    hide_screen();
    EXPECT_EQ(screen_hidden.load(), 1);
    show_screen();
    EXPECT_EQ(screen_hidden.load(), 0);
}

// One observation: its label and three numbers.
struct Observed {
    std::string what;
    int32_t a, b, c;
};
// The observer lambda captures nothing, so it reports through this global.
std::vector<Observed> observed;

// The key intake behind the hook needs the emulated machine that start-up prepares.
class WindowHook : public ScreenTest {};

TEST_F(WindowHook, EachKindHasItsEffectAndOtherKeysAreRefused) {
    struct Case {
        int32_t kind, a, b, result;
        uint32_t close_bits;
    };
    // Kind 1 ORs bit 1 into close_request. Kind 2 accepts only Pause and Break, returning -1 for
    // other keys. Kind 3 takes raw motion. Kind 4 is refused with -1.
    const Case cases[] = {
        {1, 0, 0, 0, 1},           // a close request
        {2, KEY_PAUSE, 1, 0, 0},   // Pause down
        {2, KEY_PAUSE, -1, 0, 0},  // Pause up
        {2, KEY_BREAK, 1, 0, 0},   // Break down
        {2, 0x4800, 1, -1, 0},     // any other key code
        {3, 5, -2, 0, 0},          // raw motion
        {4, 0, 0, -1, 0},          // no such notification
    };
    window_seam_observe([](const char* what, int32_t a, int32_t b, int32_t c) {
        observed.push_back({what, a, b, c});
    });
    for (const Case& c : cases) {
        // Both are cleared per case, so each case sees only its own close bits and its single
        // "hook" observation.
        close_request.store(0);
        observed.clear();
        EXPECT_EQ(window_event_hook(c.kind, c.a, c.b), c.result)
            << "kind " << c.kind << " a " << c.a;
        EXPECT_EQ(close_request.load(), c.close_bits) << "kind " << c.kind;
        ASSERT_EQ(observed.size(), 1u);
        EXPECT_EQ(observed[0].what, "hook");
        EXPECT_EQ(observed[0].a, c.kind);
    }
    close_request.store(2);
    window_event_hook(1, 0, 0);
    // Bit 2 was already set, and the close request adds bit 1, giving 3.
    EXPECT_EQ(close_request.load(), 3u) << "a close request only ORs its bit in";
    close_request.store(0);
    // The hook's globals and the observer are cleared so later tests start without them.
    suspended.store(0);
    window_seam_observe(nullptr);
}

}  // namespace
