// The text statements over a serial port: a pseudo-terminal pair stands in for the line,
// the runtime holding one end as COM3 and the test writing at the other.
#include <unistd.h>

#include <string>

#include "tests/files/file_statements_fixture.h"
#include "tests/files/socat_pair.h"

namespace {

class PortText : public FileStatementsTest {
protected:
    void SetUp() override {
        FileStatementsTest::SetUp();
        ASSERT_TRUE(line.start(path("port"), path("far"))) << "socat made no pseudo-terminal pair";
        far = line.far();
    }
    void TearDown() override {
        close_file(0, OMITTED);
        line.stop();
        FileStatementsTest::TearDown();
    }
    void open_port(int32_t mode) {
        StrDesc* name = literal("COM3:9600,N,8,1,DS2000");
        open_file(name, mode, OPEN_ACCESS_DEFAULT, OPEN_LOCK_DEFAULT, 1, 0, OMITTED);
        ASSERT_EQ(take_error(), 0u);
    }
    void far_write(const std::string& bytes) {
        ASSERT_EQ(::write(far, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    SocatPair line;
    int far = -1;
};

TEST_F(PortText, LinesAndFieldsComeOffTheLineByteByByte) {
    open_port(FILE_MODE_INPUT);
    far_write("first line\r\nalpha, \"b,c\"\r\n42\r\nrest");
    EXPECT_EQ(line_from(1), "first line");
    EXPECT_EQ(field_from(1), "alpha");
    EXPECT_EQ(field_from(1), "b,c");
    EXPECT_EQ(input_number_from_file(1, 16), 42);
    // Nothing was read beyond what the statements took: the rest is still on the line.
    EXPECT_EQ(chars_from(1, 4), "rest");
    EXPECT_EQ(take_error(), 0u);
}

TEST_F(PortText, CountedCharactersInBinaryModeWaitForTheirBytes) {
    open_port(FILE_MODE_BINARY);
    far_write("abcdef");
    EXPECT_EQ(chars_from(1, 6), "abcdef");
    EXPECT_EQ(take_error(), 0u);
}

TEST_F(PortText, OutputGoesOutInZones) {
    open_port(FILE_MODE_OUTPUT);
    print_to_file(1, literal("A"), FILE_PRINT_NEXT_ZONE);
    print_to_file(1, literal("B"), FILE_PRINT_NEW_LINE);
    EXPECT_EQ(take_error(), 0u);
    std::string got;
    char buffer[64];
    for (int tries = 0; tries < 200 && got.size() < 17; ++tries) {
        const ssize_t n = ::read(far, buffer, sizeof(buffer));
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "A" + std::string(13, ' ') + "B\r\n");
}

}  // namespace
