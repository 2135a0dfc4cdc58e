// The emulated software interrupts: the mouse functions of interrupt 33h, answered from
// the mouse queue, and the calls that run an interrupt on a block of register values.
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/display/mouse.h"
#include "runtime/machine/machine.h"
#include "runtime/screen/images.h"

namespace {

// Text pages report positions in units of eighths of a cell, as if each cell were 8 x 8.
constexpr int32_t TEXT_POSITION_UNITS = 8;

// Function 3 reports x doubled on the pages of modes 1, 7 and 13, whose pixels are twice
// as wide as the 640-pixel grid it counts in.
bool doubled_x_mode(uint16_t mode) {
    return mode == 1 || mode == 7 || mode == 13;
}

// Function 3: the buttons and position of the newest mouse state; the program's own read
// position stays where it is.
void mouse_position_and_buttons(RegisterFile& r) {
    const MouseState state = mouse_newest_state();
    uint16_t buttons = 0;
    if ((state.buttons & MOUSE_LEFT) != 0) buttons |= 1;
    if ((state.buttons & MOUSE_RIGHT) != 0) buttons |= 2;
    set_register16(r, EBX, buttons);
    const float x = mouse_page_x(state.x);
    const float y = mouse_page_y(state.y);
    const ImageRecord* page = display_page.load(std::memory_order_acquire);
    int32_t cx = static_cast<int32_t>(x);
    int32_t dx = static_cast<int32_t>(y);
    if (page != nullptr && page->text_mode != 0) {
        cx = static_cast<int32_t>((x - 0.5f) * TEXT_POSITION_UNITS);
        dx = static_cast<int32_t>((y - 0.5f) * TEXT_POSITION_UNITS);
        const int32_t max_x = page->width * TEXT_POSITION_UNITS - 1;
        const int32_t max_y = page->height * TEXT_POSITION_UNITS - 1;
        if (cx > max_x) cx = max_x;
        if (dx > max_y) dx = max_y;
    } else if (page != nullptr && doubled_x_mode(page->compat_mode)) {
        cx = 2 * cx;
    }
    set_register16(r, ECX, static_cast<uint16_t>(cx));
    set_register16(r, EDX, static_cast<uint16_t>(dx));
}

void mouse_interrupt(RegisterFile& r) {
    switch (register16(r, EAX)) {
        case MOUSE_RESET:
            set_register16(r, EAX, 0xFFFF);  // a driver is present
            set_register16(r, EBX, 2);       // with two buttons
            break;
        case MOUSE_SHOW_POINTER:
        case MOUSE_HIDE_POINTER:
            // The pointer is the window system's own.
            break;
        case MOUSE_POSITION_AND_BUTTONS:
            mouse_position_and_buttons(r);
            break;
        default:
            break;
    }
}

// The seven registers both blocks begin with.
template <typename Block>
void registers_from_block(RegisterFile& r, const Block& b) {
    set_register16(r, EAX, static_cast<uint16_t>(b.ax));
    set_register16(r, EBX, static_cast<uint16_t>(b.bx));
    set_register16(r, ECX, static_cast<uint16_t>(b.cx));
    set_register16(r, EDX, static_cast<uint16_t>(b.dx));
    set_register16(r, EBP, static_cast<uint16_t>(b.bp));
    set_register16(r, ESI, static_cast<uint16_t>(b.si));
    set_register16(r, EDI, static_cast<uint16_t>(b.di));
}

template <typename Block>
void registers_to_block(const RegisterFile& r, Block& b) {
    b.ax = static_cast<int16_t>(register16(r, EAX));
    b.bx = static_cast<int16_t>(register16(r, EBX));
    b.cx = static_cast<int16_t>(register16(r, ECX));
    b.dx = static_cast<int16_t>(register16(r, EDX));
    b.bp = static_cast<int16_t>(register16(r, EBP));
    b.si = static_cast<int16_t>(register16(r, ESI));
    b.di = static_cast<int16_t>(register16(r, EDI));
}

// Whether both blocks are given and hold at least minimum bytes; error 5 otherwise.
bool blocks_fit(const void* in, int32_t in_bytes, const void* out, int32_t out_bytes,
                int32_t minimum) {
    if (in == nullptr || out == nullptr || in_bytes < minimum || out_bytes < minimum) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return false;
    }
    return true;
}

}  // namespace

void emulated_interrupt(int32_t n) {
    if (n == MOUSE_INTERRUPT) mouse_interrupt(machine_registers);
}

// The blocks are copied whole before and after, so that in and out may be one block and
// the flags word of out keeps what it held.
void call_interrupt(int32_t n, const void* in, int32_t in_bytes, void* out, int32_t out_bytes) {
    if (error_pending()) return;
    if (!blocks_fit(in, in_bytes, out, out_bytes, sizeof(InterruptRegisters))) return;
    InterruptRegisters block;
    std::memcpy(&block, in, sizeof block);
    registers_from_block(machine_registers, block);
    emulated_interrupt(n);
    std::memcpy(&block, out, sizeof block);
    registers_to_block(machine_registers, block);
    std::memcpy(out, &block, sizeof block);
}

void call_interrupt_extended(int32_t n, const void* in, int32_t in_bytes, void* out,
                             int32_t out_bytes) {
    if (error_pending()) return;
    if (!blocks_fit(in, in_bytes, out, out_bytes, sizeof(InterruptRegistersExtended))) return;
    InterruptRegistersExtended block;
    std::memcpy(&block, in, sizeof block);
    RegisterFile& r = machine_registers;
    registers_from_block(r, block);
    r.segment[DS] = static_cast<uint16_t>(block.ds);
    r.segment[ES] = static_cast<uint16_t>(block.es);
    emulated_interrupt(n);
    std::memcpy(&block, out, sizeof block);
    registers_to_block(r, block);
    block.ds = static_cast<int16_t>(r.segment[DS]);
    block.es = static_cast<int16_t>(r.segment[ES]);
    std::memcpy(out, &block, sizeof block);
}
