// Printing and the desktop: printer output drawn like screen text on an off-screen
// printer page that goes to the default printer when full, at a form feed, after ten
// idle seconds and at exit; any image printed as one page stretched over the printable
// area; a copy of the desktop as a new image; clicks and typing injected into the desktop.
//
// The statements run on the program thread; flush_printer_page runs on the housekeeping
// thread. The two sides exclude each other through printer_busy and printer_checking.
// A printer that cannot be reached prints nothing and costs at most a bounded moment.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core/arguments.h"
#include "runtime/screen/images.h"
#include "runtime/screen/text_output.h"

struct StrDesc;

// The printer page's shape and the rules it is drawn by.
inline constexpr int32_t PRINTER_PAGE_WIDTH = 640;
inline constexpr int32_t PRINTER_PAGE_HEIGHT = 960;
inline constexpr int32_t PRINTER_PAGE_MODE = 13;
inline constexpr int32_t PRINTER_PAGE_FONT = 16;
inline constexpr int32_t PRINTER_PAGE_ROWS = 60;
inline constexpr uint32_t PRINTER_PAPER_COLOUR = 15;
inline constexpr uint32_t PRINTER_INK_COLOUR = 0;
// A page with output waits this long after the last output before it is sent.
inline constexpr double PRINTER_IDLE_SECONDS = 10.0;
// What a capture without a desktop gives: a blank image of this size.
inline constexpr int32_t BLANK_CAPTURE_WIDTH = 1024;
inline constexpr int32_t BLANK_CAPTURE_HEIGHT = 768;

// 1 while the printer page holds output not yet sent.
extern std::atomic<int32_t> printer_page_pending;
// 1 while a printer statement draws on the page.
extern std::atomic<int32_t> printer_busy;
// 1 while the housekeeping thread examines the page.
extern std::atomic<int32_t> printer_checking;
// The time of day, in seconds to the millisecond, at the last printer output.
extern std::atomic<double> last_printer_output;

// Draws text on the printer page as the text engine draws on the screen, ending the line
// when asked; a full page or a form feed sends the page.
void print_to_printer(const StrDesc* text, LineEnd line_end);

// Sends the image named by handle to the default printer as one page, stretched over the
// printable area; a text page raises error 5 and prints a black page; an invalid negative
// handle raises 258; no printer prints nothing, quietly.
void print_image(ImageHandle handle);

// The housekeeping check: sends a pending printer page once ten seconds have passed since
// the last printer output, then clears it; does nothing while a printer statement runs.
void flush_printer_page();

// The exit step: sends a pending printer page now.
void flush_printer_page_at_exit();

// A new 32-bit image holding a copy of the desktop: the rectangle x1, y1 to x2, y2
// clamped to the desktop when given, else all of it; without a desktop a blank
// BLANK_CAPTURE_WIDTH x BLANK_CAPTURE_HEIGHT image. An empty rectangle raises error 5 and
// gives -1, as does running out of memory.
ImageHandle capture_screen(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Given rectangle_given);

// Moves the system pointer to (x, y) on the desktop and clicks the left button.
void screen_click(int32_t x, int32_t y);

// Types text into the window that has the keyboard focus, byte by byte by the classic
// key table (control letters with Ctrl, a 0 byte and a scan code for the cursor keys).
void screen_type(const StrDesc* text);

// ---------------------------------------------------------------------------------------
// The stretching copy, shared by printing, its tests and its benchmark.
// ---------------------------------------------------------------------------------------

// A source image as the stretching copy reads it.
struct StretchSource {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes_per_pixel = 4;        // 4: 0xAARRGGBB pixels; 1: palette indexes
    const uint32_t* palette = nullptr;  // 256 entries for 1-byte pixels
    int32_t transparent = -1;           // an index whose pixels are skipped; -1 = none
};

// The source positions of destination_size destination columns (or rows) over a source
// of source_size: a value running from -0.499999 to source_size - 1 + 0.499999 in equal
// steps, each rounded to the nearest integer, halves to even.
void stretch_positions(int32_t source_size, int32_t destination_size, int32_t* positions);

// Stretches the whole source over the whole destination (width x height 32-bit pixels,
// zeroed by the caller): pixels are replaced, palette indexes looked up, transparent ones
// skipped.
void stretch_copy(const StretchSource& source, uint32_t* destination, int32_t width,
                  int32_t height);
