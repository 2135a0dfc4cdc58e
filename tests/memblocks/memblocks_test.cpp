/*
 * Exercises the memory-block runtime with gtest: each MemBlocks test brings up the screen fixture
 * and resets the block state, makes blocks with mem_new, mem_region, mem_image or mem_of_variable,
 * and checks their fields, the mem_exists answer and the error left pending, which take_error
 * reads and clears after every call. A block stays alive only while its stored lock identity
 * matches its lock record, so tests free blocks, exit routines, free images or change modes and
 * then check that older copies have gone stale. The random test feeds byte inputs to
 * run_block_model, and the process tests run the block_misuse scenario in a child to see the
 * critical-error box at the checkpoint.
 */
#include "runtime/memblocks/memblocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "runtime/core/checkpoint.h"
#include "runtime/core/program.h"
#include "runtime/process/routines.h"
#include "tests/memblocks/block_model.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/scenario.h"

namespace {

// The highest 64-bit address, used for ranges that end at, or wrap past, the top of the address
// space.
constexpr uint64_t TOP = std::numeric_limits<uint64_t>::max();

class MemBlocks : public ScreenTest {
protected:
    // The screen state has to be up first; memblocks_init then runs against it.
    void SetUp() override {
        ScreenTest::SetUp();
        memblocks_init();
    }
    // Memory that blocks still own goes with the records, as at process exit.
    void TearDown() override {
        lock_records_init();
        memblocks_init();
        ScreenTest::TearDown();
    }
    // Block offsets are real addresses, as mem_address shows, so this lets a test read and write a
    // block's bytes directly.
    static uint8_t* at(uint64_t address) {
        return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
    }
};

// Follows one block from creation through two frees, then reuses its lock record to show that an
// old copy stays stale.
TEST_F(MemBlocks, ANewBlockIsValidUntilFreedAndASecondFreeReports307) {
    MemBlock block = mem_new(16);
    EXPECT_EQ(block.size, 16);
    EXPECT_NE(block.offset, 0u);
    EXPECT_EQ(block.type, MEM_TYPE_PLAIN);
    EXPECT_EQ(block.element_size, 1);
    EXPECT_EQ(block.image, MEM_NO_IMAGE);
    EXPECT_EQ(block.lock->kind, LOCK_OWNS_MEMORY);
    EXPECT_EQ(mem_exists(block), -1);
    const MemBlock copy = block;
    // mem_free takes the block by reference and stamps it with LOCK_IDENTITY_NEVER, but the copy
    // keeps the old identity; it reads as freed anyway, because the record no longer matches it.
    mem_free(block);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(block.lock_id_low, LOCK_IDENTITY_NEVER);
    EXPECT_EQ(block.lock_id_high, 0u);
    EXPECT_EQ(mem_exists(block), 0);
    EXPECT_EQ(mem_exists(copy), 0) << "a copy of the block shares its lock";
    mem_free(block);
    EXPECT_EQ(take_error(), 307);
    // The record is taken again with a new identity: the stale copy stays stale.
    const MemBlock next = mem_new(16);
    EXPECT_EQ(next.lock, copy.lock);
    EXPECT_EQ(mem_exists(copy), 0);
    mem_get<uint8_t>(copy, copy.offset);
    EXPECT_EQ(take_error(), 308);
}

// A zero-byte block is alive at MEM_EMPTY_OFFSET, so a zero-length fill passes and a one-byte fill
// is out of range (300); a negative size raises 5, and an error already pending stops mem_new
// without replacing that error.
TEST_F(MemBlocks, NewBlocksOfNoBytesAndRefusedSizes) {
    const MemBlock empty = mem_new(0);
    EXPECT_EQ(empty.offset, MEM_EMPTY_OFFSET);
    EXPECT_EQ(empty.size, 0);
    EXPECT_EQ(mem_exists(empty), -1);
    mem_fill_value<uint8_t>(empty, MEM_EMPTY_OFFSET, 0, 7);
    EXPECT_EQ(take_error(), 0);
    mem_fill_value<uint8_t>(empty, MEM_EMPTY_OFFSET, 1, 7);
    EXPECT_EQ(take_error(), 300);

    const MemBlock negative = mem_new(-1);
    EXPECT_EQ(take_error(), 5);
    EXPECT_EQ(negative.offset, 0u);
    EXPECT_EQ(negative.size, 0);
    // Even the refused block carries a region lock, not one that owns memory.
    EXPECT_EQ(negative.lock->kind, LOCK_REGION);

    raise_error(9);
    const MemBlock pending = mem_new(64);
    EXPECT_EQ(take_error(), 9);
    EXPECT_EQ(pending.offset, 0u);
    EXPECT_EQ(pending.size, 0);
}

TEST_F(MemBlocks, RegionsRefuseNegativeSizesAndRangesPastTheTopOfTheAddressSpace) {
    uint8_t bytes[32] = {};
    const MemBlock sound = mem_region(mem_address(bytes), 32);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(sound.offset, mem_address(bytes));
    EXPECT_EQ(sound.lock->kind, LOCK_REGION);
    struct Case {
        uint64_t offset;
        int64_t size;
        int32_t error;
    } cases[] = {{mem_address(bytes), -1, 301},
                 {TOP - 3, 8, 300},
                 {TOP, 2, 300},
                 {1, std::numeric_limits<int64_t>::max(), 0},
                 {TOP - 7, 8, 300},
                 {TOP - 7, 7, 0}};
    // The sum offset plus size must stay within 64 bits: TOP-7 plus 7 is TOP and is accepted, but
    // TOP-7 plus 8 is 2^64 and is refused (300). 1 plus the int64 maximum is 2^63, which is still
    // in range.
    for (const Case& c : cases) {
        const MemBlock block = mem_region(c.offset, c.size);
        EXPECT_EQ(take_error(), c.error) << c.offset << " " << c.size;
        if (c.error != 0) {
            EXPECT_EQ(block.offset, 0u);
            EXPECT_EQ(block.size, 0);
            EXPECT_EQ(block.type, 0);
        }
    }
    // A region ends where the address space does; its last byte is inside, one more is not.
    const MemBlock last = mem_region(TOP - 7, 7);
    // The region covers TOP-7 through TOP-1, so one byte at TOP-1 fits, but two bytes would reach
    // TOP.
    EXPECT_TRUE(mem_range_inside(last, TOP - 1, 1));
    EXPECT_FALSE(mem_range_inside(last, TOP - 1, 2));
    EXPECT_FALSE(mem_range_inside(last, TOP, 1));
}

// Each refused access returns a pointer outside the real block whose bytes read as zero, so a
// caller that ignores the error cannot touch the block.
TEST_F(MemBlocks, RefusedAccessesGiveZeroedScratchOutsideTheRegion) {
    MemBlock block = mem_new(8);
    std::memset(at(block.offset), 0xAB, 8);
    const MemBlock never{};
    MemBlock freed = mem_new(8);
    mem_free(freed);
    struct Case {
        const char* what;
        const MemBlock* block;
        uint64_t offset;
        int64_t size;
        int32_t error;
    } cases[] = {
        {"never made", &never, 0, 4, 309},
        {"freed", &freed, freed.offset, 4, 308},
        {"one past the end", &block, block.offset + 5, 4, 300},
        {"before the start", &block, block.offset - 1, 1, 300},
        {"a negative size reaching back inside", &block, block.offset + 9, -4, 300},
        {"an offset whose sum wraps", &block, TOP - 1, 4, 300},
        {"a size whose sum wraps", &block, block.offset + 1, std::numeric_limits<int64_t>::max(),
         300},
        {"a huge negative size", &block, block.offset, std::numeric_limits<int64_t>::min(), 300},
    };
    for (const Case& c : cases) {
        uint8_t* p = mem_access(*c.block, c.offset, c.size);
        EXPECT_EQ(take_error(), c.error) << c.what;
        const bool in_block = p >= at(block.offset) && p < at(block.offset) + 8;
        EXPECT_FALSE(in_block) << c.what;
        // Only the first min(size, 8) bytes are checked, so a negative size checks none.
        for (int64_t n = 0; n < c.size && n < 8; ++n)
            EXPECT_EQ(p[n], 0) << c.what;
    }
    // Writing through the scratch of one refusal leaves nothing for the next to read.
    mem_put<uint32_t>(block, block.offset + 6, 0xFFFFFFFF);
    EXPECT_EQ(take_error(), 300);
    EXPECT_EQ(mem_get<uint32_t>(block, block.offset + 6), 0u);
    EXPECT_EQ(take_error(), 300);
    // A sound access is the address itself, an error pending or not.
    EXPECT_EQ(mem_access(block, block.offset + 4, 4), at(block.offset + 4));
    // With error 9 pending, a sound access still reads the real byte, and 9 stays the pending
    // error.
    raise_error(9);
    EXPECT_EQ(mem_get<uint8_t>(block, block.offset + 7), 0xAB);
    EXPECT_EQ(take_error(), 9);
}

TEST_F(MemBlocks, FillRepeatsEveryPatternWidthWithAndWithoutABlock) {
    struct Case {
        const char* what;
        std::vector<uint8_t> pattern;
        void (*fill)(const MemBlock&, uint64_t, int64_t);
        void (*fill_raw)(uint64_t, int64_t);
    };
    // Copies a value's in-memory bytes, so each expected pattern matches what the fill writes on
    // this platform.
    const auto bytes_of = [](auto value) {
        std::vector<uint8_t> out(sizeof(value));
        std::memcpy(out.data(), &value, sizeof(value));
        return out;
    };
    // The test expects each extended repetition to take 16 bytes: the 10 value bytes, then 6 zero
    // bytes. The 32-byte pattern holds two such slots.
    std::vector<uint8_t> extended(32, 0);
    const long double third = 1.0L / 3.0L;
    std::memcpy(extended.data(), &third, 10);
    std::memcpy(extended.data() + 16, &third, 10);
    // Each case pairs the block-checked fill with the raw fill that takes a bare address, so both
    // can be compared against the same pattern.
    const Case cases[] = {
        {"byte",
         {0x5A},
         [](const MemBlock& b, uint64_t o, int64_t n) { mem_fill_value<uint8_t>(b, o, n, 0x5A); },
         [](uint64_t a, int64_t n) { mem_fill_value_raw<uint8_t>(a, n, 0x5A); }},
        {"16-bit", bytes_of(int16_t{-2}),
         [](const MemBlock& b, uint64_t o, int64_t n) { mem_fill_value<int16_t>(b, o, n, -2); },
         [](uint64_t a, int64_t n) { mem_fill_value_raw<int16_t>(a, n, -2); }},
        {"32-bit", bytes_of(int32_t{0x01020304}),
         [](const MemBlock& b, uint64_t o, int64_t n) {
             mem_fill_value<int32_t>(b, o, n, 0x01020304);
         },
         [](uint64_t a, int64_t n) { mem_fill_value_raw<int32_t>(a, n, 0x01020304); }},
        {"64-bit", bytes_of(int64_t{0x0102030405060708}),
         [](const MemBlock& b, uint64_t o, int64_t n) {
             mem_fill_value<int64_t>(b, o, n, 0x0102030405060708);
         },
         [](uint64_t a, int64_t n) { mem_fill_value_raw<int64_t>(a, n, 0x0102030405060708); }},
        {"single", bytes_of(1.5f),
         [](const MemBlock& b, uint64_t o, int64_t n) { mem_fill_value(b, o, n, 1.5f); },
         [](uint64_t a, int64_t n) { mem_fill_value_raw(a, n, 1.5f); }},
        {"double", bytes_of(-0.25),
         [](const MemBlock& b, uint64_t o, int64_t n) { mem_fill_value(b, o, n, -0.25); },
         [](uint64_t a, int64_t n) { mem_fill_value_raw(a, n, -0.25); }},
        {"extended", extended,
         [](const MemBlock& b, uint64_t o, int64_t n) { mem_fill_value(b, o, n, 1.0L / 3.0L); },
         [](uint64_t a, int64_t n) { mem_fill_value_raw(a, n, 1.0L / 3.0L); }},
    };
    const MemBlock block = mem_new(100);
    for (const Case& c : cases) {
        // 3 bytes in, 77 long: the last repetition is cut short, the bytes around untouched.
        std::memset(at(block.offset), 0xEE, 100);
        c.fill(block, block.offset + 3, 77);
        EXPECT_EQ(take_error(), 0) << c.what;
        std::vector<uint8_t> raw(100, 0xEE);
        c.fill_raw(mem_address(raw.data() + 3), 77);
        for (int32_t n = 0; n < 100; ++n) {
            // Bytes 3 to 79 hold the pattern, starting fresh at byte 3. For the 32-bit case, 77
            // bytes are 19 whole repetitions plus byte 79, which is pattern[76 % 4] = pattern[0].
            const uint8_t expected =
                n < 3 || n >= 80 ? 0xEE : c.pattern[static_cast<size_t>(n - 3) % c.pattern.size()];
            ASSERT_EQ(at(block.offset)[n], expected) << c.what << " byte " << n;
            ASSERT_EQ(raw[n], expected) << c.what << " raw byte " << n;
        }
    }
    const long double value = 1.0L / 3.0L;
    long double read_back = 0;
    // read_back starts at zero, and only its first 10 bytes are overwritten, so the comparison
    // sees just the value bytes.
    std::memcpy(&read_back, at(block.offset) + 3, 10);
    EXPECT_EQ(read_back, value) << "the extended value reads back from its first repetition";
}

// Fill checks the block first, then the length and pattern, then the range, and writes nothing on
// any refusal.
TEST_F(MemBlocks, FillErrorsComeInTheirOrderAndWriteNothing) {
    MemBlock block = mem_new(8);
    std::memset(at(block.offset), 0, 8);
    MemBlock freed = mem_new(8);
    mem_free(freed);
    const uint8_t pattern[3] = {1, 2, 3};
    struct Case {
        const char* what;
        const MemBlock* block;
        int64_t from;
        int64_t length;
        int32_t pattern_bytes;
        int32_t error;
    } cases[] = {
        {"never made, bad length and range", nullptr, 0, -1, 0, 309},
        {"freed, bad length", &freed, 0, -1, 1, 308},
        {"negative length out of range", &block, 100, -1, 1, 301},
        {"empty pattern", &block, 0, 4, 0, 301},
        {"one byte too long", &block, 0, 9, 3, 300},
        {"length whose sum wraps", &block, 4, std::numeric_limits<int64_t>::max(), 1, 300},
        {"the whole block", &block, 0, 8, 3, 0},
    };
    const MemBlock never{};
    for (const Case& c : cases) {
        // A null entry stands for the never-made block, which is declared after the table.
        const MemBlock& target = c.block != nullptr ? *c.block : never;
        mem_fill(target, target.offset + static_cast<uint64_t>(c.from), c.length, pattern,
                 c.pattern_bytes);
        EXPECT_EQ(take_error(), c.error) << c.what;
        if (c.error != 0) {
            for (int32_t n = 0; n < 8; ++n)
                EXPECT_EQ(at(block.offset)[n], 0) << c.what;
        }
    }
    // The last case fills with 1,2,3 repeated over 8 bytes, so byte 7 is pattern[7 % 3] = 2 and
    // byte 0 is 1.
    EXPECT_EQ(at(block.offset)[7], 2);
    raise_error(9);
    // With error 9 pending, this fill must leave byte 0 at 1 and keep 9 as the error.
    mem_fill_value<uint8_t>(block, block.offset, 8, 0xFF);
    EXPECT_EQ(take_error(), 9);
    EXPECT_EQ(at(block.offset)[0], 1) << "nothing is written while an error is pending";
}

TEST_F(MemBlocks, CopyReportsTheFirstOfItsTenErrors) {
    MemBlock a = mem_new(8);
    MemBlock b = mem_new(8);
    MemBlock big = mem_new(16);
    MemBlock a_freed = mem_new(8);
    MemBlock b_freed = mem_new(8);
    mem_free(a_freed);
    mem_free(b_freed);
    const MemBlock never{};
    struct Case {
        const char* what;
        const MemBlock* source;
        int64_t source_from;
        int64_t length;
        const MemBlock* destination;
        int64_t destination_from;
        int32_t error;
    } cases[] = {
        {"neither made", &never, 0, -1, &never, 0, 312},
        {"source not made", &never, 0, -1, &b_freed, 0, 310},
        {"destination not made", &a_freed, 0, -1, &never, 0, 311},
        {"both freed", &a_freed, 0, -1, &b_freed, 0, 313},
        {"source freed", &a_freed, 0, -1, &b, 0, 305},
        {"destination freed", &a, 0, -1, &b_freed, 0, 306},
        {"negative length", &a, 100, -1, &b, 100, 301},
        {"10 bytes between 8-byte blocks", &a, 0, 10, &b, 0, 304},
        {"source too short", &a, 0, 10, &big, 0, 302},
        {"only the destination too short", &big, 0, 10, &b, 0, 303},
        {"a destination offset before its block", &a, 0, 1, &b, -1, 303},
        {"within both", &a, 0, 8, &b, 0, 0},
    };
    for (const Case& c : cases) {
        // A negative from wraps through the unsigned cast, so a from of -1 means one byte before
        // the block's offset.
        mem_copy(*c.source, c.source->offset + static_cast<uint64_t>(c.source_from), c.length,
                 *c.destination, c.destination->offset + static_cast<uint64_t>(c.destination_from));
        EXPECT_EQ(take_error(), c.error) << c.what;
    }
}

TEST_F(MemBlocks, CopyMovesOverlappingRangesBothWays) {
    const MemBlock block = mem_new(16);
    for (int32_t forwards = 0; forwards < 2; ++forwards) {
        for (uint8_t n = 0; n < 16; ++n)
            at(block.offset)[n] = n;
        // When forwards is 1, the copy goes from offset 2 to offset 5, toward higher addresses;
        // when it is 0, it goes from 5 to 2. The 9-byte ranges overlap either way.
        const uint64_t from = block.offset + (forwards ? 2 : 5);
        const uint64_t to = block.offset + (forwards ? 5 : 2);
        mem_copy(block, from, 9, block, to);
        EXPECT_EQ(take_error(), 0);
        // The destination must hold the source bytes as they were before the copy. For example,
        // forwards gives to[0..8] = 2..10.
        for (int32_t n = 0; n < 9; ++n)
            EXPECT_EQ(at(to)[n], n + (forwards ? 2 : 5)) << forwards << " byte " << n;
    }
}

TEST_F(MemBlocks, ImageBlocksShareTheImageLockAndDieWithTheImage) {
    screen(12);
    // Image 0 with the handle omitted means the write page; the block records the negated slot of
    // that page.
    const MemBlock first = mem_image(0, OMITTED);
    EXPECT_EQ(first.size, 307200);
    EXPECT_EQ(first.type, 3201);
    EXPECT_EQ(first.element_size, 1);
    EXPECT_EQ(first.image, -write_page.slot);
    EXPECT_EQ(first.offset, mem_address(write_page.image->pixels));
    MemBlock second = mem_image(0, GIVEN);
    // Both blocks share one lock record, and its identity is the one the image keeps.
    EXPECT_EQ(second.lock, first.lock);
    EXPECT_EQ(second.lock_id_low, first.lock_id_low);
    EXPECT_EQ(second.lock->kind, LOCK_IMAGE_PIXELS);
    EXPECT_EQ(write_page.image->lock_id, first.lock->identity);
    // Freeing one block leaves the image's lock, and the other block, alone.
    mem_free(second);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(mem_exists(second), 0);
    EXPECT_EQ(mem_exists(first), -1);
    // A mode change frees the page, and with it the lock.
    screen(13);
    EXPECT_EQ(mem_exists(first), 0);
    mem_put<uint8_t>(first, first.offset, 1);
    EXPECT_EQ(take_error(), 308);

    // A 10 by 4 image of 4-byte pixels, so 160 bytes. Pixel 13 starts at byte 52.
    const ImageHandle handle = create_image(10, 4, 32, GIVEN);
    const MemBlock pixels = mem_image(handle, GIVEN);
    EXPECT_EQ(pixels.size, 160);
    EXPECT_EQ(pixels.type, 3204);
    EXPECT_EQ(pixels.element_size, 4);
    EXPECT_EQ(pixels.image, handle);
    mem_put<uint32_t>(pixels, pixels.offset + 4 * 13, 0xFF00FF00u);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(image(handle).pixels)[13], 0xFF00FF00u);
    // Freeing the image releases its pixel lock, so every block made from it goes stale.
    free_image(handle, GIVEN);
    EXPECT_EQ(mem_exists(pixels), 0);
    mem_fill_value<uint8_t>(pixels, pixels.offset, 1, 0);
    EXPECT_EQ(take_error(), 308);
}

