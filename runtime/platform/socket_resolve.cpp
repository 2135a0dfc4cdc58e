// Resolving host names with a bound: the system's lookup cannot be interrupted, so a
// bounded lookup runs on a thread of its own that is left to finish alone when the bound
// passes first.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "runtime/platform/private/socket_resolve.h"
#include "runtime/platform/socket.h"

namespace {

// What the lookup thread and its caller share; whichever lets go last frees it.
struct Lookup {
    std::string host;
    std::atomic<uint32_t> address{0};
    std::atomic<int32_t> state{0};  // 0 running, 1 found, -1 not found
};

constexpr uint32_t LOOKUP_POLL_MS = 5;

}  // namespace

bool platform_resolve_ipv4(const std::string& host, uint32_t bound_ms, uint32_t* address) {
    if (bound_ms == 0) return resolve_ipv4_now(host, address);
    auto lookup = std::make_shared<Lookup>();
    lookup->host = host;
    std::thread([lookup] {
        uint32_t found = 0;
        const bool ok = resolve_ipv4_now(lookup->host, &found);
        lookup->address.store(found, std::memory_order_relaxed);
        lookup->state.store(ok ? 1 : -1, std::memory_order_release);
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
    for (;;) {
        const int32_t state = lookup->state.load(std::memory_order_acquire);
        if (state != 0) {
            *address = lookup->address.load(std::memory_order_relaxed);
            return state > 0;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(LOOKUP_POLL_MS));
    }
}
