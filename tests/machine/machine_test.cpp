// The interpreter: byte sequences and the registers and memory they must leave, for every
// opcode row and addressing form; the end of a call; the unknown-opcode path through its
// seam and, in a child process, through the box and exit status 86; the interrupt calls.
#include "runtime/machine/machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/display/mouse.h"
#include "runtime/display/window.h"
#include "runtime/screen/images.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/scenario.h"

namespace {

// Where the tests put their code: segment 2000h, offset 0.
constexpr uint16_t CODE_SEGMENT = 0x2000;
// 2000h × 16 is the linear address of CODE_SEGMENT:0, where run copies the code; STACK_LINEAR is
// likewise FFFFh × 16.
constexpr uint32_t CODE_LINEAR = 0x20000;
constexpr uint32_t DATA_LINEAR = DATA_SEGMENT_LINEAR;  // DS = 0050h at every call
constexpr uint32_t STACK_LINEAR = 0xFFFF0;             // SS = FFFFh at every call

// Opcodes the unknown-opcode seam receives, in order; cleared by SetUp and by the tests between
// cases.
std::vector<uint8_t> unknown_opcodes;

void record_unknown(uint8_t opcode) {
    unknown_opcodes.push_back(opcode);
}

// What a case expects afterwards: a general register (32 bits), a segment register, or a
// byte of LowMemory.
struct Expect {
    enum Kind { GENERAL, SEGMENT, BYTE } kind;
    // For GENERAL and SEGMENT, which is a GeneralRegister or SegmentRegister index; for BYTE it is
    // a LowMemory linear address. A general register is compared in full 32 bits.
    uint32_t which;
    uint32_t value;
};
Expect reg(GeneralRegister r, uint32_t value) {
    return {Expect::GENERAL, r, value};
}
Expect seg(SegmentRegister s, uint32_t value) {
    return {Expect::SEGMENT, s, value};
}
Expect byte_at(uint32_t linear, uint32_t value) {
    return {Expect::BYTE, linear, value};
}

class Machine : public ScreenTest {
protected:
    // The seam records unknown opcodes, so the tests go on instead of getting the box and exit.
    // Code runs in CODE_SEGMENT, and the presentation state and mouse queue start empty for the
    // mouse interrupt.
    void SetUp() override {
        ScreenTest::SetUp();
        unknown_opcodes.clear();
        machine_seam_unknown_opcode(record_unknown);
        // Each test starts from the registers of a fresh process, whatever ran before it.
        machine_registers_init();
        set_memory_segment(CODE_SEGMENT);
        presentation_state_reset();
        mouse_queue_reset();
    }
    void TearDown() override {
        machine_seam_unknown_opcode(nullptr);
        // Puts back the default segment and clears the seam so later tests run code where they
        // expect it.
        set_memory_segment(DEFAULT_MEMORY_SEGMENT);
        ScreenTest::TearDown();
    }

    static void put(uint32_t linear, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            low_memory[linear++] = b;
    }

    // Runs code at CODE_SEGMENT:0 with the given argument words.
    static void run(const std::vector<uint8_t>& code, std::vector<int16_t> arguments = {}) {
        // The argument words go to call_argument_words in order and their count goes to
        // call_machine_code. The code runs at offset 0 of the segment set by set_memory_segment.
        std::memcpy(low_memory + CODE_LINEAR, code.data(), code.size());
        for (size_t i = 0; i < arguments.size(); ++i)
            call_argument_words[i] = arguments[i];
        call_machine_code(static_cast<int32_t>(arguments.size()), 0);
    }