TEST_F(MemBlocks, AnImageGivenANewBufferByTheWidthStatementLeavesItsBlocksStale) {
    const ImageHandle handle = create_image(8, 16, 32, GIVEN);
    set_dest(handle);
    const MemBlock old = mem_image(handle, GIVEN);
    // With the image as the destination, the width statement gives it a 32-wide buffer, releasing
    // the lock the old block holds.
    set_width(WIDTH_DEVICE_SCREEN, 4, 0, WIDTH_COLUMNS_GIVEN);
    ASSERT_EQ(take_error(), 0);
    ASSERT_EQ(image(handle).width, 32);
    EXPECT_EQ(mem_exists(old), 0) << "the old buffer is gone";
    mem_put<uint32_t>(old, old.offset, 1);
    EXPECT_EQ(take_error(), 308);
    const MemBlock renewed = mem_image(handle, GIVEN);
    // 32 wide, 16 high, 4 bytes a pixel: 2048 bytes.
    EXPECT_EQ(renewed.size, 32 * 16 * 4);
    EXPECT_EQ(mem_exists(renewed), -1);
}

TEST_F(MemBlocks, BadImageHandlesGiveTheNullBlock) {
    const ImageHandle handle = create_image(4, 4, 13, GIVEN);
    free_image(handle, GIVEN);
    // A freed handle, and two handles that were never made, all raise 258 and return the shared
    // null block.
    for (ImageHandle bad : {handle, ImageHandle{-3000}, ImageHandle{-1}}) {
        MemBlock block = mem_image(bad, GIVEN);
        EXPECT_EQ(take_error(), 258) << bad;
        EXPECT_EQ(block.lock, mem_null_block().lock) << bad;
        EXPECT_EQ(block.size, 0);
        EXPECT_EQ(mem_exists(block), 0);
        mem_free(block);
        EXPECT_EQ(take_error(), 307) << "the null block counts as freed";
        mem_get<uint8_t>(block, 0);
        EXPECT_EQ(take_error(), 308);
    }
    // A page number makes the page exist.
    const MemBlock page = mem_image(3, GIVEN);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(page.offset, mem_address(image_at(page_table.slots[3])->pixels));
    EXPECT_EQ(page.size, 4000) << "an 80 x 25 text page, two bytes a cell";
}

