/*
 * Tests get_block and put_block, which copy a rectangle of an image page into a byte block and
 * back. A block opens with a four-byte header: a little-endian width word, then a height word. Its
 * rows follow, each padded to whole bytes, and on 4-bit pages each row is split into one run per
 * plane. BlockTest gives each test a fresh page, cleared to 0, that is both source and
 * destination. It reads and writes pixels directly, so the expectations do not depend on other
 * graphics calls. A refused call leaves error 5 for take_error.
 */
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "runtime/graphics/graphics.h"
#include "tests/screen/pixel_checks.h"
#include "tests/screen/screen_fixture.h"

namespace {

// One page of every depth a block can have.
struct Depth {
    // mode is passed to create_image. bits is the bits per pixel that block_size expects for that
    // page.
    int32_t mode;
    int32_t bits;
};

constexpr Depth DEPTHS[] = {{2, 1}, {1, 2}, {12, 4}, {13, 8}, {32, 32}};

class BlockTest : public ScreenTest {
protected:
    // Makes a width × height page of the given mode, points both destination and source at it and
    // clears it to 0. The returned record is the page that get_block and put_block then act on.
    ImageRecord& sheet(int32_t mode, int32_t width = 40, int32_t height = 30) {
        const ImageHandle handle = create_image(width, height, mode, GIVEN);
        set_dest(handle);
        set_source(handle);
        ImageRecord& im = *write_page.image;
        fill_pixels(im, 0);
        return im;
    }
    // The whole vector is the block, and bytes_to_end is its size. A block too small for its
    // rectangle is therefore refused.
    static ArrayElementBytes block_of(std::vector<uint8_t>& bytes) {
        return {bytes.data(), static_cast<int32_t>(bytes.size())};
    }
    // Row by row, so pixel (x, y) is at index y × width + x.
    static std::vector<uint32_t> pixels(const ImageRecord& im) {
        std::vector<uint32_t> all;
        for (int32_t y = 0; y < im.height; ++y) {
            for (int32_t x = 0; x < im.width; ++x)
                all.push_back(pixel_of(im, x, y));
        }
        return all;
    }
    static void set_pixel(ImageRecord& im, int32_t x, int32_t y, uint32_t value) {
        // Writes straight into the pixel buffer. Four-byte pixels are stored whole; one-byte
        // pixels are masked by colour_mask, so a random 32-bit value on an indexed page keeps only
        // the bits its depth has.
        const size_t at = static_cast<size_t>(y) * im.width + x;
        if (im.bytes_per_pixel == 4) {
            reinterpret_cast<uint32_t*>(im.pixels)[at] = value;
        } else {
            im.pixels[at] = static_cast<uint8_t>(value & im.colour_mask);
        }
    }
    // Draws every value from the caller's seeded generator, so each test repeats exactly.
    static void scramble(ImageRecord& im, std::mt19937& random) {
        for (int32_t y = 0; y < im.height; ++y) {
            for (int32_t x = 0; x < im.width; ++x)
                set_pixel(im, x, y, random());
        }
    }
};

using BlockLayout = BlockTest;
using BlockRoundTrip = BlockTest;
using BlockPut = BlockTest;
using BlockErrors = BlockTest;

}  // namespace

