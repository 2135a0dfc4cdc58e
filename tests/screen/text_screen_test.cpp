/*
 * Exercises the text-screen statements (colour setting, default colours, the palette, clearing,
 * cursor placement and the text window) with table-driven cases on the ScreenTest fixture. Most
 * cases rebuild the write page with fresh_write_page, call one statement, read the error with
 * take_error, then check fields of the write page's ImageRecord. Errors must be taken before the
 * next call: while one is pending, every statement here leaves the page untouched. Text pages are
 * checked cell by cell through their two-byte cells, and graphics pages through filled boxes of
 * pixels.
 */
#include <cstdint>
#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/screen/text_output.h"
#include "runtime/screen/text_screen.h"
#include "tests/screen/pixel_checks.h"
#include "tests/screen/screen_fixture.h"

using ColourStatements = ScreenTest;
using ClearScreen = ScreenTest;
using CursorPlacement = ScreenTest;
using TextWindow = ScreenTest;

namespace {

// Presence bits tell each statement which optional arguments were given, combined with | into its
// presence argument. A value whose bit is clear is ignored, as the "nothing given" and "region
// absent" cases show by passing 99.
constexpr int32_t FG = COLOUR_FOREGROUND_GIVEN;
constexpr int32_t BG = COLOUR_BACKGROUND_GIVEN;
constexpr int32_t BORDER = COLOUR_BORDER_GIVEN;
constexpr int32_t ROW = LOCATE_ROW_GIVEN;
constexpr int32_t COLUMN = LOCATE_COLUMN_GIVEN;
constexpr int32_t VISIBLE = LOCATE_VISIBLE_GIVEN;
constexpr int32_t START = LOCATE_START_GIVEN;
constexpr int32_t STOP = LOCATE_STOP_GIVEN;
constexpr int32_t REGION = CLEAR_REGION_GIVEN;
constexpr int32_t COLOUR = CLEAR_COLOUR_GIVEN;
// The one error the tests expect for any rejected argument. It is cast to int32_t wherever it is
// compared with take_error's result.
constexpr uint32_t ILLEGAL = ERROR_ILLEGAL_FUNCTION_CALL;

// A fresh screen of mode (or, for 32, a fresh 32-bit image as the write page): the same
// mode again would keep the previous case's colours.
void fresh_write_page(int32_t mode) {
    // Switching to another mode first (13 when the target is 12, otherwise 12) makes the second
    // call build a new page. For mode 32 the page stays in mode 12 and only the destination
    // changes.
    set_screen_mode(mode == 12 ? 13 : 12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    if (mode == 32) {
        // 64 x 48 matches the whole-image box {0, 0, 63, 47} used by the 32-bit clearing test.
        set_dest(create_image(64, 48, 32, GIVEN));
    } else {
        set_screen_mode(mode, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    }
}

// Each cell takes two bytes, low byte first: for 0x1E58, byte 2i gets 0x58 and byte 2i+1 gets
// 0x1E. The loop covers width * height cells, with the count computed in size_t.
void fill_cells(ImageRecord& page, uint16_t cell) {
    for (size_t i = 0; i < static_cast<size_t>(page.width) * page.height; ++i) {
        page.pixels[2 * i] = cell & 0xFF;
        page.pixels[2 * i + 1] = cell >> 8;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The colour statement, the default colours and the palette statement
// ---------------------------------------------------------------------------------------

TEST_F(ColourStatements, SetColorFollowsTheRulesOfEachMode) {
    // want_fg is signed because the 32-bit default foreground is -1. entry is -1 when no palette
    // entry needs checking.
    struct Case {
        const char* what;
        int32_t mode;
        uint32_t fg, bg;
        int32_t presence;
        uint32_t error;
        int32_t want_fg;
        uint32_t want_bg;
        int32_t entry;  // palette entry to check, -1 for none
        uint32_t want_entry;
    };
    // Opaque black is entry 0's value when a failed call leaves the palette alone.
    const uint32_t black = 0xFF000000;
    // A rejected call changes nothing, not even a valid foreground given with it, so want_fg stays
    // at the mode's default. Mode 0 keeps the low three bits of a background (9 & 7 = 1). Mode 1
    // puts its foreground into palette entry 0. In mode 1 an odd background picks entries 3, 5, 7
    // and an even one picks 2, 4, 6. Mode 10 stores the background's pseudo-colour in entry 4.
    const Case cases[] = {
        {"mode 12, the game's call", 12, 7, 0, FG | BG, 0, 7, 0, -1, 0},
        {"mode 12, foreground 16", 12, 16, 0, FG, ILLEGAL, 15, 0, -1, 0},
        {"mode 12, negative foreground", 12, 0xFFFFFFFF, 0, FG, ILLEGAL, 15, 0, -1, 0},
        {"mode 12, border", 12, 7, 0, FG | BORDER, ILLEGAL, 15, 0, -1, 0},
        {"mode 12, a bad background keeps the foreground", 12, 3, 16, FG | BG, ILLEGAL, 15, 0, -1,
         0},
        {"mode 12, nothing given", 12, 99, 99, 0, 0, 15, 0, -1, 0},
        {"mode 0, background 9 keeps three bits", 0, 7, 9, BG, 0, 7, 1, -1, 0},
        {"mode 0, blinking foreground 31", 0, 31, 0, FG, 0, 31, 0, -1, 0},
        {"mode 0, foreground 32", 0, 32, 0, FG, ILLEGAL, 7, 0, -1, 0},
        {"mode 0, background 16", 0, 1, 16, BG, ILLEGAL, 7, 0, -1, 0},
        {"mode 0 ignores a border", 0, 2, 0, FG | BORDER, 0, 2, 0, -1, 0},
        {"mode 9, background 20 is brown", 9, 0, 20, BG, 0, 15, 0, 0, 0xFFAA5500},
        {"mode 9, background 64", 9, 0, 64, BG, ILLEGAL, 15, 0, 0, black},
        {"mode 1, foreground is the screen background", 1, 4, 0, FG, 0, 3, 0, 0, 0xFFAA0000},
        {"mode 1, foreground 16", 1, 16, 0, FG, ILLEGAL, 3, 0, 0, black},
        {"mode 1, odd background picks 3, 5, 7", 1, 0, 0xFFFFFFFF, BG, 0, 3, 0, 1, 0xFF00AAAA},
        {"mode 1, even background picks 2, 4, 6", 1, 0, 1000, BG, 0, 3, 0, 3, 0xFFAA5500},
        {"mode 1, border", 1, 0, 0, BORDER, ILLEGAL, 3, 0, -1, 0},
        {"mode 2, foreground 2", 2, 2, 0, FG, ILLEGAL, 1, 0, -1, 0},
        {"mode 2, background is entry 0", 2, 0, 15, BG, 0, 1, 0, 0, 0xFFFFFFFF},
        {"mode 7, background 16", 7, 0, 16, BG, ILLEGAL, 15, 0, 0, black},
        {"mode 8, background 1", 8, 0, 1, BG, 0, 15, 0, 0, 0xFF0000AA},
        {"mode 10, foreground 4", 10, 4, 0, FG, ILLEGAL, 3, 0, -1, 0},
        {"mode 10, background is attribute 0's pseudo-colour", 10, 0, 8, BG, 0, 3, 0, 4, 8},
        {"mode 10, background 9", 10, 0, 9, BG, ILLEGAL, 3, 0, 4, 0},
        {"mode 11, background 1", 11, 0, 1, BG, 0, 1, 1, -1, 0},
        {"mode 11, background 2", 11, 0, 2, BG, ILLEGAL, 1, 0, -1, 0},
        {"mode 13, 255 and 255", 13, 255, 255, FG | BG, 0, 255, 255, -1, 0},
        {"mode 13, foreground 256", 13, 256, 0, FG, ILLEGAL, 15, 0, -1, 0},
        {"32-bit, any colours", 32, 0x12345678, 0x9ABCDEF0, FG | BG, 0, 0x12345678, 0x9ABCDEF0, -1,
         0},
        {"32-bit, border", 32, 0, 0, BORDER, ILLEGAL, -1, 0xFF000000, -1, 0},
    };
    // Each case starts from a fresh page, so colours left by the previous case cannot satisfy its
    // checks.
    for (const Case& c : cases) {
        fresh_write_page(c.mode);
        set_color(c.fg, c.bg, 1, c.presence);
        // take_error also clears the error, so the next case's statement is not skipped as if an
        // error were pending.
        EXPECT_EQ(take_error(), static_cast<int32_t>(c.error)) << c.what;
        // set_color acts on the write page, so its image is read only after the call.
        const ImageRecord& p = *write_page.image;
        EXPECT_EQ(p.fg, c.want_fg) << c.what;
        EXPECT_EQ(p.bg, c.want_bg) << c.what;
        if (c.entry >= 0) {
            EXPECT_EQ(p.palette[c.entry], c.want_entry) << c.what;
        }
    }
}

TEST_F(ColourStatements, ResetColorsGivesTheModesDefaultsAndDrawsInTheForeground) {
    struct Case {
        int32_t mode;
        int32_t fg;
        uint32_t bg;
    };
    // For the 32-bit image the default foreground is -1 and the background opaque black. All other
    // modes have background 0.
    const Case cases[] = {
        {0, 7, 0},  {1, 3, 0},  {2, 1, 0},   {7, 15, 0},  {9, 15, 0},
        {10, 3, 0}, {11, 1, 0}, {12, 15, 0}, {13, 15, 0}, {32, -1, 0xFF000000},
    };
    for (const Case& c : cases) {
        fresh_write_page(c.mode);
        ImageRecord& p = *write_page.image;
        // These sentinel values would show any field that reset_colors fails to overwrite.
        p.fg = 77;
        p.bg = 66;
        p.draw_colour = 55;
        reset_colors();
        EXPECT_EQ(p.fg, c.fg) << "mode " << c.mode;
        EXPECT_EQ(p.bg, c.bg) << "mode " << c.mode;
        // The drawing colour must equal the new foreground. For the 32-bit image, -1 as uint32_t
        // is 0xFFFFFFFF.
        EXPECT_EQ(p.draw_colour, static_cast<uint32_t>(c.fg)) << "mode " << c.mode;
    }
}

// Screen 12's palette takes one 6-bit component per byte. Argument byte 0 lands in bits 16-23 of
// the entry, byte 1 in bits 8-15 and byte 2 in bits 0-7, with no alpha byte set.
TEST_F(ColourStatements, VgaFormComponentsStretchSixBitsOntoEight) {
    screen(12);
    for (uint32_t c = 0; c < 64; ++c) {
        // Four steps of sixteen values, each group starting 65 above the last.
        const uint32_t want = 65 * (c / 16) + 4 * (c % 16);
        // For c = 63, want = 65 * 3 + 4 * 15 = 255. For c = 16, want = 65, and for c = 15, want =
        // 60.
        set_palette(1, c, GIVEN);
        set_palette(2, c << 8, GIVEN);
        set_palette(3, c << 16, GIVEN);
        // ASSERT ends the loop at the first failing component, so later checks don't repeat one
        // fault.
        ASSERT_EQ(take_error(), 0) << c;
        EXPECT_EQ(page(0).palette[1], want << 16) << "red " << c;
        EXPECT_EQ(page(0).palette[2], want << 8) << "green " << c;
        EXPECT_EQ(page(0).palette[3], want) << "blue " << c;
    }
}

TEST_F(ColourStatements, SetPaletteFollowsTheRulesOfEachMode) {
    struct Case {
        const char* what;
        int32_t mode;
        int32_t attribute;
        uint32_t colour;
        uint32_t error;
        int32_t entry;
        uint32_t want;  // the entry's value afterwards
    };
    // Mode 12 accepts components up to 63. A seventh bit or a top byte is rejected and leaves the
    // default entry. Attributes wrap modulo 256: 257 and -255 both give 1. Mode 10 stores a
    // pseudo-colour four entries up (3 -> 7) and accepts values up to 8. Modes 0 and 9 take colour
    // numbers 0-63, looked up rather than stored. Modes 2 and 7 take numbers 0-15.
    const Case cases[] = {
        {"mode 12, blue 63", 12, 1, 0x003F0000, 0, 1, 0x000000FF},
        {"mode 12, a seventh bit", 12, 1, 0x00400000, ILLEGAL, 1, 0xFF0000AA},
        {"mode 12, the top byte", 12, 1, 0x01000000, ILLEGAL, 1, 0xFF0000AA},
        {"mode 12, attribute 16", 12, 16, 0, ILLEGAL, 0, 0xFF000000},
        {"mode 12, attribute 257 is 1", 12, 257, 0x3F, 0, 1, 0x00FF0000},
        {"mode 12, attribute -255 is 1", 12, -255, 0x3F, 0, 1, 0x00FF0000},
        {"mode 13, attribute 255", 13, 255, 0x00003F, 0, 255, 0x00FF0000},
        {"mode 11, attribute 2", 11, 2, 0, ILLEGAL, 1, 0x00FFFFFF},
        {"mode 10, pseudo-colour four entries up", 10, 3, 8, 0, 7, 8},
        {"mode 10, pseudo-colour 9", 10, 3, 9, ILLEGAL, 7, 8},
        {"mode 10, attribute 4", 10, 4, 0, ILLEGAL, 8, 0},
        {"mode 9, EGA colour 20", 9, 6, 20, 0, 6, 0xFFAA5500},
        {"mode 9, EGA colour 64", 9, 6, 64, ILLEGAL, 6, 0xFFAA5500},
        {"mode 0, EGA colour 63", 0, 15, 63, 0, 15, 0xFFFFFFFF},
        {"mode 7, VGA colour 15", 7, 3, 15, 0, 3, 0xFFFFFFFF},
        {"mode 7, VGA colour 16", 7, 3, 16, ILLEGAL, 3, 0xFF00AAAA},
        {"mode 1, attribute 15", 1, 15, 2, 0, 15, 0xFF00AA00},
        {"mode 2, attribute 2", 2, 2, 0, ILLEGAL, 0, 0},
        {"mode 2, VGA colour 15", 2, 1, 15, 0, 1, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        fresh_write_page(c.mode);
        set_palette(c.attribute, c.colour, GIVEN);
        EXPECT_EQ(take_error(), static_cast<int32_t>(c.error)) << c.what;
        // The entry is checked whether or not the call failed, which proves a rejected call leaves
        // it as it was.
        EXPECT_EQ(write_page.image->palette[c.entry], c.want) << c.what;
    }
}

// A 32-bit image has no palette, so giving an attribute fails. The bare statement still succeeds
// because it has no entries to restore.
TEST_F(ColourStatements, ThirtyTwoBitImagesHaveNoPaletteToSet) {
    fresh_write_page(32);
    set_palette(1, 0, GIVEN);
    EXPECT_EQ(take_error(), static_cast<int32_t>(ILLEGAL));
    set_palette(0, 0, OMITTED);
    EXPECT_EQ(take_error(), 0);
}

TEST_F(ColourStatements, SetPaletteWithoutArgumentsRestoresTheDefaults) {
    screen(12);
    set_palette(3, 0x3F3F3F, GIVEN);
    // Components of 63 stretch to 255 each, giving 0x00FFFFFF.
    ASSERT_EQ(page(0).palette[3], 0x00FFFFFFu);
    set_palette(0, 0, OMITTED);
    EXPECT_EQ(page(0).palette[3], vga_colours[3]);
    // Page 1 is checked too: the restore must reach it because the pages share page 0's palette.
    EXPECT_EQ(page(1).palette[3], vga_colours[3]) << "pages share page 0's palette";
}

// With an error raised first, every statement below must return without acting. The error must
// survive all of them unchanged.
TEST_F(ColourStatements, StatementsDoNothingWhileAnErrorIsPending) {
    screen(12);
    page(0).cursor_row = 7;
    raise_error(ILLEGAL);
    set_color(1, 2, 0, FG | BG);
    set_palette(1, 0, GIVEN);
    clear_screen(0, 0, 0);
    locate(5, 5, 1, 0, 0, ROW | COLUMN | VISIBLE);
    set_text_window(3, 4, GIVEN);
    // Set by hand so that a reset_colors that ran would show by turning it back to 15.
    page(0).fg = 9;
    reset_colors();
    EXPECT_EQ(take_error(), static_cast<int32_t>(ILLEGAL));
    const ImageRecord& p = page(0);
    EXPECT_EQ(p.fg, 9);
    EXPECT_EQ(p.bg, 0u);
    EXPECT_EQ(p.palette[1], vga_colours[1]);
    EXPECT_EQ(p.cursor_row, 7);
    EXPECT_EQ(p.cursor_visible, 0);
    // Mode 12's default window ends at row 29, so the call that asked for rows 3-4 did not take
    // effect.
    EXPECT_EQ(p.text_bottom, 29);
}

// ---------------------------------------------------------------------------------------
// The clearing statement
// ---------------------------------------------------------------------------------------

TEST_F(ClearScreen, EachRegionOfATextPageBlanksItsRows) {
    // Each flag says whether that class of row is expected blank: rows inside the window 5-10, the
    // last row 25, and all other rows.
    struct Case {
        const char* what;
        int32_t region, presence;
        bool window_rows, last_row, other_rows;
    };
    const Case cases[] = {
        {"no region: the window and the last row", 0, 0, true, true, false},
        {"region 0: every row", CLEAR_WHOLE_PAGE, REGION, true, true, true},
        {"region 1: nothing", CLEAR_GRAPHICS_VIEWPORT, REGION, false, false, false},
        {"region 2: the window only", CLEAR_TEXT_WINDOW, REGION, true, false, false},
    };
    // Stored low byte first: character 0x58 with attribute 0x1E.
    const uint16_t old_cell = 0x1E58;
    const uint16_t blank = 0x1720;  // background 1 under foreground 7
    for (const Case& c : cases) {
        // Each case refills the cells and resets the window, colours and cursor, so nothing
        // carries over from the case before.
        ImageRecord& p = page(0);
        fill_cells(p, old_cell);
        set_text_window(5, 10, GIVEN);
        set_color(7, 1, 0, FG | BG);
        // The cursor is moved away so the checks below show the clear sending it to the window's
        // top row, column 1. This happens even for region 1, which blanks no cells.
        locate(7, 9, 0, 0, 0, ROW | COLUMN);
        clear_screen(c.region, 0, c.presence);
        ASSERT_EQ(take_error(), 0) << c.what;
        // Only the first and last columns of each row are checked, enough to tell whole rows
        // cleared from untouched ones.
        for (int32_t row = 1; row <= 25; ++row) {
            const bool window = row >= 5 && row <= 10;
            const bool cleared = window ? c.window_rows : row == 25 ? c.last_row : c.other_rows;
            EXPECT_EQ(cell_at(p, row, 1), cleared ? blank : old_cell) << c.what << ", row " << row;
            EXPECT_EQ(cell_at(p, row, 80), cleared ? blank : old_cell) << c.what << ", row " << row;
        }
        EXPECT_EQ(p.cursor_row, 5) << c.what;
        EXPECT_EQ(p.cursor_col, 1) << c.what;
    }
}

TEST_F(ClearScreen, TheTextBlankTakesBlinkAndForegroundFromTheForeground) {
    // 28 is 16 (blink) plus 12 (light red).
    set_color(28, 0, 0, FG);  // blinking light red
    clear_screen(0, 13, REGION | COLOUR);
    // Background 13 AND 7 = 5; attribute = blink 0x80 + 5 * 16 + 12.
    EXPECT_EQ(cell_at(page(0), 1, 1), 0xDC20);
    // 13 is accepted because a text page allows any colour up to 0xFFFF. The clearing test shows
    // 0x10000 rejected.
    EXPECT_EQ(take_error(), 0) << "text pages take colours up to their 16-bit mask";
}

TEST_F(ClearScreen, EachRegionOfAModeTwelvePageFillsItsPixels) {
    struct Case {
        const char* what;
        int32_t region, presence;
        bool viewport;
        Box filled;
        bool cursor_centred;
    };
    const Box view = {100, 100, 199, 149};
    const Box whole = {0, 0, 639, 479};
    // Text rows 3 and 4 start at y = 2 * 16 = 32 and end at 4 * 16 - 1 = 63.
    const Box window_band = {0, 32, 639, 63};  // text rows 3-4 of 16 pixels
    const Case cases[] = {
        {"no region, no viewport", 0, 0, false, whole, true},
        {"no region, viewport", 0, 0, true, view, true},
        {"region 0 ignores the viewport", CLEAR_WHOLE_PAGE, REGION, true, whole, true},
        {"region 1, viewport", CLEAR_GRAPHICS_VIEWPORT, REGION, true, view, true},
        {"region 1, no viewport", CLEAR_GRAPHICS_VIEWPORT, REGION, false, whole, true},
        {"region 2, the text window's band", CLEAR_TEXT_WINDOW, REGION, true, window_band, false},
    };
    for (const Case& c : cases) {
        fresh_write_page(12);
        ImageRecord& p = page(0);
        // Pixels start at 9 and the background is set to 2. Each case then expects 2 inside its
        // box and 9 everywhere else.
        fill_pixels(p, 9);
        set_text_window(3, 4, GIVEN);
        set_color(0, 2, 0, BG);
        if (c.viewport) set_viewport(p, view, view.x1, view.y1);
        locate(4, 9, 0, 0, 0, ROW | COLUMN);
        // The graphics cursor, angle and scale are set to known values. Region 2 must leave the
        // cursor alone but reset angle and scale like every other region.
        p.gfx_x = 7;
        p.gfx_y = 8;
        p.draw_angle = 90;
        p.draw_scale = 3;
        clear_screen(c.region, 0, c.presence);
        ASSERT_EQ(take_error(), 0) << c.what;
        EXPECT_TRUE(holds_box(p, c.filled, 2, 9)) << c.what;
        // The centre is relative to the viewport: 100 pixels wide gives 50, and 50 tall gives 25.
        // Without a viewport it is 640 / 2 and 480 / 2.
        const float centre_x = c.viewport ? 50.0f : 320.0f;
        const float centre_y = c.viewport ? 25.0f : 240.0f;
        EXPECT_EQ(p.gfx_x, c.cursor_centred ? centre_x : 7.0f) << c.what;
        EXPECT_EQ(p.gfx_y, c.cursor_centred ? centre_y : 8.0f) << c.what;
        // Every region sends the text cursor to the window's top row, 3.
        EXPECT_EQ(p.cursor_row, 3) << c.what;
        EXPECT_EQ(p.draw_angle, 0.0) << c.what;
        EXPECT_EQ(p.draw_scale, 1.0) << c.what;
    }
}

// Colour 7 on 0 followed by a bare clear must blank all of mode 12 to 0. Both cursors go home:
// text to 1,1 and graphics to the centre.
TEST_F(ClearScreen, TheGamesClearBlanksModeTwelveAndHomesBothCursors) {
    screen(12);
    set_color(7, 0, 0, FG | BG);
    fill_pixels(page(0), 7);
    locate(12, 40, 0, 0, 0, ROW | COLUMN);
    clear_screen(0, 0, 0);
    const ImageRecord& p = page(0);
    EXPECT_TRUE(holds_box(p, {0, 0, 639, 479}, 0, 0));
    EXPECT_EQ(p.cursor_row, 1);
    EXPECT_EQ(p.cursor_col, 1);
    EXPECT_EQ(p.gfx_x, 320.0f);
    EXPECT_EQ(p.gfx_y, 240.0f);
}

TEST_F(ClearScreen, WithWindowMappingTheGraphicsCursorIsScaledAndOffset) {
    screen(12);
    ImageRecord& p = page(0);
    // With coordinate mode 2 the centre is mapped into window units. The width 640 is divided by
    // scale 0.5, giving 1280, which matches window_x2 = 1279. The height 480 is divided by scale
    // 2, giving 240, which matches window_y2 = 239.
    p.coord_mode = 2;
    p.window_scale_x = 0.5f;
    p.window_scale_y = 2.0f;
    p.window_offset_x = 10;
    p.window_offset_y = -3;
    p.window_x2 = 1279;
    p.window_y2 = 239;
    clear_screen(0, 0, 0);
    // 1280 / 2 + 10 = 650, and 240 / 2 - 3 = 117.
    EXPECT_EQ(p.gfx_x, 640 / 0.5f / 2 + 10);
    EXPECT_EQ(p.gfx_y, 480 / 2.0f / 2 - 3);
}

TEST_F(ClearScreen, ThirtyTwoBitImagesAreFilledWithBlendingOff) {
    struct Case {
        const char* what;
        int32_t region, presence;
        bool viewport;
        Box filled;
    };
    const Box view = {10, 5, 19, 14};
    const Box whole = {0, 0, 63, 47};
    const Case cases[] = {
        {"no region, no viewport", 0, 0, false, whole},
        {"no region, viewport", 0, 0, true, view},
        {"region 0", CLEAR_WHOLE_PAGE, REGION, true, whole},
        {"region 1", CLEAR_GRAPHICS_VIEWPORT, REGION, true, view},
        {"region 2: text row 2", CLEAR_TEXT_WINDOW, REGION, true, {0, 16, 63, 31}},
    };
    const uint32_t old_pixel = 0xFF00FF00;
    // Alpha 0x80 would mix with the green underneath if blending were on. The box must hold the
    // exact value instead.
    const uint32_t half_red = 0x80FF0000;
    for (const Case& c : cases) {
        fresh_write_page(32);
        ImageRecord& im = *write_page.image;
        fill_pixels(im, old_pixel);
        // A one-row window at row 2 covers pixel rows 16-31 of the 64 x 48 image.
        set_text_window(2, 2, GIVEN);
        if (c.viewport) set_viewport(im, view, view.x1, view.y1);
        clear_screen(c.region, half_red, c.presence | COLOUR);
        ASSERT_EQ(take_error(), 0) << c.what;
        EXPECT_TRUE(holds_box(im, c.filled, half_red, old_pixel)) << c.what;
        // Blending is switched off only for the fill and must be back on when the call returns.
        EXPECT_EQ(im.no_blend, 0) << c.what << ": blending is back on";
    }
}

TEST_F(ClearScreen, BadRegionsAndColoursChangeNothing) {
    struct Case {
        const char* what;
        int32_t mode;
        int32_t region;
        uint32_t colour;
        int32_t presence;
        uint32_t error;
    };
    const Case cases[] = {
        {"mode 12, region 3", 12, 3, 0, REGION, ILLEGAL},
        {"mode 12, region -1", 12, -1, 0, REGION, ILLEGAL},
        {"mode 12, colour 16", 12, 0, 16, COLOUR, ILLEGAL},
        {"mode 12, colour 15", 12, 0, 15, COLOUR, 0},
        {"mode 13, colour 256", 13, 0, 256, COLOUR, ILLEGAL},
        {"text, colour 65536", 0, 0, 0x10000, COLOUR, ILLEGAL},
        {"text, region 3", 0, 3, 0, REGION, ILLEGAL},
        {"32-bit, any colour", 32, 0, 0xFFFFFFFF, COLOUR, 0},
        {"region absent, its value ignored", 12, 99, 0, 0, 0},
    };
    for (const Case& c : cases) {
        fresh_write_page(c.mode);
        ImageRecord& p = *write_page.image;
        // Sentinels: a successful clear homes the cursor to 1,1 and resets the scale to 1. A
        // failed one leaves 3, 4 and 2.
        p.cursor_row = 3;
        p.cursor_col = 4;
        p.draw_scale = 2;
        clear_screen(c.region, c.colour, c.presence);
        EXPECT_EQ(take_error(), static_cast<int32_t>(c.error)) << c.what;
        const bool changed = c.error == 0;
        EXPECT_EQ(p.cursor_row, changed ? 1 : 3) << c.what;
        EXPECT_EQ(p.cursor_col, changed ? 1 : 4) << c.what;
        EXPECT_EQ(p.draw_scale, changed ? 1.0 : 2.0) << c.what;
    }
}

TEST_F(ClearScreen, ImagesSmallerThanACellClearOnlyTheirOwnPixels) {
    // A 32-bit image of 6 x 5 pixels has no whole text row, yet its text window is row 1,
    // whose 16-pixel band reaches past the buffer.
    const ImageHandle handle = create_image(6, 5, 32, GIVEN);
    set_dest(handle);
    // Each region is tried in turn with a colour, and none may fail. Region 2's band is clipped to
    // the image's five pixel rows.
    for (int32_t region = 0; region <= 2; ++region) {
        clear_screen(region, 0xFF112233, REGION | COLOUR);
        EXPECT_EQ(take_error(), 0) << "region " << region;
    }
    // All 30 pixels hold the colour, so the final clear reached every row the 16-pixel band
    // covers.
    EXPECT_TRUE(holds_box(image(handle), {0, 0, 5, 4}, 0xFF112233, 0));
}

// ---------------------------------------------------------------------------------------
// Cursor placement
// ---------------------------------------------------------------------------------------

TEST_F(CursorPlacement, ModeTwelveAcceptsItsGridAndTheLastRow) {
    struct Case {
        const char* what;
        int32_t row, column, visible, start, stop, presence;
        uint32_t error;
    };
    // Start and stop are given together to show that 0 to 31 is the accepted shape range.
    const int32_t shape = START | STOP;
    // Row 30 is accepted even though the window ends at 29. A single bad argument rejects the
    // whole call, so a valid row given with a bad column or stop does not move the cursor.
    const Case cases[] = {
        {"row 30, the last row", 30, 0, 0, 0, 0, ROW, 0},
        {"row 29, the window's last", 29, 0, 0, 0, 0, ROW, 0},
        {"row 31", 31, 0, 0, 0, 0, ROW, ILLEGAL},
        {"row 0", 0, 0, 0, 0, 0, ROW, ILLEGAL},
        {"column 80", 0, 80, 0, 0, 0, COLUMN, 0},
        {"column 81", 0, 81, 0, 0, 0, COLUMN, ILLEGAL},
        {"column 0", 0, 0, 0, 0, 0, COLUMN, ILLEGAL},
        {"a good row with a bad column", 2, 81, 0, 0, 0, ROW | COLUMN, ILLEGAL},
        {"visible 2", 0, 0, 2, 0, 0, VISIBLE, ILLEGAL},
        {"visible -1", 0, 0, -1, 0, 0, VISIBLE, ILLEGAL},
        {"shape 0 to 31", 0, 0, 0, 0, 31, shape, 0},
        {"start 32", 0, 0, 0, 32, 0, START, ILLEGAL},
        {"stop -1", 0, 0, 0, 0, -1, STOP, ILLEGAL},
        {"a bad stop after a good row", 2, 0, 0, 0, 40, ROW | STOP, ILLEGAL},
    };
    screen(12);
    for (const Case& c : cases) {
        ImageRecord& p = page(0);
        // Reset every case because successful cases move the cursor and change the stop.
        p.cursor_row = 5;
        p.cursor_col = 5;
        p.cursor_start = 7;
        p.cursor_stop = 7;
        locate(c.row, c.column, c.visible, c.start, c.stop, c.presence);
        EXPECT_EQ(take_error(), static_cast<int32_t>(c.error)) << c.what;
        const bool moved = c.error == 0;
        // Only the fields whose presence bit was given may change, and only when the call
        // succeeds.
        EXPECT_EQ(p.cursor_row, moved && (c.presence & ROW) ? c.row : 5) << c.what;
        EXPECT_EQ(p.cursor_col, moved && (c.presence & COLUMN) ? c.column : 5) << c.what;
        EXPECT_EQ(p.cursor_stop, moved && (c.presence & STOP) ? c.stop : 7) << c.what;
    }
}

TEST_F(CursorPlacement, RowsOutsideTheTextWindowFailExceptTheLast) {
    screen(12);
    set_text_window(5, 10, GIVEN);
    const struct {
        int32_t row;
        uint32_t error;
    } cases[] = {{4, ILLEGAL}, {5, 0}, {10, 0}, {11, ILLEGAL}, {29, ILLEGAL}, {30, 0}};
    for (const auto& c : cases) {
        locate(c.row, 0, 0, 0, 0, ROW);
        EXPECT_EQ(take_error(), static_cast<int32_t>(c.error)) << "row " << c.row;
    }
}

TEST_F(CursorPlacement, ThePendingWrapIsClearedByAMoveAndShownByABarePlacement) {
    struct Case {
        const char* what;
        uint8_t before;
        int32_t presence;
        uint8_t after;
    };
    // wrap_pending 0 means none, 1 pending and 2 shown on the next line, as the case names give. A
    // call giving neither row nor column turns 1 into 2. Giving either one clears it to 0.
    const Case cases[] = {
        {"bare placement shows it on the next line", 1, VISIBLE, 2},
        {"no arguments at all", 1, 0, 2},
        {"a row clears it", 1, ROW, 0},
        {"a column clears it", 2, COLUMN, 0},
        {"already shown stays shown", 2, VISIBLE, 2},
        {"none stays none", 0, VISIBLE, 0},
    };
    screen(12);
    for (const Case& c : cases) {
        page(0).wrap_pending = c.before;
        // Row 3 and column 4 count only when their bits are in presence, so the bare cases leave
        // the cursor where it was.
        locate(3, 4, 1, 0, 0, c.presence);
        ASSERT_EQ(take_error(), 0) << c.what;
        EXPECT_EQ(page(0).wrap_pending, c.after) << c.what;
    }
}

TEST_F(CursorPlacement, VisibilityAndShapeGoToEveryScreenPage) {
    screen(12);
    ensure_page(1);
    ensure_page(2);
    // This makes page 2 the write page, as the stop check below relies on.
    set_screen_mode(0, 0, 2, 0, 0, SCREEN_ACTIVE_PAGE_GIVEN | SCREEN_VISUAL_PAGE_GIVEN);
    page(2).cursor_stop = 9;
    // Stop is not given, yet every screen page ends with stop 9. The write page's whole shape,
    // start and stop, is copied to every page.
    locate(0, 0, 1, 3, 0, VISIBLE | START);
    ASSERT_EQ(take_error(), 0);
    for (int32_t n = 0; n <= 2; ++n) {
        EXPECT_EQ(page(n).cursor_visible, 1) << "page " << n;
        EXPECT_EQ(page(n).cursor_start, 3) << "page " << n;
        EXPECT_EQ(page(n).cursor_stop, 9) << "page " << n << " takes the write page's stop";
    }

    // An image that is not a screen page keeps its cursor to itself.
    const ImageHandle handle = create_image(80, 25, 0, GIVEN);
    set_dest(handle);
    // With a plain image as the destination, only that image's cursor changes. The screen pages
    // keep visible 1 and start 3.
    locate(0, 0, 0, 5, 6, VISIBLE | START | STOP);
    ASSERT_EQ(take_error(), 0);
    EXPECT_EQ(image(handle).cursor_start, 5);
    EXPECT_EQ(page(0).cursor_visible, 1);
    EXPECT_EQ(page(0).cursor_start, 3);
}

TEST_F(CursorPlacement, TheFirstRowBelowTheStartUpScreenMakesItTallKeepingItsText) {
    // Cells at 0xB8000 in low memory are two bytes each and 160 bytes per row, so row 25 starts at
    // 24 * 160.
    std::memcpy(low_memory + 0xB8000,
                "H\x1E"
                "i\x1E",
                4);
    std::memcpy(low_memory + 0xB8000 + 24 * 160, "E\x1F", 2);  // row 25
    set_color(14, 1, 0, FG | BG);
    // No screen statement was run, so the page is still the start-up screen. Row 26 lies below its
    // 25 rows.
    locate(26, 3, 0, 0, 0, ROW | COLUMN);
    ASSERT_EQ(take_error(), 0);
    const ImageRecord& p = *write_page.image;
    // The page stays screen page 0 at the same address, doubled to 50 rows with the old cells and
    // the colours just set kept.
    EXPECT_EQ(write_page.slot, page_table.slots[0]);
    EXPECT_EQ(p.width, 80);
    EXPECT_EQ(p.height, 50);
    EXPECT_EQ(video_address(p), 0xB8000);
    EXPECT_EQ(cell_at(p, 1, 1), 0x1E48);
    EXPECT_EQ(cell_at(p, 1, 2), 0x1E69);
    EXPECT_EQ(cell_at(p, 25, 1), 0x1F45);
    EXPECT_EQ(cell_at(p, 26, 1), BLANK_CELL) << "rows below the old screen start blank";
    EXPECT_EQ(p.cursor_row, 26);
    EXPECT_EQ(p.cursor_col, 3);
    EXPECT_EQ(p.fg, 14);
    EXPECT_EQ(p.bg, 1u);
    // The switch disarms itself, which is why it can happen only once.
    EXPECT_EQ(auto_tall_text, 0);
}

TEST_F(CursorPlacement, TheTallSwitchHappensAtMostOnce) {
    struct Case {
        const char* what;
        void (*before)();
        int32_t row, column, presence;
    };
    const Case cases[] = {
        {"after a screen-mode statement",
         [] {
             set_screen_mode(12, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
             set_screen_mode(0, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
         },
         26, 0, ROW},
        {"after the switch and back",
         [] {
             locate(26, 0, 0, 0, 0, ROW);
             set_width(0, 80, 25, WIDTH_COLUMNS_GIVEN | WIDTH_ROWS_GIVEN);
         },
         26, 0, ROW},
        {"after a row above 50 failed", [] { locate(51, 0, 0, 0, 0, ROW); }, 26, 0, ROW},
        {"after a bad column failed", [] { locate(26, 81, 0, 0, 0, ROW | COLUMN); }, 26, 0, ROW},
    };
    for (const Case& c : cases) {
        // Each case restarts from the start-up screen, so the switch is armed before the case's
        // action runs.
        screen_start_up();
        c.before();
        // Errors from the action are discarded so the check below sees only the row-26 call.
        take_error();
        locate(c.row, c.column, 0, 0, 0, c.presence);
        EXPECT_EQ(take_error(), static_cast<int32_t>(ILLEGAL)) << c.what;
        // Every action in the table disarms the switch, including a failed placement. Row 26 then
        // fails and the page keeps 25 rows.
        EXPECT_EQ(image_text_rows(*write_page.image), 25) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// The text window
// ---------------------------------------------------------------------------------------

TEST_F(TextWindow, BoundsMustLieOnThePageInOrder) {
    struct Case {
        int32_t top, bottom;
        uint32_t error;
    };
    // Top must be at least 1, bottom at most 30 in mode 12, and top no greater than bottom. A
    // one-row window at 30 is allowed.
    const Case cases[] = {
        {0, 10, ILLEGAL}, {1, 31, ILLEGAL}, {6, 5, ILLEGAL}, {-1, 5, ILLEGAL},
        {1, 30, 0},       {30, 30, 0},      {7, 9, 0},
    };
    screen(12);
    for (const Case& c : cases) {
        ImageRecord& p = page(0);
        // Sentinels reset every case. A successful call puts the cursor at the new top, column 1,
        // and clears any pending wrap. A failed call changes none of these.
        p.text_top = 2;
        p.text_bottom = 3;
        p.cursor_row = 3;
        p.cursor_col = 9;
        p.wrap_pending = 1;
        set_text_window(c.top, c.bottom, GIVEN);
        EXPECT_EQ(take_error(), static_cast<int32_t>(c.error)) << c.top << "-" << c.bottom;
        const bool set = c.error == 0;
        EXPECT_EQ(p.text_top, set ? c.top : 2) << c.top << "-" << c.bottom;
        EXPECT_EQ(p.text_bottom, set ? c.bottom : 3) << c.top << "-" << c.bottom;
        EXPECT_EQ(p.cursor_row, set ? c.top : 3) << c.top << "-" << c.bottom;
        EXPECT_EQ(p.cursor_col, set ? 1 : 9) << c.top << "-" << c.bottom;
        EXPECT_EQ(p.wrap_pending, set ? 0 : 1) << c.top << "-" << c.bottom;
    }
}

TEST_F(TextWindow, WithoutArgumentsTheWholePageScrolls) {
    ImageRecord& p = page(0);
    set_text_window(5, 6, GIVEN);
    // On the fixture's text page a bare call sets the window to rows 1-25, one more than a fresh
    // page's 24.
    set_text_window(0, 0, OMITTED);
    EXPECT_EQ(p.text_top, 1);
    EXPECT_EQ(p.text_bottom, 25) << "one row more than a fresh page";
    EXPECT_EQ(p.cursor_row, 1);

    p.pixels[0] = 'A';
    // 2 * 80 bytes is the start of row 2, since each of the 80 cells takes two bytes.
    p.pixels[2 * 80] = 'B';
    locate(25, 1, 0, 0, 0, ROW | COLUMN);
    // A newline on row 25 scrolls rows 1-25 up by one. Row 2's 'B' moves into row 1 and the cursor
    // stays on 25.
    print_newline();
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(p.pixels[0], 'B') << "row 1 scrolled away";
    EXPECT_EQ(p.cursor_row, 25);
}
