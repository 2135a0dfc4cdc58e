// The composer and the frame ring: what each kind of page publishes, which text cells are
// redrawn, the blink phases and cursor shapes, the ring's release, reuse and full states,
// and the display statements with a housekeeping stand-in on another thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "runtime/display/frames.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/scenario.h"
#include "tests/support/screen_reader.h"

namespace {

constexpr int32_t BLINK_ON = 8;  // a frame_counter value whose blink phase is on

// Fixture for every composer test: it clears the frame ring before and after each test, so every
// test starts with slot 1 as the next slot to fill and leaves no published frames behind for the
// next test.
class Composer : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        frame_ring_clear();
    }
    void TearDown() override {
        frame_ring_clear();
        ScreenTest::TearDown();
    }

    // The page the composer reads, reached through the display_page pointer; tests write into it
    // directly to stage what the next compose should draw.
    static ImageRecord& shown() { return *display_page.load(); }
    // ring_newest indexes the slot most recently published, so this reads the last frame
    // compose_frame produced.
    static FrameSlot& newest() { return frame_ring[ring_newest.load()]; }
    // Frame pixels are row-major with width pixels per row, so (x, y) sits at y * width + x; the
    // size_t cast keeps the product from overflowing int32_t.
    static uint32_t pixel(const FrameSlot& slot, int32_t x, int32_t y) {
        return slot.pixels[static_cast<size_t>(y) * slot.width + x];
    }
    // Copies the whole frame so it can be compared after later composes have reused or released
    // the slot's buffer.
    static std::vector<uint32_t> pixels_of(const FrameSlot& slot) {
        return {slot.pixels, slot.pixels + static_cast<size_t>(slot.width) * slot.height};
    }
    // Writes a cell of the displayed text page; rows and columns from 1.
    static void put_cell(int32_t row, int32_t column, uint8_t code, uint8_t attribute) {
        ImageRecord& page = shown();
        // Each text cell takes two bytes, the character code then the attribute, in row-major
        // order. Row 2, column 3 of an 80-column page gives 2 * (80 + 2) = 164, so the code goes
        // to byte 164 and the attribute to byte 165.
        const size_t at = 2 * (static_cast<size_t>(row - 1) * page.width + (column - 1));
        page.pixels[at] = code;
        page.pixels[at + 1] = attribute;
    }
    static void print(const char* text) {
        // Without a line end the cursor stays after the text, so a later print continues on the
        // same row; the display test relies on this when it prints "READY" and then " MORE".
        print_string(string_from_cstring(text), WITHOUT_LINE_END);
    }
    // Composes and tells whether a frame was published.
    static bool compose_publishes() {
        // A published frame moves ring_newest to another slot, so an unchanged index means this
        // compose published nothing.
        const int32_t before = ring_newest.load();
        compose_frame();
        return ring_newest.load() != before;
    }
    // The newest frame read back as text in the page's font.
    static ScreenText read_newest() {
        const FrameSlot& slot = newest();
        // The font decides the cell size and the glyph shapes, so the frame has to be read with
        // the font the page uses.
        return read_cells(slot.width, slot.height, shown().font,
                          [&slot](int32_t x, int32_t y) { return pixel(slot, x, y); });
    }
    // The displayed text page as the newest frame should show it: characters, and colours
    // through the palette with blinking characters shown (blink phase off).
    static void expect_newest_shows_page() {
        const ImageRecord& page = shown();
        const ScreenText frame = read_newest();
        for (int32_t row = 1; row <= page.height; ++row) {
            for (int32_t column = 1; column <= page.width; ++column) {
                // cell_at packs a cell as code in the low byte and attribute in the high byte.
                // Attribute 0x1E gives foreground palette[14] from its low four bits and
                // background palette[1] from bits 4 to 6.
                const uint16_t cell = cell_at(page, row, column);
                const uint8_t attribute = cell >> 8;
                const ScreenCell& seen = frame.cell(row, column);
                ASSERT_EQ(seen.character, cell & 0xFF) << "row " << row << " column " << column;
                ASSERT_EQ(seen.bg, page.palette[(attribute >> 4) & 7])
                    << "row " << row << " column " << column;
                // A space paints no glyph pixels, so there is no foreground colour to read back
                // from it.
                if (seen.character != ' ') {
                    ASSERT_EQ(seen.fg, page.palette[attribute & 15])
                        << "row " << row << " column " << column;
                }
            }
        }
    }
    // The newest frame drawn again from nothing, published as the newest frame.
    static std::vector<uint32_t> full_redraw() {
        // Clearing the valid flag makes the next compose ignore the previous frame and draw every
        // cell, which is why the incremental test then expects 80 * 25 cells drawn.
        previous_frame_valid = 0;
        compose_frame();
        return pixels_of(newest());
    }
    // The rows of text cell (row, column) of the newest frame painted wholly in colour.
    static std::set<int32_t> rows_in(int32_t row, int32_t column, uint32_t colour) {
        const FrameSlot& slot = newest();
        // Cell (row, column) starts at pixel ((column - 1) * w, (row - 1) * h) in the current
        // font. A glyph row counts as painted only if all w pixels across the cell have the given
        // colour.
        const int32_t w = font_width[shown().font];
        const int32_t h = font_height[shown().font];
        std::set<int32_t> painted;
        for (int32_t y = 0; y < h; ++y) {
            bool all = true;
            for (int32_t x = 0; x < w; ++x) {
                all = all && pixel(slot, (column - 1) * w + x, (row - 1) * h + y) == colour;
            }
            if (all) painted.insert(y);
        }
        return painted;
    }
};

