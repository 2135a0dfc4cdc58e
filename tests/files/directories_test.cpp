// The directory statements on real directories in a scratch directory: deleting by
// pattern and by exact name, renaming, changing, making and removing directories, what a
// path names, every error they raise, the classic patterns and the listing's cells.
#include <sys/stat.h>

#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "runtime/files/private/directory_names.h"
#include "runtime/files/shell.h"
#include "runtime/platform/directory.h"
#include "tests/files/files_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each helper builds its names as temporaries, frees them after the call and only then calls
// take_error, so the returned error is this call's alone and is cleared before the next case.
class Directories : public FilesTest {
protected:
    // Runs statement over a temporary holding name; the error it raised, cleared.
    ErrorCode error_of(void (*statement)(const StrDesc*), const std::string& name) {
        StrDesc* text = temporary(name);
        statement(text);
        string_free(text);
        return take_error();
    }
    ErrorCode rename_error(const std::string& from, const std::string& to) {
        StrDesc* old_name = temporary(from);
        StrDesc* new_name = temporary(to);
        rename_file(old_name, new_name);
        string_free(old_name);
        string_free(new_name);
        return take_error();
    }
    int32_t exists(int32_t (*query)(const StrDesc*), const std::string& name) {
        StrDesc* text = temporary(name);
        const int32_t answer = query(text);
        string_free(text);
        return answer;
    }
    // Each file holds its own name as its contents, so a later contents() check shows which file
    // ended up under a given name.
    void make_files(std::initializer_list<const char*> names) {
        for (const char* name : names)
            write_file(name, name);
    }
};

