// The ledger executable in its real window on a private X server, printing to a private
// print server: the chart and its caption show, all three pages arrive, and a real key
// ends the program.
#include <gtest/gtest.h>

#include <string>

#include "examples/ledger/ledger.h"
#include "tests/e2e/screenshot.h"
#include "tests/files/print_server.h"
#include "tests/support/window_fixture.h"

namespace {

constexpr int CHART_WAIT_MS = 30000;
constexpr int EXIT_WAIT_MS = 10000;
constexpr int JOB_TIMEOUT_MS = 30000;
constexpr int32_t SCREEN_FONT = 16;

using LedgerWindow = WindowProgramTest;

TEST_F(LedgerWindow, TheChartShowsAndThreePagesArrive) {
    PrintServer printer;
    ASSERT_TRUE(printer.ok());
    start_program(LEDGER_BINARY, {}, {"CUPS_SERVER=" + printer.socket_path()});
    Screenshot shot;
    ASSERT_TRUE(wait_for_screenshot(
        server.display_name(), window_,
        [](const Screenshot& s) {
            const ScreenText text = read_screenshot(s, SCREEN_FONT);
            return text.rows >= 29 &&
                   text.row_text(29).find(LEDGER_CHART_CAPTION) != std::string::npos;
        },
        CHART_WAIT_MS, &shot));
    EXPECT_EQ(printer.wait_for_jobs(3, JOB_TIMEOUT_MS), 3);
    ASSERT_TRUE(client.press_key(window_, "space"));
    ASSERT_TRUE(wait_for_screenshot(
        server.display_name(), window_,
        [](const Screenshot& s) {
            const ScreenText text = read_screenshot(s, SCREEN_FONT);
            return text.row_text(text.rows).starts_with("Press any key to continue");
        },
        CHART_WAIT_MS, &shot));
    ASSERT_TRUE(client.press_key(window_, "space"));
    const ChildResult result = program_->wait(EXIT_WAIT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

}  // namespace
