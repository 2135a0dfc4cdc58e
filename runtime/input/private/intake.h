// What the key intake's files share: the held-key list, the writing side of the key-hit
// and scan-code queues, and the lock toggles handed over from the housekeeping thread.
//
// The intake runs on one thread, the one that runs start-up and then the window loop, and
// it alone writes everything here. Other threads only read the held-key list; the program
// thread also takes from the two queues, through their own atomic read positions.
#pragma once

#include <cstdint>

// The held-key list. Any thread may ask; a code held before the question and after it is
// always found, however many other keys come and go meanwhile.
bool held(int32_t code);
// Adds code unless it is held already. A code no key produces is not recorded once
// HELD_KEYS_WITHOUT_SOURCE such codes are held; every other code always finds room.
void held_add(int32_t code);
void held_remove(int32_t code);

// Appends a press (positive) or release (negative) to the key-hit queue, dropping the
// oldest entry of a full queue. The code is wide enough for the release of any key code.
void key_hit_append(int64_t code, uint8_t keypad);

// Appends a make or break code to the scan-code queue, unless it repeats the byte stored
// last; a full queue drops its oldest byte.
void scan_code_store(uint8_t scan_code);

// Empties the held-key list and both queues; the keyboard port then reads 129.
void key_queues_init();

// Forgets the lock toggles posted so far: the intake follows only postings made after.
void lock_keys_init();
