/*
 * Tests the printer output path against a PrintServer test server: text lines gather on a printer
 * page, which is sent after ten quiet seconds, at the sixtieth line end, at a form feed or on an
 * explicit flush, and screen pages are printed as images filling the 640x960 printable area. The
 * Printing fixture freezes the runtime clock in SetUp, so time moves only when a test calls
 * clock_seam_shift_ms. Each test reads the printed page back as pixels, or as text cells drawn in
 * the printer page's 8x16 font. PrintingWithoutServer covers a stopped server, a queue that
 * refuses jobs and a socket that never answers.
 */
#include "runtime/files/printing.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/files/files.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/print_spooler.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"
#include "tests/files/print_server.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/screen_reader.h"

namespace {

// Long enough for cupsd to run the filter of a job on a busy machine.
constexpr int JOB_TIMEOUT_MS = 30000;
// The printable area of the default test printer: the printer page one to one.
constexpr int32_t AREA_WIDTH = 640;
// 60 lines of 16 pixels give 960, and 80 columns of 8 pixels give the 640 of AREA_WIDTH.
constexpr int32_t AREA_HEIGHT = 960;
// Printed pixels are compared as opaque ARGB values, with the alpha byte at the top.
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t BLACK = 0xFF000000u;

class Printing : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The clock is set and then frozen, so the quiet-time rule of the printer page advances
        // only by the test's own shifts and never by wall time.
        clock_seam_set_calendar(1783150000, {10, 0, 0});
        time_base_init();
        clock_seam_freeze();
    }

    // The length is passed explicitly, so control bytes inside text, such as a form feed, reach
    // the printer unchanged.
    static void print_line(const std::string& text, LineEnd line_end = WITH_LINE_END) {
        StrDesc* s = string_from_literal(text.data(), static_cast<int32_t>(text.size()));
        print_to_printer(s, line_end);
        string_free(s);
    }

    // The text cells of a printed page drawn in the printer page's 8x16 font.
    static ScreenText text_of(const PrintedPage& page) {
        // Each cell is recognised by sampling the page's pixels through page.at.
        return read_cells(page.width, page.height, PRINTER_PAGE_FONT,
                          [&](int32_t x, int32_t y) { return page.at(x, y); });
    }

    // Compares only the start of the row, so trailing padding on the row does not matter; rows are
    // counted from 1 for the first printed line.
    static bool begins_with(const ScreenText& text, int32_t row, const std::string& expected) {
        return text.row_text(row).compare(0, expected.size(), expected) == 0;
    }

    // A fresh server is built for every test, and each test checks ok() before it relies on it.
    PrintServer server_;
};

TEST_F(Printing, OneShortLineAndTenQuietSecondsPrintOnePage) {
    ASSERT_TRUE(server_.ok());
    print_line("HELLO PRINTER");
    // flush_printer_page only sends a page once the quiet time is over, so right after printing it
    // keeps the page.
    flush_printer_page();
    EXPECT_EQ(printer_page_pending.load(), 1) << "no page before ten quiet seconds";
    clock_seam_shift_ms(9999);
    flush_printer_page();
    EXPECT_EQ(printer_page_pending.load(), 1);
    // The total wait is now exactly 10000 ms, so the boundary counts as quiet enough.
    clock_seam_shift_ms(1);
    flush_printer_page();
    EXPECT_EQ(printer_page_pending.load(), 0);
    ASSERT_EQ(server_.wait_for_jobs(1, JOB_TIMEOUT_MS), 1);
    const PrintedPage page = server_.page(1);
    ASSERT_EQ(page.width, AREA_WIDTH);
    ASSERT_EQ(page.height, AREA_HEIGHT);
    const ScreenText text = text_of(page);
    EXPECT_TRUE(begins_with(text, 1, "HELLO PRINTER")) << text.row_text(1);
    EXPECT_EQ(text.cell(1, 1).fg, BLACK);
    EXPECT_EQ(text.cell(1, 1).bg, WHITE);
    // A blank second row of 80 spaces shows that only the one line was printed and that a row
    // holds 80 columns.
    EXPECT_TRUE(begins_with(text, 2, std::string(80, ' ')));
    EXPECT_EQ(server_.job_title(1), "Document");

    // The page was cleared: the next output starts again at the top of a blank page.
    print_line("SECOND");
    // Unlike flush_printer_page, printer_page_flush sends the pending page without waiting for
    // quiet time.
    printer_page_flush();
    ASSERT_EQ(server_.wait_for_jobs(2, JOB_TIMEOUT_MS), 2);
    const ScreenText second = text_of(server_.page(2));
    // The spaces after SECOND show that nothing of the longer first line remains beneath it.
    EXPECT_TRUE(begins_with(second, 1, "SECOND      ")) << second.row_text(1);
    EXPECT_TRUE(begins_with(second, 2, std::string(80, ' ')));
}

