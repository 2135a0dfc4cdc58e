// Record and byte transfers, positions, sizes and region locks on real files.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/strings/string_functions.h"
#include "tests/files/file_statements_fixture.h"

namespace {

using FileRecords = FileStatementsTest;

// Record numbers are one-based: SEEK, PUT and GET each refuse record 0 or a negative one with
// ERROR_BAD_RECORD_NUMBER, and only a SEEK to 1 succeeds and reads back as 1.
TEST_F(FileRecords, RecordNumbersStartAtOne) {
    open("r.dat", FILE_MODE_RANDOM, 1);
    seek_statement(1, 0);
    EXPECT_EQ(take_error(), ERROR_BAD_RECORD_NUMBER);
    uint8_t byte = 7;
    put_to_file(1, 0, &byte, 1, GIVEN);
    EXPECT_EQ(take_error(), ERROR_BAD_RECORD_NUMBER);
    get_from_file(1, -5, &byte, 1, GIVEN);
    EXPECT_EQ(take_error(), ERROR_BAD_RECORD_NUMBER);
    seek_statement(1, 1);
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(seek_function(1), 1);
}

// The file is opened without a record length, so the runtime's default applies; a 200-byte
// variable is longer than that default, so PUT and GET both refuse it.
TEST_F(FileRecords, AVariableLongerThanTheRecordIsRefused) {
    open("r.dat", FILE_MODE_RANDOM, 1);
    std::vector<uint8_t> big(200, 1);
    put_to_file(1, 1, big.data(), big.size(), GIVEN);
    EXPECT_EQ(take_error(), ERROR_BAD_RECORD_LENGTH);
    get_from_file(1, 1, big.data(), big.size(), GIVEN);
    EXPECT_EQ(take_error(), ERROR_BAD_RECORD_LENGTH);
    // Both refusals leave the file empty, so the rejected PUT wrote no bytes at all.
    EXPECT_EQ(lof_function(1), 0);
}

// With 16-byte records, record n starts at byte (n - 1) * 16, so record 3 starts at byte 32. After
// a PUT the position moves to the next record, whatever the variable's size.
TEST_F(FileRecords, ShortVariablesStillMoveByWholeRecords) {
    open("r.dat", FILE_MODE_RANDOM, 1, 16);
    const uint32_t value = 0x44332211;
    put_to_file(1, 3, &value, sizeof(value), GIVEN);
    EXPECT_EQ(seek_function(1), 4);
    // With the record omitted, the PUT goes to the current record, 4, which starts at byte 48, and
    // the position then moves on to 5.
    put_to_file(1, 0, &value, sizeof(value), OMITTED);
    EXPECT_EQ(seek_function(1), 5);
    // The length is 48 + 4 = 52, so the file ends after the last byte written and is not padded to
    // a whole record.
    EXPECT_EQ(lof_function(1), 52);
    close(1);
    const std::string bytes = file_bytes(path("r.dat"));
    ASSERT_EQ(bytes.size(), 52u);
    // The four value bytes are stored in the order they lie in memory, at the start of record 3.
    EXPECT_EQ(bytes.substr(32, 4), "\x11\x22\x33\x44");
    EXPECT_EQ(bytes.substr(48, 4), "\x11\x22\x33\x44");
    // Records 1 and 2 were never written and read back as zero bytes.
    EXPECT_EQ(bytes.substr(0, 32), std::string(32, '\0'));
}

// In binary mode, position 2 is the second byte. Six bytes asked from "abc" at that position give
// "bc", then four zero bytes in place of the 'x' filler, with no error and EOF true (-1).
TEST_F(FileRecords, ReadingPastTheEndGivesZerosAndTheEndFlag) {
    write_file_bytes(path("b.dat"), "abc");
    open("b.dat", FILE_MODE_BINARY, 1);
    char bytes[6];
    std::memset(bytes, 'x', sizeof(bytes));
    get_from_file(1, 2, bytes, sizeof(bytes), GIVEN);
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(std::string(bytes, 6), std::string("bc\0\0\0\0", 6));
    EXPECT_EQ(eof_function(1), -1);
    // A read that stays inside the file clears the end flag again.
    get_from_file(1, 1, bytes, 2, GIVEN);
    EXPECT_EQ(eof_function(1), 0);
}

TEST_F(FileRecords, TransfersNeedRandomOrBinaryMode) {
    open_input("t.txt", "abc", 1);
    uint8_t byte = 0;
    get_from_file(1, 1, &byte, 1, GIVEN);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_MODE);
    // File number 2 was never opened, so the number itself is refused before any mode check.
    put_to_file(2, 1, &byte, 1, GIVEN);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER);
}

