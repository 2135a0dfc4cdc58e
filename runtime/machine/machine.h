// The emulated machine: a register file, an interpreter for the data-movement core of
// real-mode machine code placed in LowMemory, and the emulated software interrupts.
//
// The interpreter runs moves between registers, memory, immediates and segment registers,
// pushes and pops, the software interrupt and the far return that ends a call; any other
// instruction ends the process after an "X86 Error" box. Whatever the bytes, registers
// and segment:offset, every access stays inside LowMemory: a memory operand's offset is
// cut to 16 bits and the highest segment base leaves room for a 32-bit access there, and
// the code stream reads zero bytes past the end of LowMemory, which ends the call.
//
// Everything here runs on the program thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core/memory.h"

// ---------------------------------------------------------------------------------------
// The register file
// ---------------------------------------------------------------------------------------

// The general registers in their encoded order; the 16-bit registers AX .. DI are the low
// halves, AL, CL, DL, BL the lowest bytes and AH, CH, DH, BH the second bytes of the first
// four.
enum GeneralRegister : uint8_t { EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI };
inline constexpr int32_t GENERAL_REGISTER_COUNT = 8;

// The segment registers in their encoded order.
enum SegmentRegister : uint8_t { ES, CS, SS, DS, FS, GS };
inline constexpr int32_t SEGMENT_REGISTER_COUNT = 6;

struct RegisterFile {
    uint32_t general[GENERAL_REGISTER_COUNT];
    uint16_t segment[SEGMENT_REGISTER_COUNT];
    // The position in LowMemory of each segment register times 16. A move into a segment
    // register sets its base; the interrupt blocks' DS and ES do not.
    uint32_t base[SEGMENT_REGISTER_COUNT];
    uint16_t ip;  // the instruction pointer at the start of a call
};

extern RegisterFile machine_registers;

// The 8-bit register encoded as n (AL, CL, DL, BL, AH, CH, DH, BH): its general register
// and the bit position of its byte there.
struct ByteRegister {
    GeneralRegister general;
    uint8_t shift;
};
// clang-format off
inline constexpr ByteRegister BYTE_REGISTERS[8] = {
    // general  shift
    {EAX,       0},  // AL
    {ECX,       0},  // CL
    {EDX,       0},  // DL
    {EBX,       0},  // BL
    {EAX,       8},  // AH
    {ECX,       8},  // CH
    {EDX,       8},  // DH
    {EBX,       8},  // BH
};
// clang-format on

// The segment register a ModR/M reg field names; 6 and 7 name none.
inline constexpr int32_t NO_SEGMENT_REGISTER = -1;
inline constexpr int32_t SEGMENT_REGISTERS[8] = {
    ES, CS, SS, DS, FS, GS, NO_SEGMENT_REGISTER, NO_SEGMENT_REGISTER};

inline uint8_t register8(const RegisterFile& r, int32_t n) {
    const ByteRegister b = BYTE_REGISTERS[n & 7];
    return static_cast<uint8_t>(r.general[b.general] >> b.shift);
}
inline void set_register8(RegisterFile& r, int32_t n, uint8_t value) {
    const ByteRegister b = BYTE_REGISTERS[n & 7];
    r.general[b.general] =
        (r.general[b.general] & ~(0xFFu << b.shift)) | (static_cast<uint32_t>(value) << b.shift);
}
inline uint16_t register16(const RegisterFile& r, int32_t n) {
    return static_cast<uint16_t>(r.general[n & 7]);
}
inline void set_register16(RegisterFile& r, int32_t n, uint16_t value) {
    r.general[n & 7] = (r.general[n & 7] & 0xFFFF0000u) | value;
}
// Sets segment register s and its base.
inline void set_segment(RegisterFile& r, SegmentRegister s, uint16_t value) {
    r.segment[s] = value;
    r.base[s] = static_cast<uint32_t>(value) * 16;
}

// Zeroes the emulated register file (start-up, and every call).
void machine_registers_init();

// ---------------------------------------------------------------------------------------
// Machine-code calls
// ---------------------------------------------------------------------------------------

// The stack of a call: SS:SP at FFFF:0000, so the first push lands at the top of memory.
inline constexpr uint16_t CALL_STACK_SEGMENT = 0xFFFF;
// The far return address a call leaves on the stack above its argument words.
inline constexpr uint32_t CALL_RETURN_ADDRESS = 0xFFFFFFFF;

// The argument words of the next call, first argument first. The program fills them.
inline constexpr int32_t CALL_ARGUMENT_WORDS_MAX = 256;
extern int16_t call_argument_words[CALL_ARGUMENT_WORDS_MAX];

// Runs the machine code at memory_segment():offset with count argument words (from
// call_argument_words; a count below 0 counts as none, above the maximum as the maximum)
// pushed on the emulated stack, then the far return address. Returns when the code's far
// return or a zero byte where an instruction would start ends it.
void call_machine_code(int32_t count, uint16_t offset);

// One emulated software interrupt n on the register file: only the mouse functions 0 to 3
// of 33h do anything.
void emulated_interrupt(int32_t n);

// The register blocks of the interrupt calls: signed 16-bit fields.
struct InterruptRegisters {
    int16_t ax, bx, cx, dx, bp, si, di;
    int16_t flags;  // neither read nor written
};
static_assert(sizeof(InterruptRegisters) == 16, "the short register block is 16 bytes");

struct InterruptRegistersExtended {
    int16_t ax, bx, cx, dx, bp, si, di;
    int16_t flags;  // neither read nor written
    int16_t ds, es;
};
static_assert(sizeof(InterruptRegistersExtended) == 20, "the extended block is 20 bytes");

// Copies AX .. DI from in into the register file, runs interrupt n and copies them into
// out. Either block of 15 bytes or fewer raises error 5. in and out may be one block.
void call_interrupt(int32_t n, const void* in, int32_t in_bytes, void* out, int32_t out_bytes);

// The same with DS and ES as well (their bases stay); blocks below 20 bytes raise error 5.
void call_interrupt_extended(int32_t n, const void* in, int32_t in_bytes, void* out,
                             int32_t out_bytes);

// The mouse interrupt and its functions.
inline constexpr int32_t MOUSE_INTERRUPT = 0x33;
inline constexpr uint16_t MOUSE_RESET = 0;
inline constexpr uint16_t MOUSE_SHOW_POINTER = 1;
inline constexpr uint16_t MOUSE_HIDE_POINTER = 2;
inline constexpr uint16_t MOUSE_POSITION_AND_BUTTONS = 3;

// The unknown-opcode path: the exit status and the box's caption.
inline constexpr int32_t EXIT_UNKNOWN_OPCODE = 86;
inline constexpr const char* UNKNOWN_OPCODE_CAPTION = "X86 Error";

// Test seam: an instruction the interpreter does not know calls handler with its opcode
// byte instead of showing the box and ending the process; the call then ends. Null
// removes it.
using UnknownOpcodeHandler = void (*)(uint8_t opcode);
void machine_seam_unknown_opcode(UnknownOpcodeHandler handler);

// ---------------------------------------------------------------------------------------
// The vertical retrace
// ---------------------------------------------------------------------------------------

// The vertical-retrace pulse: both set by the housekeeping thread after its 15 ms sleep,
// the first cleared again at its compose tick, read by the retrace status port.
extern std::atomic<int32_t> retrace_flags[2];
