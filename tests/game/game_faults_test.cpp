// The game under abuse in the headless driver: the window closed at every kind of moment,
// a flood of keys far faster than the typing loop, Pause and resume a thousand times, and
// hundreds of arguments or a huge one on the command line. Whatever happens, the process
// ends with exit code 0 and never hangs: a close must end it within two seconds. The same
// abuse in the real window is in game_faults_window_test.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/game.h"
#include "runtime/input/keyboard.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "tests/game/game_faults.h"
#include "tests/game/game_script.h"
#include "tests/game/headless_game.h"
#include "tests/support/scenario.h"

namespace {

constexpr int64_t MINUTE_MS = 60000;

// ---------------------------------------------------------------------------------------
// Closing the window (headless)
// ---------------------------------------------------------------------------------------

// Moments only the headless driver reaches this way.
struct Moment {
    const char* name;
    void (*reach)(HeadlessGame& game, GamePlayer& player);
};

// clang-format off
const Moment MOMENTS[] = {
    {"time_out", [](HeadlessGame& game, GamePlayer& player) {
        player.start();
        game.session().shift_clock_ms(11 * MINUTE_MS);
        player.expect_closing_prompt();
    }},
    {"suspended", [](HeadlessGame& game, GamePlayer& player) {
        player.start();
        game.session().hooked_key(KEY_PAUSE, KeyDirection::PRESSED);
        game.session().hooked_key(KEY_PAUSE, KeyDirection::RELEASED);
        player.pause_briefly();
    }},
    {"message_box", [](HeadlessGame& game, GamePlayer&) {
        game.require(game.session().wait_for_box("Unhandled Error #53"), "the box for error 53");
    }},
};
// clang-format on

std::string chosen_moment;

void close_at_the_moment(HeadlessSession& session) {
    HeadlessGame game(session);
    GamePlayer player(game);
    for (const PlayedMoment& moment : PLAYED_MOMENTS) {
        if (chosen_moment == moment.name) moment.reach(player);
    }
    for (const Moment& moment : MOMENTS) {
        if (chosen_moment == moment.name) moment.reach(game, player);
    }
    scenario_say("closing at " + chosen_moment);
    game.close_window();
    game.expect_the_end("still running two seconds after the close", CLOSE_LIMIT_MS);
}

SCENARIO(game_close_at) {
    chosen_moment = args.at(0);
    run_headless(game_main, close_at_the_moment,
                 chosen_moment == "message_box" ? std::vector<std::string>{missing_handover_file()}
                                                : std::vector<std::string>{});
}

TEST(GameFaults, ClosingTheWindowAtAnyMomentEndsTheGameWithinTwoSeconds) {
    std::vector<std::string> names;
    for (const PlayedMoment& moment : PLAYED_MOMENTS)
        names.push_back(moment.name);
    for (const Moment& moment : MOMENTS)
        names.push_back(moment.name);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        expect_game_scenario("game_close_at", {"closing at " + name}, {}, {name});
    }
}

// A walkthrough to the axe ending with the window closed after a random delay, wherever
// the game has got to by then.
std::atomic<int32_t> close_delay_ms{0};

void close_at_random(HeadlessSession& session) {
    HeadlessGame game(session);
    std::thread([&game] {
        platform_sleep_ms(close_delay_ms.load());
        scenario_say("closing now");
        game.close_window();
        platform_sleep_ms(CLOSE_LIMIT_MS);
        std::fprintf(stderr, "still running two seconds after the close\n");
        platform_exit(HEADLESS_CHECK_FAILED);
    }).detach();
    GamePlayer player(game);
    player.start();
    player.walk_to_room_9();
    player.command(9, "USE AXE");
    player.press_a_key();
    // The closing prompt waits for a key that does not come.
    player.press_a_key();
    for (;;)
        platform_sleep_ms(1000);
}

SCENARIO(game_close_at_random) {
    close_delay_ms.store(std::stoi(args.at(0)));
    run_headless(game_main, close_at_random);
}

TEST(GameFaults, ClosingTheWindowAtRandomMomentsOfAWalkthroughEndsTheGame) {
    std::mt19937 random(2026);
    for (int run = 0; run < 6; ++run) {
        const std::string delay = std::to_string(random() % 5000);
        SCOPED_TRACE("closed after " + delay + " ms");
        expect_game_scenario("game_close_at_random", {"closing now"}, {}, {delay});
    }
}

// ---------------------------------------------------------------------------------------
// A flood of keys, Pause a thousand times, and unusual command lines (headless)
// ---------------------------------------------------------------------------------------

