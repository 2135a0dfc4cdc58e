// sketchbook: two still pictures drawn with every graphics statement, as translated program
// code. The first, on the 16-colour screen of mode 12, is a lighthouse at night inside a
// framed viewport whose window mapping points the y axis upwards; the second, on a 32-bit
// image made the screen, lays translucent boxes, floods, lines and arcs over each other.
// Each waits for a key; the end statement's prompt follows the second.
#pragma once

#include <cstdint>

// The program's one routine. It never returns: it ends with the end statement.
void sketchbook_main(int32_t argument);

// The captions on the first row of the two pictures, which the tests wait for.
inline constexpr const char* SKETCHBOOK_NIGHT_CAPTION = "A lighthouse at night - press a key";
inline constexpr const char* SKETCHBOOK_GLASS_CAPTION = "Glass and light - press a key";
