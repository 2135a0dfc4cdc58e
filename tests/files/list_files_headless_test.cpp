// The directory listing as the running runtime shows it: the working directory, the
// entries in their cells four to a row, a pattern, a directory named with a trailing
// backslash, and the free bytes, checked as a golden screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/files/shell.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/screen/text_output.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/strings.h"
#include "tests/e2e/headless_driver.h"
#include "tests/support/listing_rows.h"
#include "tests/support/scenario.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/screen_reader.h"

namespace {

constexpr int SCENARIO_TIMEOUT_MS = 60000;
constexpr const char* DIRECTORY_VARIABLE = "GRAVEWICK_LISTING_DIRECTORY";
constexpr const char* GOLDEN_VARIABLE = "GRAVEWICK_LISTING_GOLDEN";
// The rows the three listings print their working directory and free bytes on.
constexpr int32_t DIRECTORY_ROWS[] = {1, 5, 8};
constexpr int32_t FREE_BYTES_ROWS[] = {4, 7, 10};
constexpr int32_t LAST_ROW = 11;

std::string trimmed_row(const ScreenText& screen, int32_t row) {
    std::string text = screen.row_text(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

void list_three_ways(int32_t /*argument*/) {
    std::filesystem::current_path(std::getenv(DIRECTORY_VARIABLE));
    list_files(nullptr, OMITTED);
    StrDesc* pattern = string_from_cstring("*.TXT");
    list_files(pattern, GIVEN);
    string_free(pattern);
    StrDesc* directory = string_from_cstring("Sub\\");
    list_files(directory, GIVEN);
    string_free(directory);
    StrDesc* done = string_from_cstring("LISTED");
    print_string(done, WITH_LINE_END);
    string_free(done);
    while (string_view_of(read_key()).empty()) {
    }
    end_program();
}

// Checks the rows that differ from run to run (the scratch directory's name, the free
// bytes), puts fixed texts in their place and writes the golden text for the test.
void read_the_listing(HeadlessSession& session) {
    session.require(session.wait_for_row(LAST_ROW, "LISTED"), "the listings");
    ScreenText screen = session.screen();
    const std::string directory = listed_directory(std::getenv(DIRECTORY_VARIABLE));
    for (int32_t row : DIRECTORY_ROWS) {
        session.require(trimmed_row(screen, row) == directory,
                        "the working directory on row " + std::to_string(row));
        write_row(screen, row, WORKING_DIRECTORY_ROW);
    }
    for (int32_t row : FREE_BYTES_ROWS) {
        session.require(is_free_bytes_line(trimmed_row(screen, row)),
                        "the free bytes on row " + std::to_string(row));
        write_row(screen, row, FREE_BYTES_ROW);
    }
    std::ofstream(std::getenv(GOLDEN_VARIABLE)) << golden_text(screen);
    scenario_say("listing read");
    session.type(" ");
    session.require(session.wait_for_row(25, "Press any key to continue"), "the closing prompt");
    session.type(" ");
}

SCENARIO(list_files_screen) {
    run_headless(list_three_ways, read_the_listing);
}

TEST(ListFilesScreen, EntriesStandInCellsFourToARowWithTheFreeBytesBelow) {
    ScratchDirectory scratch("gravewick-listing");
    ASSERT_TRUE(scratch.ok());
    for (const char* name : {"a.txt", "notes.txt", "readme", "longer name.text"})
        std::ofstream(scratch.file(name)) << name;
    std::filesystem::create_directory(scratch.file("Sub"));
    std::ofstream(scratch.file("Sub/inner.dat")) << "inner";
    const std::string golden_file = scratch.file("golden.txt");
    // The golden file is made after the listing, so it is not in it.
    const ChildResult result = run_scenario("list_files_screen", {},
                                            {std::string(DIRECTORY_VARIABLE) + "=" + scratch.path(),
                                             std::string(GOLDEN_VARIABLE) + "=" + golden_file},
                                            SCENARIO_TIMEOUT_MS);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    std::ifstream in(golden_file);
    const std::string golden{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(golden.empty()) << result.output;
    expect_golden_text(golden, "files/data/list_files.txt");
}

}  // namespace