// In each case record_length is the text length plus the header size, except for the 128-byte
// case; header holds the bytes expected at the start of record 2, which is byte record_length.
struct StringRecordCase {
    const char* what;
    int32_t record_length;
    uint32_t text_length;
    std::string header;  // the record's first bytes
};

TEST_F(FileRecords, StringsInRecordsCarryTheirLength) {
    const std::vector<StringRecordCase> cases = {
        {"short header", 128, 5, std::string("\x05\x00", 2)},
        {"longest short header", 32769, 32767, std::string("\xFF\x7F", 2)},
        {"long header past 32767 bytes", 40008, 40000,
         std::string("\x40\x9C\x01\x00\x00\x00\x00\x00", 8)},
        {"empty string", 2, 0, std::string("\x00\x00", 2)},
    };
    for (const StringRecordCase& c : cases) {
        // Each pass reopens s.dat with this case's record length and removes the file at the end,
        // so cases do not see each other's records.
        open("s.dat", FILE_MODE_RANDOM, 1, c.record_length);
        std::string contents(c.text_length, 'k');
        // The first byte differs from the rest, so a text copied from the wrong offset fails the
        // comparison.
        if (!contents.empty()) contents[0] = 'A';
        put_string_to_file(1, 2, temporary(contents), GIVEN);
        EXPECT_EQ(take_error(), 0u) << c.what;
        // The variable starts with other text, so a matching result shows that GET replaced it.
        StrDesc* back = variable_holding("before");
        get_string_from_file(1, 2, back, GIVEN);
        EXPECT_EQ(take_error(), 0u) << c.what;
        EXPECT_EQ(text(back), contents) << c.what;
        string_free(back);
        close(1);
        const std::string bytes = file_bytes(path("s.dat"));
        // The file must reach at least past record 2's header, which starts at byte record_length.
        ASSERT_GE(bytes.size(), c.record_length + c.header.size()) << c.what;
        EXPECT_EQ(bytes.substr(c.record_length, c.header.size()), c.header) << c.what;
        // Frees this pass's temporary string before the next case makes another.
        free_temporaries(mark, 0);
        std::remove(path("s.dat").c_str());
    }
}

// With 10-byte records a string fits with 8 bytes of text plus its 2-byte header; a 9-byte text
// needs 11 bytes and is refused.
TEST_F(FileRecords, AStringThatDoesNotFitItsRecordIsRefused) {
    open("s.dat", FILE_MODE_RANDOM, 1, 10);
    put_string_to_file(1, 1, literal("12345678"), GIVEN);
    EXPECT_EQ(take_error(), 0u);
    put_string_to_file(1, 1, literal("123456789"), GIVEN);
    EXPECT_EQ(take_error(), ERROR_BAD_RECORD_LENGTH);
    // A header that promises more than the record holds leaves the variable alone.
    const uint8_t header[2] = {200, 0};
    // Record 2 gets only a header whose length is far greater than the 8 bytes a 10-byte record
    // leaves for text.
    put_to_file(1, 2, header, 2, GIVEN);
    StrDesc* back = variable_holding("kept");
    get_string_from_file(1, 2, back, GIVEN);
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(text(back), "kept");
    string_free(back);
    close(1);
    // A 1-byte record cannot even hold a 2-byte header, so GET refuses it outright.
    open("one.dat", FILE_MODE_RANDOM, 2, 1);
    StrDesc* v = variable();
    get_string_from_file(2, 1, v, GIVEN);
    EXPECT_EQ(take_error(), ERROR_BAD_RECORD_LENGTH);
    string_free(v);
}

