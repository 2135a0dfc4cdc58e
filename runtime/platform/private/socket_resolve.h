// Name resolution shared by the socket backends: the system's own lookup, and the bound
// that the portable part puts around it.
#pragma once

#include <cstdint>
#include <string>

// The first IPv4 address of host in network byte order, asked of the system without a
// bound; false when it has none.
bool resolve_ipv4_now(const std::string& host, uint32_t* address);
