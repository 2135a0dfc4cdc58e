// libFuzzer entry: machine code over arbitrary bytes and register values, with the mouse
// interrupt answering from mouse states and a presentation mapping the input chooses.
//
// Input layout: the code's segment and offset (16 bits each), the argument count and its
// words, the eight general registers (32 bits each) and DS, ES, FS, GS and SS (16 bits
// each), a display mode, a run of mouse events with the presentation's mouse mapping, a
// data block placed at a segment:offset of its own, and the rest as code bytes. The
// registers are loaded by a preamble of moves and pushes placed before the code, so the
// code runs on them; the call itself starts from zeroed registers as it always does.
// After the call, interrupt calls run on register blocks and sizes the input gives.
//
// Unknown opcodes end the call through the seam rather than the process. Checked after
// every input: every memory access stayed inside LowMemory (AddressSanitizer watches the
// bytes around it), each call ended with at most one unknown opcode, every segment base is
// its segment times 16, the mouse's read position, the error state, the DAC, the display
// page and the permanent unknown-opcode text are as they were, and the mouse queries give
// positions on the display page. LowMemory is put back after each input.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/memory.h"
#include "runtime/display/mouse.h"
#include "runtime/display/window.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/ports.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/images.h"
#include "runtime/screen/palettes.h"
#include "runtime/screen/screen.h"
#include "runtime/strings/strings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

[[noreturn]] void report(const std::string& problem) {
    fuzz_fail("machine_code check failed", problem);
}

constexpr int32_t MODES[] = {0, 1, 2, 7, 8, 9, 10, 11, 12, 13};
constexpr int32_t MOUSE_EVENTS_MAX = 16;
constexpr int32_t DATA_BYTES_MAX = 255;
constexpr size_t CODE_BYTES_MAX = 4096;

std::vector<uint8_t>* clean_memory = nullptr;
int32_t unknown_count = 0;

void count_unknown(uint8_t /*opcode*/) {
    ++unknown_count;
}

bool prepare() {
    fuzz_screen_prepare();
    machine_seam_unknown_opcode(count_unknown);
    clean_memory = new std::vector<uint8_t>(low_memory, low_memory + LOW_MEMORY_BYTES);
    return true;
}

// Bytes into LowMemory from linear on, as far as LowMemory reaches.
void place(uint32_t linear, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
        if (linear >= LOW_MEMORY_BYTES) return;
        low_memory[linear++] = b;
    }
}

void put16(std::vector<uint8_t>& code, uint16_t v) {
    code.push_back(static_cast<uint8_t>(v));
    code.push_back(static_cast<uint8_t>(v >> 8));
}

// Moves that leave the registers as the input gives them: the segment registers through
// pushes and pops (SS last, since the pushes use the stack), then every general register,
// ESP included, through 32-bit immediates.
std::vector<uint8_t> preamble(InputBytes& in) {
    std::vector<uint8_t> code;
    uint32_t general[GENERAL_REGISTER_COUNT];
    for (uint32_t& r : general)
        r = in.number<uint32_t>();
    struct SegmentPop {
        std::vector<uint8_t> pop;
    };
    const SegmentPop pops[] = {{{0x1F}}, {{0x07}}, {{0x0F, 0xA1}}, {{0x0F, 0xA9}}, {{0x17}}};
    for (const SegmentPop& p : pops) {
        code.push_back(0x68);
        put16(code, in.number<uint16_t>());
        code.insert(code.end(), p.pop.begin(), p.pop.end());
    }
    for (int32_t n = 0; n < GENERAL_REGISTER_COUNT; ++n) {
        code.push_back(0x66);
        code.push_back(static_cast<uint8_t>(0xB8 + n));
        for (int32_t b = 0; b < 4; ++b)
            code.push_back(static_cast<uint8_t>(general[n] >> (8 * b)));
    }
    return code;
}

void mouse_events(InputBytes& in) {
    presentation.mouse_offset_x = in.number<int16_t>();
    presentation.mouse_offset_y = in.number<int16_t>();
    presentation.mouse_scale_x = in.number<float>();
    presentation.mouse_scale_y = in.number<float>();
    presentation.mouse_max_x = in.number<int16_t>();
    presentation.mouse_max_y = in.number<int16_t>();
    const int32_t count = in.byte() % (MOUSE_EVENTS_MAX + 1);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t kind = in.byte();
        const int32_t x = in.number<int32_t>();
        const int32_t y = in.number<int32_t>();
        switch (kind % 4) {
            case 0:
                mouse_button_down(kind >> 2, x, y);
                break;
            case 1:
                mouse_button_up(kind >> 2, x, y);
                break;
            case 2:
                mouse_move(x, y);
                break;
            default:
                mouse_raw_motion(x, y);
                break;
        }
    }
}

void check_registers() {
    const RegisterFile& r = machine_registers;
    for (int32_t s = 0; s < SEGMENT_REGISTER_COUNT; ++s) {
        if (r.base[s] != static_cast<uint32_t>(r.segment[s]) * 16)
            report("segment " + std::to_string(s) + " has base " + std::to_string(r.base[s]) +
                   " for " + std::to_string(r.segment[s]));
    }
}