// The cases show the point is optional for "*.*" and "data.*", that "*.txt" must match up to the
// end of the name, that "?" needs exactly one byte, and that case folding covers ASCII letters
// only: 0xE9 matches 0xE9 but not 0xC9.
TEST_F(Directories, PatternsMatchClassicallyWithoutRegardToCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // clang-format off
    const Case cases[] = {
        {"*",       "anything.txt", true},  {"*.*",    "no_point",     true},
        {"*.*",     ".",            true},  {"*.*",    "a.b.c",        true},
        {"*.txt",   "NOTES.TXT",    true},  {"*.txt",  "notes.txt.gz", false},
        {"a?c",     "abc",          true},  {"a?c",    "ac",           false},
        {"NOTE*.*", "notes",        true},  {"*.tmp",  "tmp",          false},
        {"x*y",     "xy",           true},  {"x*y",    "xay z",        false},
        {"data.*",  "data",         true},  {"?",      "",             false},
        {"caf\xE9", "CAF\xE9",      true},  {"caf\xE9", "CAF\xC9",     false},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(platform_name_matches(c.pattern, c.name), c.matches)
            << c.pattern << " " << c.name;
}

// "*.tmp" removes a.tmp and B.TMP regardless of case, but leaves "tmp", which has no extension,
// and the directory dir.tmp.
TEST_F(Directories, KillFilesDeletesTheMatchingFilesButNeverADirectory) {
    make_files({"a.tmp", "B.TMP", "keep.txt", "tmp"});
    fs::create_directory("dir.tmp");
    EXPECT_EQ(error_of(kill_files, "*.tmp"), 0u);
    EXPECT_FALSE(fs::exists("a.tmp"));
    EXPECT_FALSE(fs::exists("B.TMP"));
    EXPECT_TRUE(fs::exists("keep.txt"));
    EXPECT_TRUE(fs::exists("tmp"));
    EXPECT_TRUE(fs::is_directory("dir.tmp"));

    // Finding only a directory gives the same ERROR_FILE_NOT_FOUND as finding nothing, and so do
    // an empty pattern, a missing directory and a name too long to use.
    EXPECT_EQ(error_of(kill_files, "*.tmp"), ERROR_FILE_NOT_FOUND) << "only a directory matches";
    EXPECT_EQ(error_of(kill_files, "dir.tmp"), ERROR_FILE_NOT_FOUND) << "a directory by name";
    EXPECT_EQ(error_of(kill_files, "*.none"), ERROR_FILE_NOT_FOUND) << "nothing matches";
    EXPECT_EQ(error_of(kill_files, ""), ERROR_FILE_NOT_FOUND) << "empty pattern";
    EXPECT_EQ(error_of(kill_files, "missing/*.*"), ERROR_FILE_NOT_FOUND) << "missing directory";
    EXPECT_EQ(error_of(kill_files, std::string(5000, 'n')), ERROR_FILE_NOT_FOUND) << "too long";

    fs::create_directory("sub");
    make_files({"sub/one.dat", "sub/two.dat", "sub/three.txt"});
    EXPECT_EQ(error_of(kill_files, "sub\\*.dat"), 0u) << "a backslash separates directories";
    EXPECT_EQ(error_of(kill_files, "sub/*.*"), 0u);
    EXPECT_TRUE(fs::is_empty("sub"));
    // "*.*" matches every name, even those without a point, and still leaves the directory dir.tmp
    // in place.
    EXPECT_EQ(error_of(kill_files, "*.*"), 0u);
    EXPECT_TRUE(fs::exists("dir.tmp")) << "*.* deletes files only";
    EXPECT_FALSE(fs::exists("keep.txt"));
}

// Names without wildcards may hold spaces and bytes above 0x7F; only the named file is deleted.
TEST_F(Directories, ANameWithoutWildcardsDeletesThatFileAlone) {
    make_files({"notes.txt", "with space.txt", "caf\xE9.txt"});
    EXPECT_EQ(error_of(kill_files, "notes.txt"), 0u);
    EXPECT_FALSE(fs::exists("notes.txt"));
    EXPECT_EQ(error_of(kill_files, "with space.txt"), 0u);
    EXPECT_EQ(error_of(kill_files, "caf\xE9.txt"), 0u);
    EXPECT_FALSE(fs::exists("caf\xE9.txt"));
}

#ifndef _WIN32
// Names that differ only in case, and names with wildcard characters, exist only where
// names may hold them.
TEST_F(Directories, ANameIsTakenExactlyAsWritten) {
    make_files({"notes.txt", "NOTES.TXT", "odd*name?.txt", "oddXnameY.txt"});
    // On this platform a name without wildcards is matched exactly, not case-folded, so NOTES.TXT
    // survives.
    EXPECT_EQ(error_of(kill_files, "notes.txt"), 0u);
    EXPECT_TRUE(fs::exists("NOTES.TXT")) << "a name that differs in case stays";

    // kill_file_named treats * and ? as plain characters, so only the file with that exact name
    // goes. A second call therefore finds nothing.
    kill_file_named("odd*name?.txt");
    EXPECT_EQ(take_error(), 0u);
    EXPECT_FALSE(fs::exists("odd*name?.txt"));
    EXPECT_TRUE(fs::exists("oddXnameY.txt")) << "the exact name is no pattern";
    kill_file_named("odd*name?.txt");
    EXPECT_EQ(take_error(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Directories, KillFilesRefusedByTheSystemIsFileAlreadyOpen) {
    // The superuser can remove entries from a read-only directory, so the refusal cannot be
    // produced.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    fs::create_directory("locked");
    make_files({"locked/a.txt"});
    // A directory without write permission forbids deleting its entries. The system's refusal is
    // reported as ERROR_FILE_ALREADY_OPEN for a pattern and for an exact name alike.
    chmod("locked", 0555);
    EXPECT_EQ(error_of(kill_files, "locked/*.txt"), ERROR_FILE_ALREADY_OPEN);
    EXPECT_EQ(error_of(kill_files, "locked/a.txt"), ERROR_FILE_ALREADY_OPEN);
    // Write permission is restored so that the scratch directory can be removed afterwards.
    chmod("locked", 0755);
}
#else
TEST_F(Directories, KillFilesRefusedByTheSystemIsFileAlreadyOpen) {
    make_files({"kept.txt", "other.txt"});
    // Here a read-only file is refused; deleting by pattern reports the refusal but still goes on
    // to delete the other matching files.
    fs::permissions("kept.txt", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(error_of(kill_files, "kept.txt"), ERROR_FILE_ALREADY_OPEN);
    EXPECT_EQ(error_of(kill_files, "*.txt"), ERROR_FILE_ALREADY_OPEN);
    EXPECT_FALSE(fs::exists("other.txt")) << "the other files are deleted all the same";
    EXPECT_TRUE(fs::exists("kept.txt"));
    fs::permissions("kept.txt", fs::perms::owner_write, fs::perm_options::add);
}
#endif

TEST_F(Directories, RenameFileMovesANameOrSaysWhyNot) {
    make_files({"old.txt", "taken.txt"});
    fs::create_directory("sub");
    struct Case {
        const char* from;
        std::string to;
        ErrorCode error;
    };
    // The cases run in order and depend on one another: the next-to-last moves old.txt into sub,
    // and the last moves it out again under a name with a byte above 0x7F.
    const Case cases[] = {
        {"missing.txt", "new.txt", ERROR_FILE_NOT_FOUND},
        {"", "new.txt", ERROR_FILE_NOT_FOUND},
        {"old.txt", "", ERROR_BAD_FILE_NAME},
        {"old.txt", std::string(300, 'x'), ERROR_BAD_FILE_NAME},
        {"old.txt", "taken.txt", ERROR_PATH_FILE_ACCESS},
        {"old.txt", "nowhere/new.txt", ERROR_FILE_NOT_FOUND},
        {"old.txt", "sub\\moved name.txt", 0},
        {"sub/moved name.txt", "caf\xE9.txt", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rename_error(c.from, c.to), c.error) << c.from << " -> " << c.to;
    // The file now under the new name still holds "old.txt", so it is the file that was moved and
    // not a new one.
    EXPECT_EQ(contents("caf\xE9.txt"), "old.txt");
    EXPECT_EQ(contents("taken.txt"), "taken.txt") << "nothing replaced";
}

TEST_F(Directories, MakeChangeAndRemoveDirectoriesWithTheirErrors) {
    make_files({"plain.txt"});
    struct Case {
        const char* what;
        void (*statement)(const StrDesc*);
        std::string path;
        ErrorCode error;
    };
    // The cases run in order: "new dir" must exist before "make again" and "remove non-empty", and
    // "change up" by "../.." leaves "new dir\inner" to return to the scratch directory.
    const Case cases[] = {
        {"make", make_directory, "new dir", 0},
        {"make again", make_directory, "new dir", ERROR_PATH_FILE_ACCESS},
        {"make over a file", make_directory, "plain.txt", ERROR_PATH_FILE_ACCESS},
        {"make under a missing one", make_directory, "missing/child", ERROR_PATH_NOT_FOUND},
        {"make empty", make_directory, "", ERROR_PATH_NOT_FOUND},
        {"make too long", make_directory, std::string(300, 'd'), ERROR_PATH_NOT_FOUND},
        {"make nested with a backslash", make_directory, "new dir\\inner", 0},
        {"make non-ASCII", make_directory, "\xC4rger", 0},
        {"remove non-empty", remove_directory, "new dir", ERROR_PATH_FILE_ACCESS},
        {"remove missing", remove_directory, "missing", ERROR_PATH_NOT_FOUND},
        {"remove a file", remove_directory, "plain.txt", ERROR_PATH_NOT_FOUND},
        {"remove empty name", remove_directory, "", ERROR_PATH_NOT_FOUND},
        {"change to missing", change_directory, "missing", ERROR_PATH_NOT_FOUND},
        {"change to a file", change_directory, "plain.txt", ERROR_PATH_NOT_FOUND},
        {"change to empty", change_directory, "", ERROR_PATH_NOT_FOUND},
        {"change down", change_directory, "new dir\\inner", 0},
        {"change up", change_directory, "../..", 0},
        {"remove inner", remove_directory, "new dir/inner", 0},
        {"remove", remove_directory, "new dir", 0},
        {"remove non-ASCII", remove_directory, "\xC4rger", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of(c.statement, c.path), c.error) << c.what;
    // The two changes of directory cancel each other out, so the test ends where it started, in
    // the scratch directory.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), fs::path(scratch.path())));
    EXPECT_FALSE(fs::exists("new dir"));
}

TEST_F(Directories, ExistenceQueriesTellFilesFromDirectories) {
    make_files({"file.txt"});
    fs::create_directory("folder");
    struct Case {
        std::string path;
        int32_t file;
        int32_t directory;
    };
    // A true answer is -1 and a false one is 0. A trailing backslash still names the folder, and
    // an overlong path is simply false. The name with an embedded NUL is answered as "file.txt",
    // so the query stops at the first zero byte.
    const Case cases[] = {
        {"file.txt", -1, 0}, {"folder", 0, -1},
        {"folder\\", 0, -1}, {"missing", 0, 0},
        {"", 0, 0},          {std::string(5000, 'p'), 0, 0},
        {".", 0, -1},        {std::string("file.txt\0x", 10), -1, 0},
    };
    for (const Case& c : cases) {
        // Only the first 20 bytes of the path go into the message, which keeps the 5000-byte cases
        // readable.
        EXPECT_EQ(exists(file_exists, c.path), c.file) << c.path.substr(0, 20);
        EXPECT_EQ(exists(directory_exists, c.path), c.directory) << c.path.substr(0, 20);
    }
}

// A name that fits gets 8 columns for the base, 4 for the point and extension, then 6 for "<DIR> "
// or blanks. For example, "a.txt" becomes A, seven blanks, .TXT and six blanks, 18 in all. A name
// that does not fit is padded to 12 and then given the same 6, so "ninechars.txt" is 19 wide. Only
// ASCII letters are upper-cased.
TEST_F(Directories, ListingCellsStandInEightAndFourColumnsWhenTheNameFits) {
    struct Case {
        const char* name;
        bool directory;
        const char* cell;
    };
    // clang-format off
    const Case cases[] = {
        {".",                 true,  "        .   <DIR> "},
        {"..",                true,  "        ..  <DIR> "},
        {"a.txt",             false, "A       .TXT      "},
        {"readme",            false, "README            "},
        {"longname.c",        false, "LONGNAME.C        "},
        {"12345678.123",      false, "12345678.123      "},
        {"ninechars.txt",     false, "NINECHARS.TXT      "},
        {"a.long",            false, "A.LONG            "},
        {"Sub",               true,  "SUB         <DIR> "},
        {"a very long name",  false, "A VERY LONG NAME      "},
        {"caf\xe9.txt",       false, "CAF\xe9    .TXT      "},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(listing_entry(c.name, c.directory), c.cell) << c.name;
}

}  // namespace
