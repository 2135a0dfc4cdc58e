// The emulated I/O ports: the VGA palette's DAC ports over the write page's palette, the
// input-status port with the retrace pulse of the housekeeping loop, and the keyboard
// port over the key intake's scan-code queue. Every other port reads 0 and ignores
// writes. Program thread.
#pragma once

#include <cstdint>

#include "runtime/core/arguments.h"

// The ports this machine has.
inline constexpr uint16_t PORT_KEYBOARD_DATA = 0x60;
inline constexpr uint16_t PORT_DAC_READ_INDEX = 0x3C7;
inline constexpr uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
inline constexpr uint16_t PORT_DAC_DATA = 0x3C9;
inline constexpr uint16_t PORT_INPUT_STATUS = 0x3DA;
// The input-status port's bit for a vertical retrace.
inline constexpr uint8_t STATUS_RETRACE = 8;

// The DAC's counters: which palette entry and component port 3C9h reads and writes next
// (0 red, 1 green, 2 blue). They live for the whole run and are shared by every page.
struct DacState {
    uint8_t read_index = 0;
    uint8_t read_component = 0;
    uint8_t write_index = 0;
    uint8_t write_component = 0;
};
extern DacState dac_state;

// 1 when the last port read or write named a port this machine does not have.
extern int32_t unlisted_port;

// Writes the low byte of value to port.
void port_out(uint16_t port, uint16_t value);

// The byte read from port (its low 16 bits); a port outside -65536 .. 65535 raises
// error 6 and gives 0.
int32_t port_in(int32_t port);

// Waits until port's byte, XORed with xor_mask when given and ANDed with and_mask, is not
// 0; returns at once for a port this machine does not have and when the process is ending.
// A port outside -65536 .. 65535, or a mask outside -32768 .. 65535, raises error 6.
void port_wait(int32_t port, int32_t and_mask, int32_t xor_mask, Given xor_given);

// A 6-bit DAC value as the 8-bit palette component it sets, and back.
uint8_t dac_to_component(uint8_t value6);
uint8_t component_to_dac(uint8_t component8);

// The DAC's counters and the unlisted-port flag as at start-up (tests).
void ports_reset();
