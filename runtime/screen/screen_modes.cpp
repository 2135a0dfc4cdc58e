// The screen-mode statement, the selections and the display handshake that makes page
// rebuilds safe while another thread composes frames.
#include <algorithm>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/memory.h"
#include "runtime/platform/thread.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/images.h"
#include "runtime/screen/private/screen_state.h"

// Builds and switches the screen's pages and keeps three selections (write page, source image,
// display page), each as a slot plus a cached image pointer. set_screen_mode checks every argument
// before it changes anything. Only a real mode change rebuilds: it frees every screen page, builds
// page 0 (a text screen builds eight pages) and points all three selections at it. A page-only
// change just reselects slots. The rebuild runs between rebuild_begin and rebuild_end, which wait
// until the thread calling display_handshake_answer has granted the request, so pages are never
// freed while another thread composes a frame.
ImageSelection write_page;
ImageSelection source_image;
std::atomic<int32_t> display_page_slot{0};
// The display selection is atomic because another thread reads it; select_display_page stores the
// slot before the pointer, both with release order.
std::atomic<ImageRecord*> display_page{nullptr};
int32_t active_page_number = 0;
// Nonzero when page 0 is an image named by a negative mode; free_all_screen_pages then only clears
// its SCREEN_PAGE flag instead of releasing it.
int32_t borrowed_page0 = 0;
// -1 means the width statement asked for nothing; choose_text_screen reads these three, and
// build_text_screen resets them.
int32_t pending_cols = -1;
int32_t pending_rows = -1;
int32_t pending_font = -1;
int32_t auto_tall_text = 0;
int32_t printer_line_width = 80;
// Moves IDLE to REQUESTED (program thread), REQUESTED to GRANTED (display_handshake_answer), and
// back to IDLE (rebuild_end).
std::atomic<int32_t> display_handshake{HANDSHAKE_IDLE};
// Cleared whenever pages or selections change, before anything is rebuilt.
std::atomic<int32_t> previous_frame_valid{0};

