// The keyboard in the real window under a private X server: keys typed into the window
// as real input reach the program as BIOS keyboard entries; Pause and Ctrl+Num Lock hold
// the program with its picture and the next key only lets it go; Ctrl+Break and
// Ctrl+Scroll Lock end it; and the closing prompt ends the program only on a key typed
// after it appeared.
//
// The echo program changes the screen in every pass and then reads one key with read_key;
// each key it gets goes to the file keys as one line, its bytes in decimal joined by "+"
// (F1 is "0+59"). A thread of its own writes the suspended flag to the file held, and
// whether left Ctrl is held to the file ctrl, whenever they change, so that the test knows
// when a suspend key or a modifier has been taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/lifecycle.h"
#include "runtime/core/program.h"
#include "runtime/display/window.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"
#include "runtime/process/routines.h"
#include "runtime/screen/fonts.h"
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
constexpr int KEY_WAIT_MS = 10000;
constexpr int32_t TEXT_FONT = 16;
constexpr int32_t TEXT_ROWS = 25;
constexpr int32_t KEY_POLL_MS = 5;
constexpr int32_t WATCH_POLL_MS = 2;
// A held picture is looked at this many times, this far apart: the echo program, when it
// runs, shows a new count every few milliseconds.
constexpr int HELD_SHOTS = 5;
constexpr int HELD_SHOT_GAP_MS = 100;
// A program that must not end is given this long to end wrongly.
constexpr int STILL_RUNNING_MS = 1000;
constexpr char CLOSING_PROMPT[] = "Press any key to continue";

// ---------------------------------------------------------------------------------------
// The programs (in the scenario's child process)
// ---------------------------------------------------------------------------------------

std::string scratch;

void print_text(const std::string& text, uint32_t mark) {
    StrDesc* s = string_from_literal(text.data(), static_cast<int32_t>(text.size()));
    print_fit_check(s);
    print_string(s, WITH_LINE_END);
    free_temporaries(mark, 0);
}

void report_key(const StrDesc& key) {
    static std::string reported;
    for (int32_t n = 0; n < key.length; ++n) {
        if (n > 0) reported += '+';
        reported += std::to_string(key.text[n]);
    }
    reported += '\n';
    write_file(scratch + "/keys", reported);
}

