// Files on the way out: whatever a program has written is in its files when the window is
// closed in the middle of its writes or when it ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "runtime/core/checkpoint.h"
#include "runtime/core/lifecycle.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/streams.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"
#include "runtime/strings/strings.h"
#include "tests/support/scenario.h"
#include "tests/support/scratch_directory.h"

namespace {

constexpr const char* FILE_VARIABLE = "GRAVEWICK_TEST_OUTPUT";

// Opens the file the test names as output file 1, denying every other open.
void open_output() {
    StrDesc* name = string_from_cstring(std::getenv(FILE_VARIABLE));
    open_file(name, FILE_MODE_OUTPUT, OPEN_ACCESS_DEFAULT, OPEN_LOCK_READ_WRITE, 1, 0, OMITTED);
    string_free(name);
}

void write_line(int32_t line) {
    const std::string text = "line " + std::to_string(line) + "\r\n";
    stream_write(file_stream_of(1), -1, text.data(), text.size());
    scenario_say("wrote " + std::to_string(line));
}

SCENARIO(window_closed_while_writing) {
    run_runtime([](int32_t) {
        open_output();
        platform_start_thread([] {
            platform_sleep_ms(100);
            close_request.fetch_or(1);
        });
        for (int32_t line = 1;; ++line) {
            write_line(line);
            statement_end(line);
        }
    });
}

SCENARIO(end_statement_after_writing) {
    run_runtime([](int32_t) {
        open_output();
        for (int32_t line = 1; line <= 3; ++line)
            write_line(line);
        end_program();
    });
}

// The lines the program reported as written, and the file's lines, which must be the
// same run from 1 (the file may hold one more line than was reported).
void expect_nothing_lost(const std::string& path, const ChildResult& result) {
    int32_t reported = 0;
    std::istringstream said(result.output);
    for (std::string word; said >> word;) {
        if (word == "wrote") said >> reported;
    }
    ASSERT_GT(reported, 0) << result.output;
    std::ifstream in(path, std::ios::binary);
    const std::string contents{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    std::string expected;
    int32_t line = 1;
    for (; static_cast<int64_t>(expected.size()) < static_cast<int64_t>(contents.size()); ++line)
        expected += "line " + std::to_string(line) + "\r\n";
    EXPECT_EQ(contents, expected);
    EXPECT_GE(line - 1, reported) << "every line written is there";
    EXPECT_LE(line - 1, reported + 1);
}

TEST(ClosingFiles, AWindowClosedDuringWritesLosesNothingWritten) {
    ScratchDirectory scratch("gravewick-closing");
    const std::string path = scratch.file("written.txt");
    const ChildResult result =
        run_scenario("window_closed_while_writing", {}, {std::string(FILE_VARIABLE) + "=" + path});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    expect_nothing_lost(path, result);
}

TEST(ClosingFiles, TheEndOfTheProgramLosesNothingWritten) {
    ScratchDirectory scratch("gravewick-closing");
    const std::string path = scratch.file("written.txt");
    const ChildResult result =
        run_scenario("end_statement_after_writing", {}, {std::string(FILE_VARIABLE) + "=" + path});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    expect_nothing_lost(path, result);
}

}  // namespace
