// The sketchbook executable: the runtime with its window, running the program.
#include "examples/sketchbook/sketchbook.h"
#include "runtime/display/window.h"
#include "runtime/process/process.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, sketchbook_main, window_event_loop);
}
