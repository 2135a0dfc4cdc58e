// The stream table with its stack of free slots, and the file-number table.
#include "runtime/files/private/stream_state.h"

StreamTables stream_tables;

// Reused slots come off the back of free_slots, so the slot freed last is taken first. Every take
// draws a fresh serial from next_serial, so a reused slot never carries its previous occupant's
// serial. handles grows in step with streams, which keeps the two vectors parallel.
int32_t stream_take_slot() {
    StreamTables& t = stream_tables;
    int32_t stream;
    if (!t.free_slots.empty()) {
        stream = t.free_slots.back();
        t.free_slots.pop_back();
        // stream_free_slot keeps most of the old record, so it must be reset here before reuse.
        t.streams[static_cast<size_t>(stream)] = FileStream{};
        t.handles[static_cast<size_t>(stream)] = NO_PLATFORM_FILE;
    } else {
        stream = static_cast<int32_t>(t.streams.size());
        t.streams.emplace_back();
        t.handles.push_back(NO_PLATFORM_FILE);
    }
    FileStream& s = t.streams[static_cast<size_t>(stream)];
    s.serial = t.next_serial++;
    s.in_use = 1;
    return stream;
}

// The handle is forgotten here but not closed, and the file number is not unbound. A caller such
// as stream_close must do both first.
void stream_free_slot(int32_t stream) {
    StreamTables& t = stream_tables;
    FileStream& s = t.streams[static_cast<size_t>(stream)];
    s.in_use = 0;
    // The buffers go now; the rest of the record is zeroed when the slot is taken again.
    std::vector<uint8_t>().swap(s.record_buffer);
    std::vector<FieldBinding>().swap(s.field_bindings);
    t.handles[static_cast<size_t>(stream)] = NO_PLATFORM_FILE;
    t.free_slots.push_back(stream);
}

// Gives null for an index outside the table or for a freed slot, so a stale stream number never
// reaches a record.
FileStream* stream_record(int32_t stream) {
    StreamTables& t = stream_tables;
    if (stream < 0 || static_cast<size_t>(stream) >= t.streams.size()) return nullptr;
    FileStream& s = t.streams[static_cast<size_t>(stream)];
    return s.in_use ? &s : nullptr;
}

// Unlike file_number_state, this never grows the table: a number past its end reads as unbound
// (-1).
int32_t file_stream_of(int32_t file_number) {
    const std::vector<int32_t>& numbers = stream_tables.file_numbers;
    if (file_number < 1 || static_cast<size_t>(file_number) > numbers.size()) return -1;
    return numbers[static_cast<size_t>(file_number) - 1];
}

// Grows file_numbers with -1 up to n, so that n - 1 is a valid index afterwards. For example, a
// table of 2 and n = 5 becomes 5 long. Numbers outside 1..FILE_NUMBER_MAX give -2 and leave the
// table alone.
int32_t file_number_state(int32_t n) {
    if (n < 1 || n > FILE_NUMBER_MAX) return -2;
    std::vector<int32_t>& numbers = stream_tables.file_numbers;
    if (static_cast<size_t>(n) > numbers.size()) numbers.resize(static_cast<size_t>(n), -1);
    return numbers[static_cast<size_t>(n) - 1] >= 0 ? 1 : 0;
}

// The lowest unbound number. For example, {4, -1, 7} gives 2 and {4, 7} gives 3, one past the
// table, which file_number_state grows on binding.
int32_t free_file_number() {
    const std::vector<int32_t>& numbers = stream_tables.file_numbers;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] < 0) return static_cast<int32_t>(i + 1);
    }
    // The table never holds more numbers than a file number can name.
    return static_cast<int32_t>(numbers.size()) + 1;
}

// An out-of-range n is ignored silently. The number is written into the stream's record, where
// stream_close finds it to unbind.
void bind_file_number(int32_t n, int32_t stream) {
    if (file_number_state(n) < 0) return;
    stream_tables.file_numbers[static_cast<size_t>(n) - 1] = stream;
    if (FileStream* s = stream_record(stream)) s->file_number = n;
}

void unbind_file_number(int32_t n) {
    if (file_stream_of(n) < 0) return;
    stream_tables.file_numbers[static_cast<size_t>(n) - 1] = -1;
}
