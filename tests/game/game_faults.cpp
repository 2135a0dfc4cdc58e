// The moments a player reaches before a fault test closes the window, shared by the
// headless and the window tests.
#include "tests/game/game_faults.h"

#include "runtime/process/chain_handover.h"

namespace {

// clang-format off
const PlayedMoment MOMENTS[] = {
    {"introduction", [](GamePlayer& player) {
        player.expect_row(3, "It is the first week");
    }},
    {"typing", [](GamePlayer& player) {
        player.start();
        player.type_at_prompt(1, "LO");
    }},
    {"help", [](GamePlayer& player) {
        player.start();
        player.command(1, "HELP");
        player.expect_row(1, "HERE ARE SOME");
    }},
    {"help_second_key", [](GamePlayer& player) {
        player.start();
        player.command(1, "HELP");
        player.expect_row(1, "HERE ARE SOME");
        // A key press after the help screen, then a short pause, so the window closes at whatever
        // the game shows after that second key.
        player.press_a_key();
        player.pause_briefly();
    }},
    {"inventory", [](GamePlayer& player) {
        player.start();
        player.command(1, "I");
        player.expect_row(1, "INVENTORY...");
    }},
    {"axe_ending", reach_the_axe_ending},
    {"mercy_ending", reach_the_mercy_ending},
    {"quit", [](GamePlayer& player) {
        player.start();
        player.command(1, "Q");
        // The window closes while the closing prompt waits for its key.
        player.expect_closing_prompt();
    }},
};
// clang-format on

}  // namespace

// The span covers the whole array, so both drivers see every moment, in the array's order.
const std::span<const PlayedMoment> PLAYED_MOMENTS(MOMENTS);

std::string missing_handover_file() {
    // Built from the chain-handover tag, so the game's hand-over check takes it for one of its
    // files.
    return std::string(CHAIN_TAG) + "404.tmp";
}