// The block borrows the routine scope's lock rather than owning one, so only leaving the routine
// ends it.
TEST_F(MemBlocks, AVariableBlockDiesWhenItsRoutineReturns) {
    const RoutineFrame frame = routine_enter();
    auto* variable = variable_new<int32_t>();
    MemBlock block = mem_of_variable(mem_address(variable), 4, frame.scope, 4, 4);
    EXPECT_EQ(block.type, 4);
    EXPECT_EQ(block.element_size, 4);
    mem_put<int32_t>(block, block.offset, 77);
    EXPECT_EQ(*variable, 77);
    // Freeing the block leaves the scope's lock to the scope.
    MemBlock copy = block;
    mem_free(copy);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(mem_exists(block), -1);
    EXPECT_NE(frame.scope->identity, 0u);
    routine_exit(frame);
    EXPECT_EQ(mem_exists(block), 0);
    mem_get<int32_t>(block, block.offset);
    EXPECT_EQ(take_error(), 308);

    // TOP plus 2 wraps, so the range is refused (300) and the block is empty.
    const MemBlock refused = mem_of_variable(TOP, 2, frame.scope, 4, 4);
    EXPECT_EQ(take_error(), 300);
    EXPECT_EQ(refused.size, 0);
    // With no lock to borrow, the block counts as never made, so freeing it gives 309.
    MemBlock no_lock = mem_of_variable(mem_address(variable), 4, nullptr, 4, 4);
    mem_free(no_lock);
    EXPECT_EQ(take_error(), 309);
}

