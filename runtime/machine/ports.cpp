// The emulated I/O ports.
#include "runtime/machine/ports.h"

#include <cmath>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/input/keyboard.h"
#include "runtime/machine/machine.h"
#include "runtime/platform/thread.h"
#include "runtime/screen/images.h"

// Two retrace flags kept up by other code; the status port reads both with acquire loads, and each
// status read takes down only the second.
std::atomic<int32_t> retrace_flags[2];
DacState dac_state;
// Cleared at the start of each port read or write that gets past the checks, then set to 1 when
// the port is not one of this machine's; port_wait stops on it.
int32_t unlisted_port = 0;

namespace {

constexpr int32_t PORT_WAIT_SLEEP_MS = 1;
// Any port in this range is cut to its low 16 bits, so -64550 reads the same port as 3DAh (986).
constexpr int64_t PORT_LOWEST = -65536;
constexpr int64_t PORT_HIGHEST = 65535;
constexpr int64_t MASK_LOWEST = -32768;
constexpr int64_t MASK_HIGHEST = 65535;

// The palette component bits of each DAC component: red, green, blue.
constexpr int32_t COMPONENT_SHIFT[3] = {16, 8, 0};

// The palette ports work on the write page's palette; a 32-bit page has none.
uint32_t* write_page_palette() {
    const ImageRecord* page = write_page.image;
    return page != nullptr ? page->palette : nullptr;
}

// After blue the counter returns to red and moves to the next entry, modulo 256.
void advance(uint8_t& index, uint8_t& component) {
    // The index is a uint8_t, so after entry 255 it wraps to 0.
    if (++component == 3) {
        component = 0;
        ++index;
    }
}

uint8_t read_dac_data() {
    uint32_t* palette = write_page_palette();
    // Without a palette the read gives 0 and the read counter does not move.
    if (palette == nullptr) return 0;
    const uint32_t entry = palette[dac_state.read_index];
    // The shift brings the chosen component to the low byte, and the cast keeps only that byte.
    const auto component = static_cast<uint8_t>(entry >> COMPONENT_SHIFT[dac_state.read_component]);
    advance(dac_state.read_index, dac_state.read_component);
    return component_to_dac(component);
}

void write_dac_data(uint8_t value) {
    if (uint32_t* palette = write_page_palette(); palette != nullptr) {
        const int32_t shift = COMPONENT_SHIFT[dac_state.write_component];
        uint32_t& entry = palette[dac_state.write_index];
        // Only the chosen component's 8 bits are replaced; the value is cut to 6 bits, so 40h
        // writes the same as 0.
        entry = (entry & ~(0xFFu << shift)) | static_cast<uint32_t>(dac_to_component(value & 0x3F))
                                                  << shift;
    }
    // The counter advances even when there is no palette, so writes stay in step with the entries.
    advance(dac_state.write_index, dac_state.write_component);
}

// The retrace bit while either flag is up; reading it takes the second flag down, so
// that a program polling for the pulse sees each pulse end.
uint8_t read_input_status() {
    const bool first = retrace_flags[0].load(std::memory_order_acquire) != 0;
    const bool second = retrace_flags[1].load(std::memory_order_acquire) != 0;
    if (!first && !second) return 0;
    retrace_flags[1].store(0, std::memory_order_release);
    return STATUS_RETRACE;
}

}  // namespace

uint8_t dac_to_component(uint8_t value6) {
    // Worked example: 63 becomes 255.9999834 - 0.4999999 = 255.4999835, which rounds to 255.
    return static_cast<uint8_t>(std::nearbyint(value6 * 4.0634918 - 0.4999999));
}

uint8_t component_to_dac(uint8_t component8) {
    // Worked example: 255 gives about 63.99998 - 0.4999999, which rounds to 63.
    return static_cast<uint8_t>(std::nearbyint(component8 / 3.984376 - 0.4999999));
}

void ports_reset() {
    dac_state = DacState{};
    unlisted_port = 0;
}

void port_out(uint16_t port, uint16_t value) {
    // With an error pending the write is dropped and unlisted_port keeps its last value.
    if (error_pending()) return;
    unlisted_port = 0;
    const auto byte = static_cast<uint8_t>(value);
    switch (port) {
        case PORT_DAC_READ_INDEX:
            dac_state.read_index = byte;
            dac_state.read_component = 0;
            break;
        case PORT_DAC_WRITE_INDEX:
            dac_state.write_index = byte;
            dac_state.write_component = 0;
            break;
        case PORT_DAC_DATA:
            write_dac_data(byte);
            break;
        default:
            unlisted_port = 1;
            break;
    }
}

int32_t port_in(int32_t port) {
    if (error_pending()) return 0;
    if (port < PORT_LOWEST || port > PORT_HIGHEST) {
        raise_error(ERROR_OVERFLOW);
        return 0;
    }
    unlisted_port = 0;
    switch (static_cast<uint16_t>(port)) {
        case PORT_DAC_DATA:
            return read_dac_data();
        case PORT_INPUT_STATUS:
            return read_input_status();
        case PORT_KEYBOARD_DATA:
            return read_scan_code();
        default:
            unlisted_port = 1;
            return 0;
    }
}

void port_wait(int32_t port, int32_t and_mask, int32_t xor_mask, Given xor_given) {
    if (error_pending()) return;
    if (port < PORT_LOWEST || port > PORT_HIGHEST || and_mask < MASK_LOWEST ||
        and_mask > MASK_HIGHEST ||
        (xor_given == GIVEN && (xor_mask < MASK_LOWEST || xor_mask > MASK_HIGHEST))) {
        raise_error(ERROR_OVERFLOW);
        return;
    }
    for (;;) {
        int32_t v = port_in(port & 0xFFFF);
        // Both masks are cut to their low byte, so an and_mask of -1 acts as FFh. Passing 8 as
        // both masks waits for the retrace bit to go to 0.
        if (xor_given == GIVEN) v ^= xor_mask & 0xFF;
        v &= and_mask & 0xFF;
        // An unlisted port reads 0 on every poll, so without this check the loop would never end.
        if (v != 0 || unlisted_port != 0) return;
        if (exit_in_progress.load(std::memory_order_acquire) != 0) return;
        platform_sleep_ms(PORT_WAIT_SLEEP_MS);
    }
}
