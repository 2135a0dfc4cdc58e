// Opening and closing under file numbers: errors, modes, dispositions, record lengths,
// names and share codes.
#include <filesystem>
#include <string>

#include "tests/files/files_fixture.h"

namespace {

using OpenClose = FilesTest;

// Checks the runtime's open and close calls through the FilesTest fixture: each test opens under a
// file number, then reads either the error taken or the stream bound to that number, and closes
// again. Table-driven cases pair a name, mode and number with the error the open must set, and the
// loops attach each case's label to a failure. A number stays bound until close_file releases it,
// and close_file(0, OMITTED) releases every bound number, which several tests use to start their
// next step with nothing open. The share-code tests hold one open while a second open of the same
// file is tried.
struct OpenCase {
    const char* what;
    const char* name;
    int32_t mode;
    int32_t file_number;
    ErrorCode error;
};

// Number 3 is bound here so the "number already open" case has a number to collide with; the other
// cases use number 4, which each must leave free because each of them fails.
TEST_F(OpenClose, OpenErrorsFollowTheNameNumberAndMode) {
    write_file("present.txt", "x");
    ASSERT_EQ(open_error("present.txt", FILE_MODE_INPUT, 3), 0u);
    // clang-format off
    const OpenCase cases[] = {
        {"file number 0",              "present.txt",        FILE_MODE_INPUT,  0,  ERROR_BAD_FILE_NAME_OR_NUMBER},
        {"file number past the last",  "present.txt",        FILE_MODE_INPUT,  FILE_NUMBER_MAX + 1, ERROR_BAD_FILE_NAME_OR_NUMBER},
        {"negative file number",       "present.txt",        FILE_MODE_INPUT,  -4, ERROR_BAD_FILE_NAME_OR_NUMBER},
        {"number already open",        "present.txt",        FILE_MODE_INPUT,  3,  ERROR_FILE_ALREADY_OPEN},
        {"empty name",                 "",                   FILE_MODE_OUTPUT, 4,  ERROR_PATH_NOT_FOUND},
        {"missing input file",         "absent.txt",         FILE_MODE_INPUT,  4,  ERROR_FILE_NOT_FOUND},
        {"missing directory",          "nowhere/absent.txt", FILE_MODE_OUTPUT, 4,  ERROR_PATH_NOT_FOUND},
        {"malformed port",             "COM1:9600,X",        FILE_MODE_RANDOM, 4,  ERROR_BAD_FILE_NAME},
        {"port number too high",       "COM256:",            FILE_MODE_RANDOM, 4,  ERROR_BAD_FILE_NAME},
        {"option twice",               "COM2:,,,,RS,RS",     FILE_MODE_RANDOM, 4,  ERROR_BAD_FILE_NAME},
        {"a directory",                ".",                  FILE_MODE_INPUT,  4,  ERROR_PERMISSION_DENIED},
        {"unknown mode",               "present.txt",        9,                4,  ERROR_ILLEGAL_FUNCTION_CALL},
    };
    // clang-format on
    for (const OpenCase& c : cases) {
        EXPECT_EQ(open_error(c.name, c.mode, c.file_number), c.error) << c.what;
    }
    EXPECT_EQ(file_number_state(4), 0) << "no failed open binds its number";
}

// Both a single letter and the word "Binary" are accepted, in either case, and "A" leaves the
// stream in output mode, as an append open does later in this file; an empty string or an unknown
// letter sets bad file mode.
TEST_F(OpenClose, ModeLettersSelectTheModeAndOthersAreBadFileMode) {
    struct Case {
        const char* letter;
        uint8_t mode;
        ErrorCode error;
    };
    const Case cases[] = {{"r", FILE_MODE_RANDOM, 0},   {"Binary", FILE_MODE_BINARY, 0},
                          {"o", FILE_MODE_OUTPUT, 0},   {"i", FILE_MODE_INPUT, 0},
                          {"A", FILE_MODE_OUTPUT, 0},   {"", 0, ERROR_BAD_FILE_MODE},
                          {"x", 0, ERROR_BAD_FILE_MODE}};
    for (const Case& c : cases) {
        StrDesc* letter = temporary(c.letter);
        StrDesc* name = temporary("letters.dat");
        open_file_short(letter, 1, name, 0, OMITTED);
        string_free(letter);
        string_free(name);
        EXPECT_EQ(take_error(), c.error) << c.letter;
        if (c.error == 0) {
            EXPECT_EQ(stream_of(1).mode, c.mode) << c.letter;
        }
        // Closing runs even after a failed open, because closing a number that is not bound raises
        // no error.
        close_file(1, GIVEN);
    }
}

TEST_F(OpenClose, RandomRecordsAre128BytesUnlessGiven) {
    struct Case {
        int32_t length;
        Given given;
        uint64_t record_length;
        ErrorCode error;
    };
    // A given -1 counts the same as an omitted length, while any other given length below 1 is
    // refused.
    const Case cases[] = {{0, OMITTED, 128, 0},
                          {-1, GIVEN, 128, 0},
                          {64, GIVEN, 64, 0},
                          {0, GIVEN, 0, ERROR_ILLEGAL_FUNCTION_CALL},
                          {-2, GIVEN, 0, ERROR_ILLEGAL_FUNCTION_CALL}};
    for (const Case& c : cases) {
        StrDesc* name = temporary("records.dat");
        open_file(name, 0, OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT, 2, c.length, c.given);
        string_free(name);
        EXPECT_EQ(take_error(), c.error) << c.length;
        // A refused open binds nothing, so there is no stream to inspect or close.
        if (c.error != 0) continue;
        const FileStream& s = stream_of(2);
        EXPECT_EQ(s.mode, FILE_MODE_RANDOM);
        EXPECT_EQ(s.record_length, c.record_length);
        // The record buffer is sized to exactly the record length and zero-filled at open, e.g.
        // 128 zero bytes when no length is given.
        EXPECT_EQ(s.record_buffer, std::vector<uint8_t>(c.record_length, 0));
        EXPECT_EQ(s.column, 1u);
        close_file(2, GIVEN);
    }
}

TEST_F(OpenClose, DispositionsKeepEmptyOrCreateAsTheModeAsks) {
    write_file("kept.txt", "12345");
    ASSERT_EQ(open_error("kept.txt", FILE_MODE_APPEND, 1), 0u);
    EXPECT_EQ(stream_of(1).position, 5u) << "append starts at the end";
    EXPECT_EQ(stream_of(1).mode, FILE_MODE_OUTPUT);
    // Position -1 writes at the current position, so after the append open "67" lands after byte 5
    // and the file reads "1234567".
    EXPECT_EQ(stream_write(file_stream_of(1), -1, "67", 2), STREAM_OK);
    close_file(1, GIVEN);
    EXPECT_EQ(contents("kept.txt"), "1234567");

    ASSERT_EQ(open_error("kept.txt", FILE_MODE_BINARY, 1), 0u);
    EXPECT_EQ(stream_size(file_stream_of(1)), 7) << "binary keeps the file";
    close_file(1, GIVEN);

    // Output truncates on open, so the 7 bytes left by the two earlier opens are gone before
    // anything is written.
    ASSERT_EQ(open_error("kept.txt", FILE_MODE_OUTPUT, 1), 0u);
    EXPECT_EQ(stream_size(file_stream_of(1)), 0) << "output empties it";
    close_file(1, GIVEN);

    // Each mode that keeps an existing file must still create an absent one; the mode number in
    // the name keeps the three files apart.
    for (const int32_t mode : {FILE_MODE_RANDOM, FILE_MODE_BINARY, FILE_MODE_APPEND}) {
        const std::string name = "made" + std::to_string(mode) + ".dat";
        ASSERT_EQ(open_error(name, mode, 1), 0u) << mode;
        close_file(1, GIVEN);
        EXPECT_TRUE(std::filesystem::exists(name)) << mode << " creates the file";
    }
}

TEST_F(OpenClose, InputFileStartingWithByte26IsAtItsEndAtOnce) {
    // The literal is split because a hex escape takes every hex digit that follows it: written as
    // one piece, the escape would swallow the "af" of "after".
    write_file("ended.txt", std::string("\x1a"
                                        "after",
                                        6));
    write_file("plain.txt", "text");
    ASSERT_EQ(open_error("ended.txt", FILE_MODE_INPUT, 1), 0u);
    ASSERT_EQ(open_error("plain.txt", FILE_MODE_INPUT, 2), 0u);
    // Only the first file is at its end, yet both stay at position 0, so the leading byte 26 is
    // seen without being consumed.
    EXPECT_EQ(stream_of(1).at_end, 1);
    EXPECT_EQ(stream_of(1).position, 0u);
    EXPECT_EQ(stream_of(2).at_end, 0);
    EXPECT_EQ(stream_of(2).position, 0u);
}

TEST_F(OpenClose, BackslashesAndSlashesBothSeparateDirectories) {
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    ASSERT_EQ(open_error("sub\\back.txt", FILE_MODE_OUTPUT, 1), 0u);
    ASSERT_EQ(stream_write(file_stream_of(1), -1, "b", 1), STREAM_OK);
    ASSERT_EQ(open_error("sub/front.txt", FILE_MODE_OUTPUT, 2), 0u);
    // Every number is closed before reading, so the byte written through number 1 has reached the
    // file that contents reads.
    close_file(0, OMITTED);
    EXPECT_EQ(contents("sub/back.txt"), "b");
    EXPECT_TRUE(std::filesystem::exists("sub/front.txt"));
}

TEST_F(OpenClose, PortNumberZeroNamesAnOrdinaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "a colon cannot stand in a file name here";
#endif
    // "COM0:" is still parsed as a port, with com.port set to 0, but the open makes a file of that
    // name in the working directory.
    ASSERT_EQ(open_error("COM0:", FILE_MODE_OUTPUT, 1), 0u);
    EXPECT_EQ(stream_of(1).com.port, 0);
    close_file(1, GIVEN);
    EXPECT_TRUE(std::filesystem::exists("COM0:"));
}

TEST_F(OpenClose, ClosingNumbersFreesThemAndUnknownNumbersAreIgnored) {
    // Neither 7, never opened, nor -3, out of range, raises an error when closed.
    close_file(7, GIVEN);
    close_file(-3, GIVEN);
    EXPECT_EQ(take_error(), 0u);
    for (const int32_t n : {1, 2, 3})
        ASSERT_EQ(open_error("n" + std::to_string(n), FILE_MODE_OUTPUT, n), 0u);
    // free_file_number returns the lowest unbound number: 4 while 1 to 3 are bound, 2 once 2 is
    // closed, and 1 after every number is closed.
    EXPECT_EQ(free_file_number(), 4);
    close_file(2, GIVEN);
    EXPECT_EQ(file_number_state(2), 0);
    EXPECT_EQ(free_file_number(), 2);
    close_file(0, OMITTED);
    EXPECT_EQ(free_file_number(), 1);
    EXPECT_EQ(file_stream_of(1), -1);
    EXPECT_EQ(file_stream_of(3), -1);
}

TEST_F(OpenClose, FreedStreamSlotsAreReusedZeroed) {
    ASSERT_EQ(open_error("a", FILE_MODE_RANDOM, 1), 0u);
    const int32_t first = file_stream_of(1);
    const uint64_t first_serial = stream_of(1).serial;
    // Marking the old record buffer shows, after reuse, that the slot was emptied rather than
    // carried over.
    stream_of(1).record_buffer[0] = 9;
    close_file(1, GIVEN);
    EXPECT_EQ(stream_record(first), nullptr);
    ASSERT_EQ(open_error("b", FILE_MODE_BINARY, 5), 0u);
    // The slot freed by number 1 goes to number 5, and its serial grows, which tells the two uses
    // of one slot apart.
    EXPECT_EQ(file_stream_of(5), first);
    EXPECT_GT(stream_of(5).serial, first_serial);
    EXPECT_TRUE(stream_of(5).record_buffer.empty());
    EXPECT_EQ(stream_of(5).file_number, 5);
}

TEST_F(OpenClose, ShareCodesRefuseLaterOpensThatTheyForbid) {
    struct Case {
        const char* what;
        int32_t first_access, first_lock;
        int32_t second_mode, second_access, second_lock;
        ErrorCode error;
    };
    // clang-format off
    const Case cases[] = {
        {"shared, shared",            OPEN_ACCESS_READ_WRITE, OPEN_LOCK_SHARED,     FILE_MODE_BINARY, OPEN_ACCESS_READ,  OPEN_LOCK_SHARED, 0},
        {"locked, any",               OPEN_ACCESS_READ,       OPEN_LOCK_READ_WRITE, FILE_MODE_INPUT,  OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT, ERROR_PERMISSION_DENIED},
        {"lock write, reader",        OPEN_ACCESS_READ,       OPEN_LOCK_WRITE,      FILE_MODE_INPUT,  OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT, 0},
        {"lock write, writer",        OPEN_ACCESS_READ,       OPEN_LOCK_WRITE,      FILE_MODE_APPEND, OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT, ERROR_PERMISSION_DENIED},
        {"lock read, reader",         OPEN_ACCESS_WRITE,      OPEN_LOCK_READ,       FILE_MODE_INPUT,  OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT, ERROR_PERMISSION_DENIED},
        {"lock read, writer",         OPEN_ACCESS_WRITE,      OPEN_LOCK_READ,       FILE_MODE_APPEND, OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT, 0},
        {"reader, one denying reads", OPEN_ACCESS_READ,       OPEN_LOCK_SHARED,     FILE_MODE_BINARY, OPEN_ACCESS_WRITE, OPEN_LOCK_READ,   ERROR_PERMISSION_DENIED},
        {"writer, one denying all",   OPEN_ACCESS_WRITE,      OPEN_LOCK_SHARED,     FILE_MODE_BINARY, OPEN_ACCESS_READ,  OPEN_LOCK_READ_WRITE, ERROR_PERMISSION_DENIED},
    };
    // clang-format on
    write_file("shared.dat", "0123456789");
    // Each row binds number 1 with the first share code, then tries number 2 with the second;
    // closing all numbers afterwards lets every row start with no file open.
    for (const Case& c : cases) {
        ASSERT_EQ(open_error("shared.dat", FILE_MODE_BINARY, 1, c.first_access, c.first_lock), 0u)
            << c.what;
        EXPECT_EQ(open_error("shared.dat", c.second_mode, 2, c.second_access, c.second_lock),
                  c.error)
            << c.what;
        close_file(0, OMITTED);
        // Once the first is closed, nothing of its share code is left.
        EXPECT_EQ(open_error("shared.dat", FILE_MODE_BINARY, 3, OPEN_ACCESS_READ_WRITE,
                             OPEN_LOCK_READ_WRITE),
                  0u)
            << c.what;
        close_file(0, OMITTED);
    }
    EXPECT_EQ(contents("shared.dat"), "0123456789") << "a refused output open empties nothing";
}

TEST_F(OpenClose, ReadWriteOpenFallsBackToReadingWhenWritingIsDenied) {
    write_file("reader.dat", "abc");
    // Number 1 reads and forbids writing by others; the random open that follows asks for reading
    // and writing by default and is expected to succeed for reading only.
    ASSERT_EQ(open_error("reader.dat", FILE_MODE_BINARY, 1, OPEN_ACCESS_READ, OPEN_LOCK_WRITE), 0u);
    ASSERT_EQ(open_error("reader.dat", FILE_MODE_RANDOM, 2), 0u);
    EXPECT_EQ(stream_of(2).can_read, 1);
    EXPECT_EQ(stream_of(2).can_write, 0);
    EXPECT_EQ(stream_write(file_stream_of(2), 0, "x", 1), STREAM_NO_ACCESS);
    // A write refused by the stream reaches programs as bad file mode.
    EXPECT_EQ(stream_code_error(STREAM_NO_ACCESS), ERROR_BAD_FILE_MODE);
}

}  // namespace
