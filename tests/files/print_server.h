// A private print server for tests: cupsd with its own configuration, spool, logs and
// socket in a scratch directory and one default printer whose filter keeps every job's
// document as a file, and the pages that arrive rendered back into pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"

// The printer's media and resolution: a page of width x height points at the given dots
// per inch, with no margins.
struct PrinterShape {
    double width_pt = 460.8;   // 6.4 in: 640 dots at 100 dpi
    double height_pt = 691.2;  // 9.6 in: 960 dots
    int32_t dots_per_inch = 100;
};

// A rendered page: 0xFFRRGGBB pixels, rows from the top.
struct PrintedPage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

class PrintServer {
public:
    // Starts cupsd and waits until its default printer answers; ok() tells whether it did.
    // The CUPS_SERVER variable of this process names it from then on.
    explicit PrintServer(const PrinterShape& shape = PrinterShape{});
    ~PrintServer();
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

    bool ok() const { return pid_ > 0; }
    // The socket clients reach the server through.
    std::string socket_path() const { return scratch_.file("cups.sock"); }
    // Stops the server; CUPS_SERVER still names its socket, where nobody answers.
    void stop();

    // Waits up to timeout_ms until count jobs have completed; returns how many have.
    int32_t wait_for_jobs(int32_t count, int timeout_ms);
    // The number of completed jobs now.
    int32_t completed_jobs();
    // The title of completed job number n (from 1, in the order they were made).
    std::string job_title(int32_t n);
    // Renders the first page of completed job n at the printer's resolution.
    PrintedPage page(int32_t n);

private:
    ScratchDirectory scratch_{"gravewick-cups"};
    PrinterShape shape_;
    int pid_ = -1;
};
