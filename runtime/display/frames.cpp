// The frame ring, compose_frame's common steps, and the display statements.
//
// The composer is the only writer of the ring's indices and of every slot field except the
// consumed and shown marks; a slot becomes visible to the presentation through the release
// store of ring_newest, after its pixels and fields are complete.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/lifecycle.h"
#include "runtime/display/frames.h"
#include "runtime/display/private/compose.h"
#include "runtime/display/private/page_reads.h"
#include "runtime/platform/process.h"
#include "runtime/platform/thread.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/images.h"

FrameSlot frame_ring[FRAME_SLOTS + 1];
std::atomic<int32_t> ring_oldest{0};
std::atomic<int32_t> ring_newest{0};
std::atomic<int32_t> frame_width{0};
std::atomic<int32_t> frame_height{0};
std::atomic<int32_t> frame_counter{0};
std::atomic<int32_t> frame_done{0};
std::atomic<int32_t> screen_hidden{0};
std::atomic<int32_t> text_cells_drawn{0};
std::atomic<uint64_t> band_changed_in[CHANGE_BANDS];

namespace {

constexpr int32_t WAIT_POLL_MS = 1;

// The generation of the newest published frame. It is never reset, not even when the ring
// is cleared, so that a presentation's picture of an older frame can never pass for a
// picture of a newer one.
uint64_t generations_published = 0;

// Bytes of the frame buffers the ring holds, and of the composers' own memory.
std::atomic<int64_t> ring_bytes{0};
std::atomic<int64_t> composer_bytes{0};

void free_frame_buffer(FrameSlot& slot) {
    if (slot.pixels != nullptr) ring_bytes.fetch_sub(slot.byte_size, std::memory_order_relaxed);
    std::free(slot.pixels);
    slot.pixels = nullptr;
}

[[noreturn]] void out_of_frame_memory() {
    std::fputs("Out of memory for a display frame\n", stderr);
    std::abort();
}

// The KEPT_FRAMES newest slots are never released, whatever the presentation has marked.
bool is_kept(int32_t slot, int32_t newest) {
    int32_t kept = newest;
    for (int32_t i = 0; i < KEPT_FRAMES; ++i) {
        if (slot == kept) return true;
        kept = ring_previous(kept);
    }
    return false;
}

void release_superseded_frames() {
    int32_t oldest = ring_oldest.load(std::memory_order_relaxed);
    if (oldest == 0) return;
    const int32_t newest = ring_newest.load(std::memory_order_relaxed);
    while (!is_kept(oldest, newest) &&
           frame_ring[oldest].consumed.load(std::memory_order_acquire) == 1) {
        free_frame_buffer(frame_ring[oldest]);
        frame_ring[oldest].generation = 0;
        oldest = ring_next(oldest);
        ring_oldest.store(oldest, std::memory_order_release);
    }
}

// Every slot holds a frame the presentation has not moved past.
bool ring_is_full() {
    int32_t oldest = ring_oldest.load(std::memory_order_relaxed);
    if (oldest == 1) oldest = FRAME_SLOTS + 1;
    return ring_newest.load(std::memory_order_relaxed) + 1 == oldest;
}

// Reads what decides the frame size; false for a page no frame can be made of.
bool read_page_shape(const ImageRecord& page, PageShape* shape) {
    const DisplayPageReads reads;
    if (page.pixels == nullptr) return false;
    if (page.compat_mode == 0) {
        if (!is_built_in_font(page.font) || page.palette == nullptr) return false;
        shape->text = true;
        shape->columns = page.width;
        shape->rows = page.height;
        shape->font = page.font;
        shape->frame_width = shape->columns * font_width[page.font];
        shape->frame_height = shape->rows * font_height[page.font];
    } else {
        const int32_t bits = page.bits_per_pixel;
        const bool indexed = bits == 1 || bits == 2 || bits == 4 || bits == 8;
        if (indexed ? page.bytes_per_pixel != 1 || page.palette == nullptr
                    : bits != 32 || page.bytes_per_pixel != 4) {
            return false;
        }
        shape->bits_per_pixel = bits;
        shape->width = page.width;
        shape->height = page.height;
        shape->frame_width = page.width;
        shape->frame_height = page.height;
    }
    // A frame's byte size is a signed 32-bit count; a page too large for one shows nothing.
    const int64_t bytes = int64_t{shape->frame_width} * shape->frame_height * 4;
    return bytes > 0 && bytes <= INT32_MAX;
}

}  // namespace

