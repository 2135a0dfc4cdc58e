// libFuzzer entry: any bytes as a text file read by the text-input statements.
//
// The first byte tells how many of the following bytes are a script of statements (line,
// field, number of some type, counted characters, end test, seek); the rest is the file,
// opened for input. After the script the file is read line by line to its end. Checked:
// every error is one the text-input statements raise; the texts read never hold more bytes
// than the file; the line reads reach the end within one read per byte of the file, so
// no statement hangs or reads the same bytes for ever; no string is left behind. Reads
// past a buffer are AddressSanitizer's to catch.

#include <string>

#include "runtime/core/errors.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/streams.h"
#include "runtime/input/line_input.h"
#include "runtime/strings/strings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scratch_directory.h"

namespace {

constexpr char FILE_NAME[] = "fuzz.txt";
constexpr int32_t FILE_NUMBER = 1;
constexpr uint32_t NUMBER_TYPES[] = {
    8, 16, 32, 64, 16 | INPUT_UNSIGNED, 32 | INPUT_FLOAT, 64 | INPUT_FLOAT, 256 | INPUT_FLOAT};

const ScratchDirectory scratch("file-text-fuzz");

constexpr char CHECK[] = "file text check failed";

[[noreturn]] void report(const std::string& problem) {
    fuzz_fail(CHECK, problem);
}

// Clears the pending error after checking it is one text input raises.
void expect_input_error(const char* statement) {
    const ErrorCode error = pending_error;
    if (error != 0 && error != ERROR_INPUT_PAST_END && error != ERROR_OVERFLOW &&
        error != ERROR_BAD_RECORD_NUMBER && error != ERROR_BAD_FILE_NAME_OR_NUMBER) {
        report(std::string(statement) + " raised " + std::to_string(error));
    }
    error_state_reset();
}

void check_text(const StrDesc* s, size_t file_size, const char* statement) {
    if (static_cast<size_t>(s->length) > file_size) {
        report(std::string(statement) + " gave " + std::to_string(s->length) +
               " bytes from a file of " + std::to_string(file_size));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = fuzz_files_prepare(CHECK, scratch.path());
    (void)prepared;
    const uint32_t descriptors = descriptors_in_use();
    const uint32_t mark = temporary_mark();
    const size_t script_length = size > 0 ? std::min<size_t>(data[0] % 33, size - 1) : 0;
    const uint8_t* script = data + (size > 0 ? 1 : 0);
    const uint8_t* contents = script + script_length;
    const size_t file_size = size - (size > 0 ? 1 : 0) - script_length;
    fuzz_write_file(CHECK, FILE_NAME, contents, file_size);

    StrDesc* name = string_from_cstring(FILE_NAME);
    open_file(name, FILE_MODE_INPUT, OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT, FILE_NUMBER, 0,
              OMITTED);
    string_free(name);
    if (pending_error != 0) report("open raised " + std::to_string(pending_error));
    StrDesc* variable = string_new(0, NOT_TEMPORARY);
    for (size_t i = 0; i < script_length; ++i) {
        const uint8_t op = script[i];
        switch (op % 6) {
            case 0:
                line_input_from_file(FILE_NUMBER, variable);
                check_text(variable, file_size, "line input");
                expect_input_error("line input");
                break;
            case 1:
                input_string_from_file(FILE_NUMBER, variable);
                check_text(variable, file_size, "field input");
                expect_input_error("field input");
                break;
            case 2:
                input_number_from_file(FILE_NUMBER, NUMBER_TYPES[(op / 6) % 8]);
                expect_input_error("number input");
                break;
            case 3: {
                StrDesc* chars = input_chars_from_file(op / 6 - 4, FILE_NUMBER);
                check_text(chars, file_size, "counted characters");
                string_free(chars);
                expect_input_error("counted characters");
                break;
            }
            case 4:
                eof_function(FILE_NUMBER);
                expect_input_error("end test");
                break;
            default:
                seek_statement(FILE_NUMBER, op / 6);
                expect_input_error("seek");
                break;
        }
    }
    // Whatever the script left, reading lines reaches the end, one line at least a byte.
    size_t reads = 0;
    while (pending_error == 0) {
        if (++reads > file_size + 2) report("line reads never reach the end");
        line_input_from_file(FILE_NUMBER, variable);
        check_text(variable, file_size, "line input");
    }
    if (pending_error != ERROR_INPUT_PAST_END) {
        report("the last line read raised " + std::to_string(pending_error));
    }
    error_state_reset();
    close_file(FILE_NUMBER, GIVEN);
    string_free(variable);
    free_temporaries(mark, 0);
    fuzz_check_descriptors("file text", descriptors);
    return 0;
}