// In binary mode an omitted position continues after the last transfer, so the two PUTs join into
// 11 bytes with no header.
TEST_F(FileRecords, BinaryStringsAreJustTheirBytes) {
    open("b.dat", FILE_MODE_BINARY, 1);
    put_string_to_file(1, 0, literal("hello"), OMITTED);
    put_string_to_file(1, 0, literal(" world"), OMITTED);
    StrDesc* back = variable_holding("xxx");
    // GET reads as many bytes as the variable already holds (3). Position 7 is the 'w' of "hello
    // world", which gives "wor".
    get_string_from_file(1, 7, back, GIVEN);
    EXPECT_EQ(text(back), "wor");
    // Continuing at position 10 gives "ld" and then one zero byte from past the end.
    get_string_from_file(1, 0, back, OMITTED);
    EXPECT_EQ(text(back), std::string("ld\0", 3));
    string_free(back);
    close(1);
    EXPECT_EQ(file_bytes(path("b.dat")), "hello world");
}

// seek_result is what SEEK returns after the SEEK statement; loc_result is what LOC returns.
struct PositionCase {
    int32_t mode;
    int32_t record_length;
    int64_t seek_to;
    int64_t seek_result;
    int64_t loc_result;
};

// LOC is the record number in RANDOM mode and the position minus one in BINARY mode. INPUT mode
// counts 128-byte blocks: positions 1 and 129 give 1, and 130 gives 2. LOF is the file size, 1000,
// in every mode.
TEST_F(FileRecords, PositionsCountByMode) {
    const std::vector<PositionCase> cases = {
        {FILE_MODE_RANDOM, 32, 1, 1, 1},    {FILE_MODE_RANDOM, 32, 4, 4, 4},
        {FILE_MODE_BINARY, -1, 1, 1, 0},    {FILE_MODE_BINARY, -1, 300, 300, 299},
        {FILE_MODE_INPUT, -1, 1, 1, 1},     {FILE_MODE_INPUT, -1, 129, 129, 1},
        {FILE_MODE_INPUT, -1, 130, 130, 2},
    };
    write_file_bytes(path("p.dat"), std::string(1000, 'p'));
    for (const PositionCase& c : cases) {
        open("p.dat", c.mode, 1, c.record_length);
        seek_statement(1, c.seek_to);
        EXPECT_EQ(seek_function(1), c.seek_result) << c.mode << " " << c.seek_to;
        EXPECT_EQ(loc_function(1), c.loc_result) << c.mode << " " << c.seek_to;
        EXPECT_EQ(lof_function(1), 1000);
        close(1);
    }
}

// Two file numbers open the same file. A lock made through one number keeps the other number from
// locking or unlocking those records, but a lock on other records still succeeds.
TEST_F(FileRecords, LockedRegionsKeepOtherFileNumbersOut) {
    open("l.dat", FILE_MODE_RANDOM, 1, 10);
    open("l.dat", FILE_MODE_RANDOM, 2, 10);
    lock_region(1, 2, 3, REGION_FIRST_GIVEN | REGION_LAST_GIVEN);
    EXPECT_EQ(take_error(), 0u);
    lock_region(2, 3, 0, REGION_FIRST_GIVEN);
    EXPECT_EQ(take_error(), ERROR_PERMISSION_DENIED);
    lock_region(2, 4, 0, REGION_FIRST_GIVEN);
    EXPECT_EQ(take_error(), 0u);
    // File 2 never locked record 1, and its unlock is refused with permission denied.
    unlock_region(2, 1, 0, REGION_FIRST_GIVEN);
    EXPECT_EQ(take_error(), ERROR_PERMISSION_DENIED);
    unlock_region(1, 2, 3, REGION_FIRST_GIVEN | REGION_LAST_GIVEN);
    EXPECT_EQ(take_error(), 0u);
    lock_region(2, 2, 0, REGION_FIRST_GIVEN);
    EXPECT_EQ(take_error(), 0u);
    // Record 0, or a first record after the last one, is an illegal function call.
    lock_region(1, 0, 0, REGION_FIRST_GIVEN);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL);
    lock_region(1, 3, 2, REGION_FIRST_GIVEN | REGION_LAST_GIVEN);
    EXPECT_EQ(take_error(), ERROR_ILLEGAL_FUNCTION_CALL);
    // File 7 is not open, and with flags 0 neither bound is given.
    lock_region(7, 1, 1, 0);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME_OR_NUMBER);
}

}  // namespace
