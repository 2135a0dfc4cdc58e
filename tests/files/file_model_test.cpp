// Model-based tests: random sequences of transfers and seeks against a file kept in
// memory, and random texts written with the output statement and read back by the three
// text-input statements.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/input/line_input.h"
#include "runtime/strings/number_text.h"
#include "tests/files/file_statements_fixture.h"

namespace {

using FileModel = FileStatementsTest;

// The file as the statements should leave it.
struct ModelFile {
    // The bytes the file should hold. Writing past the end fills the gap with zeros, which the
    // check against the bytes on disk after close relies on.
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
    // A numbered position p stands for byte (p - 1) * unit; the result of seek_function is
    // position / unit + 1.
    uint64_t unit = 1;           // record length in random mode, else 1
    uint64_t record_length = 0;  // 0 in binary mode

    void put(uint64_t at, const std::vector<uint8_t>& data) {
        if (bytes.size() < at + data.size()) bytes.resize(at + data.size(), 0);
        std::memcpy(bytes.data() + at, data.data(), data.size());
        finish(at, data.size());
    }
    // Bytes past the end read as 0, yet the position still moves on by the full length requested.
    std::vector<uint8_t> get(uint64_t at, uint64_t length) {
        std::vector<uint8_t> data(length, 0);
        for (uint64_t i = 0; i < length && at + i < bytes.size(); ++i)
            data[i] = bytes[at + i];
        finish(at, length);
        return data;
    }
    // In random mode, a transfer shorter than a record still moves the position to the start of
    // the next record. With a record length of 16, putting 5 bytes at 32 leaves the position at
    // 48, not 37.
    void finish(uint64_t at, uint64_t length) {
        position = at + length;
        if (record_length != 0 && length < record_length) {
            position = (at / record_length + 1) * record_length;
        }
    }
};

struct ModelRun {
    int32_t mode;
    int32_t record_length;
};

TEST_F(FileModel, TransfersAndSeeksMatchAFileInMemory) {
    // Binary mode gets -1 as its record length. The random runs use records of 16 and 7 bytes.
    const std::vector<ModelRun> runs = {
        {FILE_MODE_BINARY, -1}, {FILE_MODE_RANDOM, 16}, {FILE_MODE_RANDOM, 7}};
    // A fixed seed makes every sequence, and any failure it finds, repeat exactly.
    std::mt19937 random(20261213);
    for (const ModelRun& run : runs) {
        for (int32_t round = 0; round < 20; ++round) {
            std::remove(path("m.dat").c_str());
            open("m.dat", run.mode, 1, run.record_length);
            ModelFile model;
            if (run.mode == FILE_MODE_RANDOM) {
                model.unit = model.record_length = static_cast<uint64_t>(run.record_length);
            }
            // In random mode no transfer is longer than one record, so each transfer starts at a
            // record boundary and finish keeps the position on one.
            const uint64_t longest = run.mode == FILE_MODE_RANDOM ? model.record_length : 40;
            for (int32_t step = 0; step < 60; ++step) {
                // Action 0 puts bytes, 1 gets bytes, 2 seeks and 3 puts a string. Half of the
                // transfers give p; the others use the current position.
                const int32_t action = static_cast<int32_t>(random() % 4);
                const bool given = random() % 2 == 0;
                const int64_t p = static_cast<int64_t>(random() % 12 + 1);
                // With records of 7 bytes, p = 3 starts at byte 14.
                const uint64_t at = given ? (p - 1) * model.unit : model.position;
                const uint64_t length = random() % longest + 1;
                const std::string where = "run mode " + std::to_string(run.mode) + " round " +
                                          std::to_string(round) + " step " + std::to_string(step);
                if (action == 0) {
                    std::vector<uint8_t> data(length);
                    for (uint8_t& b : data)
                        b = static_cast<uint8_t>(random());
                    put_to_file(1, p, data.data(), length, given ? GIVEN : OMITTED);
                    model.put(at, data);
                } else if (action == 1) {
                    // The 0xEE fill makes any byte the get leaves untouched differ from the
                    // model's zeros.
                    std::vector<uint8_t> data(length, 0xEE);
                    get_from_file(1, p, data.data(), length, given ? GIVEN : OMITTED);
                    ASSERT_EQ(data, model.get(at, length)) << where;
                } else if (action == 2) {
                    seek_statement(1, p);
                    model.position = (p - 1) * model.unit;
                } else {
                    const std::string text(length, 's');
                    // In binary mode a string is written as bare bytes. In random mode it gets a
                    // two-byte length, low byte first, so text of length - 2 fills exactly length
                    // bytes. Strings shorter than that are skipped.
                    if (run.mode == FILE_MODE_BINARY) {
                        put_string_to_file(1, p, temporary(text), given ? GIVEN : OMITTED);
                        model.put(at, std::vector<uint8_t>(text.begin(), text.end()));
                    } else if (length >= 2) {
                        const std::string short_text(length - 2, 't');
                        put_string_to_file(1, p, temporary(short_text), given ? GIVEN : OMITTED);
                        std::vector<uint8_t> data(short_text.size() + 2, 't');
                        data[0] = static_cast<uint8_t>(short_text.size());
                        data[1] = 0;
                        model.put(at, data);
                    }
                }
                // The error, position and length are checked after every step, so a mismatch is
                // reported at the step that caused it.
                ASSERT_EQ(take_error(), 0u) << where;
                ASSERT_EQ(seek_function(1), static_cast<int64_t>(model.position / model.unit + 1))
                    << where;
                ASSERT_EQ(lof_function(1), static_cast<int64_t>(model.bytes.size())) << where;
                // This releases the temporaries made during the step back to mark, so they do not
                // pile up over the 60 steps.
                free_temporaries(mark, 0);
            }
            close(1);
            // Closing writes everything out; the disk must then match the model byte for byte,
            // zero-filled gaps included.
            const std::string on_disk = file_bytes(path("m.dat"));
            ASSERT_EQ(on_disk, std::string(model.bytes.begin(), model.bytes.end()));
        }
    }
}

// A random text of the bytes from alphabet, never starting or ending with a blank.
std::string random_text(std::mt19937& random, const std::string& alphabet, size_t longest) {
    // The length runs from 0 to longest - 1, so an empty text can occur.
    std::string text(random() % longest, ' ');
    for (char& c : text)
        c = alphabet[random() % alphabet.size()];
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.erase(0, 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

TEST_F(FileModel, PrintedTextReadsBackThroughEveryInputStatement) {
    std::mt19937 random(1213);
    // Whole lines may hold commas and quotes. Unquoted fields may not, since those bytes end or
    // open a field.
    const std::string line_bytes = "abc XYZ,\"';:!\t0123456789";
    const std::string field_bytes = "abc XYZ;:!\t0123456789";
    for (int32_t round = 0; round < 30; ++round) {
        std::vector<std::string> lines, fields, quoted;
        std::vector<int64_t> numbers;
        open("t.txt", FILE_MODE_OUTPUT, 1);
        for (int32_t i = 0; i < 10; ++i) {
            lines.push_back(random_text(random, line_bytes, 60));
            print_to_file(1, temporary(lines.back()), FILE_PRINT_NEW_LINE);
        }
        for (int32_t i = 0; i < 10; ++i) {
            fields.push_back(random_text(random, field_bytes, 30));
            // A quoted field may hold commas, CR and LF, but every quote is removed, because a
            // quote would end the field.
            quoted.push_back(random_text(random, line_bytes + "\r\n", 30));
            quoted.back().erase(std::remove(quoted.back().begin(), quoted.back().end(), '"'),
                                quoted.back().end());
            // Each record is an unquoted field, a comma and then a quoted field, followed by a new
            // line.
            print_to_file(1, temporary(fields.back()), 0);
            print_to_file(1, literal(","), 0);
            print_to_file(1, temporary("\"" + quoted.back() + "\""), FILE_PRINT_NEW_LINE);
        }
        for (int32_t i = 0; i < 10; ++i) {
            // The signs alternate, and the size stays below 2^32 times 100000, which fits in
            // int64_t and is exact as a long double.
            numbers.push_back(static_cast<int64_t>(random()) * (i % 2 ? -1 : 1) *
                              static_cast<int64_t>(random() % 100000));
            print_to_file(1, number_to_text_int64(numbers.back()),
                          i % 3 == 0 && i != 9 ? FILE_PRINT_NEXT_ZONE : FILE_PRINT_NEW_LINE);
            if (i % 3 == 0 && i != 9) print_to_file(1, literal(","), FILE_PRINT_SPACE);
        }
        ASSERT_EQ(take_error(), 0u);
        close(1);
        free_temporaries(mark, 0);
        open("t.txt", FILE_MODE_INPUT, 1);
        for (const std::string& expected : lines)
            ASSERT_EQ(line_from(1), expected);
        for (size_t i = 0; i < fields.size(); ++i) {
            ASSERT_EQ(field_from(1), fields[i]) << "round " << round;
            ASSERT_EQ(field_from(1), quoted[i]) << "round " << round;
        }
        for (int64_t expected : numbers) {
            ASSERT_EQ(input_number_from_file(1, 64), static_cast<long double>(expected))
                << "round " << round;
        }
        ASSERT_EQ(take_error(), 0u);
        // The last number uses up the file, so end of file reads -1, which is true.
        EXPECT_EQ(eof_function(1), -1);
        close(1);
    }
}

}  // namespace
