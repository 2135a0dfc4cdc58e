// How long port_wait on the input-status port with and-mask 8 takes to return, with the
// whole runtime running so that the housekeeping loop raises the retrace pulse as it
// always does: 1,000 plain waits, each begun at a random moment (a wait begun during a
// pulse returns at once), then 1,000 waits for the start of a pulse (first for the pulse
// to be over, with xor-mask 8, then for the next one), the pacing a program uses to change
// the palette once a retrace.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_process.h"
#include "runtime/machine/ports.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/process/process.h"

namespace {

constexpr int WAITS = 1000;
constexpr int WARM_UP_MS = 500;

double now_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void print_distribution(const char* what, const std::vector<double>& delays_ms) {
    std::printf(
        "%s, %d waits: median %.2f ms, 90th percentile %.2f ms, 99th percentile %.2f ms, "
        "worst %.2f ms (expected: within one housekeeping pass, about 16 ms)\n",
        what, WAITS, percentile(delays_ms, 0.5), percentile(delays_ms, 0.9),
        percentile(delays_ms, 0.99), percentile(delays_ms, 1.0));
}

void waiting_program(int32_t /*argument*/) {
    platform_sleep_ms(WARM_UP_MS);
    std::vector<double> plain;
    std::vector<double> paced;
    std::mt19937 random(23);
    for (int i = 0; i < WAITS; ++i) {
        platform_sleep_ms(static_cast<int32_t>(random() % 20));
        const double start = now_ms();
        port_wait(PORT_INPUT_STATUS, STATUS_RETRACE, 0, OMITTED);
        plain.push_back(now_ms() - start);
    }
    for (int i = 0; i < WAITS; ++i) {
        const double start = now_ms();
        port_wait(PORT_INPUT_STATUS, STATUS_RETRACE, STATUS_RETRACE, GIVEN);
        port_wait(PORT_INPUT_STATUS, STATUS_RETRACE, 0, OMITTED);
        paced.push_back(now_ms() - start);
    }
    print_distribution("port_wait 3DAh and 8", plain);
    print_distribution("port_wait 3DAh xor 8, then and 8", paced);
    std::fflush(stdout);
    platform_exit(0);
}

// No window: the program and the housekeeping loop are all this needs.
void no_window(int /*argc*/, char** /*argv*/) {
    for (;;)
        platform_sleep_ms(1000);
}

}  // namespace

int main(int argc, char** argv) {
    return runtime_main(argc, argv, waiting_program, no_window);
}
