// Frame composition and the frame ring.
//
// The display page is an image in memory; the composer turns it into a frame, a plain
// block of 0xAARRGGBB pixels (bytes blue, green, red, alpha), and publishes it in a ring
// of FRAME_SLOTS slots from which the presentation takes the newest one. Text pages are
// drawn from the built-in fonts cell by cell, and only the cells that changed since the
// previous frame; a page that did not change publishes nothing.
//
// One thread composes at a time: the housekeeping thread while automatic display is on,
// the program thread (display_now, wait_for_frame) while it is off. The ring is shared
// with the presentation without a lock: the composer writes the indices and everything in
// a slot but its consumed and shown marks, which only the presentation writes; a slot is
// published by the release store of ring_newest after its pixels are complete.
#pragma once

#include <atomic>
#include <cstdint>

// Slots of the ring, numbered 1 to FRAME_SLOTS; 0 names no slot.
inline constexpr int32_t FRAME_SLOTS = 64;
// The newest frames the composer never releases, whatever the presentation has seen.
inline constexpr int32_t KEPT_FRAMES = 4;
// The process exit status when a slot about to be filled still holds a buffer.
inline constexpr int32_t EXIT_BROKEN_FRAME_RING = 9090;

struct FrameSlot {
    uint32_t* pixels = nullptr;  // width * height colours, rows packed; null while empty
    int32_t width = 0;
    int32_t height = 0;
    int32_t byte_size = 0;  // width * height * 4
    // Written only by the presentation: 1 once a newer frame exists and was seen.
    std::atomic<uint8_t> consumed{0};
    // Written only by the presentation: 1 once this frame was drawn.
    std::atomic<uint8_t> shown{0};
};

// frame_ring[1 .. FRAME_SLOTS]; entry 0 is never used.
extern FrameSlot frame_ring[FRAME_SLOTS + 1];
// The oldest slot the composer still holds, and the newest complete frame; 0 until the
// first frame is published.
extern std::atomic<int32_t> ring_oldest;
extern std::atomic<int32_t> ring_newest;

// The frame size computed by the last compose_frame (read by the mouse mapping).
extern std::atomic<int32_t> frame_width;
extern std::atomic<int32_t> frame_height;
// Compose ticks so far; bit 3 is the blink phase. Written by the housekeeping thread.
extern std::atomic<int32_t> frame_counter;
// Set to 1 at the end of every compose_frame; wait_for_frame clears it and waits for it.
extern std::atomic<int32_t> frame_done;
// 1 while the window is hidden: nothing is composed.
extern std::atomic<int32_t> screen_hidden;
// Cells drawn into the last published text frame: every cell of a full redraw, only the
// changed ones of an incremental frame. Read by tests and benchmarks.
extern std::atomic<int32_t> text_cells_drawn;

// The slot after index, FRAME_SLOTS wrapping to 1.
inline int32_t ring_next(int32_t index) {
    return index >= FRAME_SLOTS ? 1 : index + 1;
}
// The slot before index, 0 wrapping to FRAME_SLOTS.
inline int32_t ring_previous(int32_t index) {
    return index <= 1 ? FRAME_SLOTS : index - 1;
}

// Empties the ring and forgets everything composed (start-up).
void frame_ring_clear();

// Composes the display page into the next slot of the ring when it changed; answers the
// display handshake at its start and end and ends a pending switch-off of auto display.
void compose_frame();

// The manual-display statement: with automatic display on, asks the housekeeping thread
// for one more frame and waits until it has switched automatic display off; otherwise
// composes a frame on the calling (program) thread.
void display_now();

// Switches automatic display back on.
void auto_display_on();

// Returns once a frame has been composed after the call: waits for the housekeeping
// thread's next compose_frame with automatic display on, else composes one directly.
void wait_for_frame();

// The presentation's side: marks every slot from ring_oldest up to, not including,
// newest as consumed.
void frame_ring_mark_consumed(int32_t newest);
