// The stream layer: transfers, positions, sizes, region locks, result codes and port
// names.
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/files/files_fixture.h"

namespace {

using Streams = FilesTest;

// Traces one stream: writing 11 bytes at the current position (-1) leaves it at 11; reading 5 at
// position 6 gives "world"; after a seek to 4, asking for 16 yields only the 7 bytes left, with
// the end code and flag.
TEST_F(Streams, TransfersMoveThePositionAndAShortReadMeetsTheEnd) {
    const int32_t s = open_stream("data.bin", READ_WRITE, SHARE_READ_WRITE, DISPOSITION_READ_WRITE);
    ASSERT_GE(s, 0);
    EXPECT_EQ(stream_write(s, -1, "hello world", 11), STREAM_OK);
    EXPECT_EQ(stream_tell(s), 11);
    EXPECT_EQ(stream_size(s), 11);
    char buffer[16] = {};
    uint64_t got = 0;
    EXPECT_EQ(stream_read(s, 6, buffer, 5, &got), STREAM_OK);
    EXPECT_EQ(std::string(buffer, got), "world");
    EXPECT_EQ(stream_seek(s, 4), STREAM_OK);
    EXPECT_EQ(stream_read(s, -1, buffer, 16, &got), STREAM_AT_END);
    EXPECT_EQ(std::string(buffer, got), "o world");
    EXPECT_EQ(stream_record(s)->at_end, 1);
    EXPECT_EQ(stream_seek(s, 0), STREAM_OK);
    EXPECT_EQ(stream_record(s)->at_end, 0) << "a seek starts afresh";
    // Writing at 20 when the file ends at 11 leaves bytes 11 to 19, nine of them, as zeros and
    // makes the size 21.
    EXPECT_EQ(stream_write(s, 20, "!", 1), STREAM_OK);
    EXPECT_EQ(stream_size(s), 21) << "a write past the end grows the file";
    EXPECT_EQ(stream_close(s), STREAM_OK);
    EXPECT_EQ(contents("data.bin"), std::string("hello world") + std::string(9, '\0') + "!");
}

TEST_F(Streams, BadStreamsNegativeValuesAndMissingAccessHaveTheirCodes) {
    const int32_t s =
        open_stream("input.txt", STREAM_ACCESS_READ, SHARE_READ_WRITE, DISPOSITION_APPEND);
    ASSERT_GE(s, 0);
    char byte = 0;
    // clang-format off
    struct Case { const char* what; int32_t code; int32_t expected; ErrorCode error; };
    // Each call runs as the array is built, in the listed order, so every code is taken before any
    // check; the short read at position 0 expects the opened file to hold no bytes.
    const Case cases[] = {
        {"write without access", stream_write(s, -1, "x", 1),             STREAM_NO_ACCESS,      ERROR_BAD_FILE_MODE},
        {"negative position",    stream_read(s, -2, &byte, 1, nullptr),   STREAM_NEGATIVE,       ERROR_ILLEGAL_FUNCTION_CALL},
        {"negative seek",        stream_seek(s, -1),                      STREAM_NEGATIVE,       ERROR_ILLEGAL_FUNCTION_CALL},
        {"no such stream",       stream_read(9999, -1, &byte, 1, nullptr), STREAM_NO_SUCH_STREAM, ERROR_INVALID_HANDLE},
        {"closed stream",        stream_close(-1),                        STREAM_NO_SUCH_STREAM, ERROR_INVALID_HANDLE},
        {"last before first",    stream_lock(s, 5, 4),                    STREAM_NEGATIVE,       ERROR_ILLEGAL_FUNCTION_CALL},
        {"unlock of nothing",    stream_unlock(s, 0, 9),                  STREAM_DENIED,         ERROR_PERMISSION_DENIED},
        {"short read",           stream_read(s, 0, &byte, 1, nullptr),    STREAM_AT_END,         ERROR_PATH_FILE_ACCESS},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each failure code also maps to the runtime error a statement would raise, through
        // stream_code_error.
        EXPECT_EQ(c.code, c.expected) << c.what;
        EXPECT_EQ(stream_code_error(c.code), c.error) << c.what;
    }
    // Tell and size give the failure code itself in place of a position or a length.
    EXPECT_EQ(stream_tell(9999), STREAM_NO_SUCH_STREAM);
    EXPECT_EQ(stream_size(9999), STREAM_NO_SUCH_STREAM);
}

// The file is rewritten to three bytes under the open stream, then removed, and the stream goes on
// reading what is left.
TEST_F(Streams, AFileThatShrinksOrVanishesWhileOpenReadsToItsNewEnd) {
    write_file("shrinking.txt", "0123456789");
    const int32_t s =
        open_stream("shrinking.txt", STREAM_ACCESS_READ, SHARE_READ_WRITE, DISPOSITION_EXISTING);
    ASSERT_GE(s, 0);
    write_file("shrinking.txt", "012");
    char buffer[10] = {};
    uint64_t got = 0;
    // From position 2 only byte 2 remains of "012", so one of eight bytes comes back, with the end
    // code.
    EXPECT_EQ(stream_read(s, 2, buffer, 8, &got), STREAM_AT_END);
    EXPECT_EQ(got, 1u);
    // A position past the new end gives no bytes at all.
    EXPECT_EQ(stream_read(s, 8, buffer, 2, &got), STREAM_AT_END);
    EXPECT_EQ(got, 0u);
    ASSERT_TRUE(std::filesystem::remove("shrinking.txt"));
    // Once removed by name, the open stream still reads the three bytes it had.
    EXPECT_EQ(stream_read(s, 0, buffer, 10, &got), STREAM_AT_END);
    EXPECT_EQ(std::string(buffer, got), "012");
}

// Regions run from first to last inclusive: 10 to 19 and 19 to 25 share byte 19, while 20 to 30
// only touches it.
TEST_F(Streams, RegionLocksRefuseOverlapsAndOnlyLockedRegionsUnlock) {
    write_file("locked.dat", std::string(100, 'x'));
    const int32_t a =
        open_stream("locked.dat", READ_WRITE, SHARE_READ_WRITE, DISPOSITION_READ_WRITE);
    const int32_t b =
        open_stream("locked.dat", READ_WRITE, SHARE_READ_WRITE, DISPOSITION_READ_WRITE);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(stream_lock(a, 10, 19), STREAM_OK);
    EXPECT_EQ(stream_lock(b, 15, 30), STREAM_DENIED) << "another stream's region";
    EXPECT_EQ(stream_lock(a, 19, 25), STREAM_DENIED) << "the stream's own region";
    EXPECT_EQ(stream_lock(b, 20, 30), STREAM_OK) << "next to it";
    // An unlock must name exactly a region the same stream locked.
    EXPECT_EQ(stream_unlock(a, 10, 18), STREAM_DENIED) << "not the region locked";
    EXPECT_EQ(stream_unlock(b, 10, 19), STREAM_DENIED) << "another stream's region";
    EXPECT_EQ(stream_unlock(a, 10, 19), STREAM_OK);
    EXPECT_EQ(stream_unlock(a, 10, 19), STREAM_DENIED) << "twice";
    // A last of -1 takes the region to the file's end, so 0 to -1 covers every byte.
    EXPECT_EQ(stream_lock(a, 0, -1), STREAM_DENIED) << "the whole file overlaps b's region";
    EXPECT_EQ(stream_unlock(b, 20, 30), STREAM_OK);
    EXPECT_EQ(stream_lock(a, 0, -1), STREAM_OK);
    EXPECT_EQ(stream_lock(b, 99, 99), STREAM_DENIED);
    EXPECT_EQ(stream_close(a), STREAM_OK);
    // The one-byte lock at 99 falls inside a's whole-file lock until a is closed.
    EXPECT_EQ(stream_lock(b, 99, 99), STREAM_OK) << "closing releases the locks";
}

// is_port says whether the name reads as a port at all; malformed says a port name has bad
// settings, and stays false for names that are not ports.
struct PortNameCase {
    const char* name;
    bool is_port;
    bool malformed;
    ComSettings settings;  // checked only for a well-formed port
};

// Prints every field so that a failed comparison shows which setting differs, since settings are
// only compared with ==.
std::string describe(const ComSettings& s) {
    std::ostringstream out;
    out << "port " << s.port << " speed " << s.speed << " parity " << s.parity << " data "
        << s.data_bits << " stop " << s.stop_bits_tenths << " asc " << s.ascii << " lf "
        << s.line_feed << " rs " << s.request_to_send_off << " tb " << s.transmit_buffer << " rb "
        << s.receive_buffer << " cd " << s.cd_ms << " cs " << s.cs_ms << " ds " << s.ds_ms << " op "
        << s.op_ms;
    return out.str();
}

// The rows show the defaults: 300 baud, even parity, seven data bits, one stop bit (10 tenths), cd
// 0, cs and ds 1000, op 10000; at 110 baud the stop default becomes 20, and with five data bits
// 15. Values out of range, a repeated or unknown option, a space or a zero speed are malformed;
// COM0, a leading zero, no colon or no digits are not ports.
TEST(ComSpec, PortNamesAreReadWithTheirDefaults) {
    // clang-format off
    //  port speed parity data stop  asc    lf     rs     tb     rb     cd   cs    ds    op
    const PortNameCase cases[] = {
        {"COM1:9600,N,8,1", true, false, {1, 9600, 'N', 8, 10, false, false, false, false, false, 0, 1000, 1000, 10000}},
        {"com2:",           true, false, {2, 300, 'E', 7, 10, false, false, false, false, false, 0, 1000, 1000, 10000}},
        {"COM3:110",        true, false, {3, 110, 'E', 7, 20, false, false, false, false, false, 0, 1000, 1000, 10000}},
        {"COM3:110,,5",     true, false, {3, 110, 'E', 5, 15, false, false, false, false, false, 0, 1000, 1000, 10000}},
        {"COM4:,pe,6,1.5,asc,lf,rs,tb,rb,cd5,cs0,ds9000", true, false,
                                {4, 300, 'P', 6, 15, true, true, true, true, true, 5, 0, 9000, 65535}},
        {"COM5:1200,O,,2,LF,DS,OP7", true, false, {5, 1200, 'O', 7, 20, false, false, false, false, false, 0, 1000, 0, 7}},
        {"COM255:,,,,BIN",  true, false, {255, 300, 'E', 7, 10, false, false, false, false, false, 0, 1000, 1000, 10000}},
        {"COM1:9600,X",     true, true,  {}},
        {"COM256:",         true, true,  {}},
        {"COM99999999999999999999:", true, true, {}},
        {"COM1:,,9",        true, true,  {}},
        {"COM1:,,,3",       true, true,  {}},
        {"COM1:,,,,CD65536", true, true, {}},
        {"COM1:,,,,ASC,ASC", true, true, {}},
        {"COM1:,,,,XY",     true, true,  {}},
        {"COM1: 9600",      true, true,  {}},
        {"COM1:0",          true, true,  {}},
        {"COM0:",           false, false, {}},
        {"COM01:",          false, false, {}},
        {"COM1",            false, false, {}},
        {"COM:",            false, false, {}},
        {"COMX:",           false, false, {}},
        {"CON1:",           false, false, {}},
        {"data.txt",        false, false, {}},
    };
    // clang-format on
    for (const PortNameCase& c : cases) {
        // Both outputs start from known values, so a parser that leaves them untouched is measured
        // against zero and false.
        ComSettings settings{};
        bool malformed = false;
        // The parser takes unsigned bytes and a length, hence the cast and strlen.
        const bool is_port = parse_port_name(reinterpret_cast<const uint8_t*>(c.name),
                                             std::strlen(c.name), &settings, &malformed);
        EXPECT_EQ(is_port, c.is_port) << c.name;
        EXPECT_EQ(malformed, c.malformed) << c.name;
        // Settings are compared only for well-formed ports, where the table fills them in.
        if (c.is_port && !c.malformed) {
            EXPECT_TRUE(settings == c.settings)
                << c.name << "\n got " << describe(settings) << "\nwant " << describe(c.settings);
        }
    }
}

}  // namespace