//   10  at row 1, column 1: print "STATEMENT" and the count
//   20  read one key without waiting; if there is one, report it
//   30  count = count + 1, and on again from line 10
void echo_program(int32_t /*argument*/) {
    const uint32_t mark = routine_enter().temporary_mark;
    for (int64_t count = 1;; ++count) {
        locate(1, 1, 0, 0, 0, LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
        print_text("STATEMENT " + std::to_string(count), mark);
        statement_end(10);
        StrDesc* key = read_key();
        if (key->length != 0) report_key(*key);
        free_temporaries(mark, 0);
        statement_end(20);
        platform_sleep_ms(KEY_POLL_MS);
        statement_end(30);
    }
}

// A value the watcher keeps in the scratch file of that name, rewritten when it changes.
struct WatchedFlag {
    const char* name;
    int32_t (*value)();
    int32_t last = -1;
};

// Runs beside the runtime's threads and only reads what it reports.
void watch_flags() {
    WatchedFlag flags[] = {
        {"held",
         [] { return static_cast<int32_t>(suspended.load(std::memory_order_acquire) & 1); }},
        {"ctrl", [] { return key_is_down(KEY_LEFT_CTRL); }},
    };
    for (;;) {
        for (WatchedFlag& flag : flags) {
            const int32_t now = flag.value();
            if (now != flag.last) write_file(scratch + "/" + flag.name, std::to_string(now));
            flag.last = now;
        }
        platform_sleep_ms(WATCH_POLL_MS);
    }
}

SCENARIO(key_echo_program) {
    scratch = args.at(0);
    std::thread(watch_flags).detach();
    run_runtime_with(echo_program, window_event_loop);
}

//   10  print "TYPE A KEY"
//   20  wait while the keyboard buffer is empty
//   30  end
void closing_prompt_program(int32_t /*argument*/) {
    const uint32_t mark = routine_enter().temporary_mark;
    print_text("TYPE A KEY", mark);
    statement_end(10);
    while (keyboard_buffer_count() == 0) {
        statement_end(20);
        platform_sleep_ms(KEY_POLL_MS);
    }
    statement_end(20);
    end_program();
}

SCENARIO(closing_prompt_program) {
    scratch = args.at(0);
    run_runtime_with(closing_prompt_program, window_event_loop);
}

// ---------------------------------------------------------------------------------------
// The test side
// ---------------------------------------------------------------------------------------

int line_count(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::string last_line(const std::string& text) {
    const std::string lines = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
    const size_t start = lines.find_last_of('\n');
    return start == std::string::npos ? lines : lines.substr(start + 1);
}

std::string chord_name(const std::vector<std::string>& modifiers, const std::string& key) {
    std::string name;
    for (const std::string& modifier : modifiers)
        name += modifier + "+";
    return name + key;
}

// A key typed with modifiers held, and what read_key returns for it, byte by byte.
struct TypedKey {
    std::vector<std::string> modifiers;
    std::string key;
    std::string reported;
};

class KeyboardWindow : public WindowProgramTest {
protected:
    // Starts a scenario program, which gets the scratch directory as its argument, or the
    // stand-in program, which gets none, and waits for its window.
    void start(const std::string& scenario) {
        std::vector<std::string> args{"--scenario", scenario};
        if (scenario != "standin_program") args.push_back(scratch_.path());
        start_program("/proc/self/exe", args);
    }

    // Waits until the window's text row begins with prefix.
    ::testing::AssertionResult row_shows(int32_t row, const std::string& prefix, Screenshot* shot) {
        const bool shown = wait_for_screenshot(
            server.display_name(), window_,
            [&](const Screenshot& s) {
                return read_screenshot(s, TEXT_FONT).row_text(row).starts_with(prefix);
            },
            WAIT_MS, shot);
        if (shown) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "row " << row << " never began with \"" << prefix << "\"; it reads \""
               << (shot->width > 0 ? read_screenshot(*shot, TEXT_FONT).row_text(row) : "") << "\"";
    }

    // Waits until the window shows the echo program at work: its count on row 1, then
    // another count.
    void expect_program_changes_the_screen() {
        Screenshot first;
        ASSERT_TRUE(row_shows(1, "STATEMENT ", &first));
        Screenshot later;
        EXPECT_TRUE(wait_for_screenshot(
            server.display_name(), window_,
            [&](const Screenshot& s) {
                return differing_pixels(s, first.width, first.height, first.pixels) != 0 &&
                       read_screenshot(s, TEXT_FONT).row_text(1).starts_with("STATEMENT ");
            },
            WAIT_MS, &later))
            << "the count on row 1 stays at " << read_screenshot(first, TEXT_FONT).row_text(1);
    }

    // Waits until the echo program's flag file name holds state.
    bool wait_for_flag(const std::string& name, const std::string& state) {
        return wait_for_file(
            scratch_.path() + "/" + name, [&](const std::string& now) { return now == state; },
            WAIT_MS);
    }

    bool wait_for_held(const std::string& state) { return wait_for_flag("held", state); }

    // With the program just suspended: the window keeps one picture; the next ordinary key
    // resumes the program without reaching it, and the key after that reaches it.
    void expect_held_then_resumed_by_the_next_key() {
        std::string error;
        // The window may have been drawing as the key came; from the next picture on, it
        // draws nothing new.
        Screenshot held;
        ASSERT_TRUE(take_screenshot(server.display_name(), window_, &held, &error)) << error;
        const int64_t deadline = now_ms() + WAIT_MS;
        for (bool settled = false; !settled;) {
            ASSERT_LT(now_ms(), deadline) << "the window's picture never settled";
            sleep_ms(HELD_SHOT_GAP_MS);
            Screenshot next;
            ASSERT_TRUE(take_screenshot(server.display_name(), window_, &next, &error)) << error;
            settled = next == held;
            held = next;
        }
        EXPECT_TRUE(read_screenshot(held, TEXT_FONT).row_text(1).starts_with("STATEMENT "));
        for (int shot = 1; shot <= HELD_SHOTS; ++shot) {
            sleep_ms(HELD_SHOT_GAP_MS);
            Screenshot now;
            ASSERT_TRUE(take_screenshot(server.display_name(), window_, &now, &error)) << error;
            EXPECT_EQ(differing_pixels(now, held.width, held.height, held.pixels), 0)
                << "screenshot " << shot << " while held; row 1 reads "
                << read_screenshot(now, TEXT_FONT).row_text(1);
        }

        ASSERT_TRUE(client.press_key(window_, "x"));
        ASSERT_TRUE(wait_for_held("0")) << "x did not resume the program";
        Screenshot running;
        EXPECT_TRUE(wait_for_screenshot(
            server.display_name(), window_,
            [&](const Screenshot& s) {
                return differing_pixels(s, held.width, held.height, held.pixels) != 0;
            },
            WAIT_MS, &running))
            << "the window kept its held picture after the program resumed";
        ASSERT_TRUE(client.press_key(window_, "y"));
        std::string keys;
        EXPECT_TRUE(wait_for_file(
            scratch_.path() + "/keys", [](const std::string& k) { return line_count(k) >= 1; },
            KEY_WAIT_MS, &keys));
        EXPECT_EQ(keys, "121\n") << "only y (121) reaches the program; x (120) only resumed it";
    }

    // Lets the program end by itself and expects exit code 0, with no box shown meanwhile.
    void expect_exit_code_zero_without_a_box() {
        std::set<std::string> boxes;
        const int64_t deadline = now_ms() + WAIT_MS;
        while (program_->running() && now_ms() < deadline) {
            for (const std::string& title : client.window_titles()) {
                if (!title.starts_with("Untitled")) boxes.insert(title);
            }
            sleep_ms(20);
        }
        const ChildResult result = program_->wait(WAIT_MS);
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exit_code, 0) << result.output;
        for (const std::string& box : boxes)
            ADD_FAILURE() << "a box appeared: " << box;
    }

    // Types each key into the window and expects the program to report what read_key
    // returned for it; stops at a key that reaches the program as nothing.
    template <size_t N>
    void type_and_expect(const TypedKey (&keys)[N]) {
        int reported = 0;
        for (const TypedKey& key : keys) {
            const std::string chord = chord_name(key.modifiers, key.key);
            ASSERT_TRUE(client.press_chord(window_, key.modifiers, key.key)) << chord;
            std::string lines;
            const bool arrived = wait_for_file(
                scratch_.path() + "/keys",
                [&](const std::string& k) { return line_count(k) > reported; }, KEY_WAIT_MS,
                &lines);
            ASSERT_TRUE(arrived) << chord << " reached the program as nothing; so far:\n" << lines;
            EXPECT_EQ(line_count(lines), reported + 1) << chord << " made more than one entry:\n"
                                                       << lines;
            EXPECT_EQ(last_line(lines), key.reported) << chord;
            reported = line_count(lines);
        }
    }

    // Ends the program with a close request, as the window manager's close button does.
    void close_and_expect_exit_code_zero() {
        client.send_delete_window(window_);
        const ChildResult result = program_->wait(WAIT_MS);
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }

    // Whether the program ends within ms.
    bool ends_within(int ms) {
        const int64_t deadline = now_ms() + ms;
        while (program_->running()) {
            if (now_ms() >= deadline) return false;
            sleep_ms(10);
        }
        return true;
    }

    // The closing prompt on the bottom row, then a key typed earlier has not ended the
    // program, and the first key typed now does.
    void expect_the_closing_prompt_to_wait_for_a_new_key() {
        Screenshot shot;
        ASSERT_TRUE(row_shows(TEXT_ROWS, CLOSING_PROMPT, &shot));
        EXPECT_FALSE(ends_within(STILL_RUNNING_MS)) << "a key typed before the prompt ended it";
        ASSERT_TRUE(client.press_key(window_, "b"));
        const ChildResult result = program_->wait(WAIT_MS);
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }

    // Waits for the error box captioned caption and answers it with Return, its Yes.
    void answer_with_yes(const std::string& caption) {
        const unsigned long box = client.wait_for_window(caption, WAIT_MS);
        ASSERT_NE(box, 0ul) << "no box captioned " << caption;
        ASSERT_TRUE(client.press_key(box, "Return"));
        ASSERT_TRUE(client.wait_for_no_window(caption, WAIT_MS)) << caption << " stayed";
    }
};

TEST_F(KeyboardWindow, TypedKeysReachTheProgramAsTheirBiosEntries) {
    const TypedKey keys[] = {
        {{}, "a", "97"},
        {{"Shift_L"}, "a", "65"},
        {{}, "F1", "0+59"},
        {{"Control_L"}, "a", "1"},
        {{"Control_L"}, "m", "13"},
        {{"Alt_L"}, "a", "0+30"},
        {{"Shift_L"}, "F1", "0+84"},
        {{}, "F12", "0+134"},
        {{}, "Left", "0+75"},
        {{}, "Delete", "0+83"},
        {{}, "Return", "13"},
        {{}, "Tab", "9"},
        {{}, "Escape", "27"},
        {{}, "BackSpace", "8"},
    };
    start("key_echo_program");
    expect_program_changes_the_screen();
    type_and_expect(keys);
    close_and_expect_exit_code_zero();
}

// The X server gives Ctrl+Return the character 13, which reads as Ctrl+M, and Shift+Tab a
// symbol of its own with no character, which the window library drops.
TEST_F(KeyboardWindow, CtrlEnterCtrlTabCtrlBackspaceAndShiftTabReachTheProgramAsThoseKeys) {
    const TypedKey keys[] = {
        {{"Control_L"}, "Return", "10"},     {{"Control_R"}, "Tab", "0+148"},
        {{"Control_L"}, "BackSpace", "127"}, {{"Shift_L"}, "Tab", "0+15"},
        {{"Control_L"}, "m", "13"},
    };
    start("key_echo_program");
    expect_program_changes_the_screen();
    type_and_expect(keys);
    close_and_expect_exit_code_zero();
}

TEST_F(KeyboardWindow, PauseHoldsTheProgramWithItsPictureAndTheNextKeyOnlyResumesIt) {
    start("key_echo_program");
    expect_program_changes_the_screen();
    ASSERT_TRUE(client.press_key(window_, "Pause"));
    ASSERT_TRUE(wait_for_held("1")) << "Pause did not suspend the program";
    expect_held_then_resumed_by_the_next_key();
    close_and_expect_exit_code_zero();
}

TEST_F(KeyboardWindow, CtrlNumLockHoldsTheProgramLikePause) {
    start("key_echo_program");
    expect_program_changes_the_screen();
    // The lock state is polled from the server, and only Num Lock going on is a press.
    ASSERT_FALSE(client.num_lock_on()) << "a fresh server starts with Num Lock off";
    client.focus_window(window_);
    ASSERT_TRUE(client.key_event("Control_L", true));
    // The lock poll asks the server, which knows of Num Lock at once, while Ctrl comes
    // through the window's events; a person's Ctrl is down long before the Num Lock press.
    ASSERT_TRUE(wait_for_flag("ctrl", "1")) << "the program never saw Ctrl held";
    ASSERT_TRUE(client.key_event("Num_Lock", true));
    ASSERT_TRUE(client.key_event("Num_Lock", false));
    // Ctrl stays down until the poll has seen the lock change.
    const bool held = wait_for_held("1");
    ASSERT_TRUE(client.key_event("Control_L", false));
    ASSERT_TRUE(held) << "Ctrl+Num Lock did not suspend the program";
    EXPECT_TRUE(client.num_lock_on());
    expect_held_then_resumed_by_the_next_key();
    close_and_expect_exit_code_zero();
}

TEST_F(KeyboardWindow, CtrlBreakEndsTheProcessWithExitCodeZeroAndNoBox) {
    start("key_echo_program");
    expect_program_changes_the_screen();
    // With Control held the Pause key is Break.
    ASSERT_TRUE(client.press_chord(window_, {"Control_L"}, "Pause"));
    expect_exit_code_zero_without_a_box();
}

TEST_F(KeyboardWindow, CtrlScrollLockEndsTheProcessWithExitCodeZeroAndNoBox) {
    start("key_echo_program");
    expect_program_changes_the_screen();
    ASSERT_TRUE(client.press_chord(window_, {"Control_L"}, "Scroll_Lock"));
    expect_exit_code_zero_without_a_box();
}

TEST_F(KeyboardWindow, AKeyTypedBeforeTheClosingPromptDoesNotAnswerIt) {
    start("closing_prompt_program");
    Screenshot shot;
    ASSERT_TRUE(row_shows(1, "TYPE A KEY", &shot));
    // The program goes on to its end statement once this key is in the buffer.
    ASSERT_TRUE(client.press_key(window_, "a"));
    expect_the_closing_prompt_to_wait_for_a_new_key();
}

TEST_F(KeyboardWindow, TheStandInEndsOnAKeyTypedAfterItsClosingPromptOnly) {
    start("standin_program");
    // The stand-in stops at two error boxes before its end statement; a key typed while
    // the first is up waits in the buffer long before the prompt appears.
    ASSERT_NE(client.wait_for_window("Unhandled Error #9", WAIT_MS), 0ul);
    ASSERT_TRUE(client.press_key(window_, "a"));
    answer_with_yes("Unhandled Error #9");
    answer_with_yes("Unhandled Error #3");
    expect_the_closing_prompt_to_wait_for_a_new_key();
}

}  // namespace
