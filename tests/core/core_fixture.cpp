/*
 * Puts the core's flags, error state, tables and clock seam back to their start-up state before
 * each test, and installs a message-box seam with no scripted answers.
 */
#include "tests/core/core_fixture.h"

#include "runtime/core/errors.h"
#include "runtime/core/events.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/memory.h"
#include "runtime/core/program.h"
#include "runtime/platform/clock.h"

// Setting the handler routine to null means a recorder left by an earlier fixture is never called.
void reset_core_state() {
    lifecycle_flags_reset();
    error_state_reset();
    sleep_wake = 0;
    set_handler_routine(nullptr);
    key_event_slots_init();
    device_tables_init();
    timer_table_init();
    return_stack_init();
    lock_records_init();
    variable_memory_init();
    low_memory_init();
    clock_seam_reset();
}

// With no scripted answers every box fails, which the checkpoint treats as Yes.
void CoreTest::SetUp() {
    reset_core_state();
    message_box_seam_install({});
}

void CoreTest::TearDown() {
    message_box_seam_remove();
    clock_seam_reset();
}

void CoreTest::script_boxes(std::vector<MessageBoxAnswer> answers) {
    message_box_seam_install(std::move(answers));
}

std::vector<MessageBoxRecord> CoreTest::boxes() {
    return message_box_seam_records();
}
