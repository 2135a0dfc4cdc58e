// Text pages into frames: cells drawn from the built-in fonts, blinking characters, the
// blinking cursor of the classic scan-line shapes, and incremental redraw.
//
// A text frame is the previous one with only the cells redrawn whose character, attribute,
// blink state or cursor state changed. The new slot's buffer is usually a recycled older
// frame, so instead of copying the whole previous frame into it, each cell remembers the
// frame that last drew it and only the cells drawn since the buffer's own frame are copied
// across; the result is the same picture for a fraction of the memory traffic.
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/display/frames.h"
#include "runtime/display/private/compose.h"
#include "runtime/display/private/page_reads.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/palettes.h"

namespace {

constexpr int32_t GLYPH_ROW_BYTES = 8;
constexpr uint8_t BLINK_BIT = 0x80;

struct CursorCell {
    int32_t column = -1;  // from 0
    int32_t row = -1;
    bool operator==(const CursorCell&) const = default;
};

// What the text composer remembers between frames.
struct TextComposerState {
    // The cells as last composed; one byte, so that no real page matches it at first.
    std::vector<uint8_t> snapshot = std::vector<uint8_t>(1);
    // The page's cells as read by this call, so that each cell is read from the page once.
    std::vector<uint8_t> cells;
    // For each cell, the generation of the frame that last drew it.
    std::vector<uint64_t> drawn_in;
    uint32_t palette[PALETTE_ENTRIES] = {};
    // The blink phase of the last text frame; blinking characters and the cursor share it.
    int32_t blink_phase = 0;
    CursorCell cursor;
    // The generation of the last text frame, and of the last one drawn whole.
    uint64_t last_frame = 0;
    uint64_t last_full_frame = 0;
};

TextComposerState text;

// The cursor fields of the page, read together with its cells.
struct CursorFields {
    int32_t column = 0;  // from 1
    int32_t row = 0;
    bool visible = false;
    int32_t start = 0;
    int32_t stop = 0;
    int32_t wrap_pending = 0;
};

// Painted rows first..last of a cell; empty when first > last.
struct RowSpan {
    int32_t first = 0;
    int32_t last = -1;
};

// The rows of an H-row cell that the cursor of scan lines start..stop paints. The classic
// shapes map a scan-line pair meant for one cell height onto any other: a one- to
// three-line cursor near the bottom stays at the bottom, a longer one fills the lower half.
RowSpan cursor_rows(int32_t start, int32_t stop, int32_t cell_height) {
    const int32_t last = cell_height - 1;
    // The underline sits one row above a 16-row cell's last row, where the glyphs end.
    const int32_t bottom = last == 15 ? 14 : last;
    RowSpan span;
    if (stop == 0 && start == 0) {
        span = {0, 0};
    } else if (stop == 0) {
        span = {};
    } else if (stop < start) {
        span = {stop, last};
    } else if (start == stop) {
        span = start <= 3 ? RowSpan{start, start} : RowSpan{bottom, bottom};
    } else if (start > 2) {
        if (stop == start + 1) {
            span = {bottom - 1, bottom};
        } else if (stop == start + 2) {
            span = {bottom - 2, bottom};
        } else {
            span = {last - cell_height / 2 + 1, last};
        }
    } else if (start <= 1) {
        span = stop <= 3 ? RowSpan{start, stop} : RowSpan{start, last};
    } else if (stop == 3) {
        span = {2, 3};
    } else if (stop == 4) {
        span = {bottom - 2, bottom};
    } else {
        span = {2, last};
    }
    span.last = std::min(span.last, last);
    return span;
}

struct CellPainter {
    uint32_t* frame = nullptr;
    int32_t frame_width = 0;
    int32_t font = 0;
    int32_t cell_width = 0;
    int32_t cell_height = 0;
    const uint32_t* palette = nullptr;

    // Draws character code with attribute at cell (column, row); cursor rows, when any,
    // are painted over it in the unblinked foreground.
    void draw(int32_t column, int32_t row, uint8_t code, uint8_t attribute, bool blink_on,
              RowSpan cursor) const {
        const int32_t foreground_index = attribute & 15;
        const int32_t background_index = (attribute >> 4) & 7;
        const uint32_t background = palette[background_index];
        const uint32_t foreground =
            (attribute & BLINK_BIT) != 0 && blink_on ? background : palette[foreground_index];
        const uint32_t cursor_colour = palette[foreground_index];
        const uint8_t* glyph = glyph_bitmap(font, code);
        uint32_t* out = frame + static_cast<size_t>(row) * cell_height * frame_width +
                        static_cast<size_t>(column) * cell_width;
        const bool doubled = cell_width == 2 * GLYPH_ROW_BYTES;
        for (int32_t y = 0; y < cell_height; ++y, out += frame_width) {
            if (y >= cursor.first && y <= cursor.last) {
                std::fill_n(out, cell_width, cursor_colour);
                continue;
            }
            const uint8_t* bits = glyph + y * GLYPH_ROW_BYTES;
            if (doubled) {
                for (int32_t x = 0; x < GLYPH_ROW_BYTES; ++x) {
                    const uint32_t colour = bits[x] != 0 ? foreground : background;
                    out[2 * x] = colour;
                    out[2 * x + 1] = colour;
                }
            } else {
                for (int32_t x = 0; x < GLYPH_ROW_BYTES; ++x) {
                    out[x] = bits[x] != 0 ? foreground : background;
                }
            }
        }
    }

    // Copies the picture of cell (column, row) from another frame of the same size.
    void copy(int32_t column, int32_t row, const uint32_t* from) const {
        const size_t at = static_cast<size_t>(row) * cell_height * frame_width +
                          static_cast<size_t>(column) * cell_width;
        for (int32_t y = 0; y < cell_height; ++y) {
            const size_t line = at + static_cast<size_t>(y) * frame_width;
            std::memcpy(frame + line, from + line, static_cast<size_t>(cell_width) * 4);
        }
    }
};

}  // namespace

