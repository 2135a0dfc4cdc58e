// The addressbook example in the headless driver: two entries added, the program ended
// and started again in the same directory, where the entries are still listed, found,
// deleted, exported in print zones and imported back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <fstream>
#include <iterator>
#include <string>

#include "examples/addressbook/addressbook.h"
#include "tests/examples/addressbook_script.h"
#include "tests/game/headless_game.h"
#include "tests/support/scenario.h"

namespace {

// The program runs in the directory of its executable, which for a scenario is this test
// binary's: the book is kept there.
std::string beside_the_program(const char* name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

std::string contents_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void add_two(HeadlessSession& session) {
    HeadlessGame game(session);
    AddressBookUser user(game);
    user.add("Ada Lovelace", "555-0101", 1);
    user.add("Alan Turing", "555-0199", 2);
    user.quit();
    game.expect_the_end("the key at the closing prompt did not end the program");
}

SCENARIO(addressbook_add_two) {
    run_headless(addressbook_main, add_two);
}

void use_the_kept_book(HeadlessSession& session) {
    HeadlessGame game(session);
    AddressBookUser user(game);
    user.choose("L", " 2 entries.");
    session.require(user.shows(" 1 Ada Lovelace - 555-0101"), "the first entry listed");
    session.require(user.shows(" 2 Alan Turing - 555-0199"), "the second entry listed");
    user.answer("Choice? ", "F");
    user.answer("Find? ", "turing");
    session.require(game.wait_for(
                        [](const ScreenText& s) {
                            for (int32_t row = 1; row <= s.rows; ++row) {
                                if (s.row_text(row).starts_with("Found: 2 Alan Turing"))
                                    return true;
                            }
                            return false;
                        },
                        GAME_WAIT_MS),
                    "the entry found by part of its name");
    user.answer("Choice? ", "D");
    user.answer("Record number? ", "1");
    user.choose("E", "Exported 1 entries to ADDRESS.TXT");
    user.choose("I", "Imported 1 entries.");
    user.choose("L", " 2 entries.");
    user.quit();
    game.expect_the_end("the key at the closing prompt did not end the program");
}

SCENARIO(addressbook_use_the_kept_book) {
    run_headless(addressbook_main, use_the_kept_book);
}

void expect_ended_with_zero(const std::string& scenario) {
    const ChildResult result = run_scenario(scenario);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(AddressBookHeadless, EntriesOutliveARestartAndGoThroughTheTextFile) {
    const std::string book_file = beside_the_program(ADDRESS_BOOK_FILE);
    const std::string text_file = beside_the_program(ADDRESS_EXPORT_FILE);
    std::remove(book_file.c_str());
    std::remove(text_file.c_str());
    expect_ended_with_zero("addressbook_add_two");
    const std::string book = contents_of(book_file);
    ASSERT_EQ(book.size(), 104u);
    EXPECT_EQ(book.substr(0, 13), "AAda Lovelace");
    EXPECT_EQ(book.substr(52, 12), "AAlan Turing");

    expect_ended_with_zero("addressbook_use_the_kept_book");
    // The name ends at column 14, so the zone step is the one space to column 15.
    EXPECT_EQ(contents_of(text_file), "\"Alan Turing\" ,\"555-0199\"\r\n");
    const std::string kept = contents_of(book_file);
    ASSERT_EQ(kept.size(), 156u);
    EXPECT_EQ(kept[0], 'D');
    EXPECT_EQ(kept.substr(104, 12), "AAlan Turing");
    std::remove(book_file.c_str());
    std::remove(text_file.c_str());
}

}  // namespace
