// The process: executable path, working directory, environment and exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Prepares the platform before any other thread or display connection exists. Settings it
// makes in the environment for the process's own libraries are not counted or reported
// below.
void platform_init();

// The full path of the running executable; empty when the system cannot tell.
std::string platform_executable_path();

// Makes path the working directory; false when that fails.
bool platform_change_directory(const std::string& path);

// The working directory; empty when the system cannot tell.
std::string platform_working_directory();

// The number of entries in the process environment (the program's own).
int32_t platform_environment_count();

// The value of the environment variable name; empty when it is not set.
std::string platform_environment_value(const char* name);

// The environment child processes get, as NAME=value entries: the program's own, without
// the settings platform_init made for the process's libraries.
std::vector<std::string> platform_program_environment();

// Where the executable's own writable static data lies, initialised and zeroed alike.
void platform_static_data(const void** start, int64_t* size);

// How many of the size bytes at address the system holds in memory now; all of them where
// it cannot tell.
int64_t platform_resident_bytes(const void* address, int64_t size);

// Ends the process at once with code, from any thread, without running exit handlers.
[[noreturn]] void platform_exit(int32_t code);
