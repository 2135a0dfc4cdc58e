// The emulated ports: the DAC over the write page's palette with its 6-bit/8-bit
// conversions, the retrace bit, the keyboard port, unlisted ports and the range errors,
// and port_wait's ways of returning.
#include "runtime/machine/ports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "runtime/core/lifecycle.h"
#include "runtime/input/keyboard.h"
#include "runtime/machine/machine.h"
#include "runtime/screen/images.h"
#include "tests/input/input_fixture.h"
#include "tests/screen/screen_fixture.h"

namespace {

// Each test starts from the reset port state with both retrace flags down, after the screen and
// input set-up that the port calls read from.
class Ports : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        input_start_up();
        ports_reset();
        retrace_flags[0] = 0;
        retrace_flags[1] = 0;
    }
    // The palette of the current write page's image; a 32-bit page has none, so this is null
    // there.
    static uint32_t* palette() { return write_page.image->palette; }
};

TEST_F(Ports, SixBitValuesBecomeEightBitComponentsAndBack) {
    struct Case {
        uint8_t six, eight;
    };
    // Each pair fits v*255/63 rounded to nearest: 31 gives 125.48, so 125, and 32 gives 129.52, so
    // 130.
    const Case to_component[] = {{0, 0}, {1, 4}, {31, 125}, {32, 130}, {62, 251}, {63, 255}};
    for (const Case& c : to_component)
        EXPECT_EQ(dac_to_component(c.six), c.eight) << int(c.six);
    // The reverse fits c*63/255 rounded: 128 gives 31.6, so 32, and 4 gives 0.99, so 1, while 1
    // gives 0.25, so 0.
    const Case to_dac[] = {{63, 255}, {32, 128}, {1, 4}, {0, 0}, {0, 1}};
    for (const Case& c : to_dac)
        EXPECT_EQ(component_to_dac(c.eight), c.six) << int(c.eight);
    // Every 6-bit value must survive the trip out to a component and back unchanged.
    for (int32_t v = 0; v < 64; ++v)
        EXPECT_EQ(component_to_dac(dac_to_component(static_cast<uint8_t>(v))), v) << v;
}

TEST_F(Ports, TheDacWritesComponentsInTurnAndMovesToTheNextEntryAfterBlue) {
    screen(12);
    palette()[1] = 0x12345678;
    palette()[2] = 0xFF000000;
    port_out(PORT_DAC_WRITE_INDEX, 1);
    port_out(PORT_DAC_DATA, 63);
    port_out(PORT_DAC_DATA, 0);
    port_out(PORT_DAC_DATA, 0x100);        // only the low byte, then only its 6 bits
    // Red sits in bits 16 to 23: 63 makes red FFh, and the zero green and blue clear the old 56h
    // and 78h.
    EXPECT_EQ(palette()[1], 0x12FF0000u);  // alpha unchanged
    // The low 6 bits of FFh are 3Fh, which becomes component FFh; entry 2's green and blue were
    // already 0.
    port_out(PORT_DAC_DATA, 0xFF);         // red of entry 2: 3Fh
    EXPECT_EQ(palette()[2], 0xFFFF0000u);
    // Three writes finished entry 1, so the index moved to 2, and the one write since leaves green
    // next.
    EXPECT_EQ(dac_state.write_index, 2);
    EXPECT_EQ(dac_state.write_component, 1);
    EXPECT_EQ(unlisted_port, 0);
}

TEST_F(Ports, TheDacReadsComponentsInTurnAsSixBitValues) {
    screen(12);
    palette()[1] = 0xFFFF0000;
    palette()[2] = 0xFF800004;
    port_out(PORT_DAC_READ_INDEX, 1);
    // Entry 2 is 0xFF800004: red 80h reads as 32, green as 0 and blue 04h as 1.
    const int32_t expected[] = {63, 0, 0, 32, 0, 1};
    for (int32_t value : expected)
        EXPECT_EQ(port_in(PORT_DAC_DATA), value);
    EXPECT_EQ(dac_state.read_index, 3);
}

