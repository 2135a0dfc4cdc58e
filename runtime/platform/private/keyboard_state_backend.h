// The host side of the keyboard state, behind the seam of keyboard_state.cpp.
#pragma once

#include "runtime/platform/keyboard_state.h"

// Reads the host's locks and held modifiers; everything off and up without a display.
HostKeyboardState host_keyboard_state();

// Reads only the host's three lock toggles, in one exchange.
HostKeyboardState host_lock_toggles();