int32_t frame_ring_take_slot(int32_t width, int32_t height, uint64_t* held_generation) {
    const int32_t newest = ring_newest.load(std::memory_order_relaxed);
    const int32_t taken = ring_next(newest);
    FrameSlot& slot = frame_ring[taken];
    // The ring-full check already ran, so this slot lies outside oldest..newest and must be
    // empty; a buffer here means the ring's bookkeeping is broken beyond repair.
    if (slot.pixels != nullptr) platform_exit(EXIT_BROKEN_FRAME_RING);
    slot.width = width;
    slot.height = height;
    slot.byte_size = width * height * 4;
    slot.generation = 0;
    slot.consumed.store(0, std::memory_order_relaxed);
    slot.shown.store(0, std::memory_order_relaxed);

    *held_generation = 0;
    const int32_t oldest = ring_oldest.load(std::memory_order_relaxed);
    if (oldest != 0 && oldest != newest &&
        frame_ring[oldest].consumed.load(std::memory_order_acquire) == 1 &&
        frame_ring[oldest].byte_size == slot.byte_size) {
        slot.pixels = frame_ring[oldest].pixels;
        *held_generation = frame_ring[oldest].generation;
        frame_ring[oldest].pixels = nullptr;
        frame_ring[oldest].generation = 0;
        ring_oldest.store(ring_next(oldest), std::memory_order_release);
    } else {
        slot.pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(slot.byte_size)));
        if (slot.pixels == nullptr) out_of_frame_memory();
        ring_bytes.fetch_add(slot.byte_size, std::memory_order_relaxed);
    }
    return taken;
}

uint64_t frame_ring_next_generation() {
    return generations_published + 1;
}

uint64_t frame_ring_generation(int32_t slot) {
    return slot >= 1 && slot <= FRAME_SLOTS ? frame_ring[slot].generation : 0;
}

void frame_ring_mark_rows_changed(int32_t first, int32_t last, int32_t height,
                                  uint64_t generation) {
    const int32_t band_height = change_band_height(height);
    const int32_t first_band = std::clamp(first / band_height, 0, CHANGE_BANDS - 1);
    const int32_t last_band = std::clamp(last / band_height, 0, CHANGE_BANDS - 1);
    for (int32_t band = first_band; band <= last_band; ++band) {
        band_changed_in[band].store(generation, std::memory_order_relaxed);
    }
}

RowBand frame_rows_changed_since(const FrameSlot& frame, uint64_t held, int32_t held_width,
                                 int32_t held_height) {
    const RowBand every_row{0, frame.height};
    if (held == 0 || held >= frame.generation || held_width != frame.width ||
        held_height != frame.height) {
        return every_row;
    }
    int32_t first_band = CHANGE_BANDS;
    int32_t last_band = -1;
    for (int32_t band = 0; band < CHANGE_BANDS; ++band) {
        if (band_changed_in[band].load(std::memory_order_relaxed) > held) {
            first_band = std::min(first_band, band);
            last_band = band;
        }
    }
    if (last_band < 0) return RowBand{};
    const int32_t band_height = change_band_height(frame.height);
    return RowBand{std::min(first_band * band_height, frame.height),
                   std::min((last_band + 1) * band_height, frame.height)};
}

void frame_ring_publish(int32_t slot) {
    frame_ring[slot].generation = ++generations_published;
    if (ring_oldest.load(std::memory_order_relaxed) == 0) {
        ring_oldest.store(slot, std::memory_order_release);
    }
    ring_newest.store(slot, std::memory_order_release);
    previous_frame_valid.store(1, std::memory_order_release);
}

void frame_ring_clear() {
    for (int32_t i = 1; i <= FRAME_SLOTS; ++i) {
        FrameSlot& slot = frame_ring[i];
        free_frame_buffer(slot);
        slot.width = 0;
        slot.height = 0;
        slot.byte_size = 0;
        slot.consumed.store(0, std::memory_order_relaxed);
        slot.shown.store(0, std::memory_order_relaxed);
        slot.generation = 0;
    }
    ring_oldest.store(0, std::memory_order_release);
    ring_newest.store(0, std::memory_order_release);
    frame_width.store(0, std::memory_order_relaxed);
    frame_height.store(0, std::memory_order_relaxed);
    frame_counter.store(0, std::memory_order_relaxed);
    frame_done.store(0, std::memory_order_relaxed);
    screen_hidden.store(0, std::memory_order_relaxed);
    text_cells_drawn.store(0, std::memory_order_relaxed);
    previous_frame_valid.store(0, std::memory_order_release);
    compose_text_reset();
    compose_pixels_reset();
    composer_bytes.store(0, std::memory_order_relaxed);
}

