// The filebrowser executable: the runtime with its window, running the file browser.
#include "examples/filebrowser/filebrowser.h"
#include "runtime/display/window.h"
#include "runtime/process/process.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, filebrowser_main, window_event_loop);
}
