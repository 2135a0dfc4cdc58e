// The stack instructions, the two-byte segment pushes and pops, the software interrupt
// and the far return that ends a call.
#include "runtime/machine/private/interpreter.h"

void op_push_register(Instruction& in, uint8_t opcode) {
    push_word(in, register_word(in, opcode & 7));
}

// The value is read before it is stored, so POP SP leaves SP holding the popped word.
void op_pop_register(Instruction& in, uint8_t opcode) {
    const uint32_t value = pop_word(in);
    set_register_word(in, opcode & 7, value);
}

// 68 pushes an immediate word; 6A an immediate byte sign-extended, always as 16 bits.
void op_push_immediate(Instruction& in, uint8_t opcode) {
    if (opcode == 0x68) {
        push_word(in, fetch_word(in));
    } else {
        push16(in, static_cast<uint16_t>(static_cast<int8_t>(fetch8(in))));
    }
}

// Every FF instruction pushes its operand: the reg field is not looked at.
void op_push_rm(Instruction& in, uint8_t /*opcode*/) {
    const Operand op = decode_modrm(in);
    push_word(in, operand_read_word(in, op));
}

void op_pop_rm(Instruction& in, uint8_t /*opcode*/) {
    const Operand op = decode_modrm(in);
    const uint32_t value = pop_word(in);
    operand_write_word(in, op, value);
}

// 06, 0E, 16, 1E push ES, CS, SS, DS: the segment register is bits 3-4 of the opcode.
void op_push_segment(Instruction& in, uint8_t opcode) {
    push16(in, in.registers.segment[(opcode >> 3) & 3]);
}

// 07, 17, 1F pop into ES, SS, DS and set the base.
void op_pop_segment(Instruction& in, uint8_t opcode) {
    set_segment(in.registers, static_cast<SegmentRegister>((opcode >> 3) & 3), pop16(in));
}

// 0F A0/A8 push FS/GS, 0F A1/A9 pop them; any other second byte is unknown, reported by
// the first byte, 0F.
void op_two_byte(Instruction& in, uint8_t opcode) {
    const uint8_t second = fetch8(in);
    switch (second) {
        case 0xA0:
            push16(in, in.registers.segment[FS]);
            break;
        case 0xA8:
            push16(in, in.registers.segment[GS]);
            break;
        case 0xA1:
            set_segment(in.registers, FS, pop16(in));
            break;
        case 0xA9:
            set_segment(in.registers, GS, pop16(in));
            break;
        default:
            unknown_opcode(in, opcode);
            break;
    }
}

void op_interrupt(Instruction& in, uint8_t /*opcode*/) {
    emulated_interrupt(fetch8(in));
}

// The far return ends the call; the return address on the stack and CA's operand are not
// used, so the stack is left as the code left it.
void op_far_return(Instruction& in, uint8_t /*opcode*/) {
    in.ended = true;
}
