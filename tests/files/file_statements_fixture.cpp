/*
 * Provides the helpers behind the file-statement fixture: byte reads and writes that go through
 * standard streams rather than the runtime, set-up and tear-down around the file layer, an open
 * wrapper that turns a scratch path into a runtime string, and readers that return a text-input
 * result as std::string. take_error reads and clears the pending error, so each check sees only
 * the error raised since the previous check.
 */
#include "tests/files/file_statements_fixture.h"

#include <fstream>
#include <iterator>

#include "runtime/files/files.h"

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty stream, so the result is then empty.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void FileStatementsTest::SetUp() {
    StringsTest::SetUp();
    file_layer_init();
    // A fatal assertion in SetUp stops the test before it runs when the scratch directory could
    // not be made.
    ASSERT_TRUE(scratch.ok());
}

void FileStatementsTest::TearDown() {
    // The pending error is cleared before tear-down work begins.
    error_state_reset();
    close_file(0, OMITTED);
    free_temporaries(mark, 0);
    StringsTest::TearDown();
}

void FileStatementsTest::open(const std::string& name, int32_t mode, int32_t n,
                              int32_t record_length) {
    const std::string full = path(name);
    StrDesc* text = string_from_literal(full.data(), static_cast<int32_t>(full.size()));
    open_file(text, mode, OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT, n, record_length,
              record_length == -1 ? OMITTED : GIVEN);
    string_free(text);
    ASSERT_EQ(take_error(), 0u) << "opening " << name;
}

void FileStatementsTest::open_input(const std::string& name, const std::string& bytes, int32_t n) {
    write_file_bytes(path(name), bytes);
    open(name, FILE_MODE_INPUT, n);
}

ErrorCode FileStatementsTest::take_error() {
    const ErrorCode error = pending_error;
    // Clearing the error keeps a stale error from being reported for the next call.
    error_state_reset();
    return error;
}

std::string FileStatementsTest::line_from(int32_t n) {
    StrDesc* v = variable();
    line_input_from_file(n, v);
    const std::string result = text(v);
    string_free(v);
    return result;
}

std::string FileStatementsTest::field_from(int32_t n) {
    StrDesc* v = variable();
    input_string_from_file(n, v);
    const std::string result = text(v);
    string_free(v);
    return result;
}

std::string FileStatementsTest::chars_from(int32_t n, int32_t count) {
    StrDesc* s = input_chars_from_file(count, n);
    const std::string result = text(s);
    string_free(s);
    return result;
}
