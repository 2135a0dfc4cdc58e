// guess: the computer thinks of a number from 1 to 100 and the player guesses it, told
// "Higher." or "Lower." after each try; the generator is seeded from the seed prompt, and
// every answer is typed through the line editor. One routine of translated program code,
// each statement followed by the checkpoint of its source line.
#pragma once

#include <cstdint>

// The main routine: the seed, the guesses, the player's name, then the end statement. It
// never returns.
void guess_main(int32_t argument);