// The current state's position lies on the display page.
void check_mouse_position() {
    const ImageRecord* page = display_page.load();
    const float x = mouse_x();
    const float y = mouse_y();
    const bool text = page->text_mode != 0;
    const float low = text ? 0.5f : 0.0f;
    const float width = text ? page->width + 0.5f : page->width - 1.0f;
    const float height = text ? page->height + 0.5f : page->height - 1.0f;
    if (!(x >= low && x <= width && y >= low && y <= height))
        report("mouse position " + std::to_string(x) + ", " + std::to_string(y) +
               " off a page of " + std::to_string(page->width) + " x " +
               std::to_string(page->height));
}

void interrupt_calls(InputBytes& in) {
    const int32_t calls = in.byte() % 4;
    for (int32_t i = 0; i < calls; ++i) {
        InterruptRegistersExtended in_block;
        InterruptRegistersExtended out_block;
        for (auto* block : {&in_block, &out_block}) {
            uint8_t bytes[sizeof(InterruptRegistersExtended)];
            for (uint8_t& b : bytes)
                b = in.byte();
            std::memcpy(block, bytes, sizeof bytes);
        }
        const int16_t flags = out_block.flags;
        const int32_t number = in.byte() % 2 == 0 ? MOUSE_INTERRUPT : in.number<int32_t>();
        const int32_t in_bytes = in.byte() % 24;
        const int32_t out_bytes = in.byte() % 24;
        const bool extended = in.byte() % 2 == 0;
        const int32_t needed = extended ? 20 : 16;
        if (extended)
            call_interrupt_extended(number, &in_block, in_bytes, &out_block, out_bytes);
        else
            call_interrupt(number, &in_block, in_bytes, &out_block, out_bytes);
        const bool too_small = in_bytes < needed || out_bytes < needed;
        if (static_cast<int32_t>(pending_error) != (too_small ? 5 : 0))
            report("interrupt call left error " + std::to_string(pending_error));
        if (out_block.flags != flags) report("an interrupt call wrote the flags word");
        error_state_reset();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = prepare();
    (void)prepared;
    InputBytes in(data, size);

    // A mode change rebuilds every page: only when the input asks for another mode.
    static int32_t mode_set = -1;
    const int32_t mode = MODES[in.byte() % std::size(MODES)];
    if (mode != mode_set) set_screen_mode(mode, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    mode_set = mode;
    error_state_reset();
    mouse_queue_reset();
    presentation_state_reset();
    ports_reset();

    const uint16_t code_segment = in.number<uint16_t>();
    const uint16_t offset = in.number<uint16_t>();
    const int32_t argument_count = in.byte();
    for (int32_t i = 0; i < argument_count; ++i)
        call_argument_words[i] = in.number<int16_t>();
    std::vector<uint8_t> code = preamble(in);
    mouse_events(in);
    const uint16_t data_segment = in.number<uint16_t>();
    const uint16_t data_offset = in.number<uint16_t>();
    std::vector<uint8_t> block(in.byte() % (DATA_BYTES_MAX + 1));
    for (uint8_t& b : block)
        b = in.byte();
    place(linear_address(data_segment, data_offset), block);
    std::vector<uint8_t> calls_input;
    for (int32_t i = 0; i < 64; ++i)
        calls_input.push_back(in.byte());
    while (!in.exhausted() && code.size() < CODE_BYTES_MAX)
        code.push_back(in.byte());
    place(linear_address(code_segment, offset), code);

    const uint32_t read_before = mouse_read.load();
    const uint32_t write_before = mouse_write.load();
    const ImageRecord* page_before = display_page.load();
    const DacState dac_before = dac_state;
    const std::string opcode_text(reinterpret_cast<const char*>(unknown_opcode_text->text),
                                  static_cast<size_t>(unknown_opcode_text->length));

    set_memory_segment(code_segment);
    unknown_count = 0;
    call_machine_code(argument_count, offset);

    if (unknown_count > 1) report(std::to_string(unknown_count) + " unknown opcodes in one call");
    check_registers();
    if (error_pending()) report("the call left error " + std::to_string(pending_error));
    if (mouse_read.load() != read_before || mouse_write.load() != write_before)
        report("the call moved the mouse queue");
    if (display_page.load() != page_before) report("the call changed the display page");
    if (std::memcmp(&dac_state, &dac_before, sizeof dac_state) != 0)
        report("the call changed the DAC");
    if (std::string(reinterpret_cast<const char*>(unknown_opcode_text->text),
                    static_cast<size_t>(unknown_opcode_text->length)) != opcode_text)
        report("the call changed the unknown-opcode text");
    check_mouse_position();
    while (mouse_next() != 0)
        check_mouse_position();

    InputBytes calls(calls_input.data(), calls_input.size());
    interrupt_calls(calls);

    std::memcpy(low_memory, clean_memory->data(), LOW_MEMORY_BYTES);
    return 0;
}