// Inclusive on both ends: row_range(5, 15) holds the 11 rows from 5 to 15.
std::set<int32_t> row_range(int32_t first, int32_t last) {
    std::set<int32_t> rows;
    for (int32_t r = first; r <= last; ++r)
        rows.insert(r);
    return rows;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Text pages
// ---------------------------------------------------------------------------------------

TEST_F(Composer, FirstTextFrameGoesWholeIntoSlotOne) {
    // Slot 0 is not used here; after a cleared ring the first published frame lands in slot 1 as
    // both oldest and newest. 640 by 400 is 80 columns of 8 pixels by 25 rows of 16, and each
    // pixel takes 4 bytes.
    print("HELLO");
    compose_frame();
    EXPECT_EQ(ring_oldest.load(), 1);
    EXPECT_EQ(ring_newest.load(), 1);
    EXPECT_EQ(frame_ring[1].width, 640);
    EXPECT_EQ(frame_ring[1].height, 400);
    EXPECT_EQ(frame_ring[1].byte_size, 640 * 400 * 4);
    EXPECT_EQ(frame_ring[1].consumed.load(), 0);
    EXPECT_EQ(frame_width.load(), 640);
    EXPECT_EQ(frame_height.load(), 400);
    EXPECT_EQ(frame_done.load(), 1);
    EXPECT_EQ(previous_frame_valid.load(), 1);
    EXPECT_EQ(text_cells_drawn.load(), 80 * 25);
    EXPECT_EQ(read_newest().row_text(1).substr(0, 6), "HELLO ");
    expect_newest_shows_page();
}

TEST_F(Composer, UnchangedTextPagePublishesNothing) {
    compose_frame();
    // Clearing frame_done first shows that the compose below sets it again even though it
    // publishes nothing.
    frame_done = 0;
    compose_frame();
    EXPECT_EQ(ring_newest.load(), 1);
    // No buffer was taken for slot 2, so the unchanged page produced no second frame.
    EXPECT_EQ(frame_ring[2].pixels, nullptr);
    EXPECT_EQ(frame_done.load(), 1) << "a call that publishes nothing still finishes";
}

// Each step changes a few cells, composes, and lets the presentation move on, so that the
// frames are built on recycled buffers the way they are in a running program.
TEST_F(Composer, IncrementalFramesRedrawOnlyChangedCellsAndMatchFullRedraw) {
    // The print loop below fills 24 rows in a fixed colour, so later frames have varied cells
    // around the few the steps change.
    set_color(14, 1, 0, COLOUR_FOREGROUND_GIVEN | COLOUR_BACKGROUND_GIVEN);
    for (int32_t row = 1; row <= 24; ++row) {
        locate(row, 1, 0, 0, 0, LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
        print("The quick brown fox jumps over the lazy dog 0123456789");
    }
    compose_frame();
    struct Step {
        std::vector<std::array<int32_t, 4>> cells;  // row, column, code, attribute
    };
    // Some steps rewrite a cell that an earlier step already changed, for example (1, 1) and (12,
    // 40), so redrawing has to compare against the previous frame rather than against the original
    // page.
    const Step steps[] = {
        {{{1, 1, 'X', 0x1E}}},
        {{{25, 80, '#', 0x4F}, {2, 2, 'h', 0x07}}},
        {{{1, 1, 'Y', 0x1E}, {12, 40, 0x02, 0x0A}, {13, 41, 0xB0, 0x35}}},
        {{{5, 5, 'Q', 0x70}}},
        {{{12, 40, ' ', 0x00}}},
        {{{2, 2, 'i', 0x07}, {3, 3, 'j', 0x07}}},
        {{{25, 1, '@', 0x0C}}},
    };
    int32_t index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++);
        for (const auto& [row, column, code, attribute] : step.cells) {
            put_cell(row, column, static_cast<uint8_t>(code), static_cast<uint8_t>(attribute));
        }
        ASSERT_TRUE(compose_publishes());
        // Only the cells a step wrote are redrawn, so the drawn count equals the step's cell
        // count: 1, 2, 3, 1, 1, 2, 1.
        EXPECT_EQ(text_cells_drawn.load(), static_cast<int32_t>(step.cells.size()));
        expect_newest_shows_page();
        // Marking the frame consumed lets the next compose release and recycle older buffers, so
        // later frames are drawn on top of old contents and stale pixels would show up in the
        // final comparison.
        frame_ring_mark_consumed(ring_newest.load());
    }
    const std::vector<uint32_t> incremental = pixels_of(newest());
    // A frame drawn from nothing has to match the last incremental frame pixel for pixel.
    EXPECT_EQ(incremental, full_redraw());
    EXPECT_EQ(text_cells_drawn.load(), 80 * 25);
}

TEST_F(Composer, BlinkPhaseHidesBlinkingCharactersAndShowsTheCursor) {
    // Attributes with the high bit set blink: 0x8F and 0x8A blink, while 0x0F next to the first
    // one does not.
    put_cell(3, 10, 'B', 0x8F);
    put_cell(3, 11, 'n', 0x0F);
    put_cell(20, 70, 'C', 0x8A);
    locate(10, 5, 1, 0, 7,
           LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN | LOCATE_VISIBLE_GIVEN | LOCATE_START_GIVEN |
               LOCATE_STOP_GIVEN);
    put_cell(10, 5, 'K', 0x8E);
    const uint32_t* palette = shown().palette;
    // With the counter's bit 3 clear, blinking glyphs are drawn and the cursor is not.
    compose_frame();
    EXPECT_EQ(read_newest().cell(3, 10).character, 'B') << "the glyph shows in phase off";
    EXPECT_EQ(rows_in(10, 5, palette[14]), std::set<int32_t>{}) << "no cursor in phase off";

    // Setting the counter to 8 sets bit 3 and turns the phase on, so the two blinking cells and
    // the cursor cell are the three cells redrawn.
    frame_counter = BLINK_ON;
    ASSERT_TRUE(compose_publishes());
    EXPECT_EQ(text_cells_drawn.load(), 3) << "two blinking cells and the cursor cell";
    // The background of 0x8F is (0x8F >> 4) & 7 = 0, so a hidden glyph leaves all 16 rows in
    // palette[0]; 0x8A likewise.
    EXPECT_EQ(rows_in(3, 10, palette[0]), row_range(0, 15)) << "hidden: background only";
    EXPECT_EQ(rows_in(20, 70, palette[0]), row_range(0, 15));
    // Cursor start 0 and stop 7 fill all 16 rows, in palette[14] taken from the low four bits of
    // 0x8E.
    EXPECT_EQ(rows_in(10, 5, palette[14]), row_range(0, 15))
        << "the cursor is painted in the foreground of a blinked-away character";
    EXPECT_EQ(read_newest().cell(3, 11).character, 'n');
    const std::vector<uint32_t> phase_on = pixels_of(newest());
    frame_ring_mark_consumed(ring_newest.load());
    // A full redraw in the same phase has to give the same pixels as the incremental frame.
    EXPECT_EQ(phase_on, full_redraw());

    // 16 clears bit 3 again, so the same three cells are redrawn back to the page's plain look.
    frame_counter = 2 * BLINK_ON;
    ASSERT_TRUE(compose_publishes());
    EXPECT_EQ(text_cells_drawn.load(), 3);
    expect_newest_shows_page();
    // 23 is 16 + 7, which leaves bit 3 clear, so the phase and the picture stay the same and
    // nothing is published.
    frame_counter = 2 * BLINK_ON + 7;
    EXPECT_FALSE(compose_publishes()) << "the phase is bit 3 of the counter";
}

