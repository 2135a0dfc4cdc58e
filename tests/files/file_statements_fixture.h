// A fixture for the file statements: the string tables, the file layer and a scratch
// directory for the test's files; every file is closed after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/streams.h"
#include "tests/strings/strings_fixture.h"
#include "tests/support/scratch_directory.h"

// The bytes of the file at path; empty when it cannot be read.
std::string file_bytes(const std::string& path);

// Makes the file at path hold exactly bytes.
void write_file_bytes(const std::string& path, const std::string& bytes);

class FileStatementsTest : public StringsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The path of name in the scratch directory.
    std::string path(const std::string& name) const { return scratch.file(name); }

    // Opens name of the scratch directory as file n in mode, with records of
    // record_length bytes when it is not -1; the test fails on an error.
    void open(const std::string& name, int32_t mode, int32_t n, int32_t record_length = -1);

    // Writes bytes to name, then opens it for input as file n.
    void open_input(const std::string& name, const std::string& bytes, int32_t n);

    void close(int32_t n) { close_file(n, GIVEN); }

    // The pending error, cleared.
    static ErrorCode take_error();

    // The text line_input_from_file, input_string_from_file and input_chars_from_file
    // give, the variable freed again.
    std::string line_from(int32_t n);
    std::string field_from(int32_t n);
    std::string chars_from(int32_t n, int32_t count);

    ScratchDirectory scratch{"gravewick-files"};
};