// Keys typed at once, far faster than the typing loop takes them: X, then Y and Backspace
// again and again, then Z, so that the command reads XZ only if every press and release
// came through in order. Press and release are an entry each; the flood fills the key-hit
// queue to within a few entries of its capacity.
constexpr int32_t FLOOD_PAIRS = (KEY_HIT_QUEUE_COUNT / 2 - 4) / 2;

void flood_the_prompt(HeadlessSession& session) {
    HeadlessGame game(session);
    GamePlayer player(game);
    player.start();
    // The typing loop takes one entry a pass; on a stopped clock it passes only when the
    // clock is moved, so the whole flood is in the queue before the first entry is taken.
    clock_seam_freeze();
    platform_sleep_ms(100);
    std::string flood = "x";
    for (int32_t n = 0; n < FLOOD_PAIRS; ++n)
        flood += "y\b";
    flood += "z";
    session.type(flood);
    const int64_t entries = 2 * static_cast<int64_t>(flood.size());
    scenario_say("flooded with " + std::to_string(entries) + " entries");
    for (int64_t pass = 0; pass < entries + 2; ++pass) {
        session.present();
        // A period of the typing loop and a little more: each shift lets one pass through.
        session.shift_clock_ms(34);
        session.require(session.wait_for_new_frame(),
                        "a pass of the typing loop for every move of the clock");
    }
    session.require(typed_text(game.read(), 1) == "XZ",
                    "every key of the flood taken, in order: the command reads XZ");
    game.save_screen("flood");
    scenario_say("the flood came through");
    game.close_window();
    game.expect_the_end("the close did not end the game", CLOSE_LIMIT_MS);
}

SCENARIO(game_key_flood) {
    run_headless(game_main, flood_the_prompt);
}

TEST(GameFaults, AFloodOfKeysUpToTheQueuesCapacityLosesNothingAndKeepsTheScreen) {
    expect_game_scenario("game_key_flood", {"the flood came through"}, {"flood"});
}

void pause_a_thousand_times(HeadlessSession& session) {
    HeadlessGame game(session);
    GamePlayer player(game);
    player.start();
    for (int n = 0; n < PAUSES; ++n) {
        session.hooked_key(KEY_PAUSE, KeyDirection::PRESSED);
        session.hooked_key(KEY_PAUSE, KeyDirection::RELEASED);
        // The key that resumes the game goes no further; its release still reaches the
        // key-hit queue, as every release does.
        session.type("a");
    }
    session.require(typed_text(player.pause_briefly(), 1).empty(),
                    "no key that resumed the game reached the prompt");
    // The releases wait in the queue ahead of this command, one pass of the typing loop
    // each: the clock is moved a period at a time until the command has come through.
    clock_seam_freeze();
    session.type("e\r");
    for (int pass = 0;; ++pass) {
        session.present();
        session.shift_clock_ms(34);
        session.require(session.wait_for_new_frame(), "a pass of the typing loop");
        if (pass % 100 != 0) continue;
        const ScreenText screen = game.read();
        if (screen.row_text(DESCRIPTION_ROW).starts_with(room_opening(2))) break;
        session.require(pass < 4 * PAUSES, "the move after the pauses came through");
    }
    scenario_say("playing on after the pauses");
    game.close_window();
    game.expect_the_end("the close did not end the game", CLOSE_LIMIT_MS);
}

SCENARIO(game_pause_storm) {
    run_headless(game_main, pause_a_thousand_times);
}

TEST(GameFaults, PauseAndResumeAThousandTimesInARowLeavesTheGamePlayable) {
    expect_game_scenario("game_pause_storm", {"playing on after the pauses"}, {});
}

void start_and_close(HeadlessSession& session) {
    HeadlessGame game(session);
    GamePlayer player(game);
    player.start();
    scenario_say("started");
    game.close_window();
    game.expect_the_end("the close did not end the game", CLOSE_LIMIT_MS);
}

SCENARIO(game_with_arguments) {
    std::vector<std::string> arguments;
    if (args.at(0) == "many") {
        for (int n = 0; n < 500; ++n)
            arguments.push_back("argument" + std::to_string(n));
    } else {
        arguments.push_back(std::string(100000, 'A'));
    }
    run_headless(game_main, start_and_close, arguments);
}

TEST(GameFaults, HundredsOfArgumentsOrAHugeOneChangeNothing) {
    for (const char* kind : {"many", "huge"}) {
        SCOPED_TRACE(kind);
        expect_game_scenario("game_with_arguments", {"started"}, {}, {kind});
    }
}

}  // namespace
