// The move instructions: between registers, memory, immediates and segment registers.
#include "runtime/machine/private/interpreter.h"

void op_move_register_to_rm(Instruction& in, uint8_t opcode) {
    const Operand op = decode_modrm(in);
    if (opcode == 0x88)
        operand_write8(in, op, register8(in.registers, op.reg_field));
    else
        operand_write_word(in, op, register_word(in, op.reg_field));
}

void op_move_rm_to_register(Instruction& in, uint8_t opcode) {
    const Operand op = decode_modrm(in);
    if (opcode == 0x8A)
        set_register8(in.registers, op.reg_field, operand_read8(in, op));
    else
        set_register_word(in, op.reg_field, operand_read_word(in, op));
}

// The reg field names the segment register; 6 and 7 name none, which no processor of the
// family runs, so they take the unknown-opcode path.
void op_move_segment_to_rm(Instruction& in, uint8_t opcode) {
    const Operand op = decode_modrm(in);
    const int32_t s = SEGMENT_REGISTERS[op.reg_field];
    if (s == NO_SEGMENT_REGISTER) {
        unknown_opcode(in, opcode);
        return;
    }
    operand_write16(in, op, in.registers.segment[s]);
}

// CS cannot be loaded this way (a far return is the only way to leave the code segment),
// nor can the two numbers that name no segment register.
void op_move_rm_to_segment(Instruction& in, uint8_t opcode) {
    const Operand op = decode_modrm(in);
    const int32_t s = SEGMENT_REGISTERS[op.reg_field];
    if (s == NO_SEGMENT_REGISTER || s == CS) {
        unknown_opcode(in, opcode);
        return;
    }
    set_segment(in.registers, static_cast<SegmentRegister>(s), operand_read16(in, op));
}

// A0/A1 load AL/AX (EAX) and A2/A3 store them at a 16-bit offset in the data segment; the
// offset stays 16 bits under the address-size prefix too.
void op_move_accumulator(Instruction& in, uint8_t opcode) {
    const uint32_t linear = segment_linear(in.registers.base[in.data], fetch16(in));
    const bool word = (opcode & 1) != 0;
    const bool load = opcode < 0xA2;
    Operand memory{};
    memory.linear = linear;
    if (load) {
        if (word)
            set_register_word(in, EAX, operand_read_word(in, memory));
        else
            set_register8(in.registers, 0, memory_read8(linear));
    } else {
        if (word)
            operand_write_word(in, memory, register_word(in, EAX));
        else
            memory_write8(linear, register8(in.registers, 0));
    }
}

void op_move_immediate_byte(Instruction& in, uint8_t opcode) {
    set_register8(in.registers, opcode & 7, fetch8(in));
}

void op_move_immediate_word(Instruction& in, uint8_t opcode) {
    set_register_word(in, opcode & 7, fetch_word(in));
}

// The immediate follows the ModR/M byte and its displacement.
void op_move_immediate_to_rm(Instruction& in, uint8_t opcode) {
    const Operand op = decode_modrm(in);
    if (opcode == 0xC6)
        operand_write8(in, op, fetch8(in));
    else
        operand_write_word(in, op, fetch_word(in));
}