TEST_F(MemBlocks, AnArrayBlockDiesWhenTheRoutineThatMadeTheArrayReturns) {
    // This array is made before the routine is entered, so its lock outlives the routine.
    ArrayDescriptor* kept = array_new(0, 4, 4);
    const MemBlock kept_block = mem_of_variable(mem_address(kept->elements), 16, kept->lock, 4, 4);
    const RoutineFrame frame = routine_enter();
    ArrayDescriptor* local = array_new(0, 4, 4);
    const MemBlock local_block =
        mem_of_variable(mem_address(local->elements), 16, local->lock, 4, 4);
    EXPECT_EQ(mem_exists(local_block), -1);
    routine_exit(frame);
    EXPECT_EQ(mem_exists(local_block), 0) << "the array's storage went back with the routine";
    EXPECT_EQ(mem_exists(kept_block), -1) << "an array made before the routine keeps its lock";

    // The next activation is handed the same storage; the stale block must not reach it.
    const RoutineFrame next = routine_enter();
    ArrayDescriptor* reused = array_new(0, 4, 4);
    // The test relies on the next activation getting the same element storage, so the stale put
    // would land in it if it were let through.
    ASSERT_EQ(reused->elements, local->elements);
    mem_put<int32_t>(local_block, local_block.offset, 99);
    EXPECT_EQ(take_error(), 308);
    // The refused put goes to scratch, so the reused element stays 0.
    EXPECT_EQ(reinterpret_cast<int32_t*>(reused->elements)[0], 0);
    routine_exit(next);
}

