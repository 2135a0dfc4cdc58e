// Bringing a socat pseudo-terminal pair up and down, and reading its far end.
#include "tests/files/socat_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "runtime/platform/thread.h"

// Runs socat with two raw, non-echoing pseudo-terminals linked at the given paths, then opens the
// far end; a false return still leaves socat running until stop or the destructor.
bool SocatPair::start(const std::string& port_end, const std::string& far_end) {
    socat_ = std::make_unique<ChildProcess>(
        "/usr/bin/socat", std::vector<std::string>{"pty,raw,echo=0,link=" + port_end,
                                                   "pty,raw,echo=0,link=" + far_end});
    // socat makes the links once both terminals exist.
    struct stat info;
    // Polls up to 1000 times at 10 ms, about ten seconds; on time-out it falls through and the
    // open below reports the failure.
    for (int waited = 0; waited < 1000; ++waited) {
        if (stat(port_end.c_str(), &info) == 0 && stat(far_end.c_str(), &info) == 0) break;
        platform_sleep_ms(10);
    }
    far_ = open(far_end.c_str(), O_RDWR | O_NOCTTY);
    if (far_ < 0) return false;
    struct termios t {};
    if (tcgetattr(far_, &t) != 0) return false;
    cfmakeraw(&t);
    if (tcsetattr(far_, TCSANOW, &t) != 0) return false;
    setenv("GRAVEWICK_COM3", port_end.c_str(), 1);
    return true;
}

void SocatPair::stop() {
    if (far_ >= 0) close(far_);
    // Reset to -1 so the destructor's second call to stop closes nothing.
    far_ = -1;
    unsetenv("GRAVEWICK_COM3");
    socat_.reset();
}

std::string SocatPair::far_read(size_t count) const {
    std::string bytes;
    while (bytes.size() < count) {
        struct pollfd p {
            far_, POLLIN, 0
        };
        // Each wait lasts at most ten seconds; a time-out or error ends the loop, so fewer than
        // count bytes may come back.
        if (poll(&p, 1, 10000) <= 0) break;
        char buffer[64];
        const ssize_t got = read(far_, buffer, std::min(sizeof(buffer), count - bytes.size()));
        if (got <= 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
}
