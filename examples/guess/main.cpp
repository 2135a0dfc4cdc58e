// The guess executable: the runtime with its window, running the number-guessing game.
#include "examples/guess/guess.h"
#include "runtime/display/window.h"
#include "runtime/process/process.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, guess_main, window_event_loop);
}