TEST_F(MemBlocks, NoLockIsEverGivenTheIdentityOfAReleasedBlock) {
    MemBlock block = mem_new(4);
    mem_free(block);
    // The counter reaches the released identity just as the block's record is taken again.
    lock_records_seam_set_last_identity(LOCK_IDENTITY_NEVER - 1);
    const MemBlock taken_again = mem_new(4);
    EXPECT_EQ(taken_again.lock, block.lock);
    // The counter jumps straight from NEVER-1 to NEVER+1.
    EXPECT_EQ(taken_again.lock->identity, LOCK_IDENTITY_NEVER + 1);
    EXPECT_EQ(mem_exists(block), 0) << "the released block does not match its record";
    EXPECT_EQ(mem_exists(taken_again), -1);
}

TEST_F(MemBlocks, RandomStatementSequencesAgreeWithTheModel) {
    // A fixed seed keeps every run's input the same from one run of the tests to the next.
    std::mt19937 random(20261213);
    for (int32_t run = 0; run < 400; ++run) {
        // Inputs run from 600 to 2099 bytes, so each feeds many statements up to the 400-statement
        // cap.
        std::vector<uint8_t> input(600 + random() % 1500);
        for (uint8_t& byte : input)
            byte = static_cast<uint8_t>(random());
        const std::string failure = run_block_model(input.data(), input.size());
        ASSERT_TRUE(failure.empty()) << "run " << run << ": " << failure;
    }
}

