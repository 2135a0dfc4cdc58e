// The mouse queue and its queries: what each intake call leaves, the program stepping
// through the states, the page coordinates on pixel and text pages, and the device record.
#include "runtime/display/mouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "runtime/display/window.h"
#include "runtime/screen/images.h"
#include "tests/screen/screen_fixture.h"

namespace {

class Mouse : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        presentation_state_reset();
        mouse_queue_reset();
        mouse_device_reset();
    }
    void TearDown() override {
        mouse_device_reset();
        ScreenTest::TearDown();
    }

    // The window one to one with a frame of the display page's size.
    static void window_maps_one_to_one(int32_t width, int32_t height) {
        presentation.mouse_max_x = width - 1;
        presentation.mouse_max_y = height - 1;
    }

    static void click(int32_t button, int32_t x, int32_t y) {
        mouse_button_down(button, x, y);
        mouse_button_up(button, x, y);
    }

    // Steps through every state, giving what read() says of each.
    template <typename Read>
    static std::vector<int32_t> each_state(Read read) {
        std::vector<int32_t> seen;
        while (mouse_next() != 0)
            seen.push_back(read());
        return seen;
    }
};

TEST_F(Mouse, BeforeAnyActivityNothingIsQueuedAndThePointerIsAtTheOrigin) {
    screen(12);
    window_maps_one_to_one(640, 480);
    EXPECT_EQ(mouse_next(), 0);
    EXPECT_EQ(mouse_x(), 0.0f);
    EXPECT_EQ(mouse_y(), 0.0f);
    EXPECT_EQ(mouse_button(1), 0);
    EXPECT_EQ(mouse_wheel(), 0);
}

TEST_F(Mouse, EachClickAppendsAHeldStateThenAReleasedOne) {
    struct Case {
        int32_t window_button;
        int32_t query;  // mouse_button's number: 1 left, 2 right, 3 middle
    };
    const Case cases[] = {{0, 1}, {2, 2}, {1, 3}, {7, 1}, {-1, 1}};
    for (const Case& c : cases) {
        click(c.window_button, 10, 20);
        EXPECT_EQ(each_state([&] { return mouse_button(c.query); }), (std::vector<int32_t>{-1, 0}))
            << "window button " << c.window_button;
    }
}

TEST_F(Mouse, ButtonsHeldTogetherStayHeldUntilEachIsReleased) {
    mouse_button_down(0, 1, 1);
    mouse_button_down(2, 2, 2);
    mouse_button_up(0, 3, 3);
    mouse_button_up(2, 4, 4);
    EXPECT_EQ(each_state([] { return mouse_button(1) * 10 + mouse_button(2); }),
              (std::vector<int32_t>{-10, -11, -1, 0}));
}

TEST_F(Mouse, AWheelNotchShowsOnceAndIsThenTakenBack) {
    click(4, 5, 5);
    click(5, 5, 5);
    EXPECT_EQ(each_state(mouse_wheel), (std::vector<int32_t>{-1, 0, 1, 0}));
}

TEST_F(Mouse, AMoveAppendsTwoStatesAtTheNewPositionKeepingTheButtons) {
    screen(12);
    window_maps_one_to_one(640, 480);
    mouse_button_down(0, 1, 1);
    mouse_move(100, 200);
    EXPECT_EQ(each_state([] { return static_cast<int32_t>(mouse_x()) * 1000 + mouse_button(1); }),
              (std::vector<int32_t>{999, 99999, 99999}));
    EXPECT_EQ(mouse_y(), 200.0f);
}

TEST_F(Mouse, RawMotionIsCarriedByOneStateAtTheSamePosition) {
    mouse_move(30, 40);
    mouse_raw_motion(-3, 7);
    mouse_next();
    mouse_next();
    ASSERT_EQ(mouse_next(), -1);
    EXPECT_EQ(mouse_movement_x(), -3);
    EXPECT_EQ(mouse_movement_y(), 7);
    ASSERT_EQ(mouse_next(), -1);
    EXPECT_EQ(mouse_movement_x(), 0);
    EXPECT_EQ(mouse_movement_y(), 0);
    EXPECT_EQ(mouse_newest_state().x, 30);
}

TEST_F(Mouse, AFullQueueDropsTheOldestStateForEachNewOne) {
    for (int32_t k = 1; k <= MOUSE_QUEUE_COUNT + 10; ++k)
        mouse_button_down(0, 1, 1);
    // The ring holds at most 65,535 unread states: the rest were dropped oldest first.
    int32_t unread = 0;
    while (mouse_next() != 0)
        ++unread;
    EXPECT_EQ(unread, MOUSE_QUEUE_COUNT - 1);
}

