/*
 * Checks that routine_enter and routine_exit bracket a routine. Between the two calls the test
 * takes 64 bytes of variable memory and 8 bytes of records. routine_exit must put
 * variable_memory.top and data_segment.record_top back, zero the scope's identity and let the next
 * frame get a different identity.
 */
#include "runtime/process/routines.h"

#include <gtest/gtest.h>

#include "tests/strings/strings_fixture.h"

namespace {

class Routines : public StringsTest {};

TEST_F(Routines, ARoutineFrameGivesBackItsVariablesRecordsAndScope) {
    uint8_t* top = variable_memory.top;
    const uint32_t record_top = data_segment.record_top;
    RoutineFrame frame = routine_enter();
    EXPECT_EQ(frame.scope->kind, LOCK_ROUTINE);
    const uint64_t scope_identity = frame.scope->identity;
    EXPECT_NE(scope_identity, 0u);
    variable_alloc(64);
    data_segment.record_top -= 8;
    routine_exit(frame);
    EXPECT_EQ(variable_memory.top, top);
    EXPECT_EQ(data_segment.record_top, record_top);
    EXPECT_EQ(frame.scope->identity, 0u) << "the scope's identity is released";
    RoutineFrame next = routine_enter();
    EXPECT_NE(next.scope->identity, scope_identity);
    routine_exit(next);
}

}  // namespace
