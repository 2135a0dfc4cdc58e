// The key intake across threads: the intake thread (here the test's own) writes while a
// second thread reads as the program thread does, or posts lock toggles as the
// housekeeping thread does. Run under the race detector these find unsynchronised words;
// without it they still find readers that see a list or queue half-changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "runtime/core/checkpoint.h"
#include "runtime/core/events.h"
#include "runtime/core/memory.h"
#include "runtime/input/keyboard.h"
#include "runtime/platform/keyboard_state.h"
#include "tests/input/input_fixture.h"

namespace {

constexpr uint32_t KEYBOARD_FLAGS_1 = 0x417;
constexpr uint8_t LEFT_SHIFT_BIT = 0x02;

class KeyIntakeThreads : public InputTest {
protected:
    void TearDown() override {
        keyboard_state_seam_set(nullptr);
        InputTest::TearDown();
    }
};

TEST_F(KeyIntakeThreads, KeyIsDownSeesKeysHeldThroughoutWhileOthersComeAndGo) {
    // Capital letters and left Shift stay down throughout; small letters, pressed in
    // between them at first, come and go. A list that closed the gaps they leave by moving
    // entries could hide a held key from a reader half-way through it.
    std::vector<int32_t> held_throughout;
    for (int32_t letter = 0; letter < 26; ++letter) {
        held_throughout.push_back('A' + letter);
        key_down('A' + letter);
        key_down('a' + letter);
        if (letter == 13) {
            held_throughout.push_back(KEY_LEFT_SHIFT);
            key_down(KEY_LEFT_SHIFT);
        }
    }
    bool small_down[26];
    std::fill(std::begin(small_down), std::end(small_down), true);

    std::atomic<bool> done{false};
    std::atomic<int64_t> passes{0};
    std::atomic<int64_t> missed{0};
    std::atomic<int64_t> status_missed{0};
    std::atomic<int64_t> phantom{0};
    std::thread reader([&] {
        while (!done.load()) {
            for (const int32_t code : held_throughout) {
                if (key_is_down(code) != 1) missed.fetch_add(1);
            }
            if ((low_memory_load(KEYBOARD_FLAGS_1) & LEFT_SHIFT_BIT) == 0)
                status_missed.fetch_add(1);
            if (key_is_down(KEY_SYSTEM_REQUEST) != 0) phantom.fetch_add(1);
            passes.fetch_add(1);
        }
    });
    std::mt19937 random(20261212);
    constexpr int32_t EVENTS = 100000;
    for (int32_t event = 0; event < EVENTS; ++event) {
        const uint32_t letter = random() % 26;
        const int32_t code = 'a' + static_cast<int32_t>(letter);
        if (small_down[letter]) {
            key_up(code);
        } else {
            key_down(code);
        }
        small_down[letter] = !small_down[letter];
    }
    // The reader makes one more pass after the last event.
    const int64_t passes_at_end = passes.load();
    while (passes.load() < passes_at_end + 2)
        std::this_thread::yield();
    done.store(true);
    reader.join();

    EXPECT_EQ(missed.load(), 0) << "in " << passes.load() << " passes";
    EXPECT_EQ(status_missed.load(), 0) << "in " << passes.load() << " passes";
    EXPECT_EQ(phantom.load(), 0) << "a key never pressed read as held";
}

TEST_F(KeyIntakeThreads, TheKeyboardPortReaderOnAnotherThreadGetsStoredBytesInOrder) {
    // The intake types random letters; each press and release stores a byte unlike the
    // one before, so the whole stored sequence is known. The reader, slower or faster
    // than the intake, may miss bytes dropped from a full queue and reads the last byte
    // again from an empty one, but can never read a byte out of order or one not stored.
    constexpr uint8_t SCAN_CODES[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21};  // a to f
    constexpr int32_t KEYS = 20000;
    std::mt19937 random(20261213);
    std::vector<int32_t> keys;
    std::vector<uint8_t> stored;
    for (int32_t i = 0; i < KEYS; ++i) {
        int32_t letter = static_cast<int32_t>(random() % std::size(SCAN_CODES));
        keys.push_back('a' + letter);
        stored.push_back(SCAN_CODES[letter]);
        stored.push_back(SCAN_CODES[letter] | 0x80);
    }

    std::atomic<bool> done{false};
    std::vector<uint8_t> read;  // reader thread's until joined
    std::thread reader([&] {
        uint8_t last = 129;
        while (!done.load()) {
            const uint8_t byte = read_scan_code();
            if (byte != last) read.push_back(byte);
            last = byte;
        }
        // The writer has finished: what is left comes out in one pass.
        for (int32_t i = 0; i <= SCAN_CODE_QUEUE_BYTES; ++i) {
            const uint8_t byte = read_scan_code();
            if (byte != last) read.push_back(byte);
            last = byte;
        }
    });
    for (int32_t i = 0; i < KEYS; ++i) {
        key_down(keys[static_cast<size_t>(i)]);
        key_up(keys[static_cast<size_t>(i)]);
    }
    done.store(true);
    reader.join();

    ASSERT_FALSE(read.empty());
    // Every byte read is the next of its value in the stored sequence: a subsequence.
    size_t at = 0;
    for (size_t i = 0; i < read.size(); ++i) {
        while (at < stored.size() && stored[at] != read[i])
            ++at;
        ASSERT_LT(at, stored.size()) << "byte " << i << " of those read, " << int{read[i]}
                                     << ", was not stored in this order";
        ++at;
    }
    EXPECT_EQ(read.back(), stored.back()) << "the last byte stored is read in the end";
    EXPECT_EQ(read_scan_code(), stored.back());
}

TEST_F(KeyIntakeThreads, LockTogglesPostedByTheHousekeepingThreadAreFollowedByTheIntake) {
    // The housekeeping stand-in turns Caps Lock and Num Lock on and off on the host and
    // polls, while the intake follows as its redisplay tick would. Whatever the timing,
    // the program sees each lock pressed and released in turn, never twice the same way,
    // and the end state is the host's.
    std::atomic<bool> done{false};
    std::thread housekeeping([&] {
        HostKeyboardState host;
        for (int32_t pass = 0; pass < 20000; ++pass) {
            host.caps_lock_on = pass % 3 == 1;
            host.num_lock_on = pass % 5 >= 2;
            host.scroll_lock_on = pass % 7 >= 4;
            keyboard_state_seam_set(&host);
            keyboard_poll_lock_keys();
        }
        // The last state: Caps Lock and Scroll Lock on, Num Lock off.
        host.caps_lock_on = true;
        host.num_lock_on = false;
        host.scroll_lock_on = true;
        keyboard_state_seam_set(&host);
        keyboard_poll_lock_keys();
        done.store(true);
    });
    std::vector<int32_t> hits;
    const auto take_hits = [&] {
        for (int32_t hit = read_key_hit(); hit != 0; hit = read_key_hit())
            hits.push_back(hit);
    };
    while (!done.load()) {
        keyboard_follow_lock_keys();
        take_hits();
    }
    housekeeping.join();
    keyboard_follow_lock_keys();
    take_hits();

    EXPECT_EQ(key_is_down(KEY_CAPS_LOCK), 1);
    EXPECT_EQ(key_is_down(KEY_NUM_LOCK), 0);
    EXPECT_EQ(key_is_down(STATE_SCROLL_LOCK_ON), 1);
    EXPECT_EQ(low_memory_load(KEYBOARD_FLAGS_1), 0x50) << "Caps Lock and Scroll Lock on";
    for (const int32_t hit : hits) {
        EXPECT_TRUE(hit == KEY_CAPS_LOCK || hit == -KEY_CAPS_LOCK || hit == KEY_NUM_LOCK ||
                    hit == -KEY_NUM_LOCK)
            << "key hit " << hit << " from no lock";
    }
    for (const int32_t lock : {KEY_CAPS_LOCK, KEY_NUM_LOCK}) {
        SCOPED_TRACE(lock);
        bool down = false;
        for (const int32_t hit : hits) {
            if (hit == lock) {
                EXPECT_FALSE(down) << "pressed twice without a release";
                down = true;
            } else if (hit == -lock) {
                EXPECT_TRUE(down) << "released while not pressed";
                down = false;
            }
        }
        EXPECT_EQ(down, lock == KEY_CAPS_LOCK);
    }
}

std::atomic<int64_t> trapped_runs{0};

TEST_F(KeyIntakeThreads, EveryTrappedPressRunsItsHandlerOnceWhileTheProgramTakesEvents) {
    // The intake counts the presses of a trapped key up while the program thread counts
    // them down as it runs their handler. The intake waits whenever many are pending, so
    // the count never saturates and each press must run the handler exactly once: an
    // increment split into a load and a store would bring back events already taken.
    trapped_runs.store(0);
    set_handler_routine([](int32_t, int64_t) { trapped_runs.fetch_add(1); });
    KeyEventSlot& slot = key_event_slots[20];
    slot.user_scan_code = 0x1E;  // the A key
    key_slot_set_handler(20, 3, 0);
    key_slot_switch(20, SlotSwitch::ON);

    std::atomic<bool> done{false};
    std::thread program([&] {
        while (!done.load())
            statement_end(1);
        while (slot.pending.load() != 0)
            statement_checkpoint(1);
    });
    constexpr int64_t PRESSES = 100000;
    for (int64_t press = 0; press < PRESSES; ++press) {
        while (slot.pending.load() > 200)
            std::this_thread::yield();
        key_down('a');
        key_up('a');
    }
    done.store(true);
    program.join();

    EXPECT_EQ(trapped_runs.load(), PRESSES);
    EXPECT_EQ(read_key_hit(), 0) << "a trapped key goes no further";
}

}  // namespace
