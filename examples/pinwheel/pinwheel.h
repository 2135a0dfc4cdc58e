// pinwheel: a flower drawn from turtle command strings on the 16-colour screen of mode 12
// (eight petals, one sub-figure run through X at eight angles, scaled and flood-filled)
// and a small bee saved with get_block and flown over it with XOR put_block, thirty
// frames a second, from the first key until the second. The end statement's prompt
// follows.
#pragma once

#include <cstdint>

// The program's one routine. It never returns: it ends with the end statement.
void pinwheel_main(int32_t argument);

// The caption on the first row of the first frame, which waits for a key.
inline constexpr const char* PINWHEEL_CAPTION = "A pinwheel and a bee - press a key to fly";

// The caption while the bee flies.
inline constexpr const char* PINWHEEL_FLYING_CAPTION = "Flying - press a key to stop";
