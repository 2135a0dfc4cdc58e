// Windows backend of the keyboard state: the lock toggles and the held keys from the
// system's key state.
#include <windows.h>

#include "runtime/platform/private/keyboard_state_backend.h"

namespace {

bool toggled(int key) {
    return (GetKeyState(key) & 1) != 0;
}

bool held(int key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

}  // namespace

HostKeyboardState host_keyboard_state() {
    HostKeyboardState state = host_lock_toggles();
    state.scroll_lock_down = held(VK_SCROLL);
    state.left_shift_down = held(VK_LSHIFT);
    state.right_shift_down = held(VK_RSHIFT);
    state.left_ctrl_down = held(VK_LCONTROL);
    state.right_ctrl_down = held(VK_RCONTROL);
    state.left_alt_down = held(VK_LMENU);
    state.right_alt_down = held(VK_RMENU);
    return state;
}

HostKeyboardState host_lock_toggles() {
    HostKeyboardState state;
    state.scroll_lock_on = toggled(VK_SCROLL);
    state.caps_lock_on = toggled(VK_CAPITAL);
    state.num_lock_on = toggled(VK_NUMLOCK);
    return state;
}
