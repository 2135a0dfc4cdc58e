// Standard input on Windows: a wait bounded by the caller on whatever the handle is (a
// pipe, a console or a file), never a blocking read.
#include <windows.h>

#include "runtime/platform/standard_input.h"
#include "runtime/platform/thread.h"

namespace {

// How often a pipe is looked at while the caller's wait runs: pipes cannot be waited on.
constexpr int32_t PIPE_POLL_MS = 1;

int32_t no_byte_after(int32_t wait_ms) {
    platform_sleep_ms(wait_ms);
    return INPUT_NO_BYTE;
}

int32_t read_one(HANDLE input) {
    uint8_t byte = 0;
    DWORD got = 0;
    if (ReadFile(input, &byte, 1, &got, nullptr) && got == 1) return byte;
    return INPUT_NO_BYTE;
}

int32_t pipe_byte(HANDLE input, int32_t wait_ms) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(wait_ms > 0 ? wait_ms : 0);
    for (;;) {
        DWORD available = 0;
        // The writer has gone: the input has ended.
        if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr))
            return no_byte_after(wait_ms);
        if (available > 0) return read_one(input);
        if (GetTickCount64() >= deadline) return INPUT_NO_BYTE;
        platform_sleep_ms(PIPE_POLL_MS);
    }
}

// A console gives key events, not bytes: the first character typed with a key going
// down, as the console's own line reading would see it. Other events are taken away.
int32_t console_byte(HANDLE input, int32_t wait_ms) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(wait_ms > 0 ? wait_ms : 0);
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        if (WaitForSingleObject(input, left) != WAIT_OBJECT_0) return INPUT_NO_BYTE;
        INPUT_RECORD record{};
        DWORD got = 0;
        if (!ReadConsoleInputA(input, &record, 1, &got) || got == 0) return no_byte_after(wait_ms);
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            record.Event.KeyEvent.uChar.AsciiChar != 0) {
            return static_cast<uint8_t>(record.Event.KeyEvent.uChar.AsciiChar);
        }
    }
}

}  // namespace

int32_t platform_read_input_byte(int32_t wait_ms) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return no_byte_after(wait_ms);
    switch (GetFileType(input)) {
        case FILE_TYPE_PIPE:
            return pipe_byte(input, wait_ms);
        case FILE_TYPE_CHAR: {
            DWORD mode = 0;
            if (GetConsoleMode(input, &mode)) return console_byte(input, wait_ms);
            // A character device that is no console (NUL) has always ended.
            const int32_t byte = read_one(input);
            return byte != INPUT_NO_BYTE ? byte : no_byte_after(wait_ms);
        }
        case FILE_TYPE_DISK: {
            // A file never makes a reader wait; at its end the wait is slept out.
            const int32_t byte = read_one(input);
            return byte != INPUT_NO_BYTE ? byte : no_byte_after(wait_ms);
        }
        default:
            return no_byte_after(wait_ms);
    }
}