// ---- critical errors, in the dialog the checkpoint shows -------------------------------

// Makes the error named by args[0] the way a program would, then ends statement 40.
SCENARIO(block_misuse) {
    // Runs in a child process. The seam answers the box with OK, and the state is built from
    // scratch, since no fixture runs here.
    message_box_seam_install({MessageBoxAnswer::OK});
    reset_core_state();
    screen_start_up();
    memblocks_init();
    const std::string& what = args.at(0);
    MemBlock block = mem_new(8);
    MemBlock freed = mem_new(8);
    mem_free(freed);
    const MemBlock never{};
    // Two bytes read at offset 7 of an 8-byte block run one byte past the end.
    if (what == "range") mem_get<int16_t>(block, block.offset + 7);
    if (what == "size") mem_fill_value<uint8_t>(block, block.offset, -1, 0);
    // If the range or size misuse left an error pending, this mem_new makes nothing and leaves
    // that error as it is.
    const MemBlock big = mem_new(16);
    // Eight bytes from offset 4 run past the 8-byte source, while the 16-byte destination has
    // room, so the error is the source one.
    if (what == "source_range") mem_copy(block, block.offset + 4, 8, big, big.offset);
    if (what == "double_free") mem_free(freed);
    if (what == "freed") mem_put<uint8_t>(freed, freed.offset, 1);
    if (what == "never") mem_access(never, 0, 2);
    if (what == "both_never") mem_copy(never, 0, 1, never, 0);
    if (what == "both_freed") mem_copy(freed, freed.offset, 1, freed, freed.offset);
    // Block offset 0 is out of range, and the size asks for a scratch area larger than
    // MEM_SCRATCH_MAX_BYTES.
    if (what == "scratch") mem_access(block, 0, MEM_SCRATCH_MAX_BYTES + 1);
    scenario_say("statement ran to its end");
    // The checkpoint for statement 40 shows the pending error as a critical box and ends the
    // process, so statement 41 never runs.
    statement_end(40);
    scenario_say("statement 41 ran");
}