namespace {

// ---------------------------------------------------------------------------------------
// Emulated video memory. Text pages sit one after another from B8000h as far as 64 KB
// holds them; page 0 of mode 13 is the 64 000 bytes from A0000h.
// ---------------------------------------------------------------------------------------
constexpr uint32_t TEXT_VIDEO_MEMORY = 0xB8000;
constexpr uint32_t TEXT_VIDEO_MEMORY_BYTES = 65536;
constexpr uint32_t MODE13_VIDEO_MEMORY = 0xA0000;
constexpr int32_t TEXT_PAGES = 8;

// Lets begin/end pairs nest; only the outermost pair talks to the other thread.
int32_t handshake_depth = 0;
bool handshake_taken = false;

bool is_screen_mode(int32_t mode) {
    // Modes 3 to 6 and anything above 13 are refused.
    return mode == 0 || mode == 1 || mode == 2 || (mode >= 7 && mode <= 13);
}

struct TextGrid {
    int32_t columns = 0;
    int32_t rows = 0;
};

TextGrid text_grid_of(int32_t slot) {
    // Slot 0 (no screen yet) gives a 0x0 grid, which matches no kept grid, so the defaults apply.
    if (slot == 0) return {};
    const ImageRecord& page = *image_at(slot);
    return {image_text_columns(page), image_text_rows(page)};
}

// Font of a text screen: 16 for 25 rows, 14 for 43, 8 for 50, the doubled form for 40
// columns.
int32_t text_font_for(int32_t columns, int32_t rows) {
    // Examples: 80x43 gives 14, 40x50 gives 9, and any other row count gives 16 (17 at 40
    // columns).
    int32_t font = 16;
    if (rows == 43) font = 14;
    if (rows == 50) font = 8;
    return columns == 40 ? font + 1 : font;
}

struct TextScreen {
    int32_t columns;
    int32_t rows;
    int32_t font;
};

// The grid and font of a new text screen, from the values the width statement left and
// the grid of the screen being replaced.
TextScreen choose_text_screen(TextGrid old) {
    // Three cases: a full request from the width statement is taken as it stands; with nothing
    // pending, only a listed grid of the old screen is kept and anything else becomes 80x25; a
    // partial request fills in the rest from the old screen. Example: old 40x43 with only
    // pending_cols=80 gives 80x43, font 14.
    const bool columns_pending = pending_cols != -1;
    const bool rows_pending = pending_rows != -1;
    TextScreen s{80, 25, 16};
    if (columns_pending && rows_pending && pending_font != -1) {
        s = {pending_cols, pending_rows, pending_font};
    } else if (!columns_pending && !rows_pending) {
        // clang-format off
        struct Kept { int32_t columns, rows, font; };
        // Old grids not listed here, such as 80x25, fall back to the 80x25 default with font 16.
        constexpr Kept KEPT_GRIDS[] = {
            // columns rows font
            {80,       50,  8},
            {40,       50,  9},
            {80,       43,  8},
            {40,       43,  9},
            {40,       25,  17},
        };
        // clang-format on
        for (const Kept& k : KEPT_GRIDS) {
            if (old.columns == k.columns && old.rows == k.rows) s = {k.columns, k.rows, k.font};
        }
    } else {
        // Only part of the grid was asked for: the rest follows the old screen.
        s.columns = columns_pending ? pending_cols : (old.columns == 40 ? 40 : 80);
        s.rows = rows_pending ? pending_rows : (old.rows == 43 || old.rows == 50 ? old.rows : 25);
        s.font = text_font_for(s.columns, s.rows);
    }
    // Whatever the branch chose, 25-row grids take font 17 or 16; a pending 40x25 request with
    // font 16 ends with 17.
    if (s.columns == 40 && s.rows == 25) s.font = 17;
    if (s.columns == 80 && s.rows == 25) s.font = 16;
    return s;
}

// A screen page must exist: without one there is nothing left to show.
int32_t require_page(int32_t slot) {
    // Slot 0 from image creation means no image was made.
    if (slot == 0) critical_error(CRITICAL_IMAGE_TABLE);
    return slot;
}

void free_all_screen_pages() {
    // Pages above 0 are always released; page 0 is released only when it was not borrowed.
    for (int32_t n = 1; n < page_table.size; ++n) {
        if (page_table.slots[n] != 0) image_release(page_table.slots[n]);
    }
    const int32_t page0 = page_table.slots[0];
    if (page0 != 0) {
        if (borrowed_page0 != 0) {
            image_at(page0)->image_flags &= ~SCREEN_PAGE;
        } else {
            image_release(page0);
        }
    }
    // Leaves the table with one empty slot, which build_page0 fills.
    page_table.size = 1;
    page_table.slots[0] = 0;
    borrowed_page0 = 0;
}

// Builds the eight pages of a text screen, in video memory as far as it holds them.
int32_t build_text_screen(TextGrid old) {
    const TextScreen s = choose_text_screen(old);
    // Two bytes a cell. Examples: 80x50 needs 8000 bytes, and 65536/8000 gives 8 pages in video
    // memory; 80x25 forced to 4096 would fit 16, capped at 8; 132x60 needs 15840, so 4 pages go in
    // video memory and the other 4 get their own buffers.
    int64_t page_bytes = static_cast<int64_t>(s.columns) * s.rows * 2;
    // The classic adapters kept 25-row pages on 4 KB and 2 KB boundaries.
    if (s.columns == 80 && s.rows == 25) page_bytes = 4096;
    if (s.columns == 40 && s.rows == 25) page_bytes = 2048;
    const int64_t in_video_memory =
        std::min<int64_t>(TEXT_VIDEO_MEMORY_BYTES / page_bytes, TEXT_PAGES);
    // Room for the seven pages above page 0, slots 0 to 7.
    if (!page_table_grow(TEXT_PAGES - 1)) critical_error(CRITICAL_IMAGE_TABLE);
    for (int32_t i = 0; i < TEXT_PAGES; ++i) {
        const int32_t slot =
            i < in_video_memory ? image_over_buffer(low_memory + TEXT_VIDEO_MEMORY + i * page_bytes,
                                                    s.columns, s.rows, 0)
                                : image_new(s.columns, s.rows, 0);
        require_page(slot);
        ImageRecord& page = *image_at(slot);
        // Pages above 0 use page 0's palette.
        if (i > 0) share_page0_palette(page);
        image_set_font(s.font, slot);
        page.image_flags |= SCREEN_PAGE;
        page_table.slots[i] = slot;
    }
    // Blanks the whole 64 KB area (32768 cells), including bytes that belong to no page.
    fill_blank_cells(low_memory + TEXT_VIDEO_MEMORY, TEXT_VIDEO_MEMORY_BYTES / 2);
    // The values are used up, so a later mode 0 without a width statement goes back to the
    // kept-grid rule.
    pending_cols = -1;
    pending_rows = -1;
    pending_font = -1;
    return page_table.slots[0];
}

// Builds page 0 of mode (a negative mode names the image that becomes page 0).
int32_t build_page0(int32_t mode, TextGrid old) {
    int32_t slot = 0;
    switch (mode) {
        case 0:
            return build_text_screen(old);
        case 13:
            // Mode 13's pixels live in emulated video memory and are zeroed; the other graphics
            // modes get new images.
            slot = require_page(image_over_buffer(low_memory + MODE13_VIDEO_MEMORY, 320, 200, 13));
            std::memset(low_memory + MODE13_VIDEO_MEMORY, 0, 320 * 200);
            break;
        case 11:
        case 12:
            slot = require_page(image_new(640, 480, mode));
            // An old 80x60 text grid (640/8 by 480/8) keeps the 8-pixel font.
            if (old.columns == 80 && old.rows == 60) image_set_font(8, slot);
            break;
        case 9:
        case 10:
            slot = require_page(image_new(640, 350, mode));
            // 350/8 rounds down to 43 rows, so an old 80x43 grid keeps the 8-pixel font.
            if (old.columns == 80 && old.rows == 43) image_set_font(8, slot);
            break;
        case 2:
        case 8:
            slot = require_page(image_new(640, 200, mode));
            break;
        case 1:
        case 7:
            slot = require_page(image_new(320, 200, mode));
            break;
        default:
            // A negative mode names an image: its slot is -mode, and the image is marked borrowed
            // so that a later rebuild does not release it.
            slot = static_cast<int32_t>(-static_cast<int64_t>(mode));
            borrowed_page0 = 1;
            break;
    }
    image_at(slot)->image_flags |= SCREEN_PAGE;
    page_table.slots[0] = slot;
    return slot;
}

void copy_graphics_state(ImageRecord& to, const ImageRecord& from) {
    // Copies every byte from view_x1 through the double draw_scale, so it depends on those fields
    // staying in that order in ImageRecord.
    const size_t begin = offsetof(ImageRecord, view_x1);
    const size_t end = offsetof(ImageRecord, draw_scale) + sizeof(double);
    std::memcpy(reinterpret_cast<uint8_t*>(&to) + begin,
                reinterpret_cast<const uint8_t*>(&from) + begin, end - begin);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Selections
// ---------------------------------------------------------------------------------------

void select_write_page(int32_t slot) {
    // Slot 0 gives a null pointer.
    write_page = {slot, slot != 0 ? image_at(slot) : nullptr};
}

void select_source_image(int32_t slot) {
    source_image = {slot, slot != 0 ? image_at(slot) : nullptr};
}

void select_display_page(int32_t slot) {
    display_page_slot.store(slot, std::memory_order_release);
    display_page.store(slot != 0 ? image_at(slot) : nullptr, std::memory_order_release);
}

// Re-derives each cached pointer from its stored slot.
void refresh_selections() {
    select_write_page(write_page.slot);
    select_source_image(source_image.slot);
    select_display_page(display_page_slot.load(std::memory_order_acquire));
}

void image_default_colours(ImageRecord& image) {
    // Defaults are fg 15 on bg 0; mode 0 uses 7, modes 1 and 10 use 3, modes 2 and 11 use 1, and
    // 32-bit images use all-ones fg on 0xFF000000; the draw colour follows fg.
    image.fg = 15;
    image.bg = 0;
    switch (image.compat_mode) {
        case 0:
            image.fg = 7;
            break;
        case 1:
        case 10:
            image.fg = 3;
            break;
        case 2:
        case 11:
            image.fg = 1;
            break;
        case 32:
            image.fg = static_cast<int32_t>(0xFFFFFFFFu);
            image.bg = 0xFF000000;
            break;
        default:
            break;
    }
    image.draw_colour = static_cast<uint32_t>(image.fg);
}

void reset_write_page_text_state() {
    ImageRecord& page = *write_page.image;
    image_default_colours(page);
    const int32_t rows = image_text_rows(page);
    // The text view runs from row 1 to the second-to-last row, at least 1 (25 rows gives 24); a
    // cursor below the grid goes back to row 1.
    page.text_top = 1;
    if (page.cursor_row > rows) page.cursor_row = 1;
    page.text_bottom = static_cast<int16_t>(rows - 1 < 1 ? 1 : rows - 1);
}

// ---------------------------------------------------------------------------------------
// The display handshake
// ---------------------------------------------------------------------------------------

void rebuild_begin() {
    // Inner calls only count.
    if (handshake_depth++ > 0) return;
    // Without automatic display or started threads, no other thread composes, so the rebuild goes
    // ahead at once.
    handshake_taken = auto_display.load(std::memory_order_acquire) != 0 &&
                      threads_started.load(std::memory_order_acquire) != 0;
    if (!handshake_taken) return;
    int32_t idle = HANDSHAKE_IDLE;
    // Moves to REQUESTED only from IDLE.
    display_handshake.compare_exchange_strong(idle, HANDSHAKE_REQUESTED, std::memory_order_acq_rel);
    // The housekeeping thread answers within one compose tick whenever automatic display
    // is on; once the exit sequence has begun nobody answers, and the program thread
    // parks here as it would at its next checkpoint.
    while (display_handshake.load(std::memory_order_acquire) != HANDSHAKE_GRANTED) {
        // Once the exit sequence has begun, nobody will grant the request, so the loop hands over
        // to park_program_thread.
        if (exit_in_progress.load(std::memory_order_acquire) != 0) park_program_thread();
        platform_sleep_ms(0);
    }
}

void rebuild_end() {
    if (--handshake_depth > 0) return;
    // Back to IDLE lets the housekeeping thread compose again.
    if (handshake_taken) display_handshake.store(HANDSHAKE_IDLE, std::memory_order_release);
    handshake_taken = false;
}

bool display_handshake_answer() {
    // Called by the other thread: it grants a waiting request, wakes sleepers and yields. It
    // returns true only while no rebuild is requested or running, so that frames are composed only
    // then.
    int32_t requested = HANDSHAKE_REQUESTED;
    if (display_handshake.compare_exchange_strong(requested, HANDSHAKE_GRANTED,
                                                  std::memory_order_acq_rel)) {
        platform_wake_sleepers();
        platform_sleep_ms(0);
    }
    return display_handshake.load(std::memory_order_acquire) == HANDSHAKE_IDLE;
}

// ---------------------------------------------------------------------------------------
// set_screen_mode
// ---------------------------------------------------------------------------------------

void set_screen_mode(int32_t mode, int32_t /*colour_switch*/, int32_t active_page,
                     int32_t visual_page, int32_t /*reserved*/, int32_t presence) {
    if (error_pending()) return;
    const bool mode_given = (presence & SCREEN_MODE_GIVEN) != 0;
    const bool active_given = (presence & SCREEN_ACTIVE_PAGE_GIVEN) != 0;
    bool visual_given = (presence & SCREEN_VISUAL_PAGE_GIVEN) != 0;
    // Only a bare mode-0 statement keeps auto_tall_text.
    if (auto_tall_text != 0 && !(presence == SCREEN_MODE_GIVEN && mode == 0)) auto_tall_text = 0;

    // Everything is checked before anything changes.
    const int32_t page0 = page_table.slots[0];
    bool mode_change = false;
    if (mode_given) {
        if (mode < 0) {
            const int32_t slot = slot_of_negative_handle(mode);
            if (slot == 0) {
                raise_error(ERROR_INVALID_HANDLE);
                return;
            }
            // Another screen page cannot become page 0: the rebuild frees it.
            const ImageRecord& image = *image_at(slot);
            // Page 0 itself may be named again; that is not a mode change.
            if (slot != page0 && is_screen_page(image)) {
                raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
                return;
            }
            mode_change = slot != page0;
        } else if (!is_screen_mode(mode)) {
            raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
            return;
        } else {
            // Pending width values force a rebuild even into the same mode.
            mode_change = page0 == 0 || image_at(page0)->compat_mode != mode ||
                          pending_cols != -1 || pending_rows != -1 || pending_font != -1;
        }
    }
    if (active_given && active_page < 0) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    // An active page alone also becomes the visual page.
    if (active_given && !visual_given) {
        visual_page = active_page;
        visual_given = true;
    }
    if (visual_given && visual_page < 0) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    bool page_change = false;
    bool visual_change = false;
    // With no rebuild, a page number that page_slot maps to slot 0 ends the statement with nothing
    // changed.
    if (!mode_change) {
        if (active_given) {
            const int32_t slot = page_slot(active_page);
            if (slot == 0) return;
            page_change = slot != write_page.slot || slot != source_image.slot;
        }
        if (visual_given) {
            const int32_t slot = page_slot(visual_page);
            if (slot == 0) return;
            visual_change = slot != display_page_slot.load(std::memory_order_acquire);
        }
    }
    // The same mode again is not a rebuild: the screen keeps its contents and cursor.
    if (!mode_change && !page_change && !visual_change) return;

    // Only a mode change frees pages, so only it needs the handshake.
    if (mode_change) rebuild_begin();
    previous_frame_valid.store(0, std::memory_order_release);

    if (mode_change) {
        // The old grid is read before page 0 is freed.
        const TextGrid old = text_grid_of(page0);
        free_all_screen_pages();
        const int32_t slot = build_page0(mode, old);
        select_write_page(slot);
        select_source_image(slot);
        select_display_page(slot);
        // A new page 0 starts with angle 0 and scale 1.
        write_page.image->draw_angle = 0;
        write_page.image->draw_scale = 1.0;
        active_page_number = 0;
        // The soft-key label line would be redrawn here; this runtime never shows it.
    }

    if (active_given) {
        // The previously active page's slot is read before the selections change, so its graphics
        // state can be carried over.
        const int32_t before = page_table.slots[active_page_number];
        const int32_t slot = require_page(page_slot(active_page));
        // Reselects when either the write page or the source image differs from the new page.
        if (slot != write_page.slot || slot != source_image.slot) {
            select_write_page(slot);
            select_source_image(slot);
            reset_write_page_text_state();
        }
        if (active_page != active_page_number) {
            // A graphics page that becomes active takes over the view and draw state of the page
            // that was active before.
            if (write_page.image->text_mode == 0 && before != 0)
                copy_graphics_state(*write_page.image, *image_at(before));
            active_page_number = active_page;
        }
    }
    if (visual_given) {
        const int32_t slot = require_page(page_slot(visual_page));
        if (slot != display_page_slot.load(std::memory_order_acquire)) {
            select_display_page(slot);
            reset_write_page_text_state();
        }
    }

    // Ends the handshake opened for the mode change, returning it to IDLE.
    if (mode_change) rebuild_end();
}
