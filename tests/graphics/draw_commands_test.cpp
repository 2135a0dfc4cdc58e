/*
 * Tests draw_commands, which runs a string of pen commands on the destination page, starting from
 * its graphics cursor. DrawTest gives each case a fresh 200 × 200 page, mode 12 unless given,
 * cleared to 0, with colour 15 and the cursor at (100, 100). End points and lit pixels can
 * therefore be checked against fixed numbers. Numbers and nested strings can be references into
 * the data segment: a type byte and a 16-bit offset. place and place_string lay out the values and
 * string records those references point at. Refused commands leave error 5, and overflowing ones
 * error 6.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/graphics/graphics.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"
#include "tests/screen/pixel_checks.h"
#include "tests/screen/screen_fixture.h"

namespace {

class DrawTest : public ScreenTest {
protected:
    ImageRecord& sheet(int32_t mode = 12, int32_t width = 200, int32_t height = 200) {
        const ImageHandle handle = create_image(width, height, mode, GIVEN);
        set_dest(handle);
        set_source(handle);
        ImageRecord& im = *write_page.image;
        fill_pixels(im, 0);
        im.draw_colour = 15;
        im.gfx_x = 100;
        im.gfx_y = 100;
        return im;
    }
    static void draw(const std::string& commands) {
        // The length comes from the std::string, so zero bytes inside a reference stay part of the
        // commands.
        draw_commands(string_from_literal(commands.data(), static_cast<int32_t>(commands.size())));
    }
    // Places bytes at offset of the data segment.
    static void place(uint32_t offset, const void* bytes, size_t count) {
        std::memcpy(low_memory + DATA_SEGMENT_LINEAR + offset, bytes, count);
    }
    // A reference of type to offset, as the statement's strings carry it.
    static std::string reference(uint8_t type, uint16_t offset) {
        // Low byte first, so reference(3, 0x2004) is the bytes 3, 0x04, 0x20.
        return std::string{static_cast<char>(type), static_cast<char>(offset & 0xFF),
                           static_cast<char>(offset >> 8)};
    }
    // A string record at record for text placed at text_offset.
    static void place_string(uint16_t record, uint16_t text_offset, const std::string& text) {
        place(text_offset, text.data(), text.size());
        // A string record is two 16-bit words: the text's length, then its offset.
        const uint16_t words[2] = {static_cast<uint16_t>(text.size()), text_offset};
        place(record, words, sizeof words);
    }
};

using Pixels = std::vector<std::pair<int32_t, int32_t>>;

// Both ends are included.
Pixels row_of(int32_t x1, int32_t x2, int32_t y) {
    Pixels p;
    for (int32_t x = x1; x <= x2; ++x)
        p.emplace_back(x, y);
    return p;
}

using DrawMoves = DrawTest;
using DrawNumbers = DrawTest;
using DrawErrors = DrawTest;

}  // namespace

TEST_F(DrawMoves, TheEightDirectionsAndPointsMoveFromTheCursor) {
    struct Case {
        const char* commands;
        float end_x;
        float end_y;
        size_t lit;
    };
    // 'R10' lights both its ends, 11 pixels. 'M20,30' from (100, 100) spans 80 across and 70 up,
    // so it lights 81 pixels. In 'R2;R 2' the two lines share (102, 100), giving 3 + 3 - 1 = 5. 'm
    // -2 , +3' shows that lower case and spaces are accepted and that a signed point is relative.
    const Case cases[] = {
        {"R10", 110, 100, 11},   {"E10", 110, 90, 11}, {"BM+5,5", 105, 105, 0},
        {"U3", 100, 97, 4},      {"D3", 100, 103, 4},  {"L3", 97, 100, 4},
        {"F2", 102, 102, 3},     {"G2", 98, 102, 3},   {"H2", 98, 98, 3},
        {"M20,30", 20, 30, 81},  {"r5", 105, 100, 6},  {"m -2 , +3", 98, 103, 4},
        {"R2;R 2", 104, 100, 5}, {"", 100, 100, 0},
    };
    for (const Case& c : cases) {
        ImageRecord& im = sheet();
        draw(c.commands);
        ASSERT_EQ(take_error(), 0) << c.commands;
        EXPECT_EQ(im.gfx_x, c.end_x) << c.commands;
        EXPECT_EQ(im.gfx_y, c.end_y) << c.commands;
        EXPECT_EQ(lit_pixels(im).size(), c.lit) << c.commands;
    }
}

TEST_F(DrawMoves, NoMoveReturnsThePenAfterTheLine) {
    ImageRecord& im = sheet();
    // N returns the cursor to (100, 100) after U10, so R10 starts there and ends at 110.
    draw("NU10R10");
    Pixels expected;
    for (int32_t y = 90; y < 100; ++y)
        expected.emplace_back(100, y);
    const Pixels right = row_of(100, 110, 100);
    expected.insert(expected.end(), right.begin(), right.end());
    EXPECT_EQ(lit_pixels(im), expected);
    EXPECT_EQ(im.gfx_x, 110.0f);
}

TEST_F(DrawMoves, TheAspectOfMode13ShortensTurnedMoves) {
    ImageRecord& im = sheet(13);
    // The horizontal R12 is not scaled and lights all 13 pixels; only turned moves are shortened.
    draw("R12");
    EXPECT_EQ(lit_pixels(im), row_of(100, 112, 100));
    fill_pixels(im, 0);
    im.gfx_x = 100;
    im.gfx_y = 100;
    draw("TA90R12");
    EXPECT_EQ(take_error(), 0);
    Pixels up;
    for (int32_t y = 90; y <= 100; ++y)
        up.emplace_back(100, y);
    EXPECT_EQ(lit_pixels(im), up) << "12 x 5/6 = 10 pixels up";
    EXPECT_EQ(im.draw_angle, 90.0);
}

TEST_F(DrawMoves, ScaleMultipliesEveryMoveAndZeroDrawsOnlyThePen) {
    ImageRecord& im = sheet();
    // S8 gives draw_scale 2.0, so R10 draws 20 pixels, from 100 to 120.
    draw("S8R10");
    EXPECT_EQ(lit_pixels(im), row_of(100, 120, 100));
    EXPECT_EQ(im.draw_scale, 2.0);
    fill_pixels(im, 0);
    // fill_pixels leaves the cursor at 120. With scale 0, R10 moves nowhere and lights only (120,
    // 100).
    draw("S0R10");
    EXPECT_EQ(lit_pixels(im), row_of(120, 120, 100));
    EXPECT_EQ(take_error(), 0);
}

TEST_F(DrawMoves, AngleCommandsTurnTheFigureAndAModeChangeOrClearingResetsThem) {
    ImageRecord& im = sheet();
    draw("A1R5");
    EXPECT_EQ(im.gfx_x, 100.0f);
    EXPECT_EQ(im.gfx_y, 95.0f) << "a quarter turn makes right point up";
    // From (100, 95), A2 makes R5 point left, ending at 95.
    draw("A2R5");
    EXPECT_EQ(im.gfx_x, 95.0f);
    // screen(12) makes a new page, and im still refers to the old one, so write_page.image is read
    // from here on.
    screen(12);
    EXPECT_EQ(write_page.image->draw_angle, 0.0);
    EXPECT_EQ(write_page.image->draw_scale, 1.0);
    draw("TA30S8");
    EXPECT_EQ(write_page.image->draw_angle, 30.0);
    clear_screen(0, 0, 0);
    EXPECT_EQ(write_page.image->draw_angle, 0.0) << "clearing resets the angle";
    EXPECT_EQ(write_page.image->draw_scale, 1.0) << "and the scale";
}

TEST_F(DrawMoves, PaintFillsAndItsColourHoldsForTheRestOfTheCallOnly) {
    ImageRecord& im = sheet();
    // The square's border runs from 90 to 110 in colour 15. BM+5,5 moves inside to (95, 95), where
    // P2,15 fills with 2 up to the border. BM+20,20 then reaches (115, 115), and R3 draws from 115
    // to 118, still in colour 2.
    draw("BM90,90 C15 R20 D20 L20 U20 BM+5,5 P2,15 BM+20,20 R3");
    ASSERT_EQ(take_error(), 0);
    EXPECT_EQ(pixel_of(im, 100, 100), 2u) << "the inside is filled";
    EXPECT_EQ(pixel_of(im, 90, 100), 15u) << "the border stays";
    EXPECT_EQ(pixel_of(im, 80, 100), 0u) << "the outside stays";
    EXPECT_EQ(pixel_of(im, 117, 115), 2u) << "the line after P takes the fill colour";
    EXPECT_EQ(im.draw_colour, 15u);
    // From (118, 115) the new call draws to 121 in colour 15.
    draw("R3");
    EXPECT_EQ(pixel_of(im, 121, 115), 15u) << "the next call starts with the page's colour";
}

TEST_F(DrawMoves, ThePenFollowsTheWindowMappingAndMapsBack) {
    ImageRecord& im = sheet();
    // The cursor is kept in window units. (8, 8) maps to pixel (100, 100), the 10 pixels drawn go
    // right to 110, and the cursor then moves by 10 / window_scale_x units.
    set_view(20, 20, 179, 179, 0, 0, VIEW_COORDINATES_GIVEN);
    set_window(0, 0, 16, 16, WINDOW_COORDINATES_GIVEN | WINDOW_SCREEN_ORIENTATION);
    im.gfx_x = 8;
    im.gfx_y = 8;
    draw("R10");
    ASSERT_EQ(take_error(), 0);
    EXPECT_EQ(pixel_of(im, 100, 100), 15u);
    EXPECT_EQ(pixel_of(im, 110, 100), 15u);
    EXPECT_FLOAT_EQ(im.gfx_x, 8 + 10 / im.window_scale_x) << "mapped back through the window";
    EXPECT_EQ(im.gfx_y, 8.0f);
}

TEST_F(DrawNumbers, SignsFractionsAndReferencesOfEveryType) {
    const int8_t i8 = -3;
    const uint8_t u8 = 200;
    const int16_t i16 = -300;
    const uint16_t u16 = 40000;
    const int32_t i32 = -70000;
    const uint32_t u32 = 3000000000u;
    const int64_t i64 = -5;
    const uint64_t u64 = 6;
    const float single = 2.5f;
    const double dbl = 7.25;
    const uint8_t extended[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40};  // 3.0
    place(0x1000, &i8, 1);
    place(0x1010, &u8, 1);
    place(0x1020, &i16, 2);
    place(0x1030, &u16, 2);
    place(0x1040, &i32, 4);
    place(0x1050, &u32, 4);
    place(0x1060, &i64, 8);
    place(0x1070, &u64, 8);
    place(0x1080, &single, 4);
    place(0x1090, &dbl, 8);
    place(0x10A0, extended, 10);
    struct Case {
        std::string number;
        double angle;
    };
    // Spaces inside a number are skipped. Each reference's type code is paired with a value of
    // matching C type at its offset, so the angle read back equals that value.
    const Case cases[] = {
        {"12", 12},
        {" 1 2", 12},
        {"-4.5", -4.5},
        {"+.25", 0.25},
        {"=" + reference(1, 0x1000), -3},
        {"=" + reference(129, 0x1010), 200},
        {"=" + reference(2, 0x1020), -300},
        {"=" + reference(130, 0x1030), 40000},
        {"=" + reference(20, 0x1040), -70000},
        {"=" + reference(148, 0x1050), 3000000000.0},
        {"=" + reference(5, 0x1060), -5},
        {"=" + reference(133, 0x1070), 6},
        {"=" + reference(4, 0x1080), 2.5},
        {"=" + reference(8, 0x1090), 7.25},
        {"=" + reference(6, 0x10A0), 3},
    };
    for (const Case& c : cases) {
        ImageRecord& im = sheet();
        draw("TA" + c.number);
        ASSERT_EQ(take_error(), 0) << c.angle;
        EXPECT_DOUBLE_EQ(im.draw_angle, c.angle);
    }
}

TEST_F(DrawNumbers, RunsNestedStringsThroughTheirRecords) {
    ImageRecord& im = sheet();
    place_string(0x2000, 0x3000, "R5");
    // The outer X runs record 0x2004. Its text runs record 0x2000's R5 and then D5, and the outer
    // string finishes with L5. The cursor goes (105, 100), then (105, 105), then (100, 105).
    place_string(0x2004, 0x3010, "X" + reference(3, 0x2000) + "D5");
    draw("X" + reference(3, 0x2004) + "L5");
    ASSERT_EQ(take_error(), 0);
    EXPECT_EQ(im.gfx_x, 100.0f);
    EXPECT_EQ(im.gfx_y, 105.0f);
    EXPECT_EQ(pixel_of(im, 105, 103), 15u);
}

TEST_F(DrawErrors, BadCommandsFailWith5AndLeaveTheCursor) {
    place(0xFFFE, "\x01\x00", 2);
    // Every case is refused with error 5. 'R10Z' is refused only after R10 has drawn its line,
    // when it meets Z.
    const std::string cases[] = {
        "A4",
        "C1.5",
        "R5.",
        "R-",
        "M5",
        "M5,",
        "TB",
        "S-1",
        "Q",
        "P2",
        "R=",
        "R=" + reference(7, 0),
        "R=" + reference(8, 0xFFFA),
        "X" + reference(4, 0),
        "X" + reference(3, 0xFFFE),
        "X\x03",
        "A",
        "C",
        "C1.",
        "R10Z",
    };
    for (const std::string& c : cases) {
        ImageRecord& im = sheet();
        draw(c);
        EXPECT_EQ(take_error(), 5) << c;
        // The cursor is back at (100, 100) even for 'R10Z', whose line stays, as the check after
        // the loop shows.
        EXPECT_EQ(im.gfx_x, 100.0f) << c;
        EXPECT_EQ(im.gfx_y, 100.0f) << c;
    }
    ImageRecord& im = sheet();
    draw("R10Z");
    take_error();
    EXPECT_EQ(pixel_of(im, 110, 100), 15u) << "what was drawn before the error stays";
}

TEST_F(DrawErrors, AStringThatRunsItselfOverflowsAfter8192Levels) {
    ImageRecord& im = sheet();
    // Each level draws R1 before going a level deeper, so the line reaches the page's right edge
    // at 199. After error 6, the cursor is put back to 100.
    place_string(0x2000, 0x3000, "R1X" + reference(3, 0x2000));
    draw("X" + reference(3, 0x2000));
    EXPECT_EQ(take_error(), 6);
    EXPECT_EQ(im.gfx_x, 100.0f);
    EXPECT_EQ(pixel_of(im, 199, 100), 15u) << "8,192 levels drew 8,192 pixels to the right";
}

TEST_F(DrawErrors, StringsThatEachRunTheNextTwiceEndInOverflow) {
    struct Case {
        const char* why;
        const char* last;
        int32_t strings;
    };
    const Case cases[] = {
        {"2^40 short moves", "BR0", 40},
        {"2^12 fills of the page", "P1,2", 12},
    };
    // Each string runs the next one twice, so n strings expand to 2^n copies of last while nesting
    // only n deep, far below 8,192. Error 6 here therefore cannot come from depth alone.
    for (const Case& c : cases) {
        ImageRecord& im = sheet();
        for (int32_t i = 0; i < c.strings; ++i) {
            // Records are 4 bytes apart from 0x2000, and texts are 16 bytes apart from 0x4000.
            // Each doubled text is at most 8 bytes, so none overlaps the next.
            const auto record = static_cast<uint16_t>(0x2000 + 4 * i);
            const std::string next =
                i == c.strings - 1 ? c.last : "X" + reference(3, static_cast<uint16_t>(record + 4));
            place_string(record, static_cast<uint16_t>(0x4000 + 16 * i), next + next);
        }
        draw("X" + reference(3, 0x2000));
        EXPECT_EQ(take_error(), 6) << c.why;
        EXPECT_EQ(im.gfx_x, 100.0f) << c.why;
    }
}

TEST_F(DrawErrors, ATextPageFailsBeforeAnythingIsDrawn) {
    screen(0);
    draw("R10");
    EXPECT_EQ(take_error(), 5);
}