// In each case the child must exit with code 0 and log the box, with the line number and the
// message for the error. The misusing statement must still reach its end, and the next statement
// must not run.
TEST(MemBlocksProcess, MisuseEndsTheProcessWithTheCriticalBoxAtTheCheckpoint) {
    struct Case {
        const char* what;
        const char* caption;
        const char* text;
    } cases[] = {
        {"range", "Critical Error #300", "Line:40\\nMemory region out of range"},
        {"size", "Critical Error #301", "Line:40\\nInvalid size"},
        {"source_range", "Critical Error #302", "Line:40\\nSource memory region out of range"},
        {"double_free", "Critical Error #307", "Line:40\\nMemory already freed"},
        {"freed", "Critical Error #308", "Line:40\\nMemory has been freed"},
        {"never", "Critical Error #309", "Line:40\\nMemory not initialized"},
        {"both_never", "Critical Error #312",
         "Line:40\\nSource and destination memory not initialized"},
        {"both_freed", "Critical Error #313",
         "Line:40\\nSource and destination memory have been freed"},
    };
    for (const Case& c : cases) {
        const ChildResult result = run_scenario("block_misuse", {c.what});
        EXPECT_TRUE(result.exited) << c.what << "\n" << result.output;
        EXPECT_EQ(result.exit_code, 0) << c.what << "\n" << result.output;
        // The expected text holds a literal backslash-n, as the message box seam logs it.
        const std::string box = std::string("message box [") + c.caption + "] [" + c.text +
                                "] buttons=ok modality=application";
        EXPECT_NE(result.output.find(box), std::string::npos) << c.what << "\n" << result.output;
        EXPECT_NE(result.output.find("statement ran to its end"), std::string::npos)
            << c.what << ": the rest of the statement completes harmlessly";
        EXPECT_EQ(result.output.find("statement 41 ran"), std::string::npos) << c.what;
    }
}

// Here the box comes during the access itself, so the rest of the statement never runs.
TEST(MemBlocksProcess, AScratchAreaThatCannotBeHadIsCritical518AtOnce) {
    const ChildResult result = run_scenario("block_misuse", {"scratch"});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("message box [Critical Error #18] [Out of memory] buttons=ok"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("statement ran to its end"), std::string::npos);
}

}  // namespace