int64_t frame_memory_bytes() {
    return ring_bytes.load(std::memory_order_relaxed) +
           composer_bytes.load(std::memory_order_relaxed);
}

void frame_ring_mark_consumed(int32_t newest) {
    if (newest < 1 || newest > FRAME_SLOTS) return;
    // Stopping at the composer's newest as well keeps a stale argument from marking frames
    // the presentation has not reached, and bounds the walk.
    const int32_t current = ring_newest.load(std::memory_order_acquire);
    int32_t slot = ring_oldest.load(std::memory_order_acquire);
    if (slot == 0) return;
    for (int32_t walked = 0; slot != newest && slot != current && walked < FRAME_SLOTS; ++walked) {
        frame_ring[slot].consumed.store(1, std::memory_order_release);
        slot = ring_next(slot);
    }
}

void compose_frame() {
    // Only a composition that began after display_now asked may complete the switch-off:
    // one already under way may have read the page before the program's last writes, and
    // the frame display_now waits for must show them.
    const bool switch_off_requested = auto_display.load(std::memory_order_acquire) == -1;
    // A page rebuild asked for by the program thread is granted before anything else; the
    // composer then keeps away from the pages until the rebuild has ended.
    const bool pages_stable = display_handshake_answer();
    if (screen_hidden.load(std::memory_order_acquire) != 0) {
        frame_done.store(1, std::memory_order_release);
        return;
    }
    ImageRecord* page = display_page.load(std::memory_order_acquire);
    PageShape shape;
    if (pages_stable && page != nullptr && read_page_shape(*page, &shape)) {
        frame_width.store(shape.frame_width, std::memory_order_release);
        frame_height.store(shape.frame_height, std::memory_order_release);
        release_superseded_frames();
        if (ring_is_full()) {
            // Nothing can be published until the presentation catches up; a pending
            // switch-off of automatic display waits for the frame that can.
            frame_done.store(1, std::memory_order_release);
            return;
        }
        if (shape.text) {
            compose_text_page(*page, shape);
        } else {
            compose_pixel_page(*page, shape);
        }
        composer_bytes.store(compose_text_bytes() + compose_pixels_bytes(),
                             std::memory_order_relaxed);
    }
    display_handshake_answer();
    if (switch_off_requested) {
        int32_t switching_off = -1;
        auto_display.compare_exchange_strong(switching_off, 0, std::memory_order_acq_rel);
    }
    frame_done.store(1, std::memory_order_release);
}

void display_now() {
    if (auto_display.load(std::memory_order_acquire) == 0) {
        compose_frame();
        return;
    }
    auto_display.store(-1, std::memory_order_release);
    while (auto_display.load(std::memory_order_acquire) != 0) {
        if (exit_in_progress.load(std::memory_order_acquire) != 0) park_program_thread();
        // While the window is hidden the housekeeping thread composes nothing and so never
        // completes the switch-off. The request is left pending: the first frame after the
        // window shows again completes it, and until then the program thread does not
        // compose either (automatic display is still not 0), so two threads never compose
        // at once.
        if (screen_hidden.load(std::memory_order_acquire) != 0) return;
        platform_sleep_ms(WAIT_POLL_MS);
    }
}

void auto_display_on() {
    auto_display.store(1, std::memory_order_release);
}

void wait_for_frame() {
    if (auto_display.load(std::memory_order_acquire) == 0) {
        compose_frame();
        return;
    }
    // Every compose_frame ends by setting frame_done, also while the window is hidden or
    // the ring is full, so this wait ends at the next compose tick.
    frame_done.store(0, std::memory_order_release);
    while (frame_done.load(std::memory_order_acquire) == 0) {
        if (exit_in_progress.load(std::memory_order_acquire) != 0) park_program_thread();
        platform_sleep_ms(WAIT_POLL_MS);
    }
}
