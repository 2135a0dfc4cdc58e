// The text statements over a serial port: a pseudo-terminal pair stands in for the line,
// the runtime holding one end as COM3 and the test writing at the other.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "runtime/platform/thread.h"
#include "tests/files/file_statements_fixture.h"
#include "tests/support/child_process.h"

namespace {

class PortText : public FileStatementsTest {
protected:
    void SetUp() override {
        FileStatementsTest::SetUp();
        const std::string port_end = path("port");
        const std::string far_end = path("far");
        socat = std::make_unique<ChildProcess>(
            "/usr/bin/socat", std::vector<std::string>{"pty,raw,echo=0,link=" + port_end,
                                                       "pty,raw,echo=0,link=" + far_end});
        struct stat info;
        for (int waited = 0; waited < 1000; ++waited) {
            if (stat(port_end.c_str(), &info) == 0 && stat(far_end.c_str(), &info) == 0) break;
            platform_sleep_ms(10);
        }
        far = ::open(far_end.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(far, 0) << "socat made no pseudo-terminal pair";
        struct termios t {};
        ASSERT_EQ(tcgetattr(far, &t), 0);
        cfmakeraw(&t);
        ASSERT_EQ(tcsetattr(far, TCSANOW, &t), 0);
        setenv("GRAVEWICK_COM3", port_end.c_str(), 1);
    }
    void TearDown() override {
        close_file(0, OMITTED);
        if (far >= 0) ::close(far);
        unsetenv("GRAVEWICK_COM3");
        socat.reset();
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

    std::unique_ptr<ChildProcess> socat;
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
