// The chat executable: the runtime with its window, running the chat.
#include "examples/chat/chat.h"
#include "runtime/display/window.h"
#include "runtime/process/process.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, chat_main, window_event_loop);
}