TEST_F(Printing, TheSixtiethLineEndSendsThePageAndTheNextLineStartsAtTheTop) {
    ASSERT_TRUE(server_.ok());
    // 59 line ends fill all but the last line, so no job may exist yet.
    for (int line = 1; line <= 59; ++line)
        print_line("LINE " + std::to_string(line));
    EXPECT_EQ(server_.completed_jobs(), 0);
    print_line("LINE 60");
    // The sixtieth line end sends the page on its own, with no flush and no clock shift.
    EXPECT_EQ(printer_page_pending.load(), 0);
    ASSERT_EQ(server_.wait_for_jobs(1, JOB_TIMEOUT_MS), 1);
    print_line("LINE 61");
    printer_page_flush();
    ASSERT_EQ(server_.wait_for_jobs(2, JOB_TIMEOUT_MS), 2);
    const ScreenText first = text_of(server_.page(1));
    EXPECT_TRUE(begins_with(first, 1, "LINE 1  "));
    EXPECT_TRUE(begins_with(first, 60, "LINE 60 "));
    const ScreenText second = text_of(server_.page(2));
    EXPECT_TRUE(begins_with(second, 1, "LINE 61 ")) << second.row_text(1);
    EXPECT_TRUE(begins_with(second, 2, std::string(80, ' ')));
}

TEST_F(Printing, AFormFeedSendsThePageAtOnce) {
    ASSERT_TRUE(server_.ok());
    // The form feed ends the page in the middle of the text, and no line end follows.
    print_line(
        "ONE LINE\x0c"
        "AFTER",
        WITHOUT_LINE_END);
    ASSERT_EQ(server_.wait_for_jobs(1, JOB_TIMEOUT_MS), 1);
    const ScreenText first = text_of(server_.page(1));
    EXPECT_TRUE(begins_with(first, 1, "ONE LINE ")) << first.row_text(1);
    // What followed the form feed is on the fresh page and still waits to be sent.
    EXPECT_EQ(printer_page_pending.load(), 1);
    printer_page_flush();
    ASSERT_EQ(server_.wait_for_jobs(2, JOB_TIMEOUT_MS), 2);
    EXPECT_TRUE(begins_with(text_of(server_.page(2)), 1, "AFTER "));
}

TEST_F(Printing, AScreenPageFillsTheWholePrintableArea) {
    ASSERT_TRUE(server_.ok());
    // Screen mode 12 gives the 640x480 page checked below.
    screen(12);
    ImageRecord& shown = page(0);
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    // Left half colour 4, right half colour 1, the last row colour 14.
    for (int32_t y = 0; y < 480; ++y) {
        for (int32_t x = 0; x < 640; ++x) {
            // The last source row gets colour 14 whatever its column; every other row is split at
            // x = 320 into colour 4 and colour 1.
            shown.pixels[y * 640 + x] = y == 479 ? 14 : x < 320 ? 4 : 1;
        }
    }
    print_image(0);
    ASSERT_EQ(error_pending(), false);
    ASSERT_EQ(server_.wait_for_jobs(1, JOB_TIMEOUT_MS), 1);
    const PrintedPage printed = server_.page(1);
    ASSERT_EQ(printed.width, AREA_WIDTH);
    ASSERT_EQ(printed.height, AREA_HEIGHT);
    // The palette value is ORed with a full alpha byte to match the opaque printed pixel.
    const uint32_t left = 0xFF000000u | shown.palette[4];
    const uint32_t right = 0xFF000000u | shown.palette[1];
    const uint32_t last = 0xFF000000u | shown.palette[14];
    struct Case {
        int32_t x, y;
        uint32_t colour;
    };
    // Rows 956 and 957 take source row 478; 958 and 959 the last row.
    const Case cases[] = {{0, 0, left},   {319, 0, left},    {320, 0, right}, {639, 0, right},
                          {0, 957, left}, {639, 957, right}, {0, 958, last},  {639, 959, last}};
    for (const Case& c : cases) {
        EXPECT_EQ(printed.at(c.x, c.y), c.colour) << "at " << c.x << ", " << c.y;
    }
}

