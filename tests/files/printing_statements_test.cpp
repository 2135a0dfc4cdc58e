// The printing statements' rules that need no print server and no desktop: the stretching
// copy, handles, and the page flags when no printer answers. Also run under Wine.
#include <cstdlib>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/printing.h"
#include "runtime/strings/strings.h"
#include "tests/screen/screen_fixture.h"

namespace {

// Exercises the printing statements through the ScreenTest fixture, with CUPS_SERVER pointed at a
// socket path where nothing listens on platforms other than Windows. The printer tests read
// printer_page_pending after each call: a form feed clears it even with no server answering, text
// leaves it set, and printer_page_flush clears it. The desktop statements are checked per
// platform: without DISPLAY a capture gives a blank image of fixed size, on Windows an opaque 100
// by 100 one clamped to the desktop. The StretchCopy tests call stretch_positions and stretch_copy
// directly, checking which source index each destination pixel takes and how palette and
// transparent pixels are written.
class PrintingStatements : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
#ifndef _WIN32
        // A socket path where nothing listens, so that a print server of the machine's
        // own never takes these pages.
        setenv("CUPS_SERVER", "/nonexistent/gravewick/cups.sock", 1);
#endif
    }
};

TEST_F(PrintingStatements, AnInvalidNegativeHandleRaises258) {
    // -12345 names no image, so the call sets ERROR_INVALID_HANDLE instead of printing.
    print_image(-12345);
    EXPECT_EQ(take_error(), ERROR_INVALID_HANDLE);
}

TEST_F(PrintingStatements, WithoutAPrinterAFormFeedStillClearsThePendingPage) {
    // No server is named that could answer: the page goes nowhere, and says so.
    StrDesc* text = string_from_cstring("NOWHERE\x0c");
    // The text ends in a form feed and no line end follows, so the form feed is the last thing
    // sent and ends the page.
    print_to_printer(text, WITHOUT_LINE_END);
    string_free(text);
    EXPECT_FALSE(error_pending());
    EXPECT_EQ(printer_page_pending.load(), 0);
    text = string_from_cstring("STILL NOWHERE");
    print_to_printer(text, WITH_LINE_END);
    string_free(text);
    // Text without a form feed leaves the page pending until something sends it.
    EXPECT_EQ(printer_page_pending.load(), 1);
    printer_page_flush();
    EXPECT_EQ(printer_page_pending.load(), 0);
}

// The stretching copy's mapping and pixel rules, without a printer.
#ifndef _WIN32
TEST_F(PrintingStatements, WithoutADisplayTheDesktopStatementsDoNothing) {
    unsetenv("DISPLAY");
    // The capture's corner lies past the screen's top left; image handles come back below -1, and
    // image_at takes their negation.
    const ImageHandle captured = capture_screen(-10, -10, 99, 99, GIVEN);
    ASSERT_LT(captured, -1);
    const ImageRecord& image = *image_at(-captured);
    EXPECT_EQ(image.width, BLANK_CAPTURE_WIDTH);
    EXPECT_EQ(image.height, BLANK_CAPTURE_HEIGHT);
    EXPECT_EQ(image.bits_per_pixel, 32);
    // The length 7 keeps the NUL byte and the "H" after it in the string.
    StrDesc* text = string_from_literal("typed\0H", 7);
    screen_type(text);
    string_free(text);
    screen_click(10, 10);
    EXPECT_FALSE(error_pending());
}
#else
TEST_F(PrintingStatements, ACaptureOverTheDesktopsCornerIsClampedAndOpaque) {
    const ImageHandle captured = capture_screen(-10, -10, 99, 99, GIVEN);
    ASSERT_LT(captured, -1);
    const ImageRecord& image = *image_at(-captured);
    EXPECT_EQ(image.width, 100);
    EXPECT_EQ(image.height, 100);
    const auto* pixels = reinterpret_cast<const uint32_t*>(image.pixels);
    for (size_t i = 0; i < 100 * 100; ++i)
        ASSERT_EQ(pixels[i] >> 24, 0xFFu) << "pixel " << i;
    // The key table's bytes and a click go to the desktop without a failure.
    StrDesc* text = string_from_literal("a\0H\x01", 4);
    screen_type(text);
    string_free(text);
    screen_click(1, 1);
    EXPECT_FALSE(error_pending());
}
#endif

TEST(StretchCopy, SixHundredFortyColumnsOntoFourThousandEightHundredTakeSevenOrEightEach) {
    std::vector<int32_t> positions(4800);
    // 4800 / 640 = 7.5, so each source column is used 7 or 8 times and the positions never go
    // down.
    stretch_positions(640, 4800, positions.data());
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 639);
    std::vector<int32_t> taken(640, 0);
    for (size_t i = 0; i < positions.size(); ++i) {
        ASSERT_GE(positions[i], 0);
        ASSERT_LE(positions[i], 639);
        if (i > 0) {
            ASSERT_LE(positions[i - 1], positions[i]) << "at " << i;
        }
        ++taken[static_cast<size_t>(positions[i])];
    }
    for (size_t column = 0; column < taken.size(); ++column) {
        EXPECT_TRUE(taken[column] == 7 || taken[column] == 8)
            << "source column " << column << " took " << taken[column];
    }
}

TEST(StretchCopy, PositionsFollowTheStatedSteps) {
    struct Case {
        int32_t source;
        int32_t destination;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {2, 4, {0, 0, 1, 1}},
        {4, 2, {0, 3}},
        {3, 1, {0}},  // one destination pixel: the step is 0
        {1, 3, {0, 0, 0}},
        {3, 5, {0, 0, 1, 2, 2}},  // -0.499999 + 0.7499995, and so on: 0.25, 1.0, 1.75
    };
    for (const Case& c : cases) {
        std::vector<int32_t> positions(static_cast<size_t>(c.destination));
        stretch_positions(c.source, c.destination, positions.data());
        EXPECT_EQ(positions, c.expected) << c.source << " onto " << c.destination;
    }
}

TEST(StretchCopy, IndexedPixelsAreLookedUpAndTheTransparentIndexIsSkipped) {
    const uint8_t indexes[] = {1, 2, 3, 2};
    uint32_t palette[256] = {};
    palette[1] = 0xFF111111;
    palette[2] = 0xFF222222;
    palette[3] = 0xFF333333;
    StretchSource source;
    source.pixels = indexes;
    source.width = 2;
    source.height = 2;
    source.bytes_per_pixel = 1;
    source.palette = palette;
    // Index 2 is transparent, so the output pixels that take it keep the zero they started with.
    source.transparent = 2;
    uint32_t out[4] = {};
    stretch_copy(source, out, 2, 2);
    EXPECT_EQ(out[0], 0xFF111111u);
    EXPECT_EQ(out[1], 0u);
    EXPECT_EQ(out[2], 0xFF333333u);
    EXPECT_EQ(out[3], 0u);
    const uint32_t direct[] = {0x12345678, 0x9ABCDEF0};
    // Only pixels, width and height are set; with the rest left at their defaults, 4-byte pixels
    // are copied as they are, each twice when widened from 2 to 4.
    StretchSource wide;
    wide.pixels = reinterpret_cast<const uint8_t*>(direct);
    wide.width = 2;
    wide.height = 1;
    uint32_t stretched[4] = {};
    stretch_copy(wide, stretched, 4, 1);
    EXPECT_EQ(stretched[0], 0x12345678u);
    EXPECT_EQ(stretched[1], 0x12345678u);
    EXPECT_EQ(stretched[2], 0x9ABCDEF0u);
    EXPECT_EQ(stretched[3], 0x9ABCDEF0u);
}

}  // namespace
