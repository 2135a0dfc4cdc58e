// The lifecycle flags the four threads meet through, the process-wide values start-up
// prepares, the time base, and the program thread's way to park.
//
// Every way the process ends (the end statement, a refused error box, a break key, closing
// the window) funnels into one exit sequence on the housekeeping thread, which the process
// layer above runs. The threads meet only through the flag words below, each written whole
// by its writers and polled by the others; none of them is guarded by a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The program must call statement_checkpoint at the end of its current statement.
// Any thread sets it to 1; only statement_checkpoint clears it.
extern std::atomic<int32_t> checkpoint_requested;
// Bit 0: the program is held at its next checkpoint (Pause).
extern std::atomic<uint8_t> suspended;
// The process is to end; the housekeeping thread acts on it.
extern std::atomic<uint8_t> stop_requested;
// The exit sequence has begun: every waiting loop parks or ends.
extern std::atomic<uint8_t> exit_in_progress;
// Bit 0: the window was asked to close; bit 1: a break key while the program handles closes.
extern std::atomic<uint32_t> close_request;
// While 1, a window close does not end the process.
extern std::atomic<int32_t> program_handles_close;
// Bit 0: the program thread has parked; bit 1: the timer thread has ended.
extern std::atomic<uint32_t> thread_exit_acks;
// The code the exit sequence ends the process with.
extern std::atomic<int32_t> exit_code;
// 1: the housekeeping thread composes frames; 0: it does not; -1: one more frame, then 0.
extern std::atomic<int32_t> auto_display;
// 1 once the window exists.
extern std::atomic<int32_t> window_created;
// 1 once the program and timer threads run: screen rebuilds must hand-shake from then on.
extern std::atomic<int32_t> threads_started;
// 1 once the window thread has found no display: no key will ever be typed.
extern std::atomic<int32_t> keyboard_absent;

// 1 once an arithmetic fault has stopped the program thread for good; the housekeeping
// thread reports it as critical error 11, which ends the process.
extern std::atomic<int32_t> arithmetic_fault;
// 1 while the program thread waits for the answer to a message box: it cannot park until
// the box is answered, so the exit sequence does not wait for it then.
extern std::atomic<int32_t> program_in_box;

// Puts every flag above back to its value at process start (tests start each case from
// there; the process itself never calls it).
void lifecycle_flags_reset();

// The thread_exit_acks bits of the program and the timer thread.
inline constexpr uint32_t PROGRAM_THREAD_ACK = 1;
inline constexpr uint32_t TIMER_THREAD_ACK = 2;
// The value every thread acknowledges with before the exit sequence ends the process.
inline constexpr uint32_t ALL_THREADS_ACKNOWLEDGED = PROGRAM_THREAD_ACK | TIMER_THREAD_ACK;

// The program thread's last act: acknowledges, then sleeps until the process exit ends it.
[[noreturn]] void park_program_thread();

// Marks the calling thread as the program thread (its first act).
void mark_program_thread();
// True on the program thread.
bool on_program_thread();

// Lets the program handle window closes itself: returns the close_request bits and clears
// them.
int32_t read_close_request();

// The executable's directory as start-up cut it from the executable path.
const std::string& executable_directory();
// Cuts the executable path to its directory, keeps it and makes it the working directory
// (start-up).
void executable_directory_init(const std::string& executable_path);

// Cuts an executable path after its directory: at a colon the colon is kept, at a slash or
// backslash the separator is dropped (except the root slash); a path without one is whole.
std::string executable_directory_of(const std::string& path);

// The number of environment entries counted at start-up.
int32_t environment_count();
// Keeps the number of environment entries counted at start-up.
void environment_count_init(int32_t count);

// The millisecond clock read at the whole second where the time of day was taken.
int64_t tick_base();
// Local time of day at that second, in milliseconds since midnight.
int32_t time_of_day_base();
// Takes the time base: waits for the calendar's next whole second, then reads the
// millisecond clock and the local time of day at that second.
void time_base_init();
// Local time of day now, in milliseconds since midnight, from the time base.
int32_t time_of_day_ms();

// Rewrites the BIOS tick count at 46Ch from the time of day (18.2 ticks per second).
void bios_tick_update();
