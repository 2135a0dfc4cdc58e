// The plasma executable: the runtime with its window, running the plasma.
#include "examples/plasma/plasma.h"
#include "runtime/display/window.h"
#include "runtime/process/process.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, plasma_main, window_event_loop);
}
