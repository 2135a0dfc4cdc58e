// Serial ports through a pseudo-terminal pair: the line settings, bytes both ways, the
// bytes waiting, the read time-out, and the devices that cannot be ports.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "runtime/core/lifecycle.h"
#include "runtime/platform/serial.h"
#include "runtime/platform/thread.h"
#include "tests/files/files_fixture.h"
#include "tests/files/socat_pair.h"

namespace {

// The runtime opens one end of the pair as a port, the test talks through the other.
class SerialPorts : public FilesTest {
protected:
    // socat links the runtime's end, the "port" path, with the far end, whose descriptor the test
    // reads and writes directly.
    void SetUp() override {
        FilesTest::SetUp();
        port_end = scratch.file("port");
        ASSERT_TRUE(line.start(port_end, scratch.file("far")))
            << "socat made no pseudo-terminal pair";
        far = line.far();
    }
    void TearDown() override {
        // The runtime's files, the port among them, are closed before the pseudo-terminal pair is
        // stopped.
        close_all_files();
        line.stop();
        FilesTest::TearDown();
    }

    std::string far_read(size_t count) { return line.far_read(count); }

    std::string port_end;
    SocatPair line;
    int far = -1;
};

TEST_F(SerialPorts, SettingsOfThePortNameReachTheLine) {
    struct Case {
        const char* name;
        speed_t speed;
        bool two_stop_bits;
        bool flow_control;
    };
    // From these cases: a bare "COM3:" gives 300 baud, one stop bit and RTS/CTS flow control; RS
    // turns the flow control off; 110 baud without further settings gives two stop bits.
    const Case cases[] = {{"COM3:9600,N,8,1", B9600, false, true},
                          {"com3:1200,E,7,2,RS", B1200, true, false},
                          {"COM3:", B300, false, true},
                          {"COM3:110", B110, true, true}};
    for (const Case& c : cases) {
        ASSERT_EQ(open_error(c.name, FILE_MODE_RANDOM, 1), 0u) << c.name;
        // A second, non-blocking descriptor that never becomes the controlling terminal is used
        // only to read the line settings the runtime has applied.
        const int port = open(port_end.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(port, 0);
        struct termios t {};
        ASSERT_EQ(tcgetattr(port, &t), 0);
        close(port);
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.name;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.name;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop_bits) << c.name;
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.flow_control) << c.name;
        // Canonical input and echo must both be off, so bytes arrive unchanged and unbuffered.
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << c.name << " is raw";
        EXPECT_EQ(stream_of(1).com.port, 3);
        // Each case closes the port before the next one opens it, because a port cannot be open
        // twice.
        close_file(1, GIVEN);
    }
}

TEST_F(SerialPorts, BytesTravelBothWaysAndWaitingBytesAreCounted) {
    ASSERT_EQ(open_error("COM3:9600,N,8,1,DS200", FILE_MODE_RANDOM, 1), 0u);
    const int32_t s = file_stream_of(1);
    EXPECT_EQ(stream_write(s, -1, "to far\r\n", 8), STREAM_OK);
    EXPECT_EQ(far_read(8), "to far\r\n");

    // Nothing has been written from the far end yet.
    EXPECT_EQ(stream_bytes_waiting(s), 0);
    ASSERT_EQ(write(far, "back", 4), 4);
    // socat passes the bytes on in its own time.
    for (int waited = 0; waited < 1000 && stream_bytes_waiting(s) < 4; ++waited)
        platform_sleep_ms(10);
    EXPECT_EQ(stream_bytes_waiting(s), 4);

    // Four bytes are there and ten are asked for: the read ends at the time-out.
    char buffer[10] = {};
    uint64_t got = 0;
    EXPECT_EQ(stream_read(s, -1, buffer, sizeof(buffer), &got), STREAM_AT_END);
    EXPECT_EQ(std::string(buffer, got), "back");
    EXPECT_EQ(stream_bytes_waiting(s), 0);
    // A port stream reports a size of 0 even after bytes have passed through it.
    EXPECT_EQ(stream_size(s), 0);
}

TEST_F(SerialPorts, AReadWithoutTimeOutTakesOnlyWhatIsThere) {
    ASSERT_EQ(open_error("COM3:9600,N,8,1,DS0", FILE_MODE_BINARY, 1), 0u);
    char byte = 0;
    // got starts at 9, so the check below proves the read set it to 0.
    uint64_t got = 9;
    EXPECT_EQ(stream_read(file_stream_of(1), -1, &byte, 1, &got), STREAM_AT_END);
    EXPECT_EQ(got, 0u);
}

TEST_F(SerialPorts, AStoppingProgramDoesNotWaitOutALongTimeOut) {
    ASSERT_EQ(open_error("COM3:9600,N,8,1,DS65535,CS65535", FILE_MODE_BINARY, 1), 0u);
    const int32_t s = file_stream_of(1);
    // With a stop requested, each read returns at once instead of waiting out its time-out.
    stop_requested.store(1);
    // Four waits of a minute each would outlast the test's time limit.
    for (int32_t read = 0; read < 4; ++read) {
        char byte = 0;
        uint64_t got = 9;
        EXPECT_EQ(stream_read(s, -1, &byte, 1, &got), STREAM_AT_END);
        EXPECT_EQ(got, 0u);
    }
    // Clears the stop request so that later tests read normally.
    stop_requested.store(0);
}

TEST_F(SerialPorts, APortIsNotShared) {
    ASSERT_EQ(open_error("COM3:", FILE_MODE_RANDOM, 1), 0u);
    // A second file number cannot open a port that is already open.
    EXPECT_EQ(open_error("COM3:", FILE_MODE_RANDOM, 2), ERROR_DEVICE_UNAVAILABLE);
}

TEST_F(FilesTest, PortsWithoutATerminalDeviceAreUnavailable) {
    write_file("not-a-terminal", "");
    struct Case {
        const char* device;
        const char* name;
    };
    const Case cases[] = {
        {"/nonexistent/tty", "COM9:"}, {"not-a-terminal", "COM9:"}, {"/dev/null", "COM9:"}};
    for (const Case& c : cases) {
        // GRAVEWICK_COM9 replaces the device path for COM9; a missing path, a regular file and
        // /dev/null all fail, none of them being a terminal.
        setenv("GRAVEWICK_COM9", c.device, 1);
        EXPECT_EQ(open_error(c.name, FILE_MODE_RANDOM, 1), ERROR_DEVICE_UNAVAILABLE) << c.device;
    }
    unsetenv("GRAVEWICK_COM9");
    // Without the variable, port 9 maps to /dev/ttyS8, one below its number.
    EXPECT_EQ(platform_serial_device(9), "/dev/ttyS8");
}

}  // namespace
