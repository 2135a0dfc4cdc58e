// The real window under a private X server: its title and size, how it follows the frame,
// what a screenshot of it shows, a close request, the Pause and Break keys, raw mouse
// motion, and the picture kept while the program is suspended.
//
// Most tests drive a small program through files in a scratch directory: the test writes
// command.N, the program carries it out on its own thread and answers in done.N. The
// window's events are written to the file events as they are observed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/lifecycle.h"
#include "runtime/core/program.h"
#include "runtime/display/frames.h"
#include "runtime/display/window.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/process/routines.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/images.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"
#include "tests/e2e/cue_files.h"
#include "tests/e2e/screenshot.h"
#include "tests/support/child_process.h"
#include "tests/support/scenario.h"
#include "tests/support/wall_clock.h"
#include "tests/support/window_fixture.h"

namespace {

constexpr int WAIT_MS = 30000;
constexpr int32_t TEXT_FONT = 16;

// ---------------------------------------------------------------------------------------
// The program (in the scenario's child process)
// ---------------------------------------------------------------------------------------

std::string scratch;
int events_fd = -1;

// The window thread's events, one line each, appended with a single write.
void write_event(const char* what, int32_t a, int32_t b, int32_t c) {
    char line[96];
    const int length = std::snprintf(line, sizeof line, "%s %d %d %d\n", what, a, b, c);
    if (write(events_fd, line, static_cast<size_t>(length)) != length) std::abort();
}

// A close request ends the program's wait: it reports close_request, then parks when the
// test says so, which lets the test look at the window while the exit sequence waits.
[[noreturn]] void report_exit_and_park() {
    write_file(scratch + "/exit", std::to_string(close_request.load()));
    while (!file_exists(scratch + "/park"))
        platform_sleep_ms(5);
    park_program_thread();
}

std::string wait_for_command(int n) {
    const std::string path = scratch + "/command." + std::to_string(n);
    while (!file_exists(path)) {
        if (exit_in_progress.load() != 0) report_exit_and_park();
        platform_sleep_ms(2);
    }
    return read_file(path);
}

void print_line(const std::string& text, uint32_t mark) {
    StrDesc* s = string_from_literal(text.data(), static_cast<int32_t>(text.size()));
    print_fit_check(s);
    print_string(s, WITH_LINE_END);
    free_temporaries(mark, 0);
}

// Composes a frame and waits until the window has drawn it; the frame's size and pixels
// go to frame.n.
std::string show_frame(int n) {
    display_now();
    const int32_t newest = ring_newest.load();
    const int64_t deadline = now_ms() + WAIT_MS;
    while (frame_ring[newest].shown.load() == 0 && now_ms() < deadline)
        platform_sleep_ms(1);
    const FrameSlot& frame = frame_ring[newest];
    if (frame.shown.load() == 0) return "not shown";
    std::string data(reinterpret_cast<const char*>(frame.pixels),
                     static_cast<size_t>(frame.byte_size));
    write_file(scratch + "/frame." + std::to_string(n),
               std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n" + data);
    return std::to_string(frame.width) + "x" + std::to_string(frame.height);
}

std::string run_command(int n, const std::string& command, uint32_t mark) {
    std::istringstream words(command);
    std::string verb;
    words >> verb;
    if (verb == "print") {
        print_line(command.substr(6), mark);
    } else if (verb == "mode") {
        int32_t mode = 0;
        words >> mode;
        set_screen_mode(mode, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    } else if (verb == "frame") {
        return show_frame(n);
    } else if (verb == "cell") {
        // A full block in colour at row, column (from 1), then the frame that shows it:
        // every pixel row of the cell changes.
        int32_t row = 0;
        int32_t column = 0;
        int32_t colour = 0;
        words >> row >> column >> colour;
        set_color(colour, 0, 0, COLOUR_FOREGROUND_GIVEN);
        locate(row, column, 0, 0, 0, LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
        print_string(string_from_literal("\xDB", 1), WITHOUT_LINE_END);
        free_temporaries(mark, 0);
        return show_frame(n);
    } else if (verb == "burst") {
        // Frames composed one after the other without waiting for the window, each
        // changing a row far from the one before, so that the window passes over some.
        int32_t count = 0;
        words >> count;
        for (int32_t k = 0; k < count; ++k) {
            locate(k % 2 == 0 ? 2 : 20, 1 + k % 60, 0, 0, 0,
                   LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
            print_string(string_from_cstring(k % 3 == 0 ? "#" : "="), WITHOUT_LINE_END);
            free_temporaries(mark, 0);
            display_now();
        }
        return show_frame(n);
    } else if (verb == "fullscreen") {
        int32_t mode = 0;
        words >> mode;
        set_fullscreen(mode, 0);
        const int64_t deadline = now_ms() + WAIT_MS;
        while (presentation.fullscreen_request.load() != -1 && now_ms() < deadline)
            platform_sleep_ms(1);
        return "state " + std::to_string(get_fullscreen());
    } else if (verb == "suspend") {
        suspended.store(1);
    } else if (verb == "resume") {
        suspended.store(0);
    } else if (verb == "compose") {
        // New frames that the window takes while the program is held.
        int count = 0;
        words >> count;
        for (int k = 0; k < count; ++k) {
            print_line("frame " + std::to_string(k), mark);
            if (show_frame(n) == "not shown") return "not shown";
        }
    } else {
        return "unknown command " + verb;
    }
    return "ok";
}

void window_program(int32_t /*argument*/) {
    const uint32_t mark = routine_enter().temporary_mark;
    for (int n = 1;; ++n) {
        const std::string command = wait_for_command(n);
        write_file(scratch + "/done." + std::to_string(n), run_command(n, command, mark));
    }
}

SCENARIO(window_program) {
    scratch = args.at(0);
    events_fd = open((scratch + "/events").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    window_seam_observe(write_event);
    run_runtime_with(window_program, window_event_loop);
}

// Without a display there is no window to honour full screen; the requests are answered
// all the same, so that the second one does not wait for ever.
void full_screen_program(int32_t /*argument*/) {
    set_fullscreen(3, 0);
    set_fullscreen(0, 0);
    while (presentation.fullscreen_request.load() != -1)
        platform_sleep_ms(1);
    scenario_say("full screen state " + std::to_string(get_fullscreen()));
    platform_exit(0);
}

SCENARIO(full_screen_without_display) {
    run_runtime_with(full_screen_program, window_event_loop);
}

// Without a display nothing is ever shown, yet the ring must not fill up: a frame asked
// for with automatic display on waits for the housekeeping thread to compose it, which a
// full ring would keep it from doing. Twice as many frames as the ring has slots.
void manual_frames_program(int32_t /*argument*/) {
    const uint32_t mark = temporary_mark();
    for (int32_t frame = 1; frame <= 2 * FRAME_SLOTS; ++frame) {
        print_string(string_from_cstring("*"), WITHOUT_LINE_END);
        free_temporaries(mark, 0);
        auto_display_on();
        display_now();
    }
    scenario_say("manual frames done");
    platform_exit(0);
}

SCENARIO(manual_frames_without_display) {
    run_runtime_with(manual_frames_program, window_event_loop);
}

// ---------------------------------------------------------------------------------------
// The test side
// ---------------------------------------------------------------------------------------

struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

class WindowTest : public WindowProgramTest {
protected:
    // Starts the program of the tests below and waits for its window.
    void start_program() {
        WindowProgramTest::start_program("/proc/self/exe",
                                         {"--scenario", "window_program", scratch_.path()});
    }

    // Has the program carry out command and returns its answer.
    std::string send(const std::string& command) {
        ++commands_;
        const std::string done = scratch_.path() + "/done." + std::to_string(commands_);
        write_file(scratch_.path() + "/command." + std::to_string(commands_), command);
        const int64_t deadline = now_ms() + WAIT_MS;
        while (!file_exists(done) && now_ms() < deadline)
            sleep_ms(5);
        if (!file_exists(done)) return "no answer to " + command;
        return read_file(done);
    }

    // Composes a frame, waits until the window has drawn it and returns it.
    Frame show_frame() {
        const std::string answer = send("frame");
        EXPECT_NE(answer.find('x'), std::string::npos) << answer;
        return read_frame();
    }

    // The frame the last command wrote.
    Frame read_frame() {
        Frame frame;
        const std::string data = read_file(scratch_.path() + "/frame." + std::to_string(commands_));
        const size_t line_end = data.find('\n');
        if (line_end == std::string::npos) return frame;
        std::istringstream(data.substr(0, line_end)) >> frame.width >> frame.height;
        frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
        std::memcpy(frame.pixels.data(), data.data() + line_end + 1,
                    std::min(data.size() - line_end - 1, frame.pixels.size() * 4));
        return frame;
    }

    // Waits until a screenshot of the window is exactly frame, pixel for pixel.
    ::testing::AssertionResult window_shows(const Frame& frame, Screenshot* shot) {
        const bool shown = wait_for_screenshot(
            server.display_name(), window_,
            [&](const Screenshot& s) {
                return differing_pixels(s, frame.width, frame.height, frame.pixels) == 0;
            },
            WAIT_MS, shot);
        if (shown) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the window (" << shot->width << "x" << shot->height << ") differs from the "
               << frame.width << "x" << frame.height << " frame in "
               << differing_pixels(*shot, frame.width, frame.height, frame.pixels) << " pixels";
    }

    // Waits until the events file holds every one of lines.
    bool wait_for_events(const std::vector<std::string>& lines) {
        const int64_t deadline = now_ms() + WAIT_MS;
        do {
            const std::string events = read_file(scratch_.path() + "/events");
            bool all = true;
            for (const std::string& line : lines)
                all = all && events.find(line + "\n") != std::string::npos;
            if (all) return true;
            sleep_ms(10);
        } while (now_ms() < deadline);
        return false;
    }

    std::vector<std::string> event_lines() {
        std::vector<std::string> lines;
        std::istringstream in(read_file(scratch_.path() + "/events"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Ends the program with a close request, as the window manager's close button does.
    void close_and_expect_exit_code_zero() {
        client.send_delete_window(window_);
        const int64_t deadline = now_ms() + WAIT_MS;
        while (!file_exists(scratch_.path() + "/exit") && now_ms() < deadline)
            sleep_ms(5);
        write_file(scratch_.path() + "/park", "");
        const ChildResult result = program_->wait(WAIT_MS);
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }

    int commands_ = 0;
};

TEST_F(WindowTest, AProgramOpensAnUntitledWindowTheSizeOfTheTextScreenWithoutASizingBorder) {
    ChildProcess game("/proc/self/exe", {"--scenario", "standin_program"}, {server.display_env()});
    window_ = client.wait_for_window("Untitled", WAIT_MS);
    ASSERT_NE(window_, 0ul);
    EXPECT_EQ(client.title_of(window_), "Untitled");
    EXPECT_TRUE(client.wait_for_client_size(window_, 640, 400, WAIT_MS));
    int min_w = 0, min_h = 0, max_w = 0, max_h = 0;
    ASSERT_TRUE(client.size_limits(window_, &min_w, &min_h, &max_w, &max_h));
    EXPECT_EQ(min_w, 640);
    EXPECT_EQ(min_h, 400);
    EXPECT_EQ(max_w, 640) << "the window cannot be sized by dragging";
    EXPECT_EQ(max_h, 400);
    ASSERT_TRUE(client.move_window(window_, 0, 0));
    Screenshot shot;
    EXPECT_TRUE(wait_for_screenshot(
        server.display_name(), window_,
        [](const Screenshot& s) {
            return s.width == 640 && s.height == 400 &&
                   read_screenshot(s, TEXT_FONT).row_text(1).starts_with("Gravewick runtime");
        },
        WAIT_MS, &shot))
        << "row 1: " << (shot.width > 0 ? read_screenshot(shot, TEXT_FONT).row_text(1) : "");
    // Once its two error boxes are answered with Yes the stand-in waits at its closing
    // prompt, which closing the window answers as well.
    for (const char* caption : {"Unhandled Error #9", "Unhandled Error #3"}) {
        const unsigned long box = client.wait_for_window(caption, WAIT_MS);
        ASSERT_NE(box, 0ul) << caption;
        ASSERT_TRUE(client.press_key(box, "Return"));
        ASSERT_TRUE(client.wait_for_no_window(caption, WAIT_MS));
    }
    client.send_delete_window(window_);
    const ChildResult result = game.wait(WAIT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST_F(WindowTest, TheWindowFollowsAModeChangeAndShowsExactlyTheComposedFrame) {
    start_program();
    ASSERT_EQ(send("print HELLO WINDOW"), "ok");
    const Frame text_frame = show_frame();
    ASSERT_EQ(text_frame.width, 640);
    ASSERT_EQ(text_frame.height, 400);
    EXPECT_TRUE(client.wait_for_client_size(window_, 640, 400, WAIT_MS));
    Screenshot shot;
    EXPECT_TRUE(window_shows(text_frame, &shot));

    ASSERT_EQ(send("mode 12"), "ok");
    ASSERT_EQ(send("print MODE TWELVE"), "ok");
    const Frame mode_frame = show_frame();
    ASSERT_EQ(mode_frame.width, 640);
    ASSERT_EQ(mode_frame.height, 480);
    EXPECT_TRUE(client.wait_for_client_size(window_, 640, 480, WAIT_MS));
    ASSERT_TRUE(window_shows(mode_frame, &shot));
    EXPECT_TRUE(read_screenshot(shot, TEXT_FONT).row_text(1).starts_with("MODE TWELVE "));
    close_and_expect_exit_code_zero();
}

// The window sends only the rows a frame changed; every frame of a run of one-cell
// changes, on a text page and on a mode-12 page, shows in the window exactly as composed,
// and so does the last of a burst of frames the window partly passed over, also after
// another window covered part of it for a moment.
TEST_F(WindowTest, EveryFrameOfARunOfOneCellChangesShowsExactly) {
    start_program();
    for (const int32_t mode : {0, 12}) {
        if (mode != 0) {
            ASSERT_EQ(send("mode " + std::to_string(mode)), "ok");
        }
        const int32_t rows = mode == 0 ? 25 : 30;
        for (int32_t k = 0; k < 40; ++k) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", frame " << k);
            // Rows from the first to the last, columns across the whole width.
            const int32_t row = 1 + (k * 7) % rows;
            const int32_t column = 1 + (k * 29) % 80;
            const std::string command = "cell " + std::to_string(row) + " " +
                                        std::to_string(column) + " " + std::to_string(1 + k % 15);
            ASSERT_NE(send(command).find('x'), std::string::npos) << command;
            Screenshot shot;
            ASSERT_TRUE(window_shows(read_frame(), &shot));
        }
        ASSERT_NE(send("burst 30").find('x'), std::string::npos);
        const Frame last = read_frame();
        Screenshot shot;
        ASSERT_TRUE(window_shows(last, &shot)) << "mode " << mode << " after a burst";
        // Uncovered, the window draws its picture again though no new frame comes.
        client.cover_and_uncover(300, 200);
        ASSERT_TRUE(window_shows(last, &shot)) << "mode " << mode << " once uncovered";
    }
    close_and_expect_exit_code_zero();
}

TEST_F(WindowTest, AWindowResizedFromOutsideReturnsToTheFrameSize) {
    start_program();
    ASSERT_EQ(send("mode 12"), "ok");
    ASSERT_EQ(send("print MAXIMISE ME"), "ok");
    const Frame frame = show_frame();
    ASSERT_TRUE(client.wait_for_client_size(window_, 640, 480, WAIT_MS));
    // As a maximise would; the program composes nothing new meanwhile.
    client.resize_window(window_, 1200, 900);
    EXPECT_TRUE(client.wait_for_client_size(window_, 640, 480, WAIT_MS));
    Screenshot shot;
    EXPECT_TRUE(window_shows(frame, &shot));
    close_and_expect_exit_code_zero();
}

TEST_F(WindowTest, ACloseRequestLeavesTheWindowOpenAndEndsTheProcessWithExitCodeZero) {
    start_program();
    show_frame();
    client.send_delete_window(window_);
    const int64_t deadline = now_ms() + WAIT_MS;
    while (!file_exists(scratch_.path() + "/exit") && now_ms() < deadline)
        sleep_ms(5);
    ASSERT_TRUE(file_exists(scratch_.path() + "/exit")) << "the exit sequence did not start";
    EXPECT_EQ(read_file(scratch_.path() + "/exit"), "1") << "close_request";
    // The exit sequence now waits for the program to park; the window is still there.
    EXPECT_NE(client.wait_for_window("Untitled", 0), 0ul);
    EXPECT_EQ(client.wait_for_window("Untitled", 0), window_);
    write_file(scratch_.path() + "/park", "");
    const ChildResult result = program_->wait(WAIT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_TRUE(client.wait_for_no_window("Untitled", WAIT_MS));
    const std::vector<std::string> lines = event_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "hook 1 0 0"), lines.end());
}

TEST_F(WindowTest, WhileSuspendedTheWindowKeepsItsPictureAlthoughFramesAreComposed) {
    start_program();
    ASSERT_EQ(send("print BEFORE THE PAUSE"), "ok");
    const Frame before = show_frame();
    Screenshot shot;
    ASSERT_TRUE(window_shows(before, &shot));
    ASSERT_EQ(send("suspend"), "ok");
    ASSERT_EQ(send("compose 5"), "ok") << "the window takes every new frame";
    Screenshot held;
    std::string error;
    ASSERT_TRUE(take_screenshot(server.display_name(), window_, &held, &error)) << error;
    EXPECT_EQ(differing_pixels(held, before.width, before.height, before.pixels), 0);
    ASSERT_EQ(send("resume"), "ok");
    ASSERT_EQ(send("print AFTER THE PAUSE"), "ok");
    const Frame after = show_frame();
    EXPECT_TRUE(window_shows(after, &shot));
    EXPECT_NE(differing_pixels(shot, before.width, before.height, before.pixels), 0);
    close_and_expect_exit_code_zero();
}

TEST_F(WindowTest, PauseAndBreakReachTheHookAndNeverTheKeyCallbacks) {
    start_program();
    show_frame();
    ASSERT_TRUE(client.press_key(window_, "Pause"));
    ASSERT_TRUE(client.key_event("Control_L", true));
    ASSERT_TRUE(client.key_event("Pause", true));
    ASSERT_TRUE(client.key_event("Pause", false));
    ASSERT_TRUE(client.key_event("Control_L", false));
    // A plain key afterwards: once it has arrived, everything before it has too.
    ASSERT_TRUE(client.key_event("a", true));
    ASSERT_TRUE(client.key_event("a", false));
    EXPECT_TRUE(wait_for_events({"hook 2 100019 1", "hook 2 100019 -1", "hook 2 100318 1",
                                 "hook 2 100318 -1", "char 97 1 0", "char 97 -1 0"}));
    for (const std::string& line : event_lines()) {
        if (line.starts_with("hook")) continue;
        // Left Control reaches the special-key callbacks as itself.
        EXPECT_TRUE(line.starts_with("char 97 ") || line.starts_with("special 114 "))
            << "a key callback saw " << line;
    }
    close_and_expect_exit_code_zero();
}

TEST_F(WindowTest, RawMouseMotionArrivesThroughTheHookOnceTheMouseHasMovedOverTheWindow) {
    start_program();
    show_frame();
    client.move_pointer_to(window_, 20, 20);
    // Raw input is requested by the first motion over the window; until the request has
    // reached the server, relative motion is not reported.
    bool seen = false;
    const int64_t deadline = now_ms() + WAIT_MS;
    while (!seen && now_ms() < deadline) {
        client.move_pointer_by(5, -3);
        const std::string events = read_file(scratch_.path() + "/events");
        seen = events.find("hook 3 5 -3\n") != std::string::npos;
        if (!seen) sleep_ms(50);
    }
    EXPECT_TRUE(seen) << read_file(scratch_.path() + "/events");
    close_and_expect_exit_code_zero();
}

TEST_F(WindowTest, AFullScreenModeTheDisplayCannotTakeLeavesTheWindowAsItWas) {
    start_program();
    ASSERT_EQ(send("mode 12"), "ok");
    show_frame();
    // The test server's screen is 24 bits deep: neither the frame's size nor the desktop's
    // is offered at 32 bits per pixel.
    EXPECT_EQ(send("fullscreen 3"), "state 0");
    ASSERT_EQ(send("print STILL IN A WINDOW"), "ok");
    const Frame frame = show_frame();
    EXPECT_TRUE(client.wait_for_client_size(window_, 640, 480, WAIT_MS));
    Screenshot shot;
    EXPECT_TRUE(window_shows(frame, &shot));
    EXPECT_EQ(send("fullscreen 1"), "state 0") << "a second request does not wait for ever";
    close_and_expect_exit_code_zero();
}

TEST(WindowWithoutDisplay, FullScreenRequestsAreAnsweredAndTheProgramRunsOn) {
    const ChildResult result = run_scenario("full_screen_without_display", {}, {"DISPLAY"});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("full screen state 0\n"), std::string::npos) << result.output;
}

TEST(WindowWithoutDisplay, ManualFramesNeverWaitForARingThatNobodyEmpties) {
    const ChildResult result = run_scenario("manual_frames_without_display", {}, {"DISPLAY"});
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("manual frames done\n"), std::string::npos) << result.output;
}

}  // namespace
