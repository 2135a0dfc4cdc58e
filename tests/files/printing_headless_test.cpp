// The printer page's idle and exit checks as the running runtime makes them: the
// housekeeping thread sends a page ten quiet seconds after the last output (on a clock
// the script moves), and the exit sequence sends a page still pending, once.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/program.h"
#include "runtime/files/printing.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/process/process.h"
#include "runtime/screen/text_output.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/strings.h"
#include "tests/e2e/headless_driver.h"
#include "tests/files/print_server.h"
#include "tests/support/scenario.h"
#include "tests/support/screen_reader.h"

namespace {

constexpr int SCENARIO_TIMEOUT_MS = 60000;
constexpr int JOB_TIMEOUT_MS = 30000;
// Frames the script waits through for the housekeeping pass to see the quiet time.
constexpr int FRAMES_TO_WAIT = 30;

StrDesc* literal(const char* text) {
    return string_from_cstring(text);
}

// Prints one line to the printer and one on the screen, then waits for a key and ends.
void print_one_line(int32_t /*argument*/) {
    print_to_printer(literal("ONE QUIET LINE"), WITH_LINE_END);
    print_string(literal("printed"), WITH_LINE_END);
    statement_end(10);
    while (!condition(string_not_equal(read_key(), literal("")) != 0)) {
    }
    end_program();
}

void wait_out_the_quiet(HeadlessSession& session) {
    session.require(session.wait_for_row(1, "printed"), "the program's line");
    session.shift_clock_ms(10000);
    for (int n = 0; n < FRAMES_TO_WAIT && printer_page_pending.load() != 0; ++n)
        session.wait_for_new_frame();
    session.require(printer_page_pending.load() == 0, "the page sent after the quiet time");
    scenario_say("sent by the housekeeping pass");
    session.type(" ");
    session.require(session.wait_for_row(25, "Press any key to continue"), "the closing prompt");
    session.type(" ");
}

void end_at_once(HeadlessSession& session) {
    session.require(session.wait_for_row(1, "printed"), "the program's line");
    scenario_say("ending with the page pending");
    session.type(" ");
    session.require(session.wait_for_row(25, "Press any key to continue"), "the closing prompt");
    session.type(" ");
}

SCENARIO(printer_idle_page) {
    run_headless(print_one_line, wait_out_the_quiet);
}

SCENARIO(printer_exit_page) {
    run_headless(print_one_line, end_at_once);
}

ScreenText first_page_text(PrintServer& server) {
    const PrintedPage page = server.page(1);
    return read_cells(page.width, page.height, PRINTER_PAGE_FONT,
                      [&](int32_t x, int32_t y) { return page.at(x, y); });
}

TEST(PrinterChecks, TenQuietSecondsSendThePageOnceAndTheExitSendsNoMore) {
    PrintServer server;
    ASSERT_TRUE(server.ok());
    const ChildResult result = run_scenario(
        "printer_idle_page", {}, {"CUPS_SERVER=" + server.socket_path()}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("sent by the housekeeping pass"), std::string::npos)
        << result.output;
    ASSERT_EQ(server.wait_for_jobs(1, JOB_TIMEOUT_MS), 1);
    EXPECT_EQ(first_page_text(server).row_text(1).find("ONE QUIET LINE"), 0u);
    EXPECT_EQ(server.wait_for_jobs(2, 2000), 1) << "one page, not two";
}

TEST(PrinterChecks, TheExitSequenceSendsAPendingPage) {
    PrintServer server;
    ASSERT_TRUE(server.ok());
    const ChildResult result = run_scenario(
        "printer_exit_page", {}, {"CUPS_SERVER=" + server.socket_path()}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    ASSERT_EQ(server.wait_for_jobs(1, JOB_TIMEOUT_MS), 1);
    EXPECT_EQ(first_page_text(server).row_text(1).find("ONE QUIET LINE"), 0u);
}

TEST(PrinterChecks, WithTheServerStoppedTheExitSequenceStillEnds) {
    PrintServer server;
    ASSERT_TRUE(server.ok());
    server.stop();
    const ChildResult result = run_scenario(
        "printer_exit_page", {}, {"CUPS_SERVER=" + server.socket_path()}, SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

}  // namespace