    // A segment expectation also checks the cached base, segment × 16: DS 50h must have base 500h.
    static void check(const std::vector<Expect>& expects, const std::string& context) {
        const RegisterFile& r = machine_registers;
        for (const Expect& e : expects) {
            switch (e.kind) {
                case Expect::GENERAL:
                    EXPECT_EQ(r.general[e.which], e.value) << context << ": register " << e.which;
                    break;
                case Expect::SEGMENT:
                    EXPECT_EQ(r.segment[e.which], e.value) << context << ": segment " << e.which;
                    EXPECT_EQ(r.base[e.which], e.value * 16) << context << ": base " << e.which;
                    break;
                case Expect::BYTE:
                    EXPECT_EQ(low_memory[e.which], e.value)
                        << context << ": byte at " << std::hex << e.which;
                    break;
            }
        }
    }
};

TEST_F(Machine, AFarReturnAloneLeavesOnlyTheCallsOwnRegisters) {
    struct Case {
        std::vector<int16_t> arguments;
        uint32_t sp;
    };
    // With no arguments ESP ends at FFFCh, and each argument word lowers it by 2, so three give
    // FFF6h. The closing CB ends the call without popping, so this is where the call left SP.
    const Case cases[] = {{{}, 0xFFFC}, {{7}, 0xFFFA}, {{1, 2, 3}, 0xFFF6}};
    for (const Case& c : cases) {
        run({0xCB}, c.arguments);
        const RegisterFile& r = machine_registers;
        const std::string context = std::to_string(c.arguments.size()) + " arguments";
        for (int32_t n = 0; n < GENERAL_REGISTER_COUNT; ++n)
            EXPECT_EQ(r.general[n], n == ESP ? c.sp : 0u) << context << ": register " << n;
        check({seg(CS, CODE_SEGMENT), seg(SS, 0xFFFF), seg(DS, 0x50), seg(ES, 0), seg(FS, 0),
               seg(GS, 0)},
              context);
        EXPECT_EQ(r.ip, 0);
    }
}

TEST_F(Machine, ArgumentsLieUnderTheFarReturnAddressFirstArgumentDeepest) {
    // 58 5B 59 5A 5E: pop ax, bx, cx, dx, si.
    run({0x58, 0x5B, 0x59, 0x5A, 0x5E, 0xCB}, {1, 2, 3});
    check({reg(EAX, 0xFFFF), reg(EBX, 0xFFFF), reg(ECX, 3), reg(EDX, 2), reg(ESI, 1), reg(ESP, 0)},
          "three arguments");
    run({0x58, 0xCB}, {7});
    check({reg(EAX, 0xFFFF)}, "one argument: the return address's low half");
    // With one argument, its word 7 sits at the top of the stack, FFFEh, under nothing but the end
    // of the segment.
    check({byte_at(STACK_LINEAR + 0xFFFE, 7), byte_at(STACK_LINEAR + 0xFFFF, 0)}, "the argument");
}

// One row of INSTRUCTION_CASES: code run at CODE_SEGMENT:0, ending in CB, and what it must leave.
// In mov [bx-1], ah, FFh sign-extends to -1, so BX 10h writes 0Fh. In "offsets wrap at 64 KB", BX
// FFFFh plus SI 2 makes 10001h, of which 1 is kept. In es: cs: mov ax, [bx], the later CS wins, so
// the code's own first bytes 26h 2Eh give 2E26h. push sp stores FFFCh, the value before the push.
struct Case {
    const char* what;
    std::vector<uint8_t> code;
    std::vector<Expect> expects;
};

// clang-format off
const Case INSTRUCTION_CASES[] = {
    // B8..BF, B0..B7: immediates into registers.
    {"mov ax, 1234h", {0xB8, 0x34, 0x12, 0xCB}, {reg(EAX, 0x1234)}},
    {"mov eax, 12345678h", {0x66, 0xB8, 0x78, 0x56, 0x34, 0x12, 0xCB}, {reg(EAX, 0x12345678)}},
    {"mov di, 1 keeps the upper half", {0x66, 0xBF, 0, 0, 0xFF, 0xFF, 0xBF, 1, 0, 0xCB},
     {reg(EDI, 0xFFFF0001)}},
    {"mov ah, 12h; mov bl, 34h; mov bh, 56h", {0xB4, 0x12, 0xB3, 0x34, 0xB7, 0x56, 0xCB},
     {reg(EAX, 0x1200), reg(EBX, 0x5634)}},
    {"mov cl, dh and friends", {0xB6, 0x99, 0xB1, 0x11, 0xB5, 0x22, 0xB2, 0x33, 0xB0, 0x44, 0xCB},
     {reg(EDX, 0x9933), reg(ECX, 0x2211), reg(EAX, 0x44)}},
    // 88, 89, 8A, 8B with the 16-bit forms.
    {"mov [bx], al", {0xBB, 0x10, 0, 0xB0, 0xAB, 0x88, 0x07, 0xCB}, {byte_at(DATA_LINEAR + 0x10, 0xAB)}},
    {"mov [bx+2], ax", {0xBB, 0x10, 0, 0xB8, 0x34, 0x12, 0x89, 0x47, 0x02, 0xCB},
     {byte_at(DATA_LINEAR + 0x12, 0x34), byte_at(DATA_LINEAR + 0x13, 0x12)}},
    {"mov [bx-1], ah (signed displacement)", {0xBB, 0x10, 0, 0xB4, 0x5C, 0x88, 0x67, 0xFF, 0xCB},
     {byte_at(DATA_LINEAR + 0x0F, 0x5C)}},
    {"mov [bx+100h], ax", {0xB8, 0xCD, 0xAB, 0x89, 0x87, 0x00, 0x01, 0xCB},
     {byte_at(DATA_LINEAR + 0x100, 0xCD), byte_at(DATA_LINEAR + 0x101, 0xAB)}},
    {"mov [20h], byte 5Ah; mov cl, [20h]", {0xC6, 0x06, 0x20, 0, 0x5A, 0x8A, 0x0E, 0x20, 0, 0xCB},
     {byte_at(DATA_LINEAR + 0x20, 0x5A), reg(ECX, 0x5A)}},
    {"mov [bx+si], word; mov dx, [bx+si]",
     {0xBB, 0, 1, 0xBE, 2, 0, 0xC7, 0x00, 0xEF, 0xBE, 0x8B, 0x10, 0xCB},
     {byte_at(DATA_LINEAR + 0x102, 0xEF), reg(EDX, 0xBEEF)}},
    {"mov [bx+di], al", {0xBB, 0, 1, 0xBF, 3, 0, 0xB0, 0x61, 0x88, 0x01, 0xCB},
     {byte_at(DATA_LINEAR + 0x103, 0x61)}},
    {"mov [si], al; mov [di], ah",
     {0xBE, 4, 0, 0xBF, 5, 0, 0xB8, 0x71, 0x72, 0x88, 0x04, 0x88, 0x25, 0xCB},
     {byte_at(DATA_LINEAR + 4, 0x71), byte_at(DATA_LINEAR + 5, 0x72)}},
    {"mov [bp+si], byte takes SS", {0xBD, 0, 0, 0xBE, 8, 0, 0xC6, 0x02, 0x77, 0xCB},
     {byte_at(STACK_LINEAR + 8, 0x77)}},
    {"mov [bp+di+10h], byte takes SS", {0xBF, 1, 0, 0xC6, 0x43, 0x10, 0x78, 0xCB},
     {byte_at(STACK_LINEAR + 0x11, 0x78)}},
    {"mov [bp+4], byte takes SS", {0xC6, 0x46, 0x04, 0x79, 0xCB}, {byte_at(STACK_LINEAR + 4, 0x79)}},
    {"mov [bp+200h], byte takes SS", {0xC6, 0x86, 0, 2, 0x7A, 0xCB},
     {byte_at(STACK_LINEAR + 0x200, 0x7A)}},
    {"es: mov [bp+4] takes the prefix's segment", {0xB8, 0, 0x30, 0x8E, 0xC0, 0x26, 0xC6, 0x46, 4, 0x99, 0xCB},
     {byte_at(0x30004, 0x99), seg(ES, 0x3000)}},
    {"offsets wrap at 64 KB", {0xBB, 0xFF, 0xFF, 0xBE, 2, 0, 0xC6, 0x00, 0x42, 0xCB},
     {byte_at(DATA_LINEAR + 1, 0x42)}},
    {"mov ax, bx (register form)", {0xBB, 0x21, 0x43, 0x8B, 0xC3, 0x89, 0xD9, 0x8A, 0xD7, 0xCB},
     {reg(EAX, 0x4321), reg(ECX, 0x4321), reg(EDX, 0x43)}},
    {"mov eax, [bx] (32-bit operand)", {0xC7, 0x06, 0, 0, 0x11, 0x22, 0xC7, 0x06, 2, 0, 0x33, 0x44,
                                        0x66, 0x8B, 0x07, 0xCB},
     {reg(EAX, 0x44332211)}},
    // 8C, 8E: segment registers.
    {"mov ax, ds; mov [30h], ds", {0x8C, 0xD8, 0x8C, 0x1E, 0x30, 0, 0xCB},
     {reg(EAX, 0x50), byte_at(DATA_LINEAR + 0x30, 0x50)}},
    {"mov ds, [bx]", {0xC7, 0x07, 0, 0x40, 0x8E, 0x1F, 0xC6, 0x06, 1, 0, 0x3C, 0xCB},
     {seg(DS, 0x4000), byte_at(0x40001, 0x3C)}},
    {"mov ss, ax moves the stack", {0xB8, 0, 0x10, 0x8E, 0xD0, 0x6A, 0x05, 0xCB},
     {seg(SS, 0x1000), byte_at(0x10000 + 0xFFFA, 5)}},
    {"mov fs, ax; mov gs, cx", {0xB8, 0, 0x11, 0xB9, 0, 0x12, 0x8E, 0xE0, 0x8E, 0xE9, 0x64, 0xC6, 0x06, 0, 0, 1,
                                0x65, 0xC6, 0x06, 0, 0, 2, 0xCB},
     {seg(FS, 0x1100), seg(GS, 0x1200), byte_at(0x11000, 1), byte_at(0x12000, 2)}},
    // A0..A3: the accumulator at a 16-bit offset.
    {"mov [40h], ax; mov al, [41h]", {0xB8, 0x22, 0x11, 0xA3, 0x40, 0, 0xA0, 0x41, 0, 0xCB},
     {byte_at(DATA_LINEAR + 0x40, 0x22), byte_at(DATA_LINEAR + 0x41, 0x11), reg(EAX, 0x1111)}},
    {"mov [40h], eax", {0x66, 0xB8, 0x44, 0x33, 0x22, 0x11, 0x66, 0xA3, 0x40, 0, 0xCB},
     {byte_at(DATA_LINEAR + 0x40, 0x44), byte_at(DATA_LINEAR + 0x43, 0x11)}},
    {"mov [40h], al; mov ax, [40h] under 67h", {0xB0, 0x7E, 0xA2, 0x40, 0, 0x67, 0xA1, 0x40, 0, 0xCB},
     {byte_at(DATA_LINEAR + 0x40, 0x7E), reg(EAX, 0x7E)}},
    {"cs: mov al, [0]", {0x2E, 0xA0, 0, 0, 0xCB}, {reg(EAX, 0x2E)}},
    // C6, C7.
    {"mov dword [40h], imm", {0x66, 0xC7, 0x06, 0x40, 0, 0x78, 0x56, 0x34, 0x12, 0xCB},
     {byte_at(DATA_LINEAR + 0x40, 0x78), byte_at(DATA_LINEAR + 0x43, 0x12)}},
    {"mov cx, imm through C7 /0 register form", {0xC7, 0xC1, 0x34, 0x12, 0xC6, 0xC4, 0x99, 0xCB},
     {reg(ECX, 0x1234), reg(EAX, 0x9900)}},
    // 50..5F, 68, 6A, FF, 8F: the stack.
    {"push ax", {0xB8, 0x34, 0x12, 0x50, 0xCB},
     {reg(ESP, 0xFFFA), byte_at(STACK_LINEAR + 0xFFFA, 0x34), byte_at(STACK_LINEAR + 0xFFFB, 0x12)}},
    {"push eax", {0x66, 0xB8, 1, 2, 3, 4, 0x66, 0x50, 0xCB},
     {reg(ESP, 0xFFF8), byte_at(STACK_LINEAR + 0xFFF8, 1), byte_at(STACK_LINEAR + 0xFFFB, 4)}},
    {"push 0ABCDh; pop bx", {0x68, 0xCD, 0xAB, 0x5B, 0xCB}, {reg(EBX, 0xABCD), reg(ESP, 0xFFFC)}},
    {"push -2 (byte); pop dx", {0x6A, 0xFE, 0x5A, 0xCB}, {reg(EDX, 0xFFFE)}},
    {"push byte under 66h is still 16 bits", {0x66, 0x6A, 0xFE, 0xCB}, {reg(ESP, 0xFFFA)}},
    {"push dword; pop ecx", {0x66, 0x68, 0x78, 0x56, 0x34, 0x12, 0x66, 0x59, 0xCB},
     {reg(ECX, 0x12345678), reg(ESP, 0xFFFC)}},
    {"push sp pushes the value before the push", {0x54, 0x58, 0xCB}, {reg(EAX, 0xFFFC)}},
    {"pop sp takes the popped word", {0x68, 0x00, 0x80, 0x5C, 0xCB}, {reg(ESP, 0x8000)}},
    {"push [40h] with FF /6", {0xC7, 0x06, 0x40, 0, 0x34, 0x12, 0xFF, 0x36, 0x40, 0, 0x58, 0xCB},
     {reg(EAX, 0x1234)}},
    {"FF /0 pushes too", {0xC7, 0x06, 0x40, 0, 0x34, 0x12, 0xFF, 0x06, 0x40, 0, 0x58, 0xCB},
     {reg(EAX, 0x1234), byte_at(DATA_LINEAR + 0x40, 0x34)}},
    {"push bx through FF, register form", {0xBB, 0x11, 0x22, 0xFF, 0xC3, 0x5A, 0xCB}, {reg(EDX, 0x2211)}},
    {"pop [40h]", {0x68, 0x55, 0x44, 0x8F, 0x06, 0x40, 0, 0xCB},
     {byte_at(DATA_LINEAR + 0x40, 0x55), byte_at(DATA_LINEAR + 0x41, 0x44), reg(ESP, 0xFFFC)}},
    {"pop dword into memory", {0x66, 0x68, 1, 2, 3, 4, 0x66, 0x8F, 0x06, 0x40, 0, 0xCB},
     {byte_at(DATA_LINEAR + 0x40, 1), byte_at(DATA_LINEAR + 0x43, 4), reg(ESP, 0xFFFC)}},
    // 06, 0E, 16, 1E, 07, 17, 1F, 0F A0/A1/A8/A9: segment pushes and pops.
    {"push ds; pop es", {0x1E, 0x07, 0xCB}, {seg(ES, 0x50)}},
    {"push cs; pop ax", {0x0E, 0x58, 0xCB}, {reg(EAX, CODE_SEGMENT)}},
    {"push ss; pop bx", {0x16, 0x5B, 0xCB}, {reg(EBX, 0xFFFF)}},
    {"push es; pop cx", {0xB8, 0x34, 0x12, 0x8E, 0xC0, 0x06, 0x59, 0xCB}, {reg(ECX, 0x1234)}},
    {"pop ds", {0x68, 0, 0x30, 0x1F, 0xC6, 0x06, 0, 0, 1, 0xCB}, {seg(DS, 0x3000), byte_at(0x30000, 1)}},
    {"pop ss", {0x68, 0, 0x10, 0x17, 0x6A, 0x05, 0xCB}, {seg(SS, 0x1000), byte_at(0x10000 + 0xFFFA, 5)}},
    {"pop fs; push fs", {0x68, 0, 0x40, 0x0F, 0xA1, 0x64, 0xC6, 0x06, 0, 0, 7, 0x0F, 0xA0, 0x58, 0xCB},
     {seg(FS, 0x4000), byte_at(0x40000, 7), reg(EAX, 0x4000)}},
    {"pop gs; push gs", {0x68, 0, 0x41, 0x0F, 0xA9, 0x65, 0xC6, 0x06, 0, 0, 8, 0x0F, 0xA8, 0x5B, 0xCB},
     {seg(GS, 0x4100), byte_at(0x41000, 8), reg(EBX, 0x4100)}},
    // 67h: the 32-bit forms.
    {"mov ax, [ebx]", {0x66, 0xBB, 0x40, 0, 0, 0, 0xC7, 0x07, 0x11, 0x22, 0x67, 0x8B, 0x03, 0xCB},
     {reg(EAX, 0x2211)}},
    {"mov ax, [ebx] uses only the offset's low 16 bits",
     {0xC7, 0x06, 0, 0, 0x33, 0x44, 0x66, 0xBB, 0, 0, 1, 0, 0x67, 0x8B, 0x03, 0xCB}, {reg(EAX, 0x4433)}},
    {"mov [ebx+ecx*2], al", {0xBB, 0x10, 0, 0xB9, 0x03, 0, 0xB0, 0x5E, 0x67, 0x88, 0x04, 0x4B, 0xCB},
     {byte_at(DATA_LINEAR + 0x16, 0x5E)}},
    {"mov [esi*8+disp32], al", {0xBE, 2, 0, 0xB0, 0x5F, 0x67, 0x88, 0x04, 0xF5, 0x20, 0, 0, 0, 0xCB},
     {byte_at(DATA_LINEAR + 0x30, 0x5F)}},
    {"mov [disp32], al", {0xB0, 0x60, 0x67, 0x88, 0x05, 0x50, 0, 0, 0, 0xCB}, {byte_at(DATA_LINEAR + 0x50, 0x60)}},
    {"mov [ebp+4], al takes SS", {0xB0, 0x61, 0x67, 0x88, 0x45, 0x04, 0xCB}, {byte_at(STACK_LINEAR + 4, 0x61)}},
    {"mov [esp+2], al takes SS", {0xB0, 0x62, 0x67, 0x88, 0x44, 0x24, 0x02, 0xCB},
     {byte_at(STACK_LINEAR + 0xFFFE, 0x62)}},
    {"mov [edi+disp32], al", {0xBF, 1, 0, 0xB0, 0x63, 0x67, 0x88, 0x87, 0, 1, 0, 0, 0xCB},
     {byte_at(DATA_LINEAR + 0x101, 0x63)}},
    {"mov [eax+ebx*4+disp8] through SIB", {0xB8, 1, 0, 0xBB, 2, 0, 0xB1, 0x64, 0x67, 0x88, 0x4C, 0x98, 0x10, 0xCB},
     {byte_at(DATA_LINEAR + 0x19, 0x64)}},
    {"ds: [ebp] takes the prefix", {0xB0, 0x65, 0x3E, 0x67, 0x88, 0x45, 0x00, 0xCB},
     {byte_at(DATA_LINEAR, 0x65)}},
    {"66 3E 67 together", {0x66, 0xB8, 1, 2, 3, 4, 0x66, 0x3E, 0x67, 0x89, 0x45, 0x08, 0xCB},
     {byte_at(DATA_LINEAR + 8, 1), byte_at(DATA_LINEAR + 11, 4)}},
    // Prefix order: each at most once, in order, the later segment winning.
    {"es: cs: mov ax, [bx]", {0x26, 0x2E, 0x8B, 0x07, 0xCB}, {reg(EAX, 0x2E26)}},
    // CD: the software interrupt.
    {"int 33h reset", {0xB8, 0, 0, 0xCD, 0x33, 0xCB}, {reg(EAX, 0xFFFF), reg(EBX, 2)}},
    {"int 10h does nothing", {0xB8, 0, 0, 0xCD, 0x10, 0xCB}, {reg(EAX, 0), reg(EBX, 0)}},
    // The end of a call: a zero byte where an instruction would start, or CA.
    {"a zero byte ends the call", {0xB8, 0x34, 0x12, 0x00, 0xBB, 1, 0, 0xCB},
     {reg(EAX, 0x1234), reg(EBX, 0)}},
    {"retf 4 ends the call", {0xB0, 1, 0xCA, 4, 0, 0xB0, 2, 0xCB}, {reg(EAX, 1), reg(ESP, 0xFFFC)}},
    {"a zero operand byte does not end it", {0xB8, 0x00, 0x00, 0xBB, 5, 0, 0xCB}, {reg(EBX, 5)}},
};
// clang-format on

TEST_F(Machine, EveryInstructionLeavesItsRegistersAndMemory) {
    // Each case runs on freshly initialised LowMemory, so bytes written by one case cannot satisfy
    // the next one's checks, and no case may reach the unknown-opcode seam.
    for (const Case& c : INSTRUCTION_CASES) {
        low_memory_init();
        run(c.code);
        check(c.expects, c.what);
        EXPECT_TRUE(unknown_opcodes.empty()) << c.what;
        unknown_opcodes.clear();
    }
}

TEST_F(Machine, UnknownInstructionsEndTheCallWithTheirOpcode) {
    struct Unknown {
        std::vector<uint8_t> code;
        uint8_t opcode;
    };
    // Each row must reach the seam exactly once with the given opcode, whatever bytes follow it.
    const Unknown cases[] = {
        {{0x90, 0xCB}, 0x90},
        {{0x2E, 0x26, 0x8B, 0x07, 0xCB}, 0x26},  // 26 after 2E is not a prefix
        {{0x67, 0x66, 0xB8, 0, 0, 0xCB}, 0x66},  // nor 66 after 67
        {{0x66, 0x66, 0xCB}, 0x66},
        {{0x0F, 0x05, 0xCB}, 0x0F},
        {{0x00}, 0x00},              // the first byte is always an instruction
        {{0x8E, 0xC8, 0xCB}, 0x8E},  // mov cs, ax
        {{0x8E, 0xF0, 0xCB}, 0x8E},  // no segment register 6
        {{0x8C, 0xF8, 0xCB}, 0x8C},  // nor 7
        {{0xB0, 1, 0x0F}, 0x0F},
    };
    for (const Unknown& c : cases) {
        low_memory_init();
        unknown_opcodes.clear();
        run(c.code);
        ASSERT_EQ(unknown_opcodes.size(), 1u) << "opcode " << int(c.opcode);
        EXPECT_EQ(unknown_opcodes[0], c.opcode);
    }
    // Nothing after the unknown instruction runs.
    run({0xB0, 1, 0x90, 0xB0, 2, 0xCB});
    // mov al, 1 ran, then the unknown 90h stopped the call before mov al, 2.
    EXPECT_EQ(machine_registers.general[EAX], 1u);
}

TEST_F(Machine, CodeThatRunsOffTheEndOfMemoryEndsThere) {
    // The call's far return address fills 10FFECh-10FFEFh, so code at FFFF:FFFF starts
    // with its last byte: FF C0 pushes AX, then B8 at 10FFF1h loads AX from the last byte
    // of LowMemory and a byte past its end, which reads as zero, as does the next
    // instruction's first byte, which ends the call.
    set_memory_segment(0xFFFF);
    put(0x10FFF0, {0xC0, 0xB8, 0x33});
    call_machine_code(0, 0xFFFF);
    EXPECT_EQ(machine_registers.general[EAX], 0x0033u);
    // The call starts with SP at FFFCh, just under its return address at 10FFECh (FFFF0h + FFFCh),
    // so the push leaves FFFAh.
    EXPECT_EQ(machine_registers.general[ESP], 0xFFFAu);
    EXPECT_TRUE(unknown_opcodes.empty());
}

TEST_F(Machine, ALongRunOfMovesEndsAtTheEndOfMemory) {
    // mov al, B0h from 2000:0000 on, through the return address's FF FF FF FF (two pushes
    // of DI), to a last move whose immediate lies past the end and reads as zero.
    std::memset(low_memory + CODE_LINEAR, 0xB0, LOW_MEMORY_BYTES - CODE_LINEAR);
    call_machine_code(0, 0);
    EXPECT_EQ(machine_registers.general[EAX], 0u);
    // SP falls by 4 for those two pushes, from the FFFCh the call starts at down to FFF8h.
    EXPECT_EQ(machine_registers.general[ESP], 0xFFF8u);
    EXPECT_TRUE(unknown_opcodes.empty());
}

TEST_F(Machine, TheMouseInterruptReportsTheNewestStateOnThePage) {
    struct Case {
        int32_t mode;
        int32_t window_x, window_y;
        int32_t window_button;
        uint16_t bx, cx, dx;
    };
    // On the 80 x 25 text page, a pixel position becomes its cell's column or row times 8. For
    // example, 639, 399 is column 79, row 24 (399 / 16), reported as 632, 192. The button word is
    // 1 for button 0 and 2 for button 2, and mode 13 doubles x.
    const Case cases[] =
        {
            {0, 0, 0, 0, 1, 0, 0},  // the 80 x 25 text screen: eighths of a cell
            {0, 639, 399, 0, 1, 632, 192},  {0, 17, 33, 0, 1, 16, 16},
            {12, 100, 200, 0, 1, 100, 200}, {12, 639, 479, 2, 2, 639, 479},
            {12, 5, 5, 1, 0, 5, 5},        // the middle button is not reported
            {13, 100, 50, 0, 1, 200, 50},  // x doubled
        };
    for (const Case& c : cases) {
        screen(c.mode);
        const ImageRecord* page = display_page.load();
        // The mouse range covers the page in pixels, counting 8 × 16 per text cell, which gives
        // 640 × 400 for 80 × 25.
        const int32_t w = page->text_mode ? page->width * 8 : page->width;
        const int32_t h = page->text_mode ? page->height * 16 : page->height;
        presentation.mouse_max_x = w - 1;
        presentation.mouse_max_y = h - 1;
        mouse_button_down(c.window_button, c.window_x, c.window_y);
        const uint32_t read = mouse_read.load();
        // int 33h with AX = 3 returns the buttons in BX, x in CX and y in DX, and mouse_read must
        // stay where it was.
        run({0xB8, 3, 0, 0xCD, 0x33, 0xCB});
        const std::string context = "mode " + std::to_string(c.mode) + " at " +
                                    std::to_string(c.window_x) + ", " + std::to_string(c.window_y);
        check({reg(EBX, c.bx), reg(ECX, c.cx), reg(EDX, c.dx)}, context);
        EXPECT_EQ(mouse_read.load(), read) << context;
        mouse_button_up(c.window_button, 0, 0);
    }
}

TEST_F(Machine, InterruptBlocksTooSmallAreAnIllegalCall) {
    struct Case {
        bool extended;
        int32_t in_bytes, out_bytes;
        int32_t error;
    };
    // A plain block needs at least 16 bytes each way and an extended one needs 20. A shorter in or
    // out block raises error 5 and leaves out untouched, so out.bx keeps 77; otherwise the mouse
    // interrupt with AX 0 puts 2 in BX.
    const Case cases[] = {{false, 16, 16, 0}, {false, 15, 16, 5}, {false, 16, 15, 5},
                          {false, 40, 40, 0}, {true, 20, 20, 0},  {true, 19, 20, 5},
                          {true, 20, 16, 5}};
    for (const Case& c : cases) {
        InterruptRegistersExtended in{};
        InterruptRegistersExtended out{};
        in.ax = 0;
        out.bx = 77;
        if (c.extended)
            call_interrupt_extended(MOUSE_INTERRUPT, &in, c.in_bytes, &out, c.out_bytes);
        else
            call_interrupt(MOUSE_INTERRUPT, &in, c.in_bytes, &out, c.out_bytes);
        EXPECT_EQ(take_error(), c.error) << c.in_bytes << ", " << c.out_bytes;
        EXPECT_EQ(out.bx, c.error == 0 ? 2 : 77) << c.in_bytes << ", " << c.out_bytes;
    }
    // Null blocks are refused the same way.
    call_interrupt(MOUSE_INTERRUPT, nullptr, 16, nullptr, 16);
    EXPECT_EQ(take_error(), 5);
}

TEST_F(Machine, InterruptCallsCopyTheirRegistersInAndOut) {
    InterruptRegisters block{};
    block.ax = 0;
    block.cx = 11;
    block.bp = -3;
    block.flags = 0x1234;
    // Mouse function 0 sets AX to -1 and BX to 2; the other fields written in come back unchanged.
    call_interrupt(MOUSE_INTERRUPT, &block, sizeof block, &block, sizeof block);
    EXPECT_EQ(block.ax, -1);
    EXPECT_EQ(block.bx, 2);
    EXPECT_EQ(block.cx, 11);
    EXPECT_EQ(block.bp, -3);
    EXPECT_EQ(block.flags, 0x1234);

    InterruptRegistersExtended in{};
    in.ax = 7;  // no such function: everything passes through
    in.si = 5;
    in.ds = 0x1234;
    in.es = -1;
    in.flags = 1;
    InterruptRegistersExtended out{};
    out.flags = 99;
    const uint32_t ds_base = machine_registers.base[DS];
    // The block's DS passes through the call without changing the machine's DS base, and out.flags
    // keeps 99 while in.flags is 1.
    call_interrupt_extended(0x21, &in, sizeof in, &out, sizeof out);
    EXPECT_EQ(out.ax, 7);
    EXPECT_EQ(out.si, 5);
    EXPECT_EQ(out.ds, 0x1234);
    EXPECT_EQ(out.es, -1);
    EXPECT_EQ(out.flags, 99);
    EXPECT_EQ(machine_registers.base[DS], ds_base);
}

TEST_F(Machine, NothingRunsWhileAnErrorIsPending) {
    raise_error(5);
    // The code would set AX to 1. With error 5 pending it never runs, and the error stays pending
    // for take_error.
    run({0xB8, 1, 0, 0xCB});
    EXPECT_EQ(machine_registers.general[EAX], 0u);
    EXPECT_EQ(take_error(), 5);
}

SCENARIO(unknown_opcode_box) {
    // In a fresh child with no unknown-opcode seam, the 90h at CODE_SEGMENT:0 brings up the box,
    // which the message-box seam answers OK, and then the process ends.
    reset_core_state();
    screen_start_up();
    message_box_seam_install({MessageBoxAnswer::OK});
    low_memory[linear_address(CODE_SEGMENT, 0)] = 0x90;
    set_memory_segment(CODE_SEGMENT);
    call_machine_code(0, 0);
}

TEST(MachineProcess, AnUnknownOpcodeShowsItsBoxAndEndsTheProcessWithStatus86) {
    const ChildResult child = run_scenario("unknown_opcode_box");
    // The box text names the opcode in hex, and the exit status must be EXIT_UNKNOWN_OPCODE.
    EXPECT_EQ(child.exit_code, EXIT_UNKNOWN_OPCODE);
    EXPECT_NE(child.output.find("message box [X86 Error] [Unknown Opcode (90)] buttons=ok "
                                "modality=system answer=ok"),
              std::string::npos)
        << child.output;
}

}  // namespace
