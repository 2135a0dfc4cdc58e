// Strings bound to the record buffer of a random-access file: a change through the left
// and right set statements goes into the buffer, a record read comes out into the
// strings, and closing the file or freeing a string ends the binding.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "runtime/core/errors.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/private/file_access.h"

namespace {

// The stream each bound string belongs to.
std::unordered_map<const StrDesc*, int32_t> bound_streams;

// The vector of bindings moves when it grows or shrinks, so every bound string is pointed
// at its entry again after each change.
void repoint(FileStream& record) {
    for (FieldBinding& binding : record.field_bindings)
        binding.string->field_binding = &binding;
}

FieldBinding* binding_of(const StrDesc* s, FileStream** owner) {
    const auto found = bound_streams.find(s);
    if (found == bound_streams.end()) return nullptr;
    FileStream* record = stream_record(found->second);
    if (record == nullptr) return nullptr;
    for (FieldBinding& binding : record->field_bindings) {
        if (binding.string == s) {
            *owner = record;
            return &binding;
        }
    }
    return nullptr;
}

// Copies a bound string's bytes into its field, spaces filling what it does not cover.
void store_field(FileStream& record, const FieldBinding& binding) {
    const uint64_t copied = std::min<uint64_t>(binding.length, binding.string->length);
    uint8_t* field = record.record_buffer.data() + binding.offset;
    if (copied > 0) std::memcpy(field, binding.string->text, copied);
    std::memset(field + copied, ' ', binding.length - copied);
}

// Copies a field into its bound string, as far as the string reaches.
void load_field(const FileStream& record, const FieldBinding& binding) {
    StrDesc* s = binding.string;
    if (s->read_only) return;
    const uint64_t copied = std::min<uint64_t>(binding.length, s->length);
    if (copied > 0) std::memcpy(s->text, record.record_buffer.data() + binding.offset, copied);
}

void unbind(StrDesc* s) {
    FileStream* record = nullptr;
    if (binding_of(s, &record) != nullptr) {
        auto& bindings = record->field_bindings;
        bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                      [s](const FieldBinding& b) { return b.string == s; }),
                       bindings.end());
        repoint(*record);
    }
    bound_streams.erase(s);
    s->field_binding = nullptr;
}

void field_binding_event(StrDesc* s, FieldBindingEvent event) {
    if (event == FieldBindingEvent::RELEASED) {
        unbind(s);
        return;
    }
    FileStream* record = nullptr;
    const FieldBinding* binding = binding_of(s, &record);
    if (binding != nullptr) store_field(*record, *binding);
}

// The random-mode stream of file n; -1 after raising 52 or 54.
int32_t random_stream(int32_t file_number, FileStream** record) {
    const int32_t stream = open_stream(file_number, record);
    if (stream < 0) return -1;
    if ((*record)->mode != FILE_MODE_RANDOM) {
        raise_error(ERROR_BAD_FILE_MODE);
        return -1;
    }
    return stream;
}

}  // namespace

void field_bind(int32_t file_number, uint64_t offset, StrDesc* variable) {
    if (error_pending()) return;
    FileStream* record = nullptr;
    const int32_t stream = random_stream(file_number, &record);
    if (stream < 0) return;
    const uint64_t length = static_cast<uint64_t>(variable->length);
    if (offset > record->record_buffer.size() || length > record->record_buffer.size() - offset) {
        raise_error(ERROR_BAD_RECORD_LENGTH);
        return;
    }
    if (variable->field_binding != nullptr) unbind(variable);
    set_field_binding_hook(field_binding_event);
    record->field_bindings.push_back(FieldBinding{variable, offset, length});
    repoint(*record);
    bound_streams[variable] = stream;
    load_field(*record, record->field_bindings.back());
}

void put_record_buffer(int32_t file_number, int64_t position, Given position_given) {
    if (error_pending()) return;
    FileStream* record = nullptr;
    if (random_stream(file_number, &record) < 0) return;
    put_to_file(file_number, position, record->record_buffer.data(), record->record_buffer.size(),
                position_given);
}

void get_record_buffer(int32_t file_number, int64_t position, Given position_given) {
    if (error_pending()) return;
    FileStream* record = nullptr;
    if (random_stream(file_number, &record) < 0) return;
    get_from_file(file_number, position, record->record_buffer.data(), record->record_buffer.size(),
                  position_given);
    if (error_pending()) return;
    for (const FieldBinding& binding : record->field_bindings)
        load_field(*record, binding);
}

void release_field_bindings(FileStream& record) {
    for (const FieldBinding& binding : record.field_bindings) {
        binding.string->field_binding = nullptr;
        bound_streams.erase(binding.string);
    }
    record.field_bindings.clear();
    forget_file_reader();
}