TEST_F(BlockLayout, EachDepthLaysOutItsRowsByteForByte) {
    struct Case {
        int32_t mode;
        int32_t width;
        int32_t height;
        std::vector<uint32_t> values;  // row by row
        std::vector<uint8_t> bytes;
    };
    // The first header word is 10 for mode 2 (10 pixels × 1 bit), 10 for mode 1 (5 × 2), 10 for
    // mode 12 (10 pixels, one bit per plane), 24 for mode 13 (3 × 8) and 2 for mode 32 (2 pixels).
    // In mode 12 a row holds planes 0 to 3 in turn. Pixels 0, 4 and 9 have bit 0 set, which gives
    // 1000100001, padded to the bytes 0x88 0x40.
    const Case cases[] = {
        {2,
         10,
         2,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
         {10, 0, 2, 0, 0x80, 0x40, 0x40, 0x00}},
        {1, 5, 1, {1, 2, 3, 0, 2}, {10, 0, 1, 0, 0x6C, 0x80}},
        {12,
         10,
         1,
         {1, 2, 4, 8, 15, 0, 0, 0, 0, 3},
         {10, 0, 1, 0, 0x88, 0x40, 0x48, 0x40, 0x28, 0x00, 0x18, 0x00}},
        {13, 3, 1, {7, 200, 0}, {24, 0, 1, 0, 7, 200, 0}},
        {32,
         2,
         1,
         {0xFF112233, 0x80445566},
         {2, 0, 1, 0, 0x33, 0x22, 0x11, 0xFF, 0x66, 0x55, 0x44, 0x80}},
    };
    for (const Case& c : cases) {
        ImageRecord& im = sheet(c.mode);
        // Values are placed from (3, 4) row by row. For example, i = 9 with width 5 lands at (7,
        // 5).
        for (int32_t i = 0; i < static_cast<int32_t>(c.values.size()); ++i)
            set_pixel(im, 3 + i % c.width, 4 + i / c.width, c.values[i]);
        // Three spare 0xEE bytes catch any write past the expected length.
        std::vector<uint8_t> block(c.bytes.size() + 3, 0xEE);
        get_block(3, 4, 3 + c.width - 1, 4 + c.height - 1, block_of(block), 0, 0);
        ASSERT_EQ(take_error(), 0) << "mode " << c.mode;
        EXPECT_EQ(block_size(im.bits_per_pixel, c.width, c.height),
                  static_cast<int64_t>(c.bytes.size()));
        const std::vector<uint8_t> written(block.begin(), block.begin() + c.bytes.size());
        EXPECT_EQ(written, c.bytes) << "mode " << c.mode;
        EXPECT_EQ(block[c.bytes.size()], 0xEE) << "nothing after the block, mode " << c.mode;
    }
}

TEST_F(BlockLayout, AMode12BlockOf10By2Takes20BytesAndRefuses19) {
    sheet(12);
    // 10 × 2 pixels on 4 planes need 4 + 2 rows × 4 planes × 2 bytes = 20 bytes, one more than
    // this block has.
    std::vector<uint8_t> block(19, 0xEE);
    get_block(0, 0, 9, 1, block_of(block), 0, 0);
    EXPECT_EQ(take_error(), 5);
    EXPECT_EQ(block, std::vector<uint8_t>(19, 0xEE)) << "nothing is written";
    block.assign(20, 0xEE);
    get_block(9, 1, 0, 0, block_of(block), 0, 0);
    EXPECT_EQ(take_error(), 0) << "the corners are put in order";
    EXPECT_EQ(block[0], 10);
    EXPECT_EQ(block[2], 2);
}

TEST_F(BlockLayout, PixelsOffTheImageTakeTheFillColourMaskedToTheDepth) {
    ImageRecord& im = sheet(12);
    fill_pixels(im, 5);
    // From (-2, 0) to (5, 1) is 8 × 2 pixels. Each row is 4 planes of one byte, so the block is 4
    // + 8 bytes.
    std::vector<uint8_t> block(4 + 4 * 2 * 1, 0);
    get_block(-2, 0, 5, 1, block_of(block), 0x1A, 0);
    EXPECT_EQ(take_error(), 5) << "without the option the rectangle must lie on the image";
    get_block(-2, 0, 5, 1, block_of(block), 0x1A, GET_MAY_LEAVE_IMAGE);
    ASSERT_EQ(take_error(), 0);
    // The fill 0x1A & 15 = 10 (planes 1 and 3) on the first two pixels of each row, the
    // page's 5 (planes 0 and 2) on the other six.
    const std::vector<uint8_t> expected = {8,    0,    2,    0,    0x3F, 0xC0,
                                           0x3F, 0xC0, 0x3F, 0xC0, 0x3F, 0xC0};
    // In each row, plane 0 is 00111111 = 0x3F and plane 1 is 11000000 = 0xC0, because only the
    // fill has bit 1.
    EXPECT_EQ(block, expected);
}

TEST_F(BlockLayout, RelativePointsFollowTheGraphicsCursor) {
    ImageRecord& im = sheet(13);
    set_pixel(im, 12, 7, 9);
    im.gfx_x = 10;
    im.gfx_y = 5;
    std::vector<uint8_t> block(4 + 9, 0);
    // The first corner is taken from the cursor (10, 5), giving (11, 6). The second is taken from
    // the first, giving (13, 8). The block is therefore 3 × 3, and the cursor ends on the second
    // corner.
    get_block(1, 1, 2, 2, block_of(block), 0, GET_FIRST_RELATIVE | GET_SECOND_RELATIVE);
    ASSERT_EQ(take_error(), 0);
    EXPECT_EQ(block[0], 24) << "(11, 6) to (13, 8): three pixels";
    // Pixel (12, 7) is column 1 of row 1, so it sits at the 4 header bytes + one 3-byte row + 1.
    EXPECT_EQ(block[4 + 3 + 1], 9);
    EXPECT_EQ(im.gfx_x, 13.0f);
    EXPECT_EQ(im.gfx_y, 8.0f);
}

