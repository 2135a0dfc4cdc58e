// The printer page, the idle and exit checks that send it, and printing one image.
//
// The page's pixels live in a buffer of this file's own, never freed, and the image
// record is laid over it. The housekeeping thread reads and clears only that buffer and
// the palette copied beside it, never the image table, which the program thread may grow
// or empty at any time; the cursor of a page it cleared is sent home by the next printer
// statement.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/files/printing.h"
#include "runtime/platform/print_spooler.h"
#include "runtime/platform/thread.h"
#include "runtime/screen/text_screen.h"

std::atomic<int32_t> printer_page_pending{0};
std::atomic<int32_t> printer_busy{0};
std::atomic<int32_t> printer_checking{0};
std::atomic<double> last_printer_output{0.0};

namespace {

constexpr int32_t CHECKING_SLEEP_MS = 64;
constexpr const char* DOCUMENT_TITLE = "Document";
// The largest printable area a page image may take: an image's sides are 16-bit.
constexpr int32_t PRINTABLE_SIDE_MAX = 65535;

struct PrinterPage {
    int32_t slot = 0;  // 0 until the first printer output
    uint8_t* pixels = nullptr;
    uint32_t palette[256] = {};
    // Set by the housekeeping thread when it cleared the page; the cursor still has to
    // go home.
    std::atomic<int32_t> cleared_by_check{0};
};

PrinterPage printer_page;
// Whether the current printer statement has sent a page.
bool handed_off = false;

size_t page_bytes() {
    return static_cast<size_t>(PRINTER_PAGE_WIDTH) * PRINTER_PAGE_HEIGHT;
}

// Stretches source over the default printer's printable area and sends it as one page.
// A text page (no source pixels) is refused with error 5 and prints black. Quiet when
// there is no printer or the area is too large to hold.
void print_stretched(const StretchSource* source) {
    int32_t width = 0;
    int32_t height = 0;
    PrinterSession* session = platform_printer_open(&width, &height);
    if (session == nullptr) return;
    if (width > PRINTABLE_SIDE_MAX || height > PRINTABLE_SIDE_MAX) {
        platform_printer_close(session);
        return;
    }
    const size_t count = static_cast<size_t>(width) * height;
    std::unique_ptr<uint32_t[]> area(new (std::nothrow) uint32_t[count]());
    if (area == nullptr) {
        platform_printer_close(session);
        return;
    }
    if (source != nullptr) {
        stretch_copy(*source, area.get(), width, height);
    } else {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
    }
    platform_printer_send(session, area.get(), width, height, DOCUMENT_TITLE);
    platform_printer_close(session);
}

void send_printer_page() {
    StretchSource source;
    source.pixels = printer_page.pixels;
    source.width = PRINTER_PAGE_WIDTH;
    source.height = PRINTER_PAGE_HEIGHT;
    source.bytes_per_pixel = 1;
    source.palette = printer_page.palette;
    print_stretched(&source);
}

// The text engine's hand-off: the page is full or a form feed came; the engine clears it.
void hand_off_page() {
    handed_off = true;
    send_printer_page();
    printer_page_pending.store(0, std::memory_order_release);
}

// Makes the printer page the write page, creating it at the first printer output (and
// again over the same buffer should the program have freed every image since).
bool select_printer_page() {
    const bool exists = printer_page.slot != 0 && printer_page.slot < image_table.handed_out &&
                        image_at(printer_page.slot)->valid != 0 &&
                        image_at(printer_page.slot)->pixels == printer_page.pixels;
    if (exists) {
        write_page = {printer_page.slot, image_at(printer_page.slot)};
        if (printer_page.cleared_by_check.exchange(0, std::memory_order_acq_rel) != 0) {
            ImageRecord& page = *write_page.image;
            page.cursor_row = page.text_top;
            page.cursor_col = 1;
            page.wrap_pending = 0;
            printer_column = 1;
        }
        return true;
    }
    if (printer_page.pixels == nullptr) {
        printer_page.pixels = new (std::nothrow) uint8_t[page_bytes()];
        if (printer_page.pixels == nullptr) return false;
    }
    const int32_t slot = image_over_buffer(printer_page.pixels, PRINTER_PAGE_WIDTH,
                                           PRINTER_PAGE_HEIGHT, PRINTER_PAGE_MODE);
    if (slot == 0) return false;
    printer_page.slot = slot;
    std::memcpy(printer_page.palette, image_at(slot)->palette, sizeof(printer_page.palette));
    write_page = {slot, image_at(slot)};
    clear_screen(0, PRINTER_PAPER_COLOUR, CLEAR_COLOUR_GIVEN);
    set_font(PRINTER_PAGE_FONT, 0, OMITTED);
    set_color(PRINTER_INK_COLOUR, PRINTER_PAPER_COLOUR, 0,
              COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN);
    set_text_window(1, PRINTER_PAGE_ROWS, GIVEN);
    printer_page.cleared_by_check.store(0, std::memory_order_release);
    printer_page_hand_off = hand_off_page;
    return true;
}

double time_of_day_seconds() {
    return time_of_day_ms() / 1000.0;
}

}  // namespace

