// The BIOS keyboard buffer in LowMemory and the single-key reads.
//
// The buffer is a ring of 16 (character, scan code) entries at 41Eh with head and tail
// offsets at 41Ah and 41Ch. The key intake (window thread) alone writes entries and the
// tail; the reads here (program thread) alone advance the head. Each side publishes its
// index with one byte store after its entry work, which keeps the ring consistent without
// a lock.
#pragma once

#include <cstdint>

struct StrDesc;

// BIOS data area: the head and tail words hold offsets from 400h, 1Eh to 3Ch.
inline constexpr uint32_t KEYBOARD_BUFFER_HEAD = 0x41A;
inline constexpr uint32_t KEYBOARD_BUFFER_TAIL = 0x41C;
inline constexpr uint8_t KEYBOARD_BUFFER_FIRST = 0x1E;
inline constexpr uint8_t KEYBOARD_BUFFER_LAST = 0x3C;

// Empties the buffer: head and tail both at 1Eh (start-up, after seeding the key state).
void keyboard_buffer_init();

// Appends an entry at the tail; false (and nothing stored) when 15 entries are held.
// Key intake only.
bool keyboard_buffer_put(uint8_t character, uint8_t scan_code);

// The number of entries held, 0 to 15.
int32_t keyboard_buffer_count();

// The oldest entry as a temporary string: empty when none, the character alone, a single
// zero byte for (0, 0), or a zero byte and the scan code for an extended key. Once the exit
// sequence has begun it parks the program thread instead.
StrDesc* read_key();

// count bytes from the buffer, waiting 1 ms between polls; an extended key gives its zero
// byte. Negative counts raise 52. Returns early, short, when the exit sequence starts.
StrDesc* read_keys(int32_t count);