TEST_F(Ports, TheIndicesWrapAtTwoHundredAndFiftySixAndSurviveAPageChange) {
    screen(13);
    port_out(PORT_DAC_WRITE_INDEX, 255);
    for (int32_t i = 0; i < 3; ++i)
        port_out(PORT_DAC_DATA, 10);
    // Three writes at 255 complete that entry and carry the index round to 0.
    EXPECT_EQ(dac_state.write_index, 0);
    // 10 becomes component 40.48, which rounds to 40 or 28h in each channel.
    EXPECT_EQ(palette()[255] & 0xFFFFFF, 0x282828u);
    port_out(PORT_DAC_READ_INDEX, 7);
    port_in(PORT_DAC_DATA);
    // A mode change must leave both read counters where the single read put them.
    screen(12);
    EXPECT_EQ(dac_state.read_index, 7);
    EXPECT_EQ(dac_state.read_component, 1);
}

TEST_F(Ports, AThirtyTwoBitWritePageHasNoPaletteButTheCountersStillMove) {
    screen(12);
    const ImageHandle image = create_image(8, 8, 32, GIVEN);
    ASSERT_EQ(take_error(), 0);
    set_dest(image);
    ASSERT_EQ(write_page.image->palette, nullptr);
    port_out(PORT_DAC_WRITE_INDEX, 4);
    for (int32_t i = 0; i < 4; ++i)
        port_out(PORT_DAC_DATA, 1);
    // Entry 4 takes three writes and the fourth is the red of entry 5, just as with a palette
    // present.
    EXPECT_EQ(dac_state.write_index, 5);
    EXPECT_EQ(dac_state.write_component, 1);
    port_out(PORT_DAC_READ_INDEX, 4);
    EXPECT_EQ(port_in(PORT_DAC_DATA), 0);
    EXPECT_EQ(dac_state.read_component, 0);
}

TEST_F(Ports, TheStatusPortShowsTheRetraceWhileEitherFlagIsUp) {
    struct Case {
        int32_t first, second;
        int32_t read;
        int32_t second_after;
    };
    // Bit 3 (8) shows while either flag is up, and each read lowers the second flag but keeps the
    // first.
    const Case cases[] = {{0, 0, 0, 0}, {1, 1, 8, 0}, {0, 1, 8, 0}, {1, 0, 8, 0}};
    for (const Case& c : cases) {
        retrace_flags[0] = c.first;
        retrace_flags[1] = c.second;
        EXPECT_EQ(port_in(PORT_INPUT_STATUS), c.read) << c.first << c.second;
        EXPECT_EQ(retrace_flags[1].load(), c.second_after) << c.first << c.second;
        EXPECT_EQ(retrace_flags[0].load(), c.first) << c.first << c.second;
    }
}

TEST_F(Ports, TheKeyboardPortGivesScanCodesAndRepeatsTheLastOne) {
    EXPECT_EQ(port_in(PORT_KEYBOARD_DATA), 129);
    normalize_char_key('a', KeyDirection::PRESSED, KeyModifiers{});
    normalize_char_key('a', KeyDirection::RELEASED, KeyModifiers{});
    // After the press and release of 'a' the port gives 30, then 158, which is 30 with bit 7 set.
    EXPECT_EQ(port_in(PORT_KEYBOARD_DATA), 30);
    EXPECT_EQ(port_in(PORT_KEYBOARD_DATA), 158);
    // With nothing queued the port keeps giving the last code it gave.
    EXPECT_EQ(port_in(PORT_KEYBOARD_DATA), 158);
    EXPECT_EQ(port_in(PORT_KEYBOARD_DATA - 0x10000), 158);  // the low 16 bits name the port
}

TEST_F(Ports, UnlistedPortsReadZeroAndRaiseTheFlag) {
    struct Case {
        int32_t port;
        int32_t unlisted;
    };
    // -1 and 65535 lie in range yet name no port, so they read 0 and raise the flag without an
    // error.
    const Case cases[] = {{0x1234, 1}, {0x3C9, 0}, {0x3C8, 1}, {0x3DA, 0},
                          {0x61, 1},   {-1, 1},    {65535, 1}};
    for (const Case& c : cases) {
        // The flag is preset to the opposite of the expected value, so each case proves the call
        // set or cleared it.
        unlisted_port = 1 - c.unlisted;
        const int32_t value = port_in(c.port);
        EXPECT_EQ(unlisted_port, c.unlisted) << c.port;
        if (c.unlisted != 0) {
            EXPECT_EQ(value, 0) << c.port;
        }
    }
    port_out(0x1234, 5);
    EXPECT_EQ(unlisted_port, 1);
    port_out(PORT_DAC_READ_INDEX, 5);
    EXPECT_EQ(unlisted_port, 0);
    port_out(PORT_INPUT_STATUS, 5);  // read-only here
    EXPECT_EQ(unlisted_port, 1);
}