TEST_F(BlockLayout, BlocksLiveInProgramArraysOfAnyShape) {
    ImageRecord& im = sheet(12);
    set_pixel(im, 0, 0, 7);
    const ArrayDimension dims[] = {{0, 3}, {1, 4}};
    ArrayDescriptor* array = array_new(dims, 2);
    const double at[] = {1, 2};  // element 4 of 12: 16 bytes from it to the end
    const ArrayElementBytes block = array_element_bytes(*array, array_element(*array, at));
    ASSERT_EQ(block.bytes_to_end, 16);
    get_block(0, 0, 7, 2, block, 0, 0);
    EXPECT_EQ(take_error(), 0) << "8 x 3 pixels take 4 + 12 bytes";
    // Pixel (0, 0) = 7 has bit 0 set, so the first byte after the header, plane 0, has its top bit
    // set.
    EXPECT_EQ(block.address[4], 0x80);
    get_block(0, 0, 7, 3, block, 0, 0);
    EXPECT_EQ(take_error(), 5) << "a fourth row passes the array's end";
}

TEST_F(BlockRoundTrip, ReplaceRestoresRandomRectanglesOnEveryDepth) {
    std::mt19937 random(21);
    for (const Depth& d : DEPTHS) {
        ImageRecord& im = sheet(d.mode, 61, 37);
        for (int32_t round = 0; round < 40; ++round) {
            scramble(im, random);
            const std::vector<uint32_t> before = pixels(im);
            const int32_t x1 = random() % 61, x2 = random() % 61;
            const int32_t y1 = random() % 37, y2 = random() % 37;
            // Sized for the whole page, so every random rectangle fits.
            std::vector<uint8_t> block(block_size(d.bits, 61, 37));
            get_block(x1, y1, x2, y2, block_of(block), 0, 0);
            ASSERT_EQ(take_error(), 0);
            // The page is scrambled again so that only put_block can bring the old pixels back.
            // Outside the rectangle the new random values remain, so only the rectangle is
            // compared.
            scramble(im, random);
            // The block lands at the rectangle's top-left corner, whatever order the corners came
            // in.
            put_block(std::min(x1, x2), std::min(y1, y2), block_of(block), PUT_REPLACE, 0, 0);
            ASSERT_EQ(take_error(), 0);
            const std::vector<uint32_t> after = pixels(im);
            for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
                for (int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
                    ASSERT_EQ(after[y * 61 + x], before[y * 61 + x])
                        << "depth " << d.bits << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(BlockRoundTrip, XorTwiceRestoresThePageOnEveryDepth) {
    std::mt19937 random(7);
    for (const Depth& d : DEPTHS) {
        ImageRecord& im = sheet(d.mode, 50, 30);
        scramble(im, random);
        std::vector<uint8_t> block(block_size(d.bits, 50, 30));
        // From (3, 2) to (20, 9) is an 18 × 8 block.
        get_block(3, 2, 20, 9, block_of(block), 0, 0);
        ASSERT_EQ(take_error(), 0);
        scramble(im, random);
        const std::vector<uint32_t> before = pixels(im);
        for (const int32_t action : {PUT_XOR, PUT_XOR_CLASSIC}) {
            // At (-4, 25) the block hangs off the left edge and past row 29, so it is drawn only
            // with PUT_MAY_LEAVE_PAGE. Two XORs of the same block cancel out, and this is checked
            // for both XOR actions.
            put_block(-4, 25, block_of(block), action, 0, PUT_MAY_LEAVE_PAGE);
            put_block(-4, 25, block_of(block), action, 0, PUT_MAY_LEAVE_PAGE);
            ASSERT_EQ(take_error(), 0);
            EXPECT_EQ(pixels(im), before) << "depth " << d.bits;
        }
    }
}

TEST_F(BlockPut, EveryActionCombinesOnIndexedAnd32BitPages) {
    struct Case {
        int32_t mode;
        int32_t action;
        uint32_t page;
        uint32_t block;
        uint32_t result;
    };
    // Mode 12 values are 4 bits. PUT_INVERTED draws the inverse of the block, ~6 & 15 = 9,
    // whatever the page held. AND gives 10 & 6 = 2, OR gives 14 and XOR gives 12. In 32 bits, XOR
    // gives 0xFF00FF00 ^ 0x80123456 = 0x7F12CB56.
    const Case cases[] = {
        {12, PUT_REPLACE, 10, 6, 6},
        {12, PUT_INVERTED, 10, 6, 9},
        {12, PUT_AND, 10, 6, 2},
        {12, PUT_OR, 10, 6, 14},
        {12, PUT_XOR, 10, 6, 12},
        {12, PUT_XOR_CLASSIC, 10, 6, 12},
        {13, PUT_INVERTED, 0x0F, 0xF0, 0x0F},
        {32, PUT_REPLACE, 0xFF00FF00, 0x80123456, 0x80123456},
        {32, PUT_INVERTED, 0, 0x80123456, 0x7FEDCBA9},
        {32, PUT_AND, 0xFF00FF00, 0x80123456, 0x80003400},
        {32, PUT_OR, 0xFF00FF00, 0x00123456, 0xFF12FF56},
        {32, PUT_XOR, 0xFF00FF00, 0x80123456, 0x7F12CB56},
    };
    for (const Case& c : cases) {
        ImageRecord& im = sheet(c.mode, 8, 8);
        set_pixel(im, 0, 0, c.block);
        // 64 bytes hold a one-pixel block at every depth.
        std::vector<uint8_t> block(64);
        get_block(0, 0, 0, 0, block_of(block), 0, 0);
        // The block is taken before the fill, so it keeps c.block while the page becomes c.page.
        fill_pixels(im, c.page);
        put_block(2, 3, block_of(block), c.action, 0, 0);
        ASSERT_EQ(take_error(), 0);
        EXPECT_EQ(pixel_of(im, 2, 3), c.result) << "mode " << c.mode << " action " << c.action;
        EXPECT_EQ(pixel_of(im, 3, 3), c.page) << "only the block's pixel changes";
    }
}

TEST_F(BlockPut, TheKeyColourLeavesItsPixelsOnlyWhenGiven) {
    ImageRecord& im = sheet(12, 8, 8);
    set_pixel(im, 1, 0, 4);
    std::vector<uint8_t> block(64);
    get_block(0, 0, 1, 0, block_of(block), 0, 0);
    fill_pixels(im, 9);
    put_block(4, 4, block_of(block), PUT_REPLACE, 0x10, PUT_KEY_GIVEN);
    EXPECT_EQ(pixel_of(im, 4, 4), 9u) << "key 0x10 masks to 0: the 0 pixel is skipped";
    EXPECT_EQ(pixel_of(im, 5, 4), 4u);
    put_block(4, 5, block_of(block), PUT_REPLACE, 0, 0);
    EXPECT_EQ(pixel_of(im, 4, 5), 0u) << "without the key the 0 pixel is drawn";
    EXPECT_EQ(take_error(), 0);
}

TEST_F(BlockPut, ARelativePointMovesTheCursorAndOffPagePixelsAreSkipped) {
    ImageRecord& im = sheet(13, 10, 10);
    fill_pixels(im, 3);
    // 4 header bytes + 4 rows × 4 bytes for a 4 × 4 block at 8 bits.
    std::vector<uint8_t> block(4 + 16);
    get_block(0, 0, 3, 3, block_of(block), 0, 0);
    fill_pixels(im, 0);
    im.gfx_x = 5;
    im.gfx_y = 5;
    // Relative to (5, 5), the block starts at (8, 8) and would reach (11, 11). Columns and rows 10
    // and 11 lie off the 10 × 10 page and are skipped.
    put_block(3, 3, block_of(block), PUT_OR, 0, PUT_RELATIVE | PUT_MAY_LEAVE_PAGE);
    ASSERT_EQ(take_error(), 0);
    EXPECT_EQ(im.gfx_x, 8.0f);
    EXPECT_EQ(pixel_of(im, 8, 8), 3u);
    EXPECT_EQ(pixel_of(im, 9, 9), 3u);
    EXPECT_EQ(pixel_of(im, 7, 7), 0u);
    // At the absolute point (-1, -1), only the block's last three rows and columns land, on 0 to
    // 2.
    put_block(-1, -1, block_of(block), PUT_OR, 0, PUT_MAY_LEAVE_PAGE);
    EXPECT_EQ(pixel_of(im, 0, 0), 3u);
    EXPECT_EQ(pixel_of(im, 2, 2), 3u);
    EXPECT_EQ(pixel_of(im, 3, 3), 0u);
}

TEST_F(BlockPut, ATwoBitBlockOfFivePixelsHasTwoBytesARow) {
    ImageRecord& im = sheet(1, 8, 2);
    set_pixel(im, 4, 0, 2);
    std::vector<uint8_t> block(6, 0xEE);
    // 5 pixels × 2 bits = 10 bits, which is two bytes a row, so the block is 4 + 2 = 6 bytes.
    get_block(0, 0, 4, 0, block_of(block), 0, 0);
    ASSERT_EQ(take_error(), 0);
    EXPECT_EQ(block[5], 0x80) << "the fifth pixel in bits 7-6 of the second byte";
    fill_pixels(im, 0);
    put_block(3, 1, block_of(block), PUT_REPLACE, 0, 0);
    // Put at (3, 1), the fifth pixel lands at x = 3 + 4 = 7.
    EXPECT_EQ(pixel_of(im, 7, 1), 2u);
}

TEST_F(BlockErrors, RefusedBlocksLeaveThePageAndTheCursorAsTheyWere) {
    struct Case {
        const char* why;
        int32_t mode;
        std::vector<uint8_t> block;
        float x;
        int32_t action;
        int32_t options;
    };
    // A 2-bit page needs an even width word and an 8-bit page a multiple of 8. A width word of 2
    // with height 0xFFFF needs far more than the 6 row bytes given. An x of 7.6 plus the cursor's
    // 2 puts the one-pixel block past column 7 of the 8-wide page.
    const Case cases[] = {
        {"a block shorter than its header", 12, {1, 0, 1}, 0, PUT_REPLACE, 0},
        {"an odd width word on a 2-bit page", 1, {3, 0, 1, 0, 0xFF}, 0, PUT_REPLACE, 0},
        {"a width word not a multiple of 8 on an 8-bit page",
         13,
         {81, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         PUT_REPLACE,
         0},
        {"rows beyond the block's bytes",
         12,
         {2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         0,
         PUT_REPLACE,
         PUT_MAY_LEAVE_PAGE},
        {"a huge width and height",
         32,
         {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4},
         0,
         PUT_REPLACE,
         PUT_MAY_LEAVE_PAGE},
        {"a block leaving the page",
         12,
         {1, 0, 1, 0, 0x80, 0x80, 0x80, 0x80},
         7.6f,
         PUT_REPLACE,
         0},
        {"an unknown action", 12, {1, 0, 1, 0, 0x80, 0x80, 0x80, 0x80}, 0, 6, 0},
    };
    for (const Case& c : cases) {
        ImageRecord& im = sheet(c.mode, 8, 8);
        fill_pixels(im, 1);
        im.gfx_x = 2;
        im.gfx_y = 2;
        const std::vector<uint32_t> before = pixels(im);
        std::vector<uint8_t> block = c.block;
        // PUT_RELATIVE is added to every case, so a refused call that still moved the cursor would
        // show in gfx_x.
        put_block(c.x, 0, block_of(block), c.action, 0, c.options | PUT_RELATIVE);
        EXPECT_EQ(take_error(), 5) << c.why;
        EXPECT_EQ(pixels(im), before) << c.why;
        // The caller's block bytes must also come back untouched.
        EXPECT_EQ(block, c.block) << c.why;
        EXPECT_EQ(im.gfx_x, 2.0f) << c.why;
    }
}

TEST_F(BlockErrors, TextPagesAndRectanglesBeyondTheWordsAreRefused) {
    // One mebibyte of room, so for the last three calls only the header words can cause the
    // refusal, never the block's size.
    std::vector<uint8_t> block(1 << 20, 0);
    screen(0);
    get_block(0, 0, 1, 1, block_of(block), 0, 0);
    EXPECT_EQ(take_error(), 5) << "get on a text page";
    put_block(0, 0, block_of(block), PUT_REPLACE, 0, 0);
    EXPECT_EQ(take_error(), 5) << "put on a text page";
    sheet(13, 10, 10);
    // 9,001 pixels at 8 bits each.
    get_block(0, 0, 9000, 0, block_of(block), 0, GET_MAY_LEAVE_IMAGE);
    EXPECT_EQ(take_error(), 5) << "a width word of 72,000 bits does not fit 16 bits";
    get_block(0, 0, 0, 70000, block_of(block), 0, GET_MAY_LEAVE_IMAGE);
    EXPECT_EQ(take_error(), 5) << "nor does a height of 70,001";
    get_block(0, 0, 1e30f, 1e30f, block_of(block), 0, GET_MAY_LEAVE_IMAGE);
    EXPECT_EQ(take_error(), 5) << "nor a rectangle of far-off corners";
}
