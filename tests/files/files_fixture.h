// A fixture for file tests: the string tables as start-up leaves them, a scratch
// directory that is the working directory during the test, and every file closed after it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/files.h"
#include "runtime/files/streams.h"
#include "tests/strings/strings_fixture.h"
#include "tests/support/scratch_directory.h"

inline constexpr int32_t READ_WRITE = STREAM_ACCESS_READ | STREAM_ACCESS_WRITE;

// stream_open over a name in a std::string.
inline int32_t open_stream(const std::string& name, int32_t access, int32_t share,
                           int32_t disposition) {
    return stream_open(reinterpret_cast<const uint8_t*>(name.data()), name.size(), access, share,
                       disposition);
}

class FilesTest : public StringsTest {
protected:
    void SetUp() override {
        StringsTest::SetUp();
        ASSERT_TRUE(scratch.ok());
        old_directory = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path());
    }
    void TearDown() override {
        close_all_files();
        std::filesystem::current_path(old_directory);
        StringsTest::TearDown();
    }

    // Opens name under file number n as open_file does, and returns the error it raised
    // (clearing it).
    static ErrorCode open_error(const std::string& name, int32_t mode, int32_t n,
                                int32_t access = OPEN_ACCESS_DEFAULT,
                                int32_t lock = OPEN_LOCK_DEFAULT) {
        StrDesc* text = temporary(name);
        open_file(text, mode, access, lock, n, 0, OMITTED);
        string_free(text);
        return take_error();
    }
    static ErrorCode take_error() {
        const ErrorCode error = pending_error;
        pending_error = 0;
        return error;
    }
    static FileStream& stream_of(int32_t n) { return *stream_record(file_stream_of(n)); }
    // The whole content of file name, read outside the runtime.
    static std::string contents(const std::string& name);
    static void write_file(const std::string& name, const std::string& bytes);

    ScratchDirectory scratch{"gravewick-files"};
    std::filesystem::path old_directory;
};