TEST_F(Ports, OutOfRangePortsAndMasksOverflow) {
    struct Case {
        int32_t port, and_mask, xor_mask;
        Given xor_given;
        int32_t error;
    };
    // Ports run from -65536 to 65535 and masks from -32768 to 65535, with error 6 outside; the xor
    // mask is checked only when GIVEN.
    const Case cases[] = {
        {0x1234, 8, 0, OMITTED, 0},     {-65536, 8, 0, OMITTED, 0},
        {-65537, 8, 0, OMITTED, 6},     {65536, 8, 0, OMITTED, 6},
        {0x1234, 65535, 0, OMITTED, 0}, {0x1234, -32768, 0, OMITTED, 0},
        {0x1234, 65536, 0, OMITTED, 6}, {0x1234, -32769, 0, OMITTED, 6},
        {0x1234, 8, 70000, OMITTED, 0}, {0x1234, 8, 70000, GIVEN, 6},
        {0x1234, 8, -32769, GIVEN, 6},  {0x1234, 8, -32768, GIVEN, 0},
    };
    for (const Case& c : cases) {
        port_wait(c.port, c.and_mask, c.xor_mask, c.xor_given);
        EXPECT_EQ(take_error(), c.error) << c.port << " " << c.and_mask << " " << c.xor_mask;
    }
    // An out-of-range port raises error 6 and reads 0.
    EXPECT_EQ(port_in(65536), 0);
    EXPECT_EQ(take_error(), 6);
    EXPECT_EQ(port_in(-65537), 0);
    EXPECT_EQ(take_error(), 6);
}

// While error 5 is pending, writes, reads and waits do nothing, and the pending error is left as
// it was.
TEST_F(Ports, NothingHappensWhileAnErrorIsPending) {
    screen(12);
    raise_error(5);
    port_out(PORT_DAC_WRITE_INDEX, 9);
    EXPECT_EQ(dac_state.write_index, 0);
    retrace_flags[1] = 1;
    EXPECT_EQ(port_in(PORT_INPUT_STATUS), 0);
    port_wait(PORT_INPUT_STATUS, 8, 0, OMITTED);
    EXPECT_EQ(take_error(), 5);
}

TEST_F(Ports, WaitingReturnsOnTheRetraceAtOnceWhenTheXorMaskInvertsIt) {
    // Flags down: the inverted wait is satisfied at once.
    port_wait(PORT_INPUT_STATUS, 8, 8, GIVEN);
    // Flags up: the plain wait is satisfied at once and the read takes the second down.
    retrace_flags[0] = 1;
    retrace_flags[1] = 1;
    port_wait(PORT_INPUT_STATUS, 8, 0, OMITTED);
    EXPECT_EQ(retrace_flags[1].load(), 0);
}

// The wait has to keep polling until the other thread raises the flags after 20 ms; the first flag
// stays up because reads lower only the second.
TEST_F(Ports, WaitingEndsWhenAnotherThreadRaisesTheRetrace) {
    std::thread housekeeping([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        retrace_flags[0].store(1);
        retrace_flags[1].store(1);
    });
    port_wait(PORT_INPUT_STATUS, 8, 0, OMITTED);
    housekeeping.join();
    EXPECT_EQ(retrace_flags[0].load(), 1);
}

// With a mask of 0 only the exit flag, set from another thread, can end the wait.
TEST_F(Ports, WaitingEndsWhenTheProcessIsEnding) {
    std::thread exit_sequence([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        exit_in_progress.store(1);
    });
    port_wait(PORT_KEYBOARD_DATA, 0, 0, OMITTED);  // a mask of 0 is never satisfied
    exit_sequence.join();
    EXPECT_EQ(exit_in_progress.load(), 1);
}

TEST_F(Ports, WaitingOnAnUnlistedPortReturnsAtOnce) {
    port_wait(0x1234, 0xFF, 0, OMITTED);
    EXPECT_EQ(unlisted_port, 1);
}

}  // namespace
