// The ledger executable: the runtime with its window, running the ledger.
#include "examples/ledger/ledger.h"
#include "runtime/display/window.h"
#include "runtime/process/process.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, ledger_main, window_event_loop);
}
