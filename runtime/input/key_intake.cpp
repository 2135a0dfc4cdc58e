// The press and release pipelines: every key event, whatever its source, becomes one key
// code and is fed, in a fixed order, to the stop, suspend and resume keys, the key traps,
// the soft keys, the key-hit queue, the BIOS keyboard buffer and the scan-code queue.
#include <algorithm>
#include <array>
#include <vector>

#include "runtime/core/checkpoint.h"
#include "runtime/core/events.h"
#include "runtime/core/lifecycle.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/input/private/intake.h"
#include "runtime/input/private/key_table.h"
#include "runtime/strings/strings.h"

namespace {

// Codes whose press a key trap or soft key took: their release is swallowed too. Empty
// entries hold 0; a full list records nothing more. Only the intake reads or writes it.
constexpr int32_t CONSUMED_KEYS = 256;
std::array<int32_t, CONSUMED_KEYS> consumed_keys{};
int32_t consumed_highest = -1;

constexpr uint8_t BREAK_BIT = 0x80;

// Modifier classes: the shift-flag bits a key trap uses to ask for each modifier.
enum ModifierClass : int32_t {
    CLASS_NONE = 0,
    CLASS_SHIFT = 3,
    CLASS_CTRL = 4,
    CLASS_ALT = 8,
    CLASS_NUM_LOCK = 32,
    CLASS_CAPS_LOCK = 64,
};
constexpr int32_t EXTENDED_FLAG = 128;

// What the traps, the key-hit queue and the scan-code queue need to know of a key.
struct KeyFacts {
    int32_t value = 0;
    uint8_t keypad = 0;
    uint8_t scan_code = 0;
    int32_t modifier_class = CLASS_NONE;
    bool extended = false;
};

KeyFacts facts_of(int32_t code) {
    KeyFacts facts;
    facts.value = code;
    if (code >= 0 && code <= 0xFFFF) {
        const KeyTranslation& row = key_translation(key_table_row(code));
        facts.scan_code = row.normal != 0 ? row.scan_code : 0;
    }
    // clang-format off
    struct Modifier { int32_t code; uint8_t scan_code; int32_t modifier_class; };
    static constexpr Modifier MODIFIERS[] = {
        // code            scan  class
        {KEY_LEFT_SHIFT,   42,   CLASS_SHIFT},
        {KEY_RIGHT_SHIFT,  54,   CLASS_SHIFT},
        {KEY_LEFT_ALT,     56,   CLASS_ALT},
        {KEY_RIGHT_ALT,    56,   CLASS_ALT},
        {KEY_LEFT_CTRL,    29,   CLASS_CTRL},
        {KEY_RIGHT_CTRL,   29,   CLASS_CTRL},
        {KEY_NUM_LOCK,     69,   CLASS_NUM_LOCK},
        {KEY_CAPS_LOCK,    58,   CLASS_CAPS_LOCK},
        {KEY_SCROLL_LOCK,  70,   CLASS_NONE},
    };
    static constexpr int32_t EXTENDED_KEYS[] = {
        0x4B00, 0x4800, 0x4D00, 0x5000, 0x5200, 0x4700, 0x4900, 0x5300, 0x4F00, 0x5100,
        100267, 100271, KEY_RIGHT_CTRL, KEY_RIGHT_ALT,  // keypad slash and Enter
    };
    // clang-format on
    for (const Modifier& modifier : MODIFIERS) {
        if (modifier.code == code) {
            facts.scan_code = modifier.scan_code;
            facts.modifier_class = modifier.modifier_class;
        }
    }
    facts.extended = std::find(std::begin(EXTENDED_KEYS), std::end(EXTENDED_KEYS), code) !=
                     std::end(EXTENDED_KEYS);
    return facts;
}

bool shift_held() {
    return held(KEY_LEFT_SHIFT) || held(KEY_RIGHT_SHIFT);
}
bool ctrl_held() {
    return held(KEY_LEFT_CTRL) || held(KEY_RIGHT_CTRL);
}
bool alt_held() {
    return held(KEY_LEFT_ALT) || held(KEY_RIGHT_ALT);
}

void consumed_add(int32_t code) {
    for (int32_t i = 0; i <= consumed_highest; ++i) {
        if (consumed_keys[static_cast<size_t>(i)] == 0) {
            consumed_keys[static_cast<size_t>(i)] = code;
            return;
        }
    }
    if (consumed_highest < CONSUMED_KEYS - 1)
        consumed_keys[static_cast<size_t>(++consumed_highest)] = code;
}

// Clears code's entry and tells whether there was one.
bool consumed_take(int32_t code) {
    for (int32_t i = 0; i <= consumed_highest; ++i) {
        if (consumed_keys[static_cast<size_t>(i)] == code) {
            consumed_keys[static_cast<size_t>(i)] = 0;
            return true;
        }
    }
    return false;
}

// A key trap's shift flags fit a key when every modifier it names is in the state it asks
// for; the key's own modifier class is left out, so a trap on Shift can fire while Shift
// is, of course, held.
bool shift_flags_fit(int32_t flags, const KeyFacts& facts) {
    const auto modifier_fits = [&](int32_t bits, bool held) {
        return facts.modifier_class == bits || ((flags & bits) != 0) == held;
    };
    const auto lock_fits = [&](int32_t bits, int32_t lock) {
        return facts.modifier_class == bits || (flags & bits) == 0 || held(lock);
    };
    return modifier_fits(CLASS_SHIFT, shift_held()) && modifier_fits(CLASS_CTRL, ctrl_held()) &&
           modifier_fits(CLASS_ALT, alt_held()) && lock_fits(CLASS_NUM_LOCK, KEY_NUM_LOCK) &&
           lock_fits(CLASS_CAPS_LOCK, KEY_CAPS_LOCK) &&
           ((flags & EXTENDED_FLAG) != 0) == facts.extended;
}

bool slot_armed(const KeyEventSlot& slot) {
    return slot.state.load(std::memory_order_acquire) != SLOT_OFF &&
           slot.handler.load(std::memory_order_acquire) != 0;
}

bool slot_names(const KeyEventSlot& slot, int32_t code, const KeyFacts& facts) {
    return slot.key_code.load(std::memory_order_acquire) == facts.value ||
           slot.alternate_code.load(std::memory_order_acquire) == code;
}

// A key trap that takes the press: first by scan code and shift flags, then by key code.
KeyEventSlot* trap_for(int32_t code, const KeyFacts& facts) {
    if (facts.scan_code != 0) {
        for (KeyEventSlot& slot : key_event_slots) {
            if (slot_armed(slot) &&
                slot.user_scan_code.load(std::memory_order_acquire) == facts.scan_code &&
                shift_flags_fit(slot.user_shift_flags.load(std::memory_order_acquire), facts)) {
                return &slot;
            }
        }
    }
    for (KeyEventSlot& slot : key_event_slots) {
        if (slot_armed(slot) && slot_names(slot, code, facts)) return &slot;
    }
    return nullptr;
}

void trap_fire(KeyEventSlot& slot) {
    if (slot.state.load(std::memory_order_acquire) == SLOT_ON) {
        // The count saturates: a trap pressed 256 times before its handler runs still
        // has events pending rather than none. The program thread takes events off the
        // same count as it runs their handler, so the increment is one exchange: a load
        // and a store around its decrement would bring the taken event back.
        uint8_t pending = slot.pending.load(std::memory_order_acquire);
        while (pending < UINT8_MAX &&
               !slot.pending.compare_exchange_weak(pending, static_cast<uint8_t>(pending + 1),
                                                   std::memory_order_acq_rel)) {
        }
    } else {
        slot.pending.store(1, std::memory_order_release);
    }
    checkpoint_requested.store(1, std::memory_order_release);
}

const StrDesc* soft_key_for(int32_t code, const KeyFacts& facts) {
    for (KeyEventSlot& slot : key_event_slots) {
        const StrDesc* text = slot.soft_key_text.load(std::memory_order_acquire);
        if (text != nullptr && text->length > 0 && slot_names(slot, code, facts)) return text;
    }
    return nullptr;
}

// The value a translation row gives in the current shift state; the later test wins.
int32_t shifted_value(const KeyTranslation& row) {
    int32_t value = row.normal;
    if (shift_held()) value = row.shift;
    if (ctrl_held()) value = row.ctrl;
    if (alt_held()) value = row.alt;
    return value;
}

// Puts what a translation value stands for into the keyboard buffer.
void buffer_value(int32_t value, uint8_t row_scan_code) {
    if (value == 0) return;
    if (value > 0xFF) {
        keyboard_buffer_put(0, static_cast<uint8_t>(value / 256));
    } else {
        keyboard_buffer_put(static_cast<uint8_t>(value), row_scan_code);
    }
}

bool is_lock_or_modifier(int32_t code) {
    return code == KEY_LEFT_SHIFT || code == KEY_RIGHT_SHIFT || code == KEY_LEFT_CTRL ||
           code == KEY_RIGHT_CTRL || code == KEY_LEFT_ALT || code == KEY_RIGHT_ALT ||
           code == KEY_NUM_LOCK || code == KEY_CAPS_LOCK;
}

void toggle_state(int32_t entry) {
    if (held(entry)) {
        held_remove(entry);
    } else {
        held_add(entry);
    }
}

// Whether Insert and Scroll Lock were held before a press, which tells their auto-repeat
// from a fresh press.
struct HeldBefore {
    bool insert = false;
    bool scroll_lock = false;
};

// The BIOS buffer entry and the scan-code queue for a press.
void buffer_press(int32_t code, HeldBefore before) {
    if (code == KEY_ZERO) code = 0;
    if (code >= 0 && code <= 0xFF) {
        const KeyTranslation& row = key_translation(code);
        if (row.scan_code == 0) {
            keyboard_buffer_put(static_cast<uint8_t>(code), 0);
            return;
        }
        scan_code_store(row.scan_code);
        buffer_value(shifted_value(row), row.scan_code);
    } else if (code > 0xFF && code <= 0xFFFF) {
        const KeyTranslation& row = key_translation(key_table_row(code));
        if (row.normal == 0) {
            keyboard_buffer_put(0, static_cast<uint8_t>(code / 256));
            return;
        }
        scan_code_store(row.scan_code);
        if (code == KEY_INSERT && !before.insert && !shift_held() && !ctrl_held() && !alt_held()) {
            toggle_state(STATE_INSERT_ON);
            update_keyboard_status();
        }
        buffer_value(shifted_value(row), row.scan_code);
    } else if (is_lock_or_modifier(code)) {
        scan_code_store(facts_of(code).scan_code);
        update_keyboard_status();
    } else if (code == KEY_SCROLL_LOCK) {
        scan_code_store(facts_of(code).scan_code);
        if (!before.scroll_lock && !ctrl_held()) toggle_state(STATE_SCROLL_LOCK_ON);
        update_keyboard_status();
    }
}

// Where a press comes from. Soft-key texts are typed through the intake as if each byte
// were pressed and released; their presses go around the key traps, and around the soft
// keys as well: a text that names its own key would otherwise type itself without end.
enum class KeyOrigin { KEY_EVENT, SOFT_KEY_TEXT };

void press(int32_t code, KeyOrigin origin);

void replay(const StrDesc& text) {
    // The text is copied first: its descriptor belongs to the program thread.
    const std::vector<uint8_t> bytes(text.text, text.text + text.length);
    for (const uint8_t byte : bytes) {
        press(byte, KeyOrigin::SOFT_KEY_TEXT);
        key_up(byte);
    }
}

void press_steps(int32_t code, KeyOrigin origin) {
    if (code == 0) code = KEY_ZERO;
    const HeldBefore before{held(KEY_INSERT), held(KEY_SCROLL_LOCK)};
    held_add(code);
    if (code == KEY_BREAK || (code == KEY_SCROLL_LOCK && ctrl_held())) {
        stop_key_pressed();
        return;
    }
    if (code == KEY_PAUSE || (code == KEY_NUM_LOCK && ctrl_held())) {
        suspend_key_pressed();
        return;
    }
    if (resume_key_pressed()) return;
    if (code == 13 && alt_held()) return;

    const KeyFacts facts = facts_of(code);
    if (origin == KeyOrigin::KEY_EVENT) {
        if (KeyEventSlot* slot = trap_for(code, facts)) {
            trap_fire(*slot);
            consumed_add(code);
            return;
        }
        if (const StrDesc* text = soft_key_for(code, facts)) {
            consumed_add(code);
            replay(*text);
            return;
        }
    }
    key_hit_append(facts.value, facts.keypad);
    buffer_press(code, before);
}

void press(int32_t code, KeyOrigin origin) {
    press_steps(code, origin);
    // Whichever step ended the pipeline, a press wakes a program waiting for one.
    signal_sleep_wake();
}

}  // namespace

void key_down(int32_t code) {
    press(code, KeyOrigin::KEY_EVENT);
}

void key_up(int32_t code) {
    if (code == 0) code = KEY_ZERO;
    held_remove(code);
    const KeyFacts facts = facts_of(code);
    if (consumed_take(code)) return;
    key_hit_append(-int64_t{facts.value}, facts.keypad);
    if (code >= 0 && code <= 0xFFFF) {
        const KeyTranslation& row = key_translation(key_table_row(code));
        if (row.normal != 0) scan_code_store(row.scan_code | BREAK_BIT);
        if (code == KEY_INSERT) update_keyboard_status();
    } else if (is_lock_or_modifier(code) || code == KEY_SCROLL_LOCK) {
        scan_code_store(facts.scan_code | BREAK_BIT);
        update_keyboard_status();
    }
}

void keyboard_intake_init() {
    consumed_keys.fill(0);
    consumed_highest = -1;
    key_queues_init();
    lock_keys_init();
}
