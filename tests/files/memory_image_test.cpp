// Memory-image files: the header, round trips through the default segment and files
// that are not images.
#include <string>
#include <vector>

#include "runtime/core/memory.h"
#include "tests/files/file_statements_fixture.h"

namespace {

// Tear-down restores the default memory segment so later tests start with it. name gives a runtime
// temporary for a scratch path, and at points into low_memory at a segment and offset.
class MemoryImage : public FileStatementsTest {
protected:
    void TearDown() override {
        set_memory_segment(DEFAULT_MEMORY_SEGMENT);
        FileStatementsTest::TearDown();
    }
    StrDesc* name(const std::string& file) {
        const std::string full = path(file);
        return temporary(full);
    }
    static uint8_t* at(uint16_t segment, uint32_t offset) {
        // The offset is cut to 16 bits before the linear address is computed.
        return low_memory + linear_address(segment, static_cast<uint16_t>(offset));
    }
};

TEST_F(MemoryImage, SavedBytesComeBackWhereTheyWere) {
    set_memory_segment(0x2000);
    for (uint32_t i = 0; i < 300; ++i)
        *at(0x2000, 100 + i) = static_cast<uint8_t>(i * 7);
    save_memory_image(name("m.img"), 100, 300);
    ASSERT_EQ(take_error(), 0u);
    const std::string bytes = file_bytes(path("m.img"));
    // The file is a 7-byte header followed by the 300 saved bytes.
    ASSERT_EQ(bytes.size(), 307u);
    EXPECT_EQ(bytes.substr(0, 7), std::string("\xFD\x00\x20\x64\x00\x2C\x01", 7));
    std::vector<uint8_t> saved(at(0x2000, 100), at(0x2000, 400));
    std::fill(at(0x2000, 100), at(0x2000, 400), 0);
    set_memory_segment(0x3000);
    // With the offset omitted, the image returns to the segment and offset it was saved from,
    // although the current segment is now 0x3000.
    load_memory_image(name("m.img"), 0, OMITTED);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_EQ(std::vector<uint8_t>(at(0x2000, 100), at(0x2000, 400)), saved);
    // With offset -2 given, the load uses the current segment at 0xFFFE. The first two bytes fill
    // 0xFFFE and 0xFFFF, and the remaining 298 wrap to offsets 0 to 297.
    load_memory_image(name("m.img"), -2, GIVEN);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_EQ(std::vector<uint8_t>(at(0x3000, 0xFFFE), at(0x3000, 0xFFFE) + 2),
              std::vector<uint8_t>(saved.begin(), saved.begin() + 2));
    EXPECT_EQ(std::vector<uint8_t>(at(0x3000, 0), at(0x3000, 298)),
              std::vector<uint8_t>(saved.begin() + 2, saved.end()));
}

TEST_F(MemoryImage, AWholeSegmentIsWrittenWithLengthZero) {
    set_memory_segment(0x3000);
    for (uint32_t i = 0; i < 65536; ++i)
        *at(0x3000, i) = static_cast<uint8_t>(i ^ (i >> 8));
    std::vector<uint8_t> saved(at(0x3000, 0), at(0x3000, 0) + 65536);
    // A length of 65536 saves a whole segment, giving 7 + 65536 = 65543 bytes, and the header's
    // length bytes hold zero.
    save_memory_image(name("all.img"), 0, 65536);
    ASSERT_EQ(take_error(), 0u);
    const std::string bytes = file_bytes(path("all.img"));
    ASSERT_EQ(bytes.size(), 65543u);
    EXPECT_EQ(bytes.substr(5, 2), std::string("\0\0", 2));
    std::fill(at(0x3000, 0), at(0x3000, 0) + 65536, 0);
    load_memory_image(name("all.img"), 0, OMITTED);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_EQ(std::vector<uint8_t>(at(0x3000, 0), at(0x3000, 0) + 65536), saved);
}

TEST_F(MemoryImage, OffsetsAndLengthsWrapAtTheSegment) {
    // The file is 8 bytes, a 7-byte header plus one data byte, so a length of -65535 wraps to 1.
    save_memory_image(name("neg.img"), -1, -65535);
    ASSERT_EQ(take_error(), 0u);
    const std::string bytes = file_bytes(path("neg.img"));
    EXPECT_EQ(bytes.substr(3, 4), std::string("\xFF\xFF\x01\x00", 4));
    EXPECT_EQ(bytes.size(), 8u);
}

struct BadArguments {
    int32_t offset;
    int32_t length;
};

TEST_F(MemoryImage, ArgumentsOutOfRangeOverflow) {
    // Offsets and lengths just outside the 16-bit range overflow in either direction; a load
    // offset of 70000 does too.
    const std::vector<BadArguments> cases = {{65536, 1}, {-65537, 1}, {0, 65537}, {0, -65537}};
    for (const BadArguments& c : cases) {
        save_memory_image(name("x.img"), c.offset, c.length);
        EXPECT_EQ(take_error(), ERROR_OVERFLOW) << c.offset << " " << c.length;
    }
    load_memory_image(name("x.img"), 70000, GIVEN);
    EXPECT_EQ(take_error(), ERROR_OVERFLOW);
}

struct BadImage {
    const char* what;
    std::string contents;
    ErrorCode error;
};

TEST_F(MemoryImage, FilesThatAreNoImagesAreRefused) {
    const std::vector<BadImage> cases = {
        {"empty file", "", ERROR_BAD_FILE_MODE},
        {"header cut short", std::string("\xFD\x00\x10\x00", 4), ERROR_BAD_FILE_MODE},
        {"wrong marker",
         std::string("\xFE\x00\x10\x00\x00\x02\x00"
                     "ab",
                     9),
         ERROR_BAD_FILE_MODE},
        {"fewer bytes than the length",
         std::string("\xFD\x00\x10\x00\x00\x05\x00"
                     "abc",
                     10),
         ERROR_BAD_FILE_MODE},
        {"length zero and a short rest",
         std::string("\xFD\x00\x10\x00\x00\x00\x00"
                     "abc",
                     10),
         0},
    };
    set_memory_segment(0x3000);
    // Memory is filled with 0x55 before each load. A refused image leaves those bytes unchanged. A
    // zero-length image with only three bytes after its header loads without error and also leaves
    // them unchanged.
    for (const BadImage& c : cases) {
        write_file_bytes(path("bad.img"), c.contents);
        std::fill(at(0x3000, 0), at(0x3000, 16), 0x55);
        load_memory_image(name("bad.img"), 0, OMITTED);
        EXPECT_EQ(take_error(), c.error) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(at(0x3000, 0), at(0x3000, 16)),
                  std::vector<uint8_t>(16, 0x55))
            << c.what;
    }
    // A missing file gives ERROR_FILE_NOT_FOUND, while a path through directories that do not
    // exist gives ERROR_BAD_FILE_NAME.
    load_memory_image(name("missing.img"), 0, OMITTED);
    EXPECT_EQ(take_error(), ERROR_FILE_NOT_FOUND);
    save_memory_image(name("no/such/dir/x.img"), 0, 1);
    EXPECT_EQ(take_error(), ERROR_BAD_FILE_NAME);
}

}  // namespace
