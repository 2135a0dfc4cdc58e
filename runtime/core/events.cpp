// The event tables and the statements that switch their slots.
#include "runtime/core/events.h"

#include <memory>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/platform/thread.h"

// Only signal_sleep_wake sets this word to 1 here; the header says sleeps end when it is set, and
// this file never clears it.
std::atomic<int32_t> sleep_wake{0};
KeyEventSlot key_event_slots[KEY_EVENT_SLOTS];
DeviceEventRecord device_event_records[DEVICE_EVENT_RECORDS];
std::atomic<int32_t> device_mode[DEVICE_TABLE_COUNT];

void signal_sleep_wake() {
    // The flag is stored before the sleepers are woken, and with release order, so a woken thread
    // that loads it with acquire already sees 1.
    sleep_wake.store(1, std::memory_order_release);
    platform_wake_sleepers();
}

// ---------------------------------------------------------------------------------------
// Key traps
// ---------------------------------------------------------------------------------------

namespace {

// One row of DEFAULT_KEYS: key_event_slots_init copies key_code and alternate_code into
// key_event_slots[slot], so every slot number must be below KEY_EVENT_SLOTS.
struct DefaultKey {
    int32_t slot;
    int32_t key_code;
    int32_t alternate_code;
};

// The function keys are scan code * 256; the cursor keys' alternates are their keypad twins.
// clang-format off
constexpr DefaultKey DEFAULT_KEYS[] = {
    // slot  key code  alternate
    {1,  0x3B00, 0},        // F1
    {2,  0x3C00, 0},
    {3,  0x3D00, 0},
    {4,  0x3E00, 0},
    {5,  0x3F00, 0},
    {6,  0x4000, 0},
    {7,  0x4100, 0},
    {8,  0x4200, 0},
    {9,  0x4300, 0},
    {10, 0x4400, 0},        // F10
    {11, 0x4800, 100264},   // Up, keypad 8
    {12, 0x4B00, 100260},   // Left, keypad 4
    {13, 0x4D00, 100262},   // Right, keypad 6
    {14, 0x5000, 100258},   // Down, keypad 2
    {30, 0x8500, 0},        // F11
    {31, 0x8600, 0},        // F12
};
// clang-format on

bool valid_key_slot(int32_t slot) {
    // Accepts slot 0 because key_slot_switch reads 0 as every slot; key_slot_set_handler checks
    // its own narrower range of 1 to 31.
    return slot >= 0 && slot < KEY_EVENT_SLOTS;
}

// With ON, a slot that already holds pending events asks for a checkpoint so they get run. OFF
// throws the pending count away. STOP keeps at most one pending event.
void switch_key_slot(KeyEventSlot& slot, SlotSwitch action) {
    switch (action) {
        case SlotSwitch::ON:
            slot.state.store(SLOT_ON, std::memory_order_release);
            if (slot.pending.load(std::memory_order_acquire) != 0) {
                checkpoint_requested.store(1, std::memory_order_release);
            }
            break;
        case SlotSwitch::OFF:
            slot.state.store(SLOT_OFF, std::memory_order_release);
            slot.pending.store(0, std::memory_order_release);
            break;
        case SlotSwitch::STOP:
            slot.state.store(SLOT_STOPPED, std::memory_order_release);
            if (slot.pending.load(std::memory_order_acquire) != 0) {
                // Collapses any count to 1, so a stopped slot remembers only that something
                // happened: a pending count of 3 becomes 1.
                slot.pending.store(1, std::memory_order_release);
            }
            break;
    }
}

}  // namespace

void key_event_slots_init() {
    for (KeyEventSlot& slot : key_event_slots) {
        slot.handler = 0;
        slot.handler_argument = 0;
        slot.state = SLOT_OFF;
        slot.pending = 0;
        slot.key_code = 0;
        slot.alternate_code = 0;
        slot.user_scan_code = 0;
        slot.user_shift_flags = 0;
        slot.soft_key_text = nullptr;
    }
    // Slots not named in DEFAULT_KEYS keep the key code 0 set by the loop above.
    for (const DefaultKey& key : DEFAULT_KEYS) {
        key_event_slots[key.slot].key_code = key.key_code;
        key_event_slots[key.slot].alternate_code = key.alternate_code;
    }
}

void key_slot_set_handler(int32_t slot, int32_t handler, int64_t argument) {
    // If an error is already pending, the call does nothing, not even the range check.
    if (error_pending()) return;
    // Slot 0 cannot take a handler, so the accepted range is 1 to 31.
    if (slot < 1 || slot >= KEY_EVENT_SLOTS) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    // The argument is stored before the handler, and the handler with release order, so a thread
    // that loads the handler with acquire also sees this argument.
    key_event_slots[slot].handler_argument.store(argument, std::memory_order_relaxed);
    key_event_slots[slot].handler.store(handler, std::memory_order_release);
}

void key_slot_switch(int32_t slot, SlotSwitch action) {
    if (error_pending()) return;
    if (!valid_key_slot(slot)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    // Slot 0 switches all 32 slots, slot 0 itself included.
    if (slot != 0) {
        switch_key_slot(key_event_slots[slot], action);
        return;
    }
    for (KeyEventSlot& each : key_event_slots)
        switch_key_slot(each, action);
}

// ---------------------------------------------------------------------------------------
// Device events
// ---------------------------------------------------------------------------------------

void device_tables_init() {
    // Turns every record off with no handler. All mode words become 0, and the header says only
    // mode 1 delivers events, so no device delivers any.
    for (DeviceEventRecord& record : device_event_records) {
        record.handler = 0;
        record.handler_argument = 0;
        record.state = SLOT_OFF;
        record.pending = 0;
    }
    for (auto& mode : device_mode)
        mode = 0;
}
