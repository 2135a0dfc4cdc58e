// What the interpreter's loop, its decoding and its opcode groups share.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core/memory.h"
#include "runtime/machine/machine.h"

// One instruction being run: where the code stream stands, and what its prefixes chose.
struct Instruction {
    RegisterFile& registers;
    uint32_t code;          // linear position of the next code byte
    SegmentRegister data;   // the data segment: DS, or the segment prefix's
    bool segment_prefixed;  // a segment prefix was given (BP forms then take it too)
    bool operand32;         // 66h: words are 32 bits
    bool address32;         // 67h: 32-bit ModR/M forms
    bool ended;             // a far return (or the unknown-opcode seam) ended the call
};

// A decoded ModR/M operand: a register number (mod 3) or a linear memory position.
struct Operand {
    bool is_register;
    uint8_t reg_field;    // the ModR/M byte's middle field
    uint8_t rm_register;  // the register named when is_register
    uint32_t linear;      // the memory position otherwise, always inside LowMemory
};

// ---------------------------------------------------------------------------------------
// LowMemory access. The program thread shares the BIOS data area with the key intake,
// so every byte goes through an atomic reference; on this machine those are plain moves.
// ---------------------------------------------------------------------------------------

inline uint8_t memory_read8(uint32_t linear) {
    return std::atomic_ref<uint8_t>(low_memory[linear]).load(std::memory_order_relaxed);
}
inline void memory_write8(uint32_t linear, uint8_t value) {
    std::atomic_ref<uint8_t>(low_memory[linear]).store(value, std::memory_order_relaxed);
}
inline uint16_t memory_read16(uint32_t linear) {
    return static_cast<uint16_t>(memory_read8(linear) | memory_read8(linear + 1) << 8);
}
inline void memory_write16(uint32_t linear, uint16_t value) {
    memory_write8(linear, static_cast<uint8_t>(value));
    memory_write8(linear + 1, static_cast<uint8_t>(value >> 8));
}
inline uint32_t memory_read32(uint32_t linear) {
    return memory_read16(linear) | static_cast<uint32_t>(memory_read16(linear + 2)) << 16;
}
inline void memory_write32(uint32_t linear, uint32_t value) {
    memory_write16(linear, static_cast<uint16_t>(value));
    memory_write16(linear + 2, static_cast<uint16_t>(value >> 16));
}

// The linear position of segment base plus an offset, which is always cut to 16 bits: the
// highest base (FFFF0h) plus FFFFh plus a 32-bit access's three more bytes stays inside.
inline uint32_t segment_linear(uint32_t base, uint32_t offset) {
    return base + (offset & 0xFFFF);
}
static_assert(0xFFFFu * 16 + 0xFFFF + 3 < LOW_MEMORY_BYTES, "every access stays inside");

// The next code byte; past the end of LowMemory the code stream reads zero bytes.
inline uint8_t fetch8(Instruction& in) {
    const uint32_t at = in.code++;
    return at < LOW_MEMORY_BYTES ? memory_read8(at) : 0;
}
inline uint16_t fetch16(Instruction& in) {
    const uint8_t low = fetch8(in);
    return static_cast<uint16_t>(low | fetch8(in) << 8);
}
inline uint32_t fetch32(Instruction& in) {
    const uint16_t low = fetch16(in);
    return low | static_cast<uint32_t>(fetch16(in)) << 16;
}
// An immediate word of the instruction's operand size.
inline uint32_t fetch_word(Instruction& in) {
    return in.operand32 ? fetch32(in) : fetch16(in);
}

// ---------------------------------------------------------------------------------------
// Operands
// ---------------------------------------------------------------------------------------

// Reads a ModR/M byte and what follows it (scale-index-base byte, displacement).
Operand decode_modrm(Instruction& in);

// The operand's value and its store, at byte or word (16, or 32 after 66h) size.
uint8_t operand_read8(const Instruction& in, const Operand& op);
void operand_write8(Instruction& in, const Operand& op, uint8_t value);
uint32_t operand_read_word(const Instruction& in, const Operand& op);
void operand_write_word(Instruction& in, const Operand& op, uint32_t value);
// 16 bits whatever the operand size (the segment-register moves).
uint16_t operand_read16(const Instruction& in, const Operand& op);
void operand_write16(Instruction& in, const Operand& op, uint16_t value);

// The general register n at the instruction's word size.
uint32_t register_word(const Instruction& in, int32_t n);
void set_register_word(Instruction& in, int32_t n, uint32_t value);

// The stack at SS:SP, 16 or 32 bits.
void push16(Instruction& in, uint16_t value);
void push32(Instruction& in, uint32_t value);
uint16_t pop16(Instruction& in);
uint32_t pop32(Instruction& in);
// A push or pop of the instruction's word size.
void push_word(Instruction& in, uint32_t value);
uint32_t pop_word(Instruction& in);

// ---------------------------------------------------------------------------------------
// The opcode table
// ---------------------------------------------------------------------------------------

// Runs one instruction whose opcode byte has been read (prefixes already taken).
using OpcodeHandler = void (*)(Instruction& in, uint8_t opcode);

// The handler of each one-byte opcode; null for the unknown ones.
extern const OpcodeHandler OPCODE_TABLE[256];

// The handler groups the table points at.
void op_move_register_to_rm(Instruction& in, uint8_t opcode);   // 88, 89
void op_move_rm_to_register(Instruction& in, uint8_t opcode);   // 8A, 8B
void op_move_segment_to_rm(Instruction& in, uint8_t opcode);    // 8C
void op_move_rm_to_segment(Instruction& in, uint8_t opcode);    // 8E
void op_move_accumulator(Instruction& in, uint8_t opcode);      // A0 .. A3
void op_move_immediate_byte(Instruction& in, uint8_t opcode);   // B0 .. B7
void op_move_immediate_word(Instruction& in, uint8_t opcode);   // B8 .. BF
void op_move_immediate_to_rm(Instruction& in, uint8_t opcode);  // C6, C7
void op_push_register(Instruction& in, uint8_t opcode);         // 50 .. 57
void op_pop_register(Instruction& in, uint8_t opcode);          // 58 .. 5F
void op_push_immediate(Instruction& in, uint8_t opcode);        // 68, 6A
void op_push_rm(Instruction& in, uint8_t opcode);               // FF
void op_pop_rm(Instruction& in, uint8_t opcode);                // 8F
void op_push_segment(Instruction& in, uint8_t opcode);          // 06, 0E, 16, 1E
void op_pop_segment(Instruction& in, uint8_t opcode);           // 07, 17, 1F
void op_two_byte(Instruction& in, uint8_t opcode);              // 0F
void op_interrupt(Instruction& in, uint8_t opcode);             // CD
void op_far_return(Instruction& in, uint8_t opcode);            // CA, CB

// The unknown-opcode path: the box and exit status 86, or the test seam, which ends the
// call instead.
void unknown_opcode(Instruction& in, uint8_t opcode);
