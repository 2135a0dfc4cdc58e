// The addressbook executable in its real window on a private X server, used with real key
// presses and read back from screenshots: two entries added, the program ended and started
// again, and the entries listed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/examples/addressbook_script.h"
#include "tests/examples/example_window.h"
#include "tests/support/window_fixture.h"

namespace {

using AddressBookInWindow = WindowProgramTest;

// The key presses type lower-case letters and digits: what a keysym name covers plainly.
TEST_F(AddressBookInWindow, EntriesAddedWithRealKeysAreListedAfterARestart) {
    // The program keeps its book in the directory of its executable.
    const std::string book_file =
        (std::filesystem::path(ADDRESSBOOK_BINARY).parent_path() / "ADDRESS.DAT").string();
    std::remove(book_file.c_str());
    {
        ExampleWindow window(server, client, ADDRESSBOOK_BINARY, "addressbook");
        AddressBookUser user(window);
        user.add("grace hopper", "5550142", 1);
        user.add("edsger dijkstra", "5550172", 2);
        user.quit();
        window.expect_exit_code_zero();
    }
    ExampleWindow window(server, client, ADDRESSBOOK_BINARY, "addressbook");
    AddressBookUser user(window);
    user.choose("L", " 2 entries.");
    EXPECT_TRUE(user.shows(" 1 grace hopper - 5550142"));
    EXPECT_TRUE(user.shows(" 2 edsger dijkstra - 5550172"));
    user.quit();
    window.expect_exit_code_zero();
    std::remove(book_file.c_str());
}

}  // namespace
