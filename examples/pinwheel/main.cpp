// The pinwheel executable: the runtime with its window, running the program.
#include "examples/pinwheel/pinwheel.h"
#include "runtime/display/window.h"
#include "runtime/process/process.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, pinwheel_main, window_event_loop);
}