int64_t compose_text_bytes() {
    return static_cast<int64_t>(text.snapshot.capacity() + text.cells.capacity() +
                                text.drawn_in.capacity() * sizeof(uint64_t));
}

void compose_text_reset() {
    text = TextComposerState{};
}

void compose_text_page(const ImageRecord& page, const PageShape& shape) {
    const int32_t columns = shape.columns;
    const int32_t rows = shape.rows;
    const int32_t cell_count = columns * rows;
    const size_t cell_bytes = static_cast<size_t>(cell_count) * 2;
    uint32_t palette[PALETTE_ENTRIES];
    CursorFields cursor_fields;
    text.cells.resize(cell_bytes);
    {
        const DisplayPageReads reads;
        std::memcpy(text.cells.data(), page.pixels, cell_bytes);
        std::memcpy(palette, page.palette, sizeof(palette));
        cursor_fields = {page.cursor_col,   page.cursor_row,  page.cursor_visible != 0,
                         page.cursor_start, page.cursor_stop, page.wrap_pending};
    }

    // Only a frame this composer drew, of the same size, can be the starting picture.
    const int32_t newest = ring_newest.load(std::memory_order_relaxed);
    bool valid = previous_frame_valid.load(std::memory_order_acquire) != 0 && newest != 0 &&
                 frame_ring_generation(newest) == text.last_frame &&
                 frame_ring[newest].width == shape.frame_width &&
                 frame_ring[newest].height == shape.frame_height;
    bool changed = false;
    if (text.snapshot.size() != cell_bytes) {
        text.snapshot.assign(cell_bytes, 0);
        text.drawn_in.assign(static_cast<size_t>(cell_count), 0);
        valid = false;
    }
    if (!valid || std::memcmp(palette, text.palette, sizeof(palette)) != 0) {
        valid = false;
        std::memcpy(text.palette, palette, sizeof(palette));
    }
    if (valid && std::memcmp(text.cells.data(), text.snapshot.data(), cell_bytes) != 0) {
        changed = true;
    }

    const int32_t blink_phase = (frame_counter.load(std::memory_order_acquire) & 8) != 0 ? 1 : 0;
    CursorCell cursor{cursor_fields.column - 1, cursor_fields.row - 1};
    // A cursor parked past the end of a line shows where the next character will go.
    if (cursor_fields.wrap_pending == 2 && cursor_fields.row < rows) {
        cursor = {0, cursor_fields.row};
    }
    const bool blink_changed = blink_phase != text.blink_phase;
    const bool cursor_moved = !(cursor == text.cursor);
    if (!valid || blink_changed || cursor_moved) changed = true;
    if (!changed) return;

    uint64_t held = 0;
    const int32_t taken = frame_ring_take_slot(shape.frame_width, shape.frame_height, &held);
    FrameSlot& slot = frame_ring[taken];
    const uint64_t generation = frame_ring_next_generation();
    const CellPainter painter{
        slot.pixels, shape.frame_width, shape.font, font_width[shape.font], font_height[shape.font],
        text.palette};
    const uint32_t* previous = valid ? frame_ring[newest].pixels : nullptr;
    if (valid && held < text.last_full_frame) {
        // The recycled buffer predates the last full redraw (or is new): every cell differs.
        std::memcpy(slot.pixels, previous, static_cast<size_t>(slot.byte_size));
        held = UINT64_MAX;
    }
    const RowSpan no_cursor{};
    const RowSpan cursor_span =
        cursor_fields.visible && blink_phase != 0
            ? cursor_rows(cursor_fields.start, cursor_fields.stop, painter.cell_height)
            : no_cursor;

    int32_t drawn = 0;
    int32_t first_drawn_row = rows;
    int32_t last_drawn_row = -1;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            const size_t cell = static_cast<size_t>(row) * columns + column;
            const uint8_t code = text.cells[2 * cell];
            const uint8_t attribute = text.cells[2 * cell + 1];
            const bool is_cursor = column == cursor.column && row == cursor.row;
            const bool redraw =
                !valid || code != text.snapshot[2 * cell] ||
                attribute != text.snapshot[2 * cell + 1] ||
                ((attribute & BLINK_BIT) != 0 && blink_changed) || (is_cursor && blink_changed) ||
                (cursor_moved && column == text.cursor.column && row == text.cursor.row);
            if (!redraw) {
                if (text.drawn_in[cell] > held) painter.copy(column, row, previous);
                continue;
            }
            text.snapshot[2 * cell] = code;
            text.snapshot[2 * cell + 1] = attribute;
            painter.draw(column, row, code, attribute, blink_phase != 0,
                         is_cursor ? cursor_span : no_cursor);
            text.drawn_in[cell] = generation;
            ++drawn;
            first_drawn_row = std::min(first_drawn_row, row);
            last_drawn_row = row;
        }
    }
    // Only redrawn cells can differ from the previous frame; a full redraw may differ
    // anywhere.
    if (!valid) {
        first_drawn_row = 0;
        last_drawn_row = rows - 1;
    }
    if (last_drawn_row >= 0) {
        frame_ring_mark_rows_changed(first_drawn_row * painter.cell_height,
                                     (last_drawn_row + 1) * painter.cell_height - 1,
                                     shape.frame_height, generation);
    }

    text.blink_phase = blink_phase;
    text.cursor = cursor;
    text.last_frame = generation;
    if (!valid) text.last_full_frame = generation;
    text_cells_drawn.store(drawn, std::memory_order_relaxed);
    frame_ring_publish(taken);
}
