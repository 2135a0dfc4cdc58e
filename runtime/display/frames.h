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
    // The frame's generation: frames are numbered from 1 in the order they are published,
    // and the numbers keep growing for the life of the process.
    uint64_t generation = 0;
};

// Which rows each frame changed, so that a presentation keeping the picture it last drew
// sends only what differs. A frame is cut into CHANGE_BANDS bands of change_band_height
// rows; band_changed_in[b] is the generation of the newest frame whose band b may differ
// from the frame published before it. The composer stores them before it publishes that
// frame, so whoever sees the frame sees its marks, and a mark only ever grows.
inline constexpr int32_t CHANGE_BANDS = 64;
extern std::atomic<uint64_t> band_changed_in[CHANGE_BANDS];

// Rows of one change band of a frame height rows high (the last band may be shorter).
inline int32_t change_band_height(int32_t height) {
    return height <= 0 ? 1 : (height + CHANGE_BANDS - 1) / CHANGE_BANDS;
}

// Rows first to end - 1 of a frame; empty when first == end.
struct RowBand {
    int32_t first = 0;
    int32_t end = 0;
    bool operator==(const RowBand&) const = default;
};

// The rows that may differ between a picture of the frame of generation held, held_width
// by held_height pixels, and frame: every row when held is 0, when the sizes differ or when
// held is not older than frame (a picture nobody can vouch for); otherwise the bands marked
// changed by a frame after held, which hold every row that differs.
RowBand frame_rows_changed_since(const FrameSlot& frame, uint64_t held, int32_t held_width,
                                 int32_t held_height);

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

// Bytes of the frames in the ring and of what the composers keep of the frames before;
// kept by the composer, read from any thread.
int64_t frame_memory_bytes();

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
