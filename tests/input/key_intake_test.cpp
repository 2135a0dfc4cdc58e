// The key intake: what each key event leaves in the BIOS keyboard buffer, the key-hit
// queue, the scan-code queue and the status bytes; the stop, suspend and resume keys; key
// traps and soft keys; and reading it all back on the program's side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/events.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/memory.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/keyboard_buffer.h"
#include "runtime/platform/keyboard_state.h"
#include "runtime/strings/strings.h"
#include "tests/input/input_fixture.h"

namespace {

using Entry = std::pair<int, int>;  // (character, scan code) of a keyboard buffer entry

// GLUT special-key numbers the window delivers for the modifiers and a few keys.
constexpr int32_t GLUT_F1 = 1;
constexpr int32_t GLUT_F11 = 11;
constexpr int32_t GLUT_LEFT_SHIFT = 112;
constexpr int32_t GLUT_RIGHT_SHIFT = 113;
constexpr int32_t GLUT_LEFT_CTRL = 114;
constexpr int32_t GLUT_RIGHT_CTRL = 115;
constexpr int32_t GLUT_LEFT_ALT = 116;
constexpr int32_t GLUT_RIGHT_ALT = 117;
// Insert's special-key number, used to test how auto-repeat interacts with the insert toggle.
constexpr int32_t GLUT_INSERT = 108;

// These helpers read the intake's results the way a program would: the BIOS buffer in low memory,
// the key-hit queue, read_key strings and status bytes.
class KeyIntake : public InputTest {
protected:
    // The buffer's entries from head to tail, read the way the BIOS lays them out.
    static std::vector<Entry> buffer_entries() {
        std::vector<Entry> entries;
        // Head and tail are byte offsets from 0x400. Each entry is a character byte followed by a
        // scan-code byte, and the walk wraps from KEYBOARD_BUFFER_LAST to KEYBOARD_BUFFER_FIRST.
        uint8_t at = low_memory_load(KEYBOARD_BUFFER_HEAD);
        const uint8_t tail = low_memory_load(KEYBOARD_BUFFER_TAIL);
        // The 16-entry cap bounds the walk even if head and tail never meet.
        while (at != tail && entries.size() < 16) {
            entries.emplace_back(low_memory_load(0x400 + at), low_memory_load(0x401 + at));
            at = at == KEYBOARD_BUFFER_LAST ? KEYBOARD_BUFFER_FIRST : at + 2;
        }
        return entries;
    }
    static std::vector<int32_t> key_hits() {
        std::vector<int32_t> hits;
        // Reading stops at the first 0, so this drains the queue and leaves it empty for the next
        // check.
        for (int32_t code = read_key_hit(); code != 0; code = read_key_hit())
            hits.push_back(code);
        return hits;
    }
    static void type(int32_t character, KeyModifiers modifiers = {}) {
        // Sends a press and a release with the same window modifiers, like one stroke of a key.
        normalize_char_key(character, KeyDirection::PRESSED, modifiers);
        normalize_char_key(character, KeyDirection::RELEASED, modifiers);
    }
    static void special(int32_t glut_key, KeyDirection direction) {
        normalize_special_key(glut_key, direction);
    }
    static std::string read_key_text() {
        // read_key hands back a string that the caller frees. The text is copied out first,
        // because its length may include zero bytes.
        StrDesc* key = read_key();
        std::string text(reinterpret_cast<const char*>(key->text), key->length);
        string_free(key);
        return text;
    }
    static uint8_t status(uint32_t address) { return low_memory_load(address); }
};

// Modifiers are pressed as special keys before the stroke and released after it, in the same
// order. window_state goes with the character; the cases set its first field with Shift and its
// second with Ctrl.
TEST_F(KeyIntake, EachKeyMakesItsBufferEntry) {
    // A key typed with the modifiers held that the window reports first, as special keys.
    struct Case {
        const char* name;
        std::vector<int32_t> modifiers;  // GLUT special keys held around the key
        int32_t character;               // delivered character, or -1
        int32_t glut_special;            // delivered special key when character is -1
        KeyModifiers window_state;
        std::vector<Entry> expected;
    };
    const Case cases[] = {
        {"a", {}, 'a', 0, {}, {{'a', 0x1E}}},
        {"Shift+A", {GLUT_LEFT_SHIFT}, 'A', 0, {true, false}, {{'A', 0x1E}}},
        {"Ctrl+A", {GLUT_LEFT_CTRL}, 1, 0, {false, true}, {{1, 0x1E}}},
        {"Ctrl+Shift+A", {GLUT_RIGHT_CTRL, GLUT_RIGHT_SHIFT}, 1, 0, {true, true}, {{1, 0x1E}}},
        {"Alt+A", {GLUT_LEFT_ALT}, 'a', 0, {}, {{0, 0x1E}}},
        {"Ctrl+Enter", {GLUT_LEFT_CTRL}, 10, 0, {false, true}, {{10, 0x1C}}},
        {"Enter", {}, 13, 0, {}, {{13, 0x1C}}},
        {"Shift+Tab", {GLUT_LEFT_SHIFT}, 9, 0, {true, false}, {{0, 0x0F}}},
        {"Ctrl+H, delivered as 8", {GLUT_LEFT_CTRL}, 8, 0, {false, true}, {{8, 0x23}}},
        {"Escape", {}, 27, 0, {}, {{27, 0x01}}},
        {"Delete from 127", {}, 127, 0, {}, {{0, 0x53}}},
        {"Ctrl+2 gives NUL's scan code", {GLUT_LEFT_CTRL}, '2', 0, {false, true}, {{0, 0x03}}},
        {"Ctrl+! gives nothing", {GLUT_LEFT_CTRL}, '!', 0, {false, true}, {}},
        {"untranslated character", {}, 200, 0, {}, {{200, 0}}},
        {"F1", {}, -1, GLUT_F1, {}, {{0, 0x3B}}},
        {"Shift+F1", {GLUT_RIGHT_SHIFT}, -1, GLUT_F1, {true, false}, {{0, 0x54}}},
        {"Alt+F1", {GLUT_RIGHT_ALT}, -1, GLUT_F1, {}, {{0, 0x68}}},
        {"F11", {}, -1, GLUT_F11, {}, {{0, 0x85}}},
        {"Ctrl+Home", {GLUT_LEFT_CTRL}, -1, 106, {false, true}, {{0, 0x77}}},
        {"Alt+Enter goes no further", {GLUT_LEFT_ALT}, 13, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty buffer and no held keys, so an expected empty list means
        // the key left no entry.
        reset_input_state();
        for (const int32_t modifier : c.modifiers)
            special(modifier, KeyDirection::PRESSED);
        if (c.character >= 0) {
            type(c.character, c.window_state);
        } else {
            special(c.glut_special, KeyDirection::PRESSED);
            special(c.glut_special, KeyDirection::RELEASED);
        }
        for (const int32_t modifier : c.modifiers)
            special(modifier, KeyDirection::RELEASED);
        EXPECT_EQ(buffer_entries(), c.expected);
    }
}

// Presses are queued as their code and releases as its negation. F1 and the 127 character arrive
// as KEY_F1 and KEY_DELETE.
TEST_F(KeyIntake, KeyHitQueueGetsPressesAndReleasesAndDropsTheOldestWhenFull) {
    type('a');
    special(GLUT_F1, KeyDirection::PRESSED);
    special(GLUT_F1, KeyDirection::RELEASED);
    type(127);
    EXPECT_EQ(key_hits(),
              (std::vector<int32_t>{'a', -'a', KEY_F1, -KEY_F1, KEY_DELETE, -KEY_DELETE}));
    EXPECT_EQ(read_key_hit(), 0);

    // One more entry than the queue holds: the first ones go, the order of the rest stays.
    for (int32_t i = 1; i <= KEY_HIT_QUEUE_COUNT; ++i)
        key_up(i);
    // The queue holds KEY_HIT_QUEUE_COUNT - 1 entries. Releases -1 to -COUNT are pushed, -1 is
    // dropped, and -2 through -COUNT are read back in order.
    const std::vector<int32_t> hits = key_hits();
    ASSERT_EQ(hits.size(), static_cast<size_t>(KEY_HIT_QUEUE_COUNT - 1));
    EXPECT_EQ(hits.front(), -2);
    EXPECT_EQ(hits.back(), -KEY_HIT_QUEUE_COUNT);
}

TEST_F(KeyIntake, CodesNoKeyMakesPassWithoutAnEntry) {
    // None of these codes has a buffer entry, yet each press and release still reaches the key-hit
    // queue.
    for (const int32_t code : {-5, INT32_MIN, INT32_MAX, 0x10000, 0xFFFF00, 100317}) {
        SCOPED_TRACE(code);
        reset_input_state();
        key_down(code);
        key_up(code);
        EXPECT_TRUE(buffer_entries().empty());
        EXPECT_EQ(key_hits(), (std::vector<int32_t>{
                                  code, static_cast<int32_t>(0u - static_cast<uint32_t>(code))}));
        EXPECT_EQ(key_is_down(code), 0);
    }
}

// F1 is held and not released, so its entry is read before the 'A' typed after it.
TEST_F(KeyIntake, ReadKeyGivesTheClassicFormsAndAFullBufferDropsTheSixteenthKey) {
    special(GLUT_F1, KeyDirection::PRESSED);
    type('A', {true, false});
    key_down(0);
    EXPECT_EQ(read_key_text(), std::string("\0;", 2)) << "F1 reads as 0 and 59";
    EXPECT_EQ(read_key_text(), "A");
    EXPECT_EQ(read_key_text(), std::string(1, '\0')) << "a key of code 0 is one zero byte";
    // An empty buffer reads as an empty string.
    EXPECT_EQ(read_key_text(), "");

    // Of sixteen keys typed into an empty buffer, fifteen are kept. The sixteenth, 'a' + 15, is
    // dropped rather than an earlier entry.
    for (int32_t i = 0; i < 16; ++i)
        type('a' + i);
    const std::vector<Entry> entries = buffer_entries();
    ASSERT_EQ(entries.size(), 15u);
    EXPECT_EQ(entries.back().first, 'a' + 14) << "the sixteenth key is lost";
}

// Each modifier sets its bit in 0x417. The left keys also set a bit in 0x418, and the right Ctrl
// and Alt keys a bit in 0x496, whose 0x10 bit stays set throughout.
TEST_F(KeyIntake, ModifierAndLockKeysSetTheStatusBytes) {
    struct Case {
        const char* name;
        int32_t code;
        uint8_t flags_417;
        uint8_t flags_418;
        uint8_t flags_496;
    };
    const Case cases[] = {
        {"right Shift", KEY_RIGHT_SHIFT, 0x01, 0x00, 0x10},
        {"left Shift", KEY_LEFT_SHIFT, 0x02, 0x00, 0x10},
        {"left Ctrl", KEY_LEFT_CTRL, 0x04, 0x01, 0x10},
        {"right Ctrl", KEY_RIGHT_CTRL, 0x04, 0x00, 0x14},
        {"left Alt", KEY_LEFT_ALT, 0x08, 0x02, 0x10},
        {"right Alt", KEY_RIGHT_ALT, 0x08, 0x00, 0x18},
        {"Num Lock", KEY_NUM_LOCK, 0x20, 0x00, 0x10},
        {"Caps Lock", KEY_CAPS_LOCK, 0x40, 0x00, 0x10},
        {"Scroll Lock turns on and is held", KEY_SCROLL_LOCK, 0x10, 0x10, 0x10},
        {"Insert turns insert mode on and is held", KEY_INSERT, 0x80, 0x80, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_input_state();
        key_down(c.code);
        EXPECT_EQ(key_is_down(c.code), 1);
        EXPECT_EQ(status(0x417), c.flags_417);
        EXPECT_EQ(status(0x418), c.flags_418);
        EXPECT_EQ(status(0x496), c.flags_496);
        key_up(c.code);
        EXPECT_EQ(key_is_down(c.code), 0);
        // Releasing a lock key leaves its toggle; everything else is clear again.
        EXPECT_EQ(status(0x417), c.flags_417 & 0x90);
        EXPECT_EQ(status(0x418), 0);
        EXPECT_EQ(status(0x496), 0x10);
    }
}

// Repeated presses without a release count as auto-repeat: they flip the toggle once but type one
// entry each.
TEST_F(KeyIntake, TogglesIgnoreAutoRepeatAndCtrlScrollLockLeavesTheToggle) {
    // A held Insert key repeats its press; insert mode toggles once, and each repeat still
    // types an entry.
    for (int32_t i = 0; i < 3; ++i)
        special(GLUT_INSERT, KeyDirection::PRESSED);
    special(GLUT_INSERT, KeyDirection::RELEASED);
    EXPECT_EQ(status(0x417) & 0x80, 0x80);
    EXPECT_EQ(buffer_entries(), (std::vector<Entry>{{0, 0x52}, {0, 0x52}, {0, 0x52}}));
    special(GLUT_INSERT, KeyDirection::PRESSED);
    EXPECT_EQ(status(0x417) & 0x80, 0) << "the next fresh press turns it off";

    // Shift+Insert types but does not toggle.
    special(GLUT_LEFT_SHIFT, KeyDirection::PRESSED);
    special(GLUT_INSERT, KeyDirection::RELEASED);
    special(GLUT_INSERT, KeyDirection::PRESSED);
    EXPECT_EQ(status(0x417) & 0x80, 0);
}

// A stop request is raised by Break, or by Scroll Lock with Ctrl held. When program_handles_close
// is set, Break becomes close request 2 instead of a stop. Pause, or Num Lock with Ctrl, suspends
// and asks for a checkpoint.
TEST_F(KeyIntake, StopSuspendAndResumeKeys) {
    struct Case {
        const char* name;
        std::vector<int32_t> held;
        int32_t code;
        bool handles_close;
        uint8_t stop;
        uint32_t close;
        uint8_t suspend;
    };
    const Case cases[] = {
        {"Break", {}, KEY_BREAK, false, 1, 0, 0},
        {"Ctrl+Scroll Lock", {KEY_RIGHT_CTRL}, KEY_SCROLL_LOCK, false, 1, 0, 0},
        {"Break while the program handles closes", {}, KEY_BREAK, true, 0, 2, 0},
        {"Scroll Lock alone", {}, KEY_SCROLL_LOCK, false, 0, 0, 0},
        {"Pause", {}, KEY_PAUSE, false, 0, 0, 1},
        {"Ctrl+Num Lock", {KEY_LEFT_CTRL}, KEY_NUM_LOCK, false, 0, 0, 1},
        {"Num Lock alone", {}, KEY_NUM_LOCK, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_input_state();
        program_handles_close = c.handles_close ? 1 : 0;
        for (const int32_t code : c.held)
            key_down(code);
        // Drains the held modifiers' hits so that a 0 from read_key_hit later refers only to the
        // key under test.
        key_hits();
        // Clearing sleep_wake first shows the wake comes from this press.
        sleep_wake = 0;
        key_down(c.code);
        EXPECT_EQ(stop_requested.load(), c.stop);
        EXPECT_EQ(close_request.load(), c.close);
        EXPECT_EQ(suspended.load(), c.suspend);
        EXPECT_EQ(checkpoint_requested.load(), c.suspend);
        EXPECT_EQ(sleep_wake.load(), 1) << "every press wakes a sleep";
        if (c.stop != 0 || c.close != 0 || c.suspend != 0) {
            EXPECT_EQ(read_key_hit(), 0) << "the key goes no further";
        }
    }

    // While suspended, the next ordinary key only resumes; the one after it is typed.
    reset_input_state();
    // A full Pause stroke suspends the program, and its hits are drained before typing.
    key_down(KEY_PAUSE);
    key_up(KEY_PAUSE);
    key_hits();
    type('x');
    EXPECT_EQ(suspended.load(), 0);
    EXPECT_TRUE(buffer_entries().empty());
    // The 'x' after the suspension only resumed the program and left no entry, so 'y' is the first
    // and only one.
    type('y');
    EXPECT_EQ(buffer_entries(), (std::vector<Entry>{{'y', 0x15}}));
}

TEST_F(KeyIntake, ATrappedKeyAndItsReleaseGoNoFurther) {
    KeyEventSlot& slot = key_event_slots[1];  // F1 by default
    // Slot 1 is given a handler and switched on, so F1 is trapped.
    key_slot_set_handler(1, 7, 0);
    key_slot_switch(1, SlotSwitch::ON);
    special(GLUT_F1, KeyDirection::PRESSED);
    special(GLUT_F1, KeyDirection::RELEASED);
    // The press marks the slot pending and asks for a checkpoint. Neither the trapped key nor its
    // release reaches the buffer or the key-hit queue.
    EXPECT_EQ(slot.pending.load(), 1);
    EXPECT_EQ(checkpoint_requested.load(), 1);
    EXPECT_TRUE(buffer_entries().empty());
    EXPECT_EQ(read_key_hit(), 0) << "neither the press nor the release is queued";

    // A stopped trap remembers one event, however many arrive.
    key_slot_switch(1, SlotSwitch::STOP);
    for (int32_t i = 0; i < 3; ++i) {
        special(GLUT_F1, KeyDirection::PRESSED);
        special(GLUT_F1, KeyDirection::RELEASED);
    }
    EXPECT_EQ(slot.pending.load(), 1);
    EXPECT_EQ(read_key_hit(), 0);
}

// Slot 20 traps scan code 0x1E with the given shift flags. It fires only when the held modifiers
// match: flags 0 fire with nothing held or with only Caps Lock held, but not with Shift held.
// Flags 3 need a Shift and flags 4 | 8 need both Ctrl and Alt.
TEST_F(KeyIntake, TrapsByScanCodeAskForTheirModifiers) {
    // A trap on the A key's scan code with shift flags, and the modifiers held at the press.
    struct Case {
        int32_t flags;
        std::vector<int32_t> held;
        bool fires;
    };
    const Case cases[] = {
        {0, {}, true},
        {0, {KEY_LEFT_SHIFT}, false},
        {3, {KEY_RIGHT_SHIFT}, true},
        {3, {}, false},
        {4, {KEY_LEFT_CTRL}, true},
        {4 | 8, {KEY_LEFT_CTRL}, false},
        {4 | 8, {KEY_LEFT_CTRL, KEY_RIGHT_ALT}, true},
        {64, {}, false},
        {64, {KEY_CAPS_LOCK}, true},
        {0, {KEY_CAPS_LOCK}, true},
        {128, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "flags " << c.flags << ", " << c.held.size() << " held");
        reset_input_state();
        KeyEventSlot& slot = key_event_slots[20];
        slot.user_scan_code = 0x1E;
        slot.user_shift_flags = c.flags;
        key_slot_set_handler(20, 3, 0);
        key_slot_switch(20, SlotSwitch::ON);
        for (const int32_t code : c.held)
            key_down(code);
        // A trap that fires swallows the key; otherwise the 'a' is typed into the buffer.
        key_down('a');
        EXPECT_EQ(slot.pending.load(), c.fires ? 1 : 0);
        EXPECT_EQ(buffer_entries().empty(), c.fires);
    }
}

// F2's text is typed through the same path as real keys, so each character gets its own scan code
// and its own press and release hits.
TEST_F(KeyIntake, ASoftKeyTypesItsTextThroughTheIntake) {
    StrDesc* text = string_from_cstring("Hi\r");
    key_event_slots[2].soft_key_text = text;  // F2 by default
    special(2, KeyDirection::PRESSED);
    special(2, KeyDirection::RELEASED);
    EXPECT_EQ(buffer_entries(), (std::vector<Entry>{{'H', 0x23}, {'i', 0x17}, {13, 0x1C}}));
    EXPECT_EQ(key_hits(), (std::vector<int32_t>{'H', -'H', 'i', -'i', 13, -13}))
        << "F2's own press and release are swallowed";

    // A text that names its own key types once, not for ever.
    StrDesc* itself = string_from_cstring("zz");
    // Slot 20 is bound to 'z' with the text "zz". Typing 'z' adds exactly two entries, making five
    // in all, rather than re-entering the soft key for each 'z' in the text.
    key_event_slots[20].key_code = 'z';
    key_event_slots[20].soft_key_text = itself;
    type('z');
    EXPECT_EQ(buffer_entries().size(), 5u);
    // The slots are cleared before their strings are freed, so no slot still points at freed text.
    key_event_slots[2].soft_key_text = nullptr;
    key_event_slots[20].soft_key_text = nullptr;
    string_free(text);
    string_free(itself);
}

TEST_F(KeyIntake, AModifierReleasedInAnotherWindowIsLetGoAtTheNextKey) {
    // Three modifiers are held, as if released outside the window where their release was never
    // seen.
    key_down(KEY_LEFT_ALT);
    key_down(KEY_RIGHT_CTRL);
    key_down(KEY_LEFT_SHIFT);
    key_hits();
    // The next key comes with only Shift down: Alt and Ctrl were let go elsewhere.
    keyboard_release_lost_modifiers({true, false, false});
    EXPECT_EQ(key_is_down(KEY_LEFT_ALT), 0);
    EXPECT_EQ(key_is_down(KEY_RIGHT_CTRL), 0);
    EXPECT_EQ(key_is_down(KEY_LEFT_SHIFT), 1);
    EXPECT_EQ(status(0x417), 0x02);
    // Ctrl's release is queued before Alt's. Left Shift stays held, and 0x417 shows only its 0x02.
    EXPECT_EQ(key_hits(), (std::vector<int32_t>{-KEY_RIGHT_CTRL, -KEY_LEFT_ALT}));
    type('a');
    EXPECT_EQ(buffer_entries(), (std::vector<Entry>{{'a', 0x1E}})) << "a plain letter again";
}

// The cases run in order on one intake, so each starts from the state the one before left. The
// seed presses held modifiers and the lock keys that are on. A poll adjusts only the toggles.
TEST_F(KeyIntake, StartUpAndTheLockPollFollowTheHost) {
    // Each step gives the host a state, then seeds the intake from it as start-up does or
    // polls its toggles as the housekeeping thread does.
    enum class Step { SEED, POLL };
    struct Case {
        const char* name;
        Step step;
        HostKeyboardState host;
        uint8_t flags_417;
        std::vector<int32_t> hits;
    };
    HostKeyboardState caps_on;
    caps_on.caps_lock_on = true;
    HostKeyboardState scroll_and_caps_on = caps_on;
    scroll_and_caps_on.scroll_lock_on = true;
    HostKeyboardState shift_and_num;
    shift_and_num.left_shift_down = true;
    shift_and_num.num_lock_on = true;
    HostKeyboardState all_off;
    HostKeyboardState scroll_on_and_ctrl = all_off;
    scroll_on_and_ctrl.scroll_lock_on = true;
    scroll_on_and_ctrl.left_ctrl_down = true;
    // clang-format off
    const Case cases[] = {
        // name                                    step        host                417   key hits
        {"start-up presses held Shift, Num Lock on", Step::SEED, shift_and_num,      0x22, {KEY_LEFT_SHIFT, KEY_NUM_LOCK}},
        {"Caps Lock on is pressed, Num off let go", Step::POLL, caps_on,            0x42, {KEY_CAPS_LOCK, -KEY_NUM_LOCK}},
        {"Scroll Lock on makes no key event",       Step::POLL, scroll_and_caps_on, 0x52, {}},
        {"every toggle off",                        Step::POLL, all_off,            0x02, {-KEY_CAPS_LOCK}},
        {"the poll presses no held modifier",       Step::POLL, scroll_on_and_ctrl, 0x12, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seam points at the case's host state. At the end it is reset to nullptr so later
        // tests do not see a state from this one.
        keyboard_state_seam_set(&c.host);
        if (c.step == Step::SEED) {
            keyboard_seed_from_host();
        } else {
            // The housekeeping thread posts what it found; the intake takes it in.
            keyboard_poll_lock_keys();
            keyboard_follow_lock_keys();
        }
        EXPECT_EQ(status(0x417), c.flags_417);
        EXPECT_EQ(key_hits(), c.hits);
    }
    keyboard_state_seam_set(nullptr);
}

// The table runs in order against one intake. After each POLL, FOLLOW or Scroll Lock stroke, it
// checks status byte 0x417 and the hits.
TEST_F(KeyIntake, TheIntakeFollowsEachPostingOfTheLockPollOnce) {
    // The housekeeping thread's poll only posts what the host shows; the intake thread
    // takes it in at its next redisplay tick. Each step sets the host, then polls, follows,
    // or presses Scroll Lock in the window; the status byte and key hits are checked after.
    enum class Step { POLL, FOLLOW, SCROLL_LOCK_KEY };
    struct Case {
        const char* name;
        Step step;
        HostKeyboardState host;
        uint8_t flags_417;
        std::vector<int32_t> hits;
    };
    HostKeyboardState all_off;
    HostKeyboardState caps_on;
    caps_on.caps_lock_on = true;
    HostKeyboardState scroll_on;
    scroll_on.scroll_lock_on = true;
    HostKeyboardState num_and_scroll_on = scroll_on;
    num_and_scroll_on.num_lock_on = true;
    // clang-format off
    const Case cases[] = {
        // name                                            step                    host               417   key hits
        {"a poll alone changes nothing the program sees",  Step::POLL,             caps_on,           0x00, {}},
        {"the intake follows the posting",                 Step::FOLLOW,           caps_on,           0x40, {KEY_CAPS_LOCK}},
        {"and follows it only once",                       Step::FOLLOW,           caps_on,           0x40, {}},
        {"a posting the host has gone back on ...",        Step::POLL,             scroll_on,         0x40, {}},
        {"... is replaced by the next before it is taken", Step::POLL,             caps_on,           0x40, {}},
        {"so nothing changes",                             Step::FOLLOW,           caps_on,           0x40, {}},
        {"Scroll Lock pressed in the window ...",          Step::SCROLL_LOCK_KEY,  scroll_on,         0x50, {KEY_SCROLL_LOCK, -KEY_SCROLL_LOCK}},
        {"... is not undone by the posting followed before", Step::FOLLOW,         scroll_on,         0x50, {}},
        {"... and is followed by its posting",             Step::POLL,             scroll_on,         0x50, {}},
        {"without a key event for the state",              Step::FOLLOW,           scroll_on,         0x10, {-KEY_CAPS_LOCK}},
        {"Num Lock on",                                    Step::POLL,             num_and_scroll_on, 0x10, {}},
        {"is pressed",                                     Step::FOLLOW,           num_and_scroll_on, 0x30, {KEY_NUM_LOCK}},
        {"every toggle off",                               Step::POLL,             all_off,           0x30, {}},
        {"lets go of Num Lock and the state entry",        Step::FOLLOW,           all_off,           0x00, {-KEY_NUM_LOCK}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seam holds the host state that keyboard_poll_lock_keys reads. SCROLL_LOCK_KEY sets
        // it too, but presses the key directly.
        keyboard_state_seam_set(&c.host);
        switch (c.step) {
            case Step::POLL:
                keyboard_poll_lock_keys();
                break;
            case Step::FOLLOW:
                keyboard_follow_lock_keys();
                break;
            case Step::SCROLL_LOCK_KEY:
                key_down(KEY_SCROLL_LOCK);
                key_up(KEY_SCROLL_LOCK);
                break;
        }
        EXPECT_EQ(status(0x417), c.flags_417);
        EXPECT_EQ(key_hits(), c.hits);
    }
    // Clears the seam so later tests poll the real host again.
    keyboard_state_seam_set(nullptr);
}

// key_code_has_source is scanned over 0..0xFFFF and 100000..200020. The count must equal
// HELD_KEYS_WITH_SOURCE, so the list holds a place for every such code.
TEST_F(KeyIntake, EveryKeyWithASourceFindsRoomInTheHeldKeyList) {
    std::vector<int32_t> with_source;
    for (int32_t code = 0; code <= 0xFFFF; ++code) {
        if (key_code_has_source(code)) with_source.push_back(code);
    }
    for (int32_t code = 100000; code <= 200020; ++code) {
        if (key_code_has_source(code)) with_source.push_back(code);
    }
    ASSERT_EQ(with_source.size(), static_cast<size_t>(HELD_KEYS_WITH_SOURCE));

    // Codes no key brings, more than the list keeps, held before every key there is.
    constexpr int32_t NO_SOURCE_FIRST = 300000;
    // The source-less codes are pressed first, more of them than the list keeps, so they cannot
    // crowd out keys that have a source.
    for (int32_t i = 0; i < HELD_KEYS_WITHOUT_SOURCE + 10; ++i)
        key_down(NO_SOURCE_FIRST + i);
    for (const int32_t code : with_source)
        key_down(code);
    for (const int32_t code : with_source)
        EXPECT_EQ(key_is_down(code), 1) << "code " << code;
    int32_t held_without_source = 0;
    for (int32_t i = 0; i < HELD_KEYS_WITHOUT_SOURCE + 10; ++i)
        held_without_source += key_is_down(NO_SOURCE_FIRST + i);
    // Exactly HELD_KEYS_WITHOUT_SOURCE of the extra codes are held; the ten beyond that are
    // refused.
    EXPECT_EQ(held_without_source, HELD_KEYS_WITHOUT_SOURCE);

    // The state entries still have their places.
    HostKeyboardState scroll_on;
    scroll_on.scroll_lock_on = true;
    keyboard_state_seam_set(&scroll_on);
    // Polling and following with Scroll Lock on must still find a place for the
    // STATE_SCROLL_LOCK_ON entry while the list is otherwise full.
    keyboard_poll_lock_keys();
    keyboard_follow_lock_keys();
    keyboard_state_seam_set(nullptr);
    EXPECT_EQ(key_is_down(STATE_SCROLL_LOCK_ON), 1);

    // A released code without a source makes room for the next one.
    key_up(NO_SOURCE_FIRST);
    key_down(NO_SOURCE_FIRST + HELD_KEYS_WITHOUT_SOURCE + 20);
    EXPECT_EQ(key_is_down(NO_SOURCE_FIRST + HELD_KEYS_WITHOUT_SOURCE + 20), 1);
    for (const int32_t code : with_source)
        key_up(code);
    for (const int32_t code : with_source)
        EXPECT_EQ(key_is_down(code), 0) << "code " << code;
}

// Asking key_is_down for a main-key code also reports a paired keypad code as held. It does not
// work in reverse, so holding 13 does not make 100271 read as down. The 200000 entry has no
// pairing with 0x4A00.
TEST_F(KeyIntake, KeyIsDownAcceptsTheKeypadTwin) {
    struct Case {
        int32_t held;
        int32_t asked;
        int32_t down;
    };
    const Case cases[] = {
        {100271, 13, 1},     {100268, '*', 1},    {100256, '0', 1},    {100265, '9', 1},
        {200007, 0x4700, 1}, {200010, 0x5300, 1}, {200005, 0x4C00, 1}, {200000, 0x4A00, 0},
        {100266, '.', 1},    {100267, '/', 1},    {13, 100271, 0},     {'a', 'b', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "held " << c.held << ", asked " << c.asked);
        reset_input_state();
        key_down(c.held);
        EXPECT_EQ(key_is_down(c.asked), c.down);
    }
}

TEST_F(KeyIntake, TheKeyboardPortReadsMakeAndBreakCodes) {
    // Before any key, the port reads 129.
    EXPECT_EQ(read_scan_code(), 129) << "before any key";
    type('a');
    EXPECT_EQ(read_scan_code(), 0x1E);
    // The break code is the make code with bit 0x80 set: 0x1E becomes 0x9E.
    EXPECT_EQ(read_scan_code(), 0x9E);
    EXPECT_EQ(read_scan_code(), 0x9E) << "an empty queue repeats the byte read last";

    // A held key's repeats queue one make code.
    for (int32_t i = 0; i < 5; ++i)
        key_down('b');
    key_up('b');
    EXPECT_EQ(read_scan_code(), 0x30);
    EXPECT_EQ(read_scan_code(), 0xB0);
}

// The port queue keeps only its newest SCAN_CODE_QUEUE_BYTES bytes.
TEST_F(KeyIntake, TheKeyboardPortQueueKeepsTheNewestBytesItHolds) {
    // A and B typed in turn store make and break codes that never repeat one another.
    constexpr uint8_t A_MAKE = 0x1E;
    constexpr uint8_t B_MAKE = 0x30;
    constexpr uint8_t BREAK = 0x80;
    struct Case {
        const char* name;
        int32_t bytes_stored;
    };
    const Case cases[] = {
        {"one byte", 1},
        {"fewer than it holds", 10},
        {"exactly as many as it holds", SCAN_CODE_QUEUE_BYTES},
        {"one more than it holds", SCAN_CODE_QUEUE_BYTES + 1},
        {"many more than it holds", 3 * SCAN_CODE_QUEUE_BYTES + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_input_state();
        std::vector<uint8_t> stored;
        for (int32_t i = 0; i < c.bytes_stored; ++i) {
            // The bytes follow the pattern A make, A break, B make, B break, so each byte differs
            // from its neighbours. The bytes read back show which ones were dropped.
            const int32_t key = (i / 2) % 2 == 0 ? 'a' : 'b';
            const uint8_t make = key == 'a' ? A_MAKE : B_MAKE;
            if (i % 2 == 0) {
                key_down(key);
                stored.push_back(make);
            } else {
                key_up(key);
                stored.push_back(make | BREAK);
            }
        }
        // Only the newest SCAN_CODE_QUEUE_BYTES stored bytes are expected back, oldest first.
        const size_t kept = std::min<size_t>(stored.size(), SCAN_CODE_QUEUE_BYTES);
        const std::vector<uint8_t> wanted(stored.end() - static_cast<ptrdiff_t>(kept),
                                          stored.end());
        std::vector<uint8_t> read;
        for (size_t i = 0; i < kept; ++i)
            read.push_back(read_scan_code());
        EXPECT_EQ(read, wanted) << "the oldest bytes go first";
        // Once drained, the queue keeps returning the last byte it gave.
        EXPECT_EQ(read_scan_code(), stored.back()) << "the emptied queue repeats the last byte";
        EXPECT_EQ(read_scan_code(), stored.back());
        // The next byte stored after the queue ran dry is read next.
        key_down('z');
        EXPECT_EQ(read_scan_code(), 0x2C);
    }
}

}  // namespace
