// Negative file numbers: the file statements hand them to the network layer above, which
// registers what each statement does with a connection when it starts.
#pragma once

#include <cstdint>

#include "runtime/strings/strings.h"

// What the file statements do with a connection handle. Each operation raises its own
// errors; a handle that names no connection raises 52 like a file number not open.
struct ConnectionHooks {
    // The fixed-size get: length bytes into variable, or nothing when fewer are buffered.
    void (*get_bytes)(int32_t handle, void* variable, uint64_t length);
    // The variable-length string get: every buffered byte.
    void (*get_string)(int32_t handle, StrDesc* variable);
    // Sends length bytes.
    void (*put_bytes)(int32_t handle, const void* bytes, uint64_t length);
    // The bytes buffered after receiving.
    int64_t (*length)(int32_t handle);
    // -1 after a fixed-size get that found too few bytes, else 0.
    int32_t (*at_end)(int32_t handle);
    // Closes the connection or host; a handle that names none is ignored.
    void (*close)(int32_t handle);
    // Closes every connection and host.
    void (*close_all)();
};

// Registers the network layer's operations (null: negative numbers name nothing).
void set_connection_hooks(const ConnectionHooks* hooks);

// The registered operations, or null.
const ConnectionHooks* connection_hooks();
