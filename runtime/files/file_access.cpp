// The checks every file statement makes first, stream codes as run-time errors, and the
// connection operations that negative file numbers reach.
#include "runtime/files/private/file_access.h"

#include "runtime/core/errors.h"
#include "runtime/files/connections.h"

namespace {

const ConnectionHooks* registered_hooks = nullptr;

}  // namespace

void set_connection_hooks(const ConnectionHooks* hooks) {
    registered_hooks = hooks;
}

const ConnectionHooks* connection_hooks() {
    return registered_hooks;
}

const ConnectionHooks* connection_for(int32_t file_number) {
    return file_number < 0 ? registered_hooks : nullptr;
}

int32_t open_stream(int32_t file_number, FileStream** record) {
    const int32_t stream = file_number >= 1 ? file_stream_of(file_number) : -1;
    FileStream* found = stream >= 0 ? stream_record(stream) : nullptr;
    if (found == nullptr) {
        raise_error(ERROR_BAD_FILE_NAME_OR_NUMBER);
        return -1;
    }
    *record = found;
    return stream;
}

void raise_stream_error(int32_t code) {
    raise_error(static_cast<int32_t>(stream_code_error(code)));
}
