// What the key intake's files share: the lock that serialises the press and release
// pipelines, and the held-key list they keep under it.
#pragma once

#include <cstdint>
#include <mutex>

// Key events come from two threads (the window's callbacks and the housekeeping thread's
// lock poll), and a press works through the held-key list, the consumed-key list and the
// scan-code queue in many steps that must not interleave with another event's. One lock
// around each pipeline keeps them whole; the program thread never waits on it for the
// keyboard buffer or the key-hit queue, which it reads without a lock.
std::unique_lock<std::mutex> intake_lock();

// The held-key list, with the intake lock held.
bool held_locked(int32_t code);
void held_add_locked(int32_t code);
void held_remove_locked(int32_t code);

// The pipelines and the status rewrite, with the intake lock held.
void key_down_locked(int32_t code);
void key_up_locked(int32_t code);
void update_keyboard_status_locked();
