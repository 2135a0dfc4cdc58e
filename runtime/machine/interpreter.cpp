// The register file, machine-code calls and the interpreter's loop: prefixes, dispatch,
// the end of a call and the unknown-opcode path.
#include <array>
#include <cstring>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/machine/private/interpreter.h"
#include "runtime/platform/message_box.h"
#include "runtime/platform/process.h"
#include "runtime/strings/strings.h"

RegisterFile machine_registers;
int16_t call_argument_words[CALL_ARGUMENT_WORDS_MAX];

namespace {

UnknownOpcodeHandler unknown_opcode_seam = nullptr;

// The segment prefixes, each taken at most once and only in this order.
// clang-format off
struct SegmentPrefix { uint8_t byte; SegmentRegister segment; };
constexpr SegmentPrefix SEGMENT_PREFIXES[] = {
    // byte  segment
    {0x26,   ES},
    {0x2E,   CS},
    {0x36,   SS},
    {0x3E,   DS},
    {0x64,   FS},
    {0x65,   GS},
};
// clang-format on
constexpr uint8_t OPERAND_SIZE_PREFIX = 0x66;
constexpr uint8_t ADDRESS_SIZE_PREFIX = 0x67;

// Most instructions have no prefix: one look-up tells them apart.
constexpr std::array<bool, 256> PREFIX_BYTES = [] {
    std::array<bool, 256> table{};
    table[OPERAND_SIZE_PREFIX] = true;
    table[ADDRESS_SIZE_PREFIX] = true;
    for (const SegmentPrefix& prefix : SEGMENT_PREFIXES)
        table[prefix.byte] = true;
    return table;
}();

// Reads the prefixes of one instruction and returns its opcode byte. A prefix that comes
// after a later one in the order is not a prefix but the opcode.
uint8_t read_prefixes(Instruction& in) {
    uint8_t byte = fetch8(in);
    if (!PREFIX_BYTES[byte]) return byte;
    if (byte == OPERAND_SIZE_PREFIX) {
        in.operand32 = true;
        byte = fetch8(in);
    }
    for (const SegmentPrefix& prefix : SEGMENT_PREFIXES) {
        if (byte != prefix.byte) continue;
        in.data = prefix.segment;
        in.segment_prefixed = true;
        byte = fetch8(in);
    }
    if (byte == ADDRESS_SIZE_PREFIX) {
        in.address32 = true;
        byte = fetch8(in);
    }
    return byte;
}

// The next code byte without taking it; past the end of LowMemory it reads as zero.
uint8_t peek_code(const Instruction& in) {
    return in.code < LOW_MEMORY_BYTES ? memory_read8(in.code) : 0;
}

// Runs instructions from the code position until a far return, or until the byte where
// the next instruction would start is zero. Every instruction moves the code position
// on and nothing moves it back, so a call ends at the latest where LowMemory ends.
void interpret(uint32_t code_position) {
    Instruction in{machine_registers, code_position, DS, false, false, false, false};
    for (;;) {
        in.data = DS;
        in.segment_prefixed = false;
        in.operand32 = false;
        in.address32 = false;
        const uint8_t opcode = read_prefixes(in);
        const OpcodeHandler handler = OPCODE_TABLE[opcode];
        if (handler == nullptr)
            unknown_opcode(in, opcode);
        else
            handler(in, opcode);
        if (in.ended || peek_code(in) == 0) return;
    }
}

}  // namespace

void machine_registers_init() {
    std::memset(&machine_registers, 0, sizeof machine_registers);
}

void machine_seam_unknown_opcode(UnknownOpcodeHandler handler) {
    unknown_opcode_seam = handler;
}

void call_machine_code(int32_t count, uint16_t offset) {
    if (error_pending()) return;
    RegisterFile& r = machine_registers;
    machine_registers_init();
    set_segment(r, CS, memory_segment());
    r.ip = offset;
    set_segment(r, SS, CALL_STACK_SEGMENT);
    set_segment(r, DS, DEFAULT_MEMORY_SEGMENT);
    const int32_t words = count < 0                         ? 0
                          : count > CALL_ARGUMENT_WORDS_MAX ? CALL_ARGUMENT_WORDS_MAX
                                                            : count;
    // The first argument lies deepest, the far return address on top.
    Instruction stack{r, 0, DS, false, false, false, false};
    for (int32_t i = 0; i < words; ++i)
        push16(stack, static_cast<uint16_t>(call_argument_words[i]));
    push32(stack, CALL_RETURN_ADDRESS);
    interpret(linear_address(r.segment[CS], r.ip));
}

void unknown_opcode(Instruction& in, uint8_t opcode) {
    in.ended = true;
    if (unknown_opcode_seam != nullptr) {
        unknown_opcode_seam(opcode);
        return;
    }
    // The permanent text keeps two spaces between its parentheses for the opcode's two
    // upper-case hexadecimal digits.
    constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
    std::string message = "Unknown Opcode (  )";
    message[16] = HEX_DIGITS[opcode >> 4];
    message[17] = HEX_DIGITS[opcode & 15];
    if (StrDesc* text = unknown_opcode_text; text != nullptr) {
        std::string permanent(reinterpret_cast<const char*>(text->text),
                              static_cast<size_t>(text->length));
        const size_t open = permanent.find('(');
        if (open != std::string::npos && open + 2 < permanent.size()) {
            text->text[open + 1] = static_cast<uint8_t>(HEX_DIGITS[opcode >> 4]);
            text->text[open + 2] = static_cast<uint8_t>(HEX_DIGITS[opcode & 15]);
        }
        message.assign(reinterpret_cast<const char*>(text->text),
                       static_cast<size_t>(text->length));
    }
    // While the box waits for its answer the program thread cannot park, so an exit
    // sequence begun meanwhile (the window closed) must not wait for it.
    if (on_program_thread()) program_in_box.store(1, std::memory_order_release);
    platform_message_box(UNKNOWN_OPCODE_CAPTION, message, MessageBoxButtons::OK,
                         MessageBoxModality::SYSTEM);
    platform_exit(EXIT_UNKNOWN_OPCODE);
}
