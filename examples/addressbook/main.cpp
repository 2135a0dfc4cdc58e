// The addressbook executable: the runtime with its window, running the address book.
#include "examples/addressbook/addressbook.h"
#include "runtime/display/window.h"
#include "runtime/process/process.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, addressbook_main, window_event_loop);
}
