// The drawboard executable: the runtime with its window, running the drawing board.
#include "examples/drawboard/drawboard.h"
#include "runtime/display/window.h"
#include "runtime/process/process.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, drawboard_main, window_event_loop);
}