TEST_F(Mouse, AFullQueueKeepsTheNewestStatesInOrder) {
    constexpr int32_t STATES = MOUSE_QUEUE_COUNT + 10;
    for (int32_t k = 1; k <= STATES; ++k)
        mouse_raw_motion(k & 0x3FFF, k >> 14);  // a state with the movement, one without
    ASSERT_EQ(mouse_next(), -1);
    // 2 * STATES states were appended and the newest 65,535 kept: the oldest of them is an
    // even-numbered one, without movement; the next carries the movement of its k.
    EXPECT_EQ(mouse_movement_x(), 0);
    ASSERT_EQ(mouse_next(), -1);
    const int32_t k = mouse_movement_x() + (mouse_movement_y() << 14);
    EXPECT_EQ(k, STATES - (MOUSE_QUEUE_COUNT - 4) / 2);
}

TEST_F(Mouse, WindowPositionsBeyondSixteenBitsSaturate) {
    mouse_move(100000, -100000);
    EXPECT_EQ(mouse_newest_state().x, INT16_MAX);
    EXPECT_EQ(mouse_newest_state().y, INT16_MIN);
}

TEST_F(Mouse, PixelPagesMapThroughTheScaleAndStayInsideThePage) {
    screen(12);
    struct Case {
        int32_t window_x;
        float scale;
        int32_t max;
        float page_x;
    };
    const Case cases[] = {
        {0, 1.0f, 639, 0},
        {639, 1.0f, 639, 639},
        {700, 1.0f, 639, 639},
        {-5, 1.0f, 639, 0},
        {1919, 640.0f / 1920.0f, 1919, 639},
        {960, 640.0f / 1920.0f, 1919, 320},  // truncated, never rounded
        {1000, 1.0f, 1200, 639},             // the page ends before the mapping's maximum
    };
    for (const Case& c : cases) {
        presentation.mouse_scale_x = c.scale;
        presentation.mouse_max_x = c.max;
        EXPECT_EQ(mouse_page_x(c.window_x), c.page_x) << "window x " << c.window_x;
    }
}

TEST_F(Mouse, TextPagesGiveAColumnThatRoundsToTheCellUnderThePointer) {
    // The start-up screen: 80 x 25 with font 16, 640 x 400 pixels.
    ASSERT_EQ(display_page.load()->width, 80);
    ASSERT_EQ(display_page.load()->height, 25);
    window_maps_one_to_one(640, 400);
    struct Case {
        int32_t window;
        float column;  // mouse_page_x
        float row;     // mouse_page_y
    };
    const Case cases[] = {
        {0, 0.501f, 0.501f}, {7, 0.501f, 0.501f},   {8, 1.5f, 0.501f},     {15, 1.5f, 0.501f},
        {16, 2.501f, 1.5f},  {399, 49.5f, 24.501f}, {639, 79.5f, 24.501f},
    };
    for (const Case& c : cases) {
        const float column = mouse_page_x(c.window);
        const float row = mouse_page_y(c.window);
        EXPECT_FLOAT_EQ(column, c.column) << "window " << c.window;
        EXPECT_FLOAT_EQ(row, c.row) << "window " << c.window;
        EXPECT_EQ(std::nearbyint(column), c.window / 8 + 1) << "window " << c.window;
        EXPECT_EQ(std::nearbyint(row), std::min(c.window, 399) / 16 + 1) << "window " << c.window;
    }
}

TEST_F(Mouse, AButtonNumberBelowOneIsAnIllegalCallAndAboveThreeIsNeverHeld) {
    mouse_button_down(0, 0, 0);
    mouse_next();
    EXPECT_EQ(mouse_button(4), 0);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(mouse_button(0), 0);
    EXPECT_EQ(take_error(), 5);
    EXPECT_EQ(mouse_button(-7), 0);
    EXPECT_EQ(take_error(), 5);
}

TEST_F(Mouse, MovingToAPositionOnlyChecksItAgainstThePage) {
    struct Case {
        int32_t mode;
        float x, y;
        int32_t error;
    };
    const Case cases[] = {
        {12, 0, 0, 0},      {12, 639, 479, 0},    {12, 639.4f, 479.4f, 0}, {12, 639.5f, 0, 5},
        {12, -0.5f, 0, 0},  {12, -0.6f, 0, 5},    {12, 0, 480, 5},         {12, NAN, 0, 5},
        {0, 0.5f, 0.5f, 0}, {0, 80.5f, 25.5f, 0}, {0, 80.6f, 1, 5},        {0, 1, 0.4f, 5},
    };
    for (const Case& c : cases) {
        screen(c.mode);
        mouse_move_to(c.x, c.y);
        EXPECT_EQ(take_error(), c.error) << "mode " << c.mode << " at " << c.x << ", " << c.y;
    }
    mouse_move(3, 4);
    mouse_move_to(10, 10);
    EXPECT_EQ(mouse_newest_state().x, 3);
}

