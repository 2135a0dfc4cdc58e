// The ledger in the headless driver against a private print server: the report's two
// pages arrive as printed text, the chart arrives as a picture with its bars, and the
// screen showed what was sent.
#include <gtest/gtest.h>

#include <string>

#include "examples/ledger/ledger.h"
#include "runtime/files/printing.h"
#include "tests/e2e/headless_driver.h"
#include "tests/files/print_server.h"
#include "tests/support/scenario.h"
#include "tests/support/screen_reader.h"

namespace {

constexpr int SCENARIO_TIMEOUT_MS = 90000;
constexpr int JOB_TIMEOUT_MS = 30000;

void read_the_ledger(HeadlessSession& session) {
    session.require(session.wait_for_screen(
                        [](const ScreenText& screen) {
                            return screen.rows >= 29 &&
                                   screen.row_text(29).find(LEDGER_CHART_CAPTION) !=
                                       std::string::npos;
                        },
                        JOB_TIMEOUT_MS),
                    "the chart's caption");
    scenario_say("chart shown");
    session.type(" ");
    session.require(session.wait_for_row(30, "Press any key to continue"), "the closing prompt");
    session.type(" ");
}

SCENARIO(ledger_headless) {
    run_headless(ledger_main, read_the_ledger);
}

TEST(LedgerHeadless, TheReportAndTheChartArriveAtThePrinter) {
    PrintServer server;
    ASSERT_TRUE(server.ok());
    const ChildResult result = run_scenario(
        "ledger_headless", {}, {"CUPS_SERVER=" + server.socket_path()}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("chart shown"), std::string::npos) << result.output;
    ASSERT_EQ(server.wait_for_jobs(3, JOB_TIMEOUT_MS), 3);
    const auto text_of = [&](int32_t job) {
        const PrintedPage page = server.page(job);
        return read_cells(page.width, page.height, PRINTER_PAGE_FONT,
                          [&](int32_t x, int32_t y) { return page.at(x, y); });
    };
    const ScreenText first = text_of(1);
    EXPECT_EQ(first.row_text(1).find(LEDGER_TITLE), 0u) << first.row_text(1);
    EXPECT_EQ(first.row_text(4).find("Lamp oil         48    3.25   156.00"), 0u)
        << first.row_text(4);
    EXPECT_EQ(first.row_text(9).find("Total"), 0u) << first.row_text(9);
    EXPECT_NE(first.row_text(9).find("$216.60"), std::string::npos) << first.row_text(9);
    const ScreenText second = text_of(2);
    EXPECT_EQ(second.row_text(1).find(LEDGER_NOTES_TITLE), 0u) << second.row_text(1);
    // The chart: the first bar's colour stands above the axis, left of the page's middle.
    const PrintedPage chart = server.page(3);
    ASSERT_EQ(chart.width, 640);
    ASSERT_EQ(chart.height, 960);
    const uint32_t yellow = 0xFFFFFF55u;
    EXPECT_EQ(chart.at(120, 2 * 400), yellow);
}

}  // namespace
