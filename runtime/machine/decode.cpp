// Operand decoding: the ModR/M byte in its 16- and 32-bit addressing forms with the
// scale-index-base byte, operand reads and writes, and the emulated stack.
#include "runtime/machine/private/interpreter.h"

namespace {

// The segment of a memory operand: forms built on BP (EBP, ESP) use the stack segment
// unless a segment prefix was given; every other form uses the instruction's data segment.
uint32_t operand_base(const Instruction& in, bool stack_form) {
    if (stack_form && !in.segment_prefixed) return in.registers.base[SS];
    return in.registers.base[in.data];
}

// 16-bit forms: r/m 0 BX+SI, 1 BX+DI, 2 BP+SI, 3 BP+DI, 4 SI, 5 DI, 6 BP (a displacement
// alone with mod 0), 7 BX; mod 1 adds a signed byte, mod 2 a word.
uint32_t address16(Instruction& in, uint8_t mod, uint8_t rm) {
    const RegisterFile& r = in.registers;
    const uint32_t bx = register16(r, EBX), bp = register16(r, EBP);
    const uint32_t si = register16(r, ESI), di = register16(r, EDI);
    uint32_t offset = 0;
    bool stack_form = false;
    switch (rm) {
        case 0:
            offset = bx + si;
            break;
        case 1:
            offset = bx + di;
            break;
        case 2:
            offset = bp + si;
            stack_form = true;
            break;
        case 3:
            offset = bp + di;
            stack_form = true;
            break;
        case 4:
            offset = si;
            break;
        case 5:
            offset = di;
            break;
        case 6:
            if (mod == 0) {
                offset = fetch16(in);
            } else {
                offset = bp;
                stack_form = true;
            }
            break;
        default:
            offset = bx;
            break;
    }
    if (mod == 1) offset += static_cast<uint32_t>(static_cast<int8_t>(fetch8(in)));
    if (mod == 2) offset += fetch16(in);
    return segment_linear(operand_base(in, stack_form), offset);
}

// 32-bit forms: r/m 4 brings a scale-index-base byte (index 4 none; base 5 with mod 0 a
// 32-bit displacement instead), r/m 5 with mod 0 a 32-bit displacement alone; mod 1 adds a
// signed byte, mod 2 a 32-bit displacement. Only the offset's low 16 bits address memory.
uint32_t address32(Instruction& in, uint8_t mod, uint8_t rm) {
    const RegisterFile& r = in.registers;
    uint32_t offset = 0;
    bool stack_form = false;
    if (rm == 4) {
        const uint8_t sib = fetch8(in);
        const uint8_t scale = sib >> 6, index = (sib >> 3) & 7, base = sib & 7;
        if (index != ESP) offset = r.general[index] << scale;
        if (base == EBP && mod == 0) {
            offset += fetch32(in);
        } else {
            offset += r.general[base];
            stack_form = base == EBP || base == ESP;
        }
    } else if (rm == 5 && mod == 0) {
        offset = fetch32(in);
    } else {
        offset = r.general[rm];
        stack_form = rm == EBP;
    }
    if (mod == 1) offset += static_cast<uint32_t>(static_cast<int8_t>(fetch8(in)));
    if (mod == 2) offset += fetch32(in);
    return segment_linear(operand_base(in, stack_form), offset);
}

}  // namespace

Operand decode_modrm(Instruction& in) {
    const uint8_t modrm = fetch8(in);
    const uint8_t mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
    Operand op{};
    op.reg_field = reg;
    if (mod == 3) {
        op.is_register = true;
        op.rm_register = rm;
        return op;
    }
    op.linear = in.address32 ? address32(in, mod, rm) : address16(in, mod, rm);
    return op;
}

uint8_t operand_read8(const Instruction& in, const Operand& op) {
    return op.is_register ? register8(in.registers, op.rm_register) : memory_read8(op.linear);
}

void operand_write8(Instruction& in, const Operand& op, uint8_t value) {
    if (op.is_register)
        set_register8(in.registers, op.rm_register, value);
    else
        memory_write8(op.linear, value);
}

uint32_t operand_read_word(const Instruction& in, const Operand& op) {
    if (op.is_register) return register_word(in, op.rm_register);
    return in.operand32 ? memory_read32(op.linear) : memory_read16(op.linear);
}

void operand_write_word(Instruction& in, const Operand& op, uint32_t value) {
    if (op.is_register) {
        set_register_word(in, op.rm_register, value);
    } else if (in.operand32) {
        memory_write32(op.linear, value);
    } else {
        memory_write16(op.linear, static_cast<uint16_t>(value));
    }
}

uint16_t operand_read16(const Instruction& in, const Operand& op) {
    return op.is_register ? register16(in.registers, op.rm_register) : memory_read16(op.linear);
}

void operand_write16(Instruction& in, const Operand& op, uint16_t value) {
    if (op.is_register)
        set_register16(in.registers, op.rm_register, value);
    else
        memory_write16(op.linear, value);
}

uint32_t register_word(const Instruction& in, int32_t n) {
    return in.operand32 ? in.registers.general[n & 7] : register16(in.registers, n);
}

void set_register_word(Instruction& in, int32_t n, uint32_t value) {
    if (in.operand32)
        in.registers.general[n & 7] = value;
    else
        set_register16(in.registers, n, static_cast<uint16_t>(value));
}

// The stack pointer is SP, the low half of ESP, in 16-bit arithmetic.
void push16(Instruction& in, uint16_t value) {
    const auto sp = static_cast<uint16_t>(register16(in.registers, ESP) - 2);
    set_register16(in.registers, ESP, sp);
    memory_write16(segment_linear(in.registers.base[SS], sp), value);
}

void push32(Instruction& in, uint32_t value) {
    const auto sp = static_cast<uint16_t>(register16(in.registers, ESP) - 4);
    set_register16(in.registers, ESP, sp);
    memory_write32(segment_linear(in.registers.base[SS], sp), value);
}

uint16_t pop16(Instruction& in) {
    const uint16_t sp = register16(in.registers, ESP);
    const uint16_t value = memory_read16(segment_linear(in.registers.base[SS], sp));
    set_register16(in.registers, ESP, static_cast<uint16_t>(sp + 2));
    return value;
}

uint32_t pop32(Instruction& in) {
    const uint16_t sp = register16(in.registers, ESP);
    const uint32_t value = memory_read32(segment_linear(in.registers.base[SS], sp));
    set_register16(in.registers, ESP, static_cast<uint16_t>(sp + 4));
    return value;
}

void push_word(Instruction& in, uint32_t value) {
    if (in.operand32)
        push32(in, value);
    else
        push16(in, static_cast<uint16_t>(value));
}

uint32_t pop_word(Instruction& in) {
    return in.operand32 ? pop32(in) : pop16(in);
}
