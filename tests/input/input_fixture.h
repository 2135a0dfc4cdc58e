// A fixture for the keyboard: the core as start-up leaves it, plus the strings the reads
// return and the key intake and BIOS keyboard buffer as start-up empties them.
#pragma once

#include "tests/core/core_fixture.h"

// Brings up the strings, the key intake and the keyboard buffer over a reset core.
void input_start_up();

// Resets the core, then brings the keyboard up again: a fresh keyboard for each case of a
// table.
void reset_input_state();

class InputTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        input_start_up();
    }
};
