// A socat pair of linked pseudo-terminals standing in for a serial line: the runtime opens
// one end as COM3, the test talks through the other, set raw.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "tests/support/child_process.h"

class SocatPair {
public:
    SocatPair() = default;
    ~SocatPair() { stop(); }
    SocatPair(const SocatPair&) = delete;
    SocatPair& operator=(const SocatPair&) = delete;

    // Starts socat with the ends linked at port_end and far_end, opens the far end raw and
    // names the port end as COM3; false when no pair came up.
    bool start(const std::string& port_end, const std::string& far_end);
    // Closes the far end, forgets COM3 and ends socat.
    void stop();

    // The descriptor of the far end (-1 before start).
    int far() const { return far_; }
    // The far end's next count bytes, waiting for them as long as it takes socat.
    std::string far_read(size_t count) const;

private:
    std::unique_ptr<ChildProcess> socat_;
    int far_ = -1;
};