TEST_F(Printing, ATextPageRaisesError5AndPrintsABlackPage) {
    ASSERT_TRUE(server_.ok());
    // Page 0 of a fresh fixture is in text mode, which this test relies on.
    ASSERT_NE(page(0).text_mode, 0);
    print_image(0);
    // Even with the error raised a job is sent, and every pixel of it must be black.
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL);
    ASSERT_EQ(server_.wait_for_jobs(1, JOB_TIMEOUT_MS), 1);
    const PrintedPage printed = server_.page(1);
    ASSERT_EQ(printed.width, AREA_WIDTH);
    size_t black = 0;
    for (uint32_t pixel : printed.pixels)
        black += pixel == BLACK;
    EXPECT_EQ(black, printed.pixels.size());
}

// Printing against a server that is gone, and against one that takes connections and
// never answers: nothing prints, nothing stays pending and nothing hangs.
class PrintingWithoutServer : public Printing {};

TEST_F(PrintingWithoutServer, AStoppedServerPrintsNothingAndNothingWaits) {
    ASSERT_TRUE(server_.ok());
    // The server is gone, yet the print calls below must still return and must leave no page
    // pending.
    server_.stop();
    screen(12);
    print_image(0);
    // Printing an image to an absent spooler raises no runtime error.
    EXPECT_FALSE(error_pending());
    print_line("LOST\x0c", WITHOUT_LINE_END);
    EXPECT_EQ(printer_page_pending.load(), 0);
    print_line("ALSO LOST");
    printer_page_flush();
    EXPECT_EQ(printer_page_pending.load(), 0);
}

TEST_F(PrintingWithoutServer, ASpoolerThatRefusesTheJobPrintsNothing) {
    ASSERT_TRUE(server_.ok());
    // cupsreject makes the queue named Page refuse new jobs, and the test goes on only if that
    // command exits with 0.
    ChildProcess reject("/usr/sbin/cupsreject", {"Page"});
    ASSERT_EQ(reject.wait(JOB_TIMEOUT_MS).exit_code, 0);
    print_line("REFUSED\x0c", WITHOUT_LINE_END);
    EXPECT_FALSE(error_pending());
    // The refused page is dropped rather than kept for a later attempt.
    EXPECT_EQ(printer_page_pending.load(), 0);
    EXPECT_EQ(server_.completed_jobs(), 0);
}

TEST_F(PrintingWithoutServer, AServerThatNeverAnswersIsGivenUpWithinTheBound) {
    ScratchDirectory scratch("gravewick-silent");
    ASSERT_TRUE(scratch.ok());
    const std::string path = scratch.file("silent.sock");
    // A listening Unix socket on which nothing is ever accepted: libcups's connect succeeds but no
    // answer ever comes.
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address and the copy of at most sizeof(sun_path) - 1 bytes keep the path
    // null-terminated.
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    // Setting both the environment variable and libcups's own server setting points this process's
    // CUPS calls at the silent socket.
    setenv("CUPS_SERVER", path.c_str(), 1);
    cupsSetServer(path.c_str());
    print_line("NEVER ANSWERED");
    const auto start = std::chrono::steady_clock::now();
    printer_page_flush();
    const auto waited = std::chrono::steady_clock::now() - start;
    // The listener is closed only after the timing, so the flush really met a socket that accepts
    // connections.
    close(listener);
    EXPECT_EQ(printer_page_pending.load(), 0);
    // Not a speed check: a hang would be a minute of libcups's own time-outs.
    EXPECT_LT(waited, std::chrono::milliseconds(4 * PRINT_SPOOLER_BOUND_MS));
}

}  // namespace
