/*
 * Checks the variable-memory allocator, the lock-record pool and the fixed low-memory layout.
 * Variables are bump-allocated from a current block, which moves to a larger block when a request
 * would reach its limit; the old blocks stay in place. A saved top is restored relative to
 * whichever block is current. Lock records come in fixed-size blocks, with identities from a
 * counter that never steps back. The last test runs an impossible allocation in a child process
 * because it ends in the critical error box.
 */
#include "runtime/core/memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <set>

#include "runtime/core/program.h"
#include "tests/core/core_fixture.h"
#include "tests/support/scenario.h"

namespace {

class Memory : public CoreTest {};

TEST_F(Memory, VariablesAreBumpAllocatedInTheFirstBlock) {
    uint8_t* base = variable_memory.base;
    EXPECT_EQ(variable_memory.block_size, 1048576);
    // Untyped requests are not padded: 4, 8 and 32 bytes land at offsets 0, 4 and 12, leaving the
    // top at 44.
    EXPECT_EQ(variable_alloc(4), base);
    EXPECT_EQ(variable_alloc(8), base + 4);
    EXPECT_EQ(variable_alloc(32), base + 12);
    EXPECT_EQ(variable_memory.top, base + 44);
}

TEST_F(Memory, TypedVariablesLieOnTheirAlignmentAfterOddSizedOnesAndStartAtZero) {
    variable_alloc(3);
    auto* extended = variable_new<long double>();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(extended) % alignof(long double), 0u);
    EXPECT_EQ(*extended, 0.0L);
    variable_alloc(1);
    auto* array = array_new(1, 9, sizeof(long double));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array) % alignof(ArrayDescriptor), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array->elements) % alignof(std::max_align_t), 0u);
    EXPECT_LE(variable_memory.top - variable_memory.base,
              3 + 15 + 16 + 1 + 7 + static_cast<int64_t>(sizeof(ArrayDescriptor)) + 15 + 9 * 16)
        << "at most the alignment's worth of bytes is skipped for each";
}

TEST_F(Memory, ARequestThatDoesNotFitMovesToABlockOfRequestPlusTwiceTheOldSize) {
    uint8_t* first_base = variable_memory.base;
    uint8_t* kept = variable_alloc(16);
    std::memset(kept, 0xAB, 16);
    uint8_t* saved_top = variable_memory.top;

    // 16 bytes used plus 1048560 requested equals the 1 MiB block exactly, and that already counts
    // as not fitting. The new block is 1048560 + 2 × 1048576 = 3145712 bytes.
    uint8_t* big = variable_alloc(1048576 - 16);  // would reach the limit exactly
    EXPECT_NE(variable_memory.base, first_base);
    EXPECT_EQ(big, variable_memory.base);
    EXPECT_EQ(variable_memory.block_size, (1048576 - 16) + 2 * 1048576);
    EXPECT_EQ(variable_memory.top, variable_memory.base + (1048576 - 16));
    EXPECT_EQ(variable_memory.limit, variable_memory.base + variable_memory.block_size);
    EXPECT_EQ(kept[15], 0xAB) << "variables in the old block keep their address and value";

    variable_top_restore(saved_top);
    EXPECT_EQ(variable_memory.top, variable_memory.base)
        << "a top saved in the old block restores to the new block's base";
}

TEST_F(Memory, ATopSavedInTheCurrentBlockIsRestoredExactly) {
    variable_alloc(100);
    uint8_t* saved = variable_memory.top;
    variable_alloc(4000);
    // The saved top lies in the current block, below the 4000-byte allocation, so the restore
    // simply moves the top back to it.
    variable_top_restore(saved);
    EXPECT_EQ(variable_memory.top, saved);
    variable_top_restore(variable_memory.limit);
    EXPECT_EQ(variable_memory.top, variable_memory.limit) << "the limit itself is inside";
}

TEST_F(Memory, LockIdentitiesAreNeverReused) {
    LockRecord* a = lock_take();
    LockRecord* b = lock_take();
    EXPECT_EQ(a->identity, 1u);
    EXPECT_EQ(b->identity, a->identity + 1);
    const uint64_t old_identity = a->identity;
    lock_release(a);
    EXPECT_EQ(a->identity, 0u);
    LockRecord* again = lock_take();
    EXPECT_EQ(again, a) << "the released record is taken again";
    EXPECT_NE(again->identity, old_identity);
    // Releasing zeroes the identity, and the counter does not step back, so the reused record gets
    // 3 after 1 and 2.
    EXPECT_EQ(again->identity, 3u);
}

TEST_F(Memory, LockRecordsComeFromBlocksOfTenThousand) {
    std::set<uint64_t> identities;
    LockRecord* first = lock_take();
    for (int n = 1; n < LOCK_BLOCK_RECORDS; ++n)
        lock_take();
    LockRecord* beyond = lock_take();  // the 10,001st comes from a new block
    EXPECT_FALSE(beyond >= first && beyond < first + LOCK_BLOCK_RECORDS);
    // The counter runs across blocks, so the first record of the second block gets one block's
    // count plus one.
    EXPECT_EQ(beyond->identity, static_cast<uint64_t>(LOCK_BLOCK_RECORDS) + 1);
}

TEST_F(Memory, AMemoryOwningRecordFreesItsMemoryWhenReleased) {
    LockRecord* r = lock_take();
    r->kind = LOCK_OWNS_MEMORY;
    void* memory = std::malloc(64);
    lock_attach_memory(r, memory);
    EXPECT_EQ(lock_owned_memory(r), memory);
    lock_release(r);  // under the address sanitizer a leak or double free would show
    EXPECT_EQ(lock_owned_memory(r), nullptr);
}

TEST_F(Memory, LowMemoryAddressesAndTheDataSegment) {
    EXPECT_EQ(LOW_MEMORY_BYTES, 1114099u);
    // linear_address is segment × 16 + offset: 0xFFFF0 + 0xFFFF = 0x10FFEF. 0x50 × 16 = 1280
    // places the data segment.
    EXPECT_EQ(linear_address(0xFFFF, 0xFFFF), 0x10FFEFu);
    EXPECT_EQ(linear_address(0xFFFF, 0xFFFF) + 4, LOW_MEMORY_BYTES) << "a 32-bit access fits";
    EXPECT_EQ(linear_address(0x0050, 0), 1280u);
    EXPECT_EQ(data_segment.base, low_memory + 1280);
    low_memory_init();
    // low_memory_init leaves the record top 8 bytes short of the 64 KiB segment, and those 8 bytes
    // read as zero.
    EXPECT_EQ(data_segment.record_top, 65528u);
    for (uint32_t n = 65528; n < 65536; ++n)
        EXPECT_EQ(data_segment.base[n], 0);
}

SCENARIO(variable_memory_exhausted) {
    message_box_seam_install({});
    reset_core_state();
    // The test checks only that the out-of-memory message is printed and that the child exits with
    // code 0.
    variable_alloc(-1);
    scenario_say("returned");
}

TEST(MemoryProcess, AnImpossibleVariableRequestIsCriticalError504) {
    ChildResult result = run_scenario("variable_memory_exhausted");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("[Critical Error #4] [Out of memory]"), std::string::npos)
        << result.output;
}

}  // namespace