void print_to_printer(const StrDesc* text, LineEnd line_end) {
    if (error_pending()) return;
    // Announce the statement first, then wait out a check that has already begun: a check
    // that starts later sees the flag and stands aside.
    printer_busy.store(1);
    while (printer_checking.load() == 1)
        platform_sleep_ms(CHECKING_SLEEP_MS);
    const ImageSelection saved = write_page;
    if (select_printer_page()) {
        printer_page_pending.store(1, std::memory_order_release);
        last_printer_output.store(time_of_day_seconds(), std::memory_order_release);
        printer_route_active = 1;
        handed_off = false;
        print_string(text, line_end);
        printer_route_active = 0;
        // Text after a form feed or a full page within this statement is on the fresh
        // page: it must not be left unsent.
        const ImageRecord& page = *write_page.image;
        if (handed_off && (page.cursor_row != page.text_top || page.cursor_col != 1)) {
            printer_page_pending.store(1, std::memory_order_release);
        }
    } else {
        raise_error(ERROR_OUT_OF_MEMORY);
    }
    write_page = {saved.slot, saved.slot != 0 ? image_at(saved.slot) : nullptr};
    printer_busy.store(0);
}

void flush_printer_page() {
    if (printer_busy.load() == 1) return;
    printer_checking.store(1);
    if (printer_busy.load() == 1) {
        printer_checking.store(0);
        return;
    }
    if (printer_page_pending.load(std::memory_order_acquire) == 1 &&
        std::fabs(time_of_day_seconds() - last_printer_output.load(std::memory_order_acquire)) >=
            PRINTER_IDLE_SECONDS) {
        send_printer_page();
        printer_page_pending.store(0, std::memory_order_release);
        std::memset(printer_page.pixels, static_cast<int>(PRINTER_PAPER_COLOUR), page_bytes());
        printer_page.cleared_by_check.store(1, std::memory_order_release);
    }
    printer_checking.store(0);
}

void flush_printer_page_at_exit() {
    if (printer_page_pending.load(std::memory_order_acquire) != 1) return;
    send_printer_page();
    printer_page_pending.store(0, std::memory_order_release);
}

void print_image(ImageHandle handle) {
    if (error_pending()) return;
    int32_t slot = 0;
    if (handle >= 0) {
        ensure_page(handle);
        if (error_pending()) return;
        slot = handle < page_table.size ? page_table.slots[handle] : 0;
    } else if (handle != INT32_MIN && -handle < image_table.handed_out &&
               image_at(-handle)->valid != 0) {
        slot = -handle;
    }
    if (slot == 0) {
        raise_error(ERROR_INVALID_HANDLE);
        return;
    }
    const ImageRecord& image = *image_at(slot);
    if (image.text_mode != 0) {
        print_stretched(nullptr);
        return;
    }
    StretchSource source;
    source.pixels = image.pixels;
    source.width = image.width;
    source.height = image.height;
    source.bytes_per_pixel = image.bytes_per_pixel;
    source.palette = image.palette;
    source.transparent = image.transparent;
    print_stretched(&source);
}
