// Drawboard: a drawing board in mode 12, translated statement by statement from its
// program. The left button draws, the right button clears, the wheel picks the drawing
// colour, whose palette entry pulses through the DAC ports in step with the retrace; the
// top row shows the pointer as the mouse queries and the mouse interrupt see it. Any key
// ends it.
#pragma once

#include <cstdint>

// The top row's layout, which the tests read back.
inline constexpr const char* DRAWBOARD_STATUS =
    "MOUSE X###  Y###   INTERRUPT X###  Y###   COLOUR ##   ANY KEY ENDS";
// The drawing area starts below the top row.
inline constexpr int32_t DRAWBOARD_TOP = 17;
// Half the side of the square the pen leaves, and the pen's step along a stroke.
inline constexpr int32_t DRAWBOARD_PEN = 2;
// The drawing colours are palette entries 1 to 14; 15 writes the top row.
inline constexpr int32_t DRAWBOARD_FIRST_COLOUR = 1;
inline constexpr int32_t DRAWBOARD_LAST_COLOUR = 14;
inline constexpr int32_t DRAWBOARD_START_COLOUR = 14;

// The main routine: never returns; a key ends the program through the end statement.
void drawboard_main(int32_t argument);