TEST_F(Mouse, NoDeviceEventsAreKeptUntilDeviceInputIsEnabled) {
    click(0, 1, 1);
    mouse_move(5, 5);
    EXPECT_EQ(mouse_device_event_count(), 0);
}

// Device events are packed records: their fields are compared as values (the unary plus),
// since a reference to a packed field may be misaligned.
TEST_F(Mouse, TheDeviceRecordKeepsButtonsWheelsAndAxesWithSerialNumbers) {
    window_maps_one_to_one(640, 480);
    mouse_device_enable();
    const uint64_t first = device_event_serial_peek();
    mouse_button_down(2, 0, 0);  // right: the device's third button
    mouse_move(639, 0);          // axes 1, -1, then 0, 0
    click(4, 0, 0);              // wheel -1 then 0; the release adds nothing
    mouse_button_up(2, 0, 0);
    ASSERT_EQ(mouse_device_event_count(), 6);
    struct Expected {
        uint8_t right;
        float axis_x, axis_y, wheel;
    };
    const Expected expected[] = {{1, 0, 0, 0},  {1, 1, -1, 0}, {1, 0, 0, 0},
                                 {1, 0, 0, -1}, {1, 0, 0, 0},  {0, 0, 0, 0}};
    for (int32_t i = 0; i < 6; ++i) {
        const MouseDeviceEvent e = mouse_device_event(i);
        EXPECT_EQ(+e.buttons[2], expected[i].right) << "event " << i;
        EXPECT_EQ(+e.buttons[0], 0) << "event " << i;
        EXPECT_EQ(+e.axes[0], expected[i].axis_x) << "event " << i;
        EXPECT_EQ(+e.axes[1], expected[i].axis_y) << "event " << i;
        EXPECT_EQ(+e.wheels[0], expected[i].wheel) << "event " << i;
        EXPECT_EQ(+e.serial, first + static_cast<uint64_t>(i)) << "event " << i;
    }
}

TEST_F(Mouse, TheDeviceRecordMapsAxesInsideTheDrawnFrameWithBars) {
    // 640 x 480 in full screen on 1920 x 1080, keeping the aspect: 240-pixel bars.
    presentation.mouse_offset_x = -240;
    presentation.mouse_max_x = 1439;
    presentation.mouse_max_y = 1079;
    mouse_device_enable();
    mouse_move(240, 1079);
    mouse_move(100, 0);
    mouse_move(1679, 0);
    EXPECT_EQ(+mouse_device_event(0).axes[0], -1.0f);
    EXPECT_EQ(+mouse_device_event(0).axes[1], 1.0f);
    EXPECT_EQ(+mouse_device_event(2).axes[0], -1.0f);
    EXPECT_EQ(+mouse_device_event(4).axes[0], 1.0f);
}

TEST_F(Mouse, TheDeviceRecordDropsItsOldestEventOnceItHoldsAThousandAndTwentyFour) {
    mouse_device_enable();
    for (int32_t i = 0; i < MOUSE_DEVICE_EVENTS_MAX + 5; ++i)
        mouse_button_down(0, 0, 0);
    EXPECT_EQ(mouse_device_event_count(), MOUSE_DEVICE_EVENTS_MAX);
    EXPECT_EQ(
        +mouse_device_event(MOUSE_DEVICE_EVENTS_MAX - 1).serial - mouse_device_event(0).serial,
        static_cast<uint64_t>(MOUSE_DEVICE_EVENTS_MAX - 1));
    EXPECT_EQ(device_event_serial_peek() - 1,
              +mouse_device_event(MOUSE_DEVICE_EVENTS_MAX - 1).serial);
}

TEST_F(Mouse, StatesAppendedOnAnotherThreadArriveWholeAndInOrder) {
    // The test's thread stands in for the program, a second thread for the window; the
    // states fit the queue, so every one of them must arrive.
    constexpr int32_t MOTIONS = 30000;
    std::thread window([] {
        for (int32_t i = 1; i <= MOTIONS; ++i)
            mouse_raw_motion(i, -i);  // a state with movement (i, -i), one without
    });
    int32_t last = 0;
    int32_t seen = 0;
    bool whole = true;
    while (last < MOTIONS) {
        if (mouse_next() == 0) continue;
        const int32_t moved = mouse_movement_x();
        if (moved == 0) continue;
        if (moved != last + 1 || mouse_movement_y() != -moved) whole = false;
        last = moved;
        ++seen;
    }
    window.join();
    EXPECT_TRUE(whole);
    EXPECT_EQ(seen, MOTIONS);
    EXPECT_EQ(mouse_next(), -1);  // the last motion's state without movement
    EXPECT_EQ(mouse_next(), 0);
}

}  // namespace