TEST_F(Composer, CursorShapesPaintTheirRows) {
    struct Case {
        int32_t font;  // the cell height follows: 16, 8 or 14 rows
        int32_t start, stop;
        std::set<int32_t> rows;
    };
    // Each case gives the glyph rows expected in the cursor colour for one font and one start and
    // stop pair; an empty set means no visible cursor.
    const Case cases[] = {
        {16, 0, 0, {0}},
        {16, 4, 0, {}},
        {16, 7, 5, row_range(5, 15)},
        {16, 3, 3, {3}},
        {16, 5, 5, {14}},
        {16, 6, 7, {13, 14}},
        {16, 3, 5, {12, 13, 14}},
        {16, 3, 9, row_range(8, 15)},
        {16, 1, 3, row_range(1, 3)},
        {16, 0, 7, row_range(0, 15)},
        {16, 2, 3, {2, 3}},
        {16, 2, 4, {12, 13, 14}},
        {16, 2, 6, row_range(2, 15)},
        {8, 6, 7, {6, 7}},
        {8, 5, 5, {7}},
        {8, 3, 9, row_range(4, 7)},
        {8, 2, 4, {5, 6, 7}},
        {8, 20, 10, {}},
        {8, 0, 12, row_range(0, 7)},
        {8, 1, 2, {1, 2}},
        {14, 6, 7, {12, 13}},
        {14, 3, 9, row_range(7, 13)},
        {14, 0, 0, {0}},
        {14, 9, 3, row_range(3, 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "font " << c.font << ", start " << c.start << ", stop " << c.stop);
        // Each case starts from an empty ring, so its single compose is a full draw and the ring
        // cannot fill over the cases.
        frame_ring_clear();
        // set_font comes first and the cursor and cell are set afterwards, so the values the case
        // needs are the ones in place when the compose runs.
        set_font(c.font, 0, GIVEN);
        ImageRecord& page = shown();
        page.cursor_visible = 1;
        page.cursor_start = static_cast<uint8_t>(c.start);
        page.cursor_stop = static_cast<uint8_t>(c.stop);
        page.cursor_col = 1;
        page.cursor_row = 1;
        // A space with attribute 0x07 has foreground palette[7] and background palette[0], so each
        // glyph row is wholly one of those two colours.
        put_cell(1, 1, ' ', 0x07);
        // Phase on, so the cursor is drawn.
        frame_counter = BLINK_ON;
        compose_frame();
        EXPECT_EQ(rows_in(1, 1, page.palette[7]), c.rows);
        // The cursor rows plus the background rows have to add up to the cell height, so no row is
        // left in any other colour.
        EXPECT_EQ(rows_in(1, 1, page.palette[7]).size() + rows_in(1, 1, page.palette[0]).size(),
                  static_cast<size_t>(font_height[c.font]))
            << "every other row is background";
    }
}

TEST_F(Composer, MovedCursorRedrawsOnlyItsOldCellUntilThePhaseChanges) {
    ImageRecord& page = shown();
    locate(1, 1, 1, 0, 7,
           LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN | LOCATE_VISIBLE_GIVEN | LOCATE_START_GIVEN |
               LOCATE_STOP_GIVEN);
    frame_counter = BLINK_ON;
    compose_frame();
    EXPECT_EQ(rows_in(1, 1, page.palette[7]), row_range(0, 15));

    // The cursor is moved by writing the page field directly, with no statement involved.
    page.cursor_col = 5;
    ASSERT_TRUE(compose_publishes());
    // Only the old cursor cell is redrawn to remove the cursor. The new cell keeps its old picture
    // until the blink phase next changes.
    EXPECT_EQ(text_cells_drawn.load(), 1);
    EXPECT_EQ(rows_in(1, 1, page.palette[0]), row_range(0, 15)) << "old cell without cursor";
    EXPECT_EQ(rows_in(1, 5, page.palette[0]), row_range(0, 15)) << "new cell keeps its picture";
    // Nothing else has changed, so a second compose in the same phase publishes nothing.
    EXPECT_FALSE(compose_publishes());

    frame_counter = 2 * BLINK_ON;
    ASSERT_TRUE(compose_publishes());
    // 24 sets bit 3 again, turning the phase on, and this time the cursor is drawn at column 5.
    frame_counter = 3 * BLINK_ON;
    ASSERT_TRUE(compose_publishes());
    EXPECT_EQ(rows_in(1, 5, page.palette[7]), row_range(0, 15)) << "shown at the next phase";
}

TEST_F(Composer, CursorParkedPastTheLineShowsOnTheNextRowExceptOnTheLast) {
    struct Case {
        int32_t row, column, wrap_pending;
        int32_t shown_row, shown_column;
    };
    // With wrap_pending 2 on column 80, the cursor shows at column 1 of the next row, except on
    // row 25 where it stays put. Values 1 and 0 leave it at column 80.
    const Case cases[] = {
        {5, 80, 2, 6, 1},  {24, 80, 2, 25, 1}, {25, 80, 2, 25, 80},
        {5, 80, 1, 5, 80}, {5, 80, 0, 5, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << ", wrap_pending " << c.wrap_pending);
        frame_ring_clear();
        ImageRecord& page = shown();
        page.cursor_visible = 1;
        page.cursor_start = 0;
        page.cursor_stop = 7;
        page.cursor_row = static_cast<int16_t>(c.row);
        page.cursor_col = static_cast<int16_t>(c.column);
        page.wrap_pending = static_cast<uint8_t>(c.wrap_pending);
        frame_counter = BLINK_ON;
        compose_frame();
        const ScreenText frame = read_newest();
        // The page is otherwise blank with a palette[0] background, so the only cell whose
        // background reads differently is the one the full-height cursor fills.
        int32_t found = 0;
        for (int32_t row = 1; row <= 25; ++row) {
            for (int32_t column = 1; column <= 80; ++column) {
                if (frame.cell(row, column).bg != page.palette[0]) {
                    ++found;
                    EXPECT_EQ(row, c.shown_row);
                    EXPECT_EQ(column, c.shown_column);
                }
            }
        }
        EXPECT_EQ(found, 1);
    }
}

TEST_F(Composer, PaletteChangeRedrawsEveryCell) {
    print("colour");
    compose_frame();
    const uint32_t black = shown().palette[0];
    // Palette entry 0 is the background of every blank cell, so changing it forces all 2000 cells
    // to be redrawn.
    set_palette(0, 42, GIVEN);
    ASSERT_EQ(take_error(), 0);
    ASSERT_NE(shown().palette[0], black);
    ASSERT_TRUE(compose_publishes());
    EXPECT_EQ(text_cells_drawn.load(), 80 * 25);
    // The bottom-right pixel belongs to a blank cell, so it takes the new entry 0.
    EXPECT_EQ(pixel(newest(), 639, 399), shown().palette[0]);
}

TEST_F(Composer, DoubledFontsDrawEveryGlyphPixelTwiceAcross) {
    // Codes 0 to 255 fill the first rows. code * 7 % 128 keeps the blink bit clear, for example
    // code 20 gives 140 % 128 = 12, so no glyph is hidden by the blink phase.
    for (int32_t code = 0; code < 256; ++code) {
        put_cell(1 + code / 80, 1 + code % 80, static_cast<uint8_t>(code),
                 static_cast<uint8_t>(code * 7 % 128));
    }
    const int32_t pairs[][2] = {{8, 9}, {14, 15}, {16, 17}};
    for (const auto& [single, doubled] : pairs) {
        SCOPED_TRACE(testing::Message() << "fonts " << single << " and " << doubled);
        // The cells are saved here and written back after each set_font, so the test does not
        // depend on whether set_font keeps the page's bytes.
        const std::vector<uint8_t> cells(shown().pixels, shown().pixels + 80 * 25 * 2);
        set_font(single, 0, GIVEN);
        std::memcpy(shown().pixels, cells.data(), cells.size());
        compose_frame();
        const int32_t narrow_width = newest().width;
        const int32_t narrow_height = newest().height;
        const std::vector<uint32_t> narrow_pixels = pixels_of(newest());
        set_font(doubled, 0, GIVEN);
        std::memcpy(shown().pixels, cells.data(), cells.size());
        compose_frame();
        const FrameSlot& wide = newest();
        ASSERT_EQ(wide.width, 2 * narrow_width);
        ASSERT_EQ(wide.height, narrow_height);
        for (int32_t y = 0; y < wide.height; ++y) {
            for (int32_t x = 0; x < wide.width; ++x) {
                // Fonts 9, 15 and 17 draw the same frames as 8, 14 and 16 stretched twice across:
                // wide pixel x is narrow pixel x / 2, and the rows are unchanged.
                ASSERT_EQ(pixel(wide, x, y),
                          narrow_pixels[static_cast<size_t>(y) * narrow_width + x / 2])
                    << "x " << x << ", y " << y;
            }
        }
    }
}

TEST_F(Composer, FontFourteenDrawsTheMiddleRowsOfTheTallGlyphs) {
    for (int32_t code = 0; code < 256; ++code) {
        put_cell(1 + code / 80, 1 + code % 80, static_cast<uint8_t>(code), 0x1F);
    }
    const std::vector<uint8_t> cells(shown().pixels, shown().pixels + 80 * 25 * 2);
    compose_frame();
    const std::vector<uint32_t> tall = pixels_of(newest());
    set_font(14, 0, GIVEN);
    std::memcpy(shown().pixels, cells.data(), cells.size());
    compose_frame();
    const FrameSlot& short_frame = newest();
    ASSERT_EQ(short_frame.height, 25 * 14);
    for (int32_t row = 0; row < 25; ++row) {
        for (int32_t y = 0; y < 14; ++y) {
            for (int32_t x = 0; x < 640; ++x) {
                // Glyph row y of font 14 is glyph row y + 1 of font 16, so a 14-row cell shows
                // rows 1 to 14 of the 16-row glyph.
                ASSERT_EQ(pixel(short_frame, x, row * 14 + y),
                          tall[static_cast<size_t>(row * 16 + y + 1) * 640 + x])
                    << "cell row " << row << ", glyph row " << y + 1;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Pixel pages
// ---------------------------------------------------------------------------------------

TEST_F(Composer, IndexedPagePublishesOnlyWhenItsBytesOrPaletteChange) {
    // Mode 12 gives a 640 by 480 page of one byte per pixel, each byte an index into the palette.
    screen(12);
    ImageRecord& page = shown();
    compose_frame();
    ASSERT_EQ(ring_newest.load(), 1);
    EXPECT_EQ(newest().width, 640);
    EXPECT_EQ(newest().height, 480);
    EXPECT_EQ(pixel(newest(), 100, 100), page.palette[0]);
    EXPECT_FALSE(compose_publishes());

    // Pixel (100, 100) takes palette index 4. Its neighbour keeps index 0, which shows that only
    // that byte changed.
    page.pixels[100 * 640 + 100] = 4;
    ASSERT_TRUE(compose_publishes());
    EXPECT_EQ(pixel(newest(), 100, 100), 0xFFAA0000u);
    EXPECT_EQ(pixel(newest(), 101, 100), 0xFF000000u);
    EXPECT_FALSE(compose_publishes());

    // A palette change alone, with the bytes untouched, is enough to publish a frame.
    set_palette(4, 0x3F, GIVEN);
    ASSERT_TRUE(compose_publishes());
    EXPECT_EQ(pixel(newest(), 100, 100), page.palette[4]);
    EXPECT_NE(page.palette[4], 0xFFAA0000u);

    // Clearing previous_frame_valid makes an unchanged page publish again.
    previous_frame_valid = 0;
    EXPECT_TRUE(compose_publishes()) << "a rebuilt display is composed again";
}

TEST_F(Composer, ThirtyTwoBitPageAlwaysPublishes) {
    // A 32 by 16 image with 32 bits per pixel is made the displayed page.
    const ImageHandle image = create_image(32, 16, 32, GIVEN);
    set_screen_mode(image, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    ASSERT_EQ(take_error(), 0);
    ImageRecord& page = shown();
    ASSERT_EQ(page.bits_per_pixel, 32);
    // Pixels of a 32-bit page are copied to the frame unchanged, high byte included.
    reinterpret_cast<uint32_t*>(page.pixels)[3 * 32 + 5] = 0x80123456;
    EXPECT_TRUE(compose_publishes());
    // The same unchanged page publishes a second time; no change check is made for this kind of
    // page.
    EXPECT_TRUE(compose_publishes());
    EXPECT_EQ(newest().width, 32);
    EXPECT_EQ(pixel(newest(), 5, 3), 0x80123456u);
}

TEST_F(Composer, ModeTenPseudoColoursFollowTheClock) {
    screen(10);
    ImageRecord& page = shown();
    for (int32_t attribute = 0; attribute < 4; ++attribute)
        page.pixels[attribute] = static_cast<uint8_t>(attribute);
    // Attributes 0 to 3 hold pseudo-colours 0, 4, 6 and 8: black, grey, white-or-black,
    // white.
    clock_seam_set_ms(100);
    compose_frame();
    const uint32_t phase0[] = {0x000000, 0x808080, 0xFFFFFF, 0xFFFFFF};
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(pixel(newest(), x, 0), phase0[x]) << "phase 0, attribute " << x;
    EXPECT_FALSE(compose_publishes());

    // Moving the clock on by 0x200 ms is the next phase in this test. Attribute 2 turns black
    // while the others stay, and no byte of the page changed.
    clock_seam_set_ms(0x200 + 100);
    ASSERT_TRUE(compose_publishes()) << "nothing was drawn, yet the colours changed";
    const uint32_t phase1[] = {0x000000, 0x808080, 0x000000, 0xFFFFFF};
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(pixel(newest(), x, 0), phase1[x]) << "phase 1, attribute " << x;

    // Entry 5 is given a value out of range, and the pixel of attribute 1 is checked to read
    // black.
    page.palette[5] = 1000;  // no such pseudo-colour: shown as black, nothing read beyond
    ASSERT_TRUE(compose_publishes());
    EXPECT_EQ(pixel(newest(), 1, 0), 0x000000u);
}

// ---------------------------------------------------------------------------------------
// The ring
// ---------------------------------------------------------------------------------------

TEST_F(Composer, FullRingPublishesNothingUntilThePresentationCatchesUp) {
    // FRAME_SLOTS composes with nothing consumed fill the ring from slot 1 to slot FRAME_SLOTS.
    for (int32_t frame = 0; frame < FRAME_SLOTS; ++frame) {
        put_cell(1, 1, static_cast<uint8_t>('A' + frame % 26), 0x07);
        compose_frame();
    }
    ASSERT_EQ(ring_oldest.load(), 1);
    ASSERT_EQ(ring_newest.load(), FRAME_SLOTS);
    put_cell(1, 1, '!', 0x07);
    // -1 marks a switch-off of automatic display that is still pending. It is cleared only by a
    // compose that actually publishes.
    auto_display = -1;
    frame_done = 0;
    compose_frame();
    EXPECT_EQ(ring_newest.load(), FRAME_SLOTS);
    EXPECT_EQ(ring_oldest.load(), 1);
    EXPECT_EQ(frame_done.load(), 1);
    EXPECT_EQ(auto_display.load(), -1) << "the switch-off waits for a frame that can be made";

    // Once the newest frame is consumed, the older frames can be released and the next frame can
    // wrap to slot 1.
    frame_ring_mark_consumed(ring_newest.load());
    compose_frame();
    EXPECT_EQ(ring_newest.load(), 1) << "the ring wraps";
    EXPECT_EQ(auto_display.load(), 0);
    EXPECT_EQ(ring_oldest.load(), FRAME_SLOTS - KEPT_FRAMES + 2)
        << "released up to the kept frames, then the oldest kept one recycled";
    // Slot 1 now holds the new frame, so the released slots checked here run from 2 up to the new
    // oldest slot.
    for (int32_t slot = 2; slot < ring_oldest.load(); ++slot)
        EXPECT_EQ(frame_ring[slot].pixels, nullptr) << "slot " << slot;
    expect_newest_shows_page();
}

TEST_F(Composer, ReleaseKeepsTheNewestFramesAndRecyclesTheOldestConsumedOne) {
    for (int32_t frame = 0; frame < 6; ++frame) {
        put_cell(2, 2, static_cast<uint8_t>('0' + frame), 0x07);
        compose_frame();
    }
    ASSERT_EQ(ring_newest.load(), 6);
    // Slot 3's buffer is remembered so the test can see it come back as the buffer of the next
    // frame.
    const uint32_t* third = frame_ring[3].pixels;
    // Marking up to slot 6 leaves slot 6's own flag clear, so the newest frame stays in the ring.
    frame_ring_mark_consumed(6);
    EXPECT_EQ(frame_ring[6].consumed.load(), 0) << "the newest frame is not moved past";
    put_cell(2, 2, 'Z', 0x07);
    compose_frame();
    EXPECT_EQ(ring_newest.load(), 7);
    // Slots 1 and 2 are released outright, and the oldest kept slot, 3, gives its buffer to slot
    // 7. That leaves slots 4 to 7 holding buffers.
    EXPECT_EQ(ring_oldest.load(), 4);
    EXPECT_EQ(frame_ring[7].pixels, third) << "slot 3 was kept from release, then recycled";
    for (int32_t slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(frame_ring[slot].pixels, nullptr) << "slot " << slot;
    for (int32_t slot = 4; slot <= 7; ++slot)
        EXPECT_NE(frame_ring[slot].pixels, nullptr) << "slot " << slot;
    expect_newest_shows_page();
}

TEST_F(Composer, UnconsumedOrDifferentlySizedFramesAreNotRecycled) {
    compose_frame();
    put_cell(1, 1, 'a', 0x07);
    compose_frame();
    put_cell(1, 1, 'b', 0x07);
    compose_frame();
    // No frame was consumed, so no buffer could be reused and the oldest slot is still 1.
    EXPECT_EQ(ring_oldest.load(), 1) << "nothing consumed, nothing recycled";
    frame_ring_mark_consumed(ring_newest.load());
    screen(12);
    // The text frames are 640 * 400 * 4 bytes, too small for a 640 by 480 frame, so a new buffer
    // is taken even though they were consumed.
    compose_frame();
    EXPECT_EQ(ring_newest.load(), 4);
    EXPECT_EQ(ring_oldest.load(), 1) << "a text frame's buffer does not fit a 640x480 frame";
    EXPECT_NE(frame_ring[4].pixels, frame_ring[1].pixels);
    EXPECT_EQ(frame_ring[4].byte_size, 640 * 480 * 4);
}

TEST_F(Composer, NothingIsComposedDuringARebuildOrWhileHidden) {
    compose_frame();
    put_cell(1, 1, 'x', 0x07);
    // A requested handshake means the display is being rebuilt. The compose grants it and
    // publishes nothing.
    display_handshake = HANDSHAKE_REQUESTED;
    EXPECT_FALSE(compose_publishes());
    EXPECT_EQ(display_handshake.load(), HANDSHAKE_GRANTED);
    // While the handshake stays granted, each compose keeps publishing nothing.
    EXPECT_FALSE(compose_publishes());
    display_handshake = HANDSHAKE_IDLE;
    screen_hidden = 1;
    auto_display = -1;
    frame_done = 0;
    // A hidden screen publishes nothing, yet the call still finishes, and the pending switch-off
    // stays at -1.
    EXPECT_FALSE(compose_publishes());
    EXPECT_EQ(frame_done.load(), 1);
    EXPECT_EQ(auto_display.load(), -1);
    screen_hidden = 0;
    // The first frame after the screen is shown again completes the pending switch-off, taking
    // auto_display to 0.
    EXPECT_TRUE(compose_publishes());
    EXPECT_EQ(auto_display.load(), 0);
}

// Runs in a child process so that ending the process does not end the test run.
SCENARIO(slot_still_holding_a_buffer) {
    reset_core_state();
    screen_start_up();
    frame_ring_clear();
    compose_frame();
    // Slot 2 is the slot the next publish would use; giving it a buffer here breaks the ring's
    // rule that slots past the newest hold none.
    frame_ring[2].pixels = static_cast<uint32_t*>(std::malloc(16));
    ImageRecord& page = *display_page.load();
    page.pixels[0] = 'Q';
    // The changed cell makes this compose publish into slot 2, where it meets the buffer left
    // there.
    compose_frame();
}

TEST(FrameRing, SlotThatStillHoldsABufferEndsTheProcess) {
    // run_scenario runs the named scenario in a child process and returns whether the child
    // exited, its exit code and its output.
    const ChildResult result = run_scenario("slot_still_holding_a_buffer");
    ASSERT_TRUE(result.exited) << result.output;
#ifdef _WIN32
    // The status reaches the parent whole.
    EXPECT_EQ(result.exit_code, EXIT_BROKEN_FRAME_RING) << result.output;
#else
    // The status reaches the parent as its low eight bits.
    EXPECT_EQ(result.exit_code, EXIT_BROKEN_FRAME_RING & 0xFF) << result.output;
#endif
}

// ---------------------------------------------------------------------------------------
// The display statements
// ---------------------------------------------------------------------------------------

namespace {

// A stand-in for the housekeeping thread's compose ticks, one a millisecond, that also
// marks frames consumed the way the presentation does.
class ComposeTicker {
public:
    // Members are built in declaration order and thread_ comes last, so stop_ and composed_ are
    // ready before run() starts on the new thread.
    ComposeTicker() : thread_([this] { run(); }) {}
    // Setting stop_ and joining ends the thread before the test body returns, so TearDown clears
    // the ring with no compose running alongside it.
    ~ComposeTicker() {
        stop_ = true;
        thread_.join();
    }
    int32_t composed() const { return composed_.load(); }

private:
    void run() {
        while (!stop_) {
            // A compose only while automatic display is not 0. After display_now switches it off,
            // the ticks stop composing until auto_display_on.
            if (auto_display.load() != 0) {
                compose_frame();
                composed_.fetch_add(1);
            }
            // Each tick moves the counter that drives the blink phase and wait_for_ticks, whether
            // or not it composed.
            frame_counter.fetch_add(1);
            // Marking each newest frame consumed keeps the ring from filling while the tests run.
            frame_ring_mark_consumed(ring_newest.load());
            platform_sleep_ms(1);
        }
    }
    std::atomic<bool> stop_{false};
    std::atomic<int32_t> composed_{0};
    std::thread thread_;
};

// Returns only once another thread, here the ticker, has moved frame_counter on by ticks.
void wait_for_ticks(int32_t ticks) {
    const int32_t until = frame_counter.load() + ticks;
    while (frame_counter.load() < until)
        platform_sleep_ms(1);
}

}  // namespace

TEST_F(Composer, DisplayNowHandsCompositionToTheProgramAfterOneMoreFrame) {
    ComposeTicker ticker;
    // A few ticks run first, so some frames have already been composed before the request.
    wait_for_ticks(3);
    print("READY");
    // display_now returns after a frame is composed following the request, then leaves automatic
    // display off, which the next two checks show.
    display_now();
    EXPECT_EQ(auto_display.load(), 0);
    EXPECT_EQ(read_newest().row_text(1).substr(0, 5), "READY")
        << "the frame composed after the request shows the page";
    const int32_t composed = ticker.composed();
    const int32_t newest_frame = ring_newest.load();

    print(" MORE");
    wait_for_ticks(20);
    // The ticker's count has not moved, so " MORE" has not reached any frame yet.
    EXPECT_EQ(ticker.composed(), composed) << "the ticks no longer compose";
    EXPECT_EQ(ring_newest.load(), newest_frame);

    display_now();
    EXPECT_NE(ring_newest.load(), newest_frame) << "composed on the calling thread";
    EXPECT_EQ(read_newest().row_text(1).substr(0, 10), "READY MORE");

    // Turning automatic display on again lets the ticker compose on its next ticks.
    auto_display_on();
    EXPECT_EQ(auto_display.load(), 1);
    wait_for_ticks(3);
    EXPECT_GT(ticker.composed(), composed);
}

// The program writes its page while the housekeeping thread composes it, unsynchronised
// by design: frames in between may be torn, the one after the writes is whole.
TEST_F(Composer, PageWrittenWhileComposingShowsWholeAfterwards) {
    ComposeTicker ticker;
    // The program keeps writing for 40 ticks, so many composes run while rows are half written.
    const int32_t until = frame_counter.load() + 40;
    for (int32_t round = 0; frame_counter.load() < until; ++round) {
        locate(1 + round % 25, 1, 0, 0, 0, LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN);
        print(round % 2 == 0 ? "written while composed" : "WRITTEN WHILE COMPOSED");
    }
    // This compose comes after the last write, so it has to show the whole page.
    display_now();
    expect_newest_shows_page();
}

TEST_F(Composer, WaitForFrameReturnsAfterAComposeEitherWay) {
    {
        ComposeTicker ticker;
        // With the ticker composing, wait_for_frame returns once a compose has finished and set
        // frame_done.
        wait_for_frame();
        EXPECT_EQ(frame_done.load(), 1);
        screen_hidden = 1;
        wait_for_frame();
        EXPECT_EQ(frame_done.load(), 1) << "a hidden screen still finishes every call";
        screen_hidden = 0;
        // Turns automatic display off, so after the ticker is gone the next wait has to compose on
        // the calling thread.
        display_now();
    }
    ASSERT_EQ(auto_display.load(), 0);
    print("direct");
    const int32_t before = ring_newest.load();
    // No ticker remains and automatic display is 0, so the frame has to come from this call.
    wait_for_frame();
    EXPECT_NE(ring_newest.load(), before);
}

TEST_F(Composer, DisplayNowWhileHiddenLeavesTheSwitchOffPending) {
    ComposeTicker ticker;
    screen_hidden = 1;
    display_now();
    EXPECT_EQ(auto_display.load(), -1) << "returned without a frame; still pending";
    screen_hidden = 0;
    display_now();
    EXPECT_EQ(auto_display.load(), 0);
}

SCENARIO(display_wait_parks_at_exit) {
    reset_core_state();
    screen_start_up();
    frame_ring_clear();
    // Marks the exit as begun before the statement runs, so the statement meets the exit path
    // rather than an ordinary wait.
    exit_in_progress = 1;
    const bool frame_wait = !args.empty() && args[0] == "wait_for_frame";
    // The unary plus turns each captureless lambda into a plain function pointer, so both arms of
    // the conditional have the same type.
    platform_start_thread(frame_wait ? +[] { wait_for_frame(); } : +[] { display_now(); });
    // Waits until bit 0 of thread_exit_acks is set by the statement's thread, then ends the
    // process with status 42.
    while ((thread_exit_acks.load() & 1) == 0)
        platform_sleep_ms(1);
    platform_exit(42);
}

TEST(DisplayStatements, WaitsParkTheProgramThreadOnceTheExitHasBegun) {
    for (const char* statement : {"display_now", "wait_for_frame"}) {
        const ChildResult result = run_scenario("display_wait_parks_at_exit", {statement});
        ASSERT_TRUE(result.exited) << statement << ": " << result.output;
        // Exit code 42 shows the child reached platform_exit(42), meaning the statement's thread
        // set its acknowledgement bit instead of ending the process some other way.
        EXPECT_EQ(result.exit_code, 42) << statement << ": " << result.output;
    }
}

// ---------------------------------------------------------------------------------------
// The rows each frame changed
// ---------------------------------------------------------------------------------------

namespace {

// A presentation that keeps its picture between frames and takes only the rows the ring
// says changed since the frame it holds, as the window's pixel path does.
struct KeptPicture {
    // The picture as the presentation holds it. generation is the generation of the frame it came
    // from, 0 while there is none yet.
    std::vector<uint32_t> pixels;
    uint64_t generation = 0;
    int32_t width = 0;
    int32_t height = 0;

    // Takes the newest frame as the display callback does; returns the rows it sent.
    RowBand present() {
        const int32_t newest = ring_newest.load();
        // Consuming first, as the display callback does, lets the composer go on releasing older
        // frames.
        frame_ring_mark_consumed(newest);
        const FrameSlot& frame = frame_ring[newest];
        // The rows are asked for with the old generation and size, before those fields are updated
        // below.
        const RowBand rows = frame_rows_changed_since(frame, generation, width, height);
        if (frame.width != width || frame.height != height) {
            // A new size gets a fresh picture filled with a marker value, so any row the ring
            // failed to report keeps the marker and fails the comparison.
            pixels.assign(static_cast<size_t>(frame.width) * frame.height, 0xDEADBEEF);
        }
        const size_t first = static_cast<size_t>(rows.first) * frame.width;
        const size_t end = static_cast<size_t>(rows.end) * frame.width;
        // Only rows [first, end) are copied; every other row keeps what earlier frames left there.
        std::copy(frame.pixels + first, frame.pixels + end, pixels.begin() + first);
        generation = frame.generation;
        width = frame.width;
        height = frame.height;
        return rows;
    }
};

}  // namespace

// Pages of every kind change a little at a time while the presentation sometimes keeps up
// and sometimes passes over frames; whatever it skipped, the rows it takes bring its picture
// to exactly the newest frame, and a one-cell change sends no more than the cell's bands.
TEST_F(Composer, ThePictureKeptFromTheChangedRowsIsAlwaysTheNewestFrame) {
    // A fixed seed makes every run take the same steps.
    std::mt19937 random(20261213);
    // Gives a value from 0 to n - 1 by taking the generator's output modulo n.
    const auto below = [&random](int32_t n) {
        return static_cast<int32_t>(random() % static_cast<uint32_t>(n));
    };
    KeptPicture picture;
    const auto expect_picture_is_newest = [&](int32_t step) {
        ASSERT_EQ(picture.pixels, pixels_of(newest())) << "step " << step;
    };

    // The text screen, one cell at a time, the presentation keeping up.
    compose_frame();
    picture.present();
    // The height of the change bands for a 400-row frame; reported rows are whole bands.
    const int32_t band = change_band_height(400);
    for (int32_t step = 0; step < 200; ++step) {
        put_cell(1 + below(25), 1 + below(80), static_cast<uint8_t>('A' + step % 26), 0x07);
        if (!compose_publishes()) continue;
        const RowBand rows = picture.present();
        // One cell spans 16 pixel rows, and rounding outward to band edges can add up to a band at
        // each end.
        EXPECT_LE(rows.end - rows.first, 16 + 2 * band) << "step " << step;
        expect_picture_is_newest(step);
    }

    // Cells, blinking, the cursor and the palette, with frames passed over.
    for (int32_t step = 0; step < 300; ++step) {
        put_cell(1 + below(25), 1 + below(80), static_cast<uint8_t>(below(256)),
                 static_cast<uint8_t>(below(256)));
        // Adding 8 flips bit 3 of the counter, which is the blink phase.
        if (below(5) == 0) frame_counter += 8;
        if (below(7) == 0)
            locate(1 + below(24), 1 + below(80), 1, 0, 0,
                   LOCATE_ROW_GIVEN | LOCATE_COLUMN_GIVEN | LOCATE_VISIBLE_GIVEN);
        if (below(40) == 0) set_palette(below(16), static_cast<uint32_t>(below(64)), GIVEN);
        compose_frame();
        // About one frame in three is not presented, so the picture has to catch up across several
        // frames at once.
        if (below(3) == 0) continue;
        picture.present();
        expect_picture_is_newest(step);
    }

    // Pixel pages of the same frame size one after the other, bytes and palette changing.
    for (const int32_t mode : {12, 11, 12}) {
        screen(mode);
        ImageRecord& page = shown();
        for (int32_t step = 0; step < 200; ++step) {
            const int32_t y = below(page.height);
            // Flips one to four bytes on one row, so the changed rows stay few.
            for (int32_t n = below(4); n >= 0; --n)
                page.pixels[static_cast<size_t>(y) * page.width + below(page.width)] ^= 1;
            // Now and then a byte anywhere on the page changes too, so changes spread over distant
            // rows.
            if (below(10) == 0) page.pixels[below(page.width * page.height)] ^= 1;
            if (below(50) == 0) set_palette(1, static_cast<uint32_t>(below(64)), GIVEN);
            compose_frame();
            if (below(3) == 0) continue;
            picture.present();
            expect_picture_is_newest(step);
        }
    }

    // A 32-bit page publishes whole frames.
    const ImageHandle image = create_image(64, 48, 32, GIVEN);
    set_screen_mode(image, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    ASSERT_EQ(take_error(), 0);
    // The size drops from 640 by 480 to 64 by 48, so the picture is rebuilt at the new size.
    for (int32_t step = 0; step < 20; ++step) {
        reinterpret_cast<uint32_t*>(shown().pixels)[below(64 * 48)] = random();
        compose_frame();
        picture.present();
        expect_picture_is_newest(step);
    }
}

TEST(FrameRows, AnUntrustedPictureTakesEveryRowAndAnUpToDateOneNone) {
    // No compose runs here. The slot is filled in by hand and only the row calculation is tested.
    uint32_t pixels[4 * 100] = {};
    FrameSlot frame;
    frame.pixels = pixels;
    frame.width = 4;
    frame.height = 100;
    frame.generation = 1000;
    // Every band is marked as changed at generation 10, older than any generation asked about
    // below.
    for (std::atomic<uint64_t>& mark : band_changed_in)
        mark.store(10);
    const RowBand every_row{0, 100};
    EXPECT_EQ(frame_rows_changed_since(frame, 0, 4, 100), every_row) << "no picture";
    // A held generation equal to the frame's, or newer than it, gets every row, as does any size
    // mismatch.
    EXPECT_EQ(frame_rows_changed_since(frame, 1000, 4, 100), every_row) << "not older";
    EXPECT_EQ(frame_rows_changed_since(frame, 2000, 4, 100), every_row) << "from another run";
    EXPECT_EQ(frame_rows_changed_since(frame, 999, 4, 99), every_row) << "another size";
    // Generation 999 is older than the frame, the size matches and no band changed after 999, so
    // no rows are returned.
    EXPECT_EQ(frame_rows_changed_since(frame, 999, 4, 100), RowBand{}) << "nothing changed";
    // 100 rows make bands of 2 rows, the last of them (rows 98 and 99) the 50th.
    band_changed_in[3].store(999);
    band_changed_in[49].store(1000);
    // A band counts as changed if its mark is greater than the held generation. Since 998 both
    // band 3 (mark 999) and band 49 (mark 1000) count, giving rows from 3 * 2 = 6 to 100.
    EXPECT_EQ(frame_rows_changed_since(frame, 998, 4, 100), (RowBand{6, 100}));
    // Since 999 only band 49 counts, which is rows 98 and 99, ending at 100.
    EXPECT_EQ(frame_rows_changed_since(frame, 999, 4, 100), (RowBand{98, 100}));
    // band_changed_in is shared with other tests and no fixture resets it here, so the marks are
    // cleared by hand.
    for (std::atomic<uint64_t>& mark : band_changed_in)
        mark.store(0);
}
