// The gravewick executable: the runtime with its window, running the adventure.
#include "game/game.h"
#include "runtime/display/window.h"
#include "runtime/process/process.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, game_main, window_event_loop);
}
