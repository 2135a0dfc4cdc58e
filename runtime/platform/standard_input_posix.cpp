// Standard input through poll and read: a wait bounded by the caller, never a blocking read.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/platform/standard_input.h"
#include "runtime/platform/thread.h"

int32_t platform_read_input_byte(int32_t wait_ms) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, wait_ms);
    if (ready == 0) return INPUT_NO_BYTE;
    if (ready < 0 || (input.revents & (POLLIN | POLLHUP)) == 0) {
        // No input to wait on (closed, or an interrupted poll): the wait is slept out, so
        // that a caller polling in a loop does not spin.
        platform_sleep_ms(wait_ms);
        return INPUT_NO_BYTE;
    }
    uint8_t byte = 0;
    ssize_t got = 0;
    do {
        got = read(STDIN_FILENO, &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got == 1) return byte;
    // The input has ended (or is closed): poll answers at once from now on, so the wait
    // the caller asked for is slept here instead.
    platform_sleep_ms(wait_ms);
    return INPUT_NO_BYTE;
}
