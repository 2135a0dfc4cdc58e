// Presenting frames: which frame is drawn when, how the window follows the frame's size,
// the switches to and from full screen, and the placement and mouse mapping of a frame.
// The drawing itself and every window-library call go through the backend, so that the
// decisions can be checked without a window.
#include <cstdio>
#include <cstdlib>

#include "runtime/core/lifecycle.h"
#include "runtime/display/frames.h"
#include "runtime/display/window.h"

int32_t window_width = 640;
int32_t window_height = 400;
int32_t previous_window_width = 640;
int32_t previous_window_height = 400;
int32_t last_frame_width = 640;
int32_t last_frame_height = 400;
float frame_aspect = 1.6f;
float kept_aspect = 1.6f;
int32_t reshape_pending = 1;
int32_t force_redraw = 0;
std::atomic<int32_t> resize_locked{1};
std::atomic<int32_t> resize_mode{0};
std::atomic<int32_t> resize_event{0};
std::atomic<int32_t> resize_event_width{0};
std::atomic<int32_t> resize_event_height{0};
std::atomic<int32_t> fullscreen_request{-1};
std::atomic<int32_t> fullscreen_state{0};
int32_t fullscreen_kind = 0;
std::atomic<int32_t> fullscreen_smooth{0};
int32_t saved_window_id = 0;
int32_t target_width = 640;
int32_t target_height = 400;
int32_t bar_kind = 0;

int32_t mouse_offset_x = 0;
int32_t mouse_offset_y = 0;
float mouse_scale_x = 1.0f;
float mouse_scale_y = 1.0f;
int32_t mouse_max_x = 639;
int32_t mouse_max_y = 399;

namespace {

const PresentationBackend* backend = &freeglut_presentation_backend;

// The full-screen request that asks to keep the frame's aspect with bars.
constexpr int32_t FULLSCREEN_KEEP_ASPECT = 2;

void apply_mouse_mapping(const FramePlacement& placement) {
    mouse_offset_x = placement.mouse_offset_x;
    mouse_offset_y = placement.mouse_offset_y;
    mouse_scale_x = placement.mouse_scale_x;
    mouse_scale_y = placement.mouse_scale_y;
    mouse_max_x = placement.mouse_max_x;
    mouse_max_y = placement.mouse_max_y;
}

// The placement of a frame stretched over the whole target.
FramePlacement stretched_placement(int32_t frame_w, int32_t frame_h, int32_t target_w,
                                   int32_t target_h) {
    FramePlacement placement;
    placement.mouse_scale_x = static_cast<float>(frame_w) / static_cast<float>(target_w);
    placement.mouse_scale_y = static_cast<float>(frame_h) / static_cast<float>(target_h);
    placement.mouse_max_x = target_w - 1;
    placement.mouse_max_y = target_h - 1;
    return placement;
}

// "<width>x<height>:32", built in a plain buffer: this runs on the window thread, which
// must not touch the program thread's strings.
void game_mode_text(char (&text)[32], int32_t width, int32_t height) {
    std::snprintf(text, sizeof text, "%dx%d:32", width, height);
}

// In a resize mode the window keeps the frame's aspect: after the user changed the size,
// the dimension that changed (or changed more) stays and the other follows the aspect.
void keep_window_aspect() {
    const float window_aspect =
        static_cast<float>(window_width) / static_cast<float>(window_height);
    if (window_aspect == kept_aspect || window_aspect == frame_aspect) return;
    int32_t width = window_width;
    int32_t height = window_height;
    const bool width_kept = previous_window_width == window_width;
    const bool height_kept = previous_window_height == window_height;
    if (width_kept) {
        height = window_height;
        width = static_cast<int32_t>(static_cast<float>(height) * frame_aspect);
    }
    if (height_kept) {
        width = window_width;
        height = static_cast<int32_t>(static_cast<float>(width) / frame_aspect);
    }
    if (!width_kept && !height_kept) {
        const int32_t width_change = std::abs(window_width - previous_window_width);
        const int32_t height_change = std::abs(window_height - previous_window_height);
        if (height_change < width_change) {
            width = window_width;
            height = static_cast<int32_t>(static_cast<float>(width) / frame_aspect);
        } else {
            height = window_height;
            width = static_cast<int32_t>(static_cast<float>(height) * frame_aspect);
        }
    }
    kept_aspect = static_cast<float>(width) / static_cast<float>(height);
    reshape_pending = 1;
    backend->reshape_window(width, height);
    backend->post_redisplay();
}

// Makes the window follow the frame's size; true when the frame must not be drawn yet
// because the window was asked to change size first.
bool window_follows_frame(const FrameSlot& frame) {
    frame_aspect = static_cast<float>(frame.width) / static_cast<float>(frame.height);
    const bool changed = frame.width != last_frame_width || frame.height != last_frame_height;
    last_frame_width = frame.width;
    last_frame_height = frame.height;
    if (resize_mode.load(std::memory_order_acquire) != 0) {
        keep_window_aspect();
        return false;
    }
    const bool differs = frame.width != window_width || frame.height != window_height;
    if (differs && (resize_locked.load(std::memory_order_acquire) == 1 || changed)) {
        backend->reshape_window(frame.width, frame.height);
        backend->post_redisplay();
        reshape_pending = 1;
        return true;
    }
    return false;
}

void enter_full_screen(int32_t request, int32_t width, int32_t height) {
    if (fullscreen_state.load(std::memory_order_acquire) == 0) {
        saved_window_id = backend->current_window();
    }
    backend->enter_game_mode();
    target_width = width;
    target_height = height;
    backend->register_callbacks();
    fullscreen_state.store(request, std::memory_order_release);
    fullscreen_request.store(-1, std::memory_order_release);
}

// Honours a pending full-screen request; true when a transition happened, after which
// nothing is drawn in this call.
bool full_screen_transition(const FrameSlot& frame, int32_t request) {
    if (request == 0) {
        backend->leave_game_mode(saved_window_id);
        backend->register_callbacks();
        fullscreen_state.store(0, std::memory_order_release);
        fullscreen_request.store(-1, std::memory_order_release);
        return true;
    }
    char mode[32];
    game_mode_text(mode, frame.width, frame.height);
    if (backend->game_mode_possible(mode)) {
        enter_full_screen(request, frame.width, frame.height);
        return true;
    }
    int32_t screen_width = 0;
    int32_t screen_height = 0;
    backend->screen_size(&screen_width, &screen_height);
    game_mode_text(mode, screen_width, screen_height);
    if (backend->game_mode_possible(mode)) {
        enter_full_screen(request, screen_width, screen_height);
        fullscreen_kind = request;
        return true;
    }
    fullscreen_state.store(0, std::memory_order_release);
    fullscreen_request.store(-1, std::memory_order_release);
    return false;
}

// Where the frame goes and how it is drawn, with the mouse mapping to match.
DrawPlan plan_drawing(const FrameSlot& frame) {
    DrawPlan plan;
    plan.windowed = fullscreen_state.load(std::memory_order_acquire) == 0;
    if (plan.windowed) {
        target_width = window_width;
        target_height = window_height;
    }
    plan.target_width = target_width;
    plan.target_height = target_height;
    bar_kind = 0;
    if (fullscreen_kind == FULLSCREEN_KEEP_ASPECT) {
        plan.placement =
            place_frame_with_bars(frame.width, frame.height, target_width, target_height);
        bar_kind = plan.placement.bar_kind;
    }
    const int32_t mode = resize_mode.load(std::memory_order_acquire);
    if (fullscreen_kind != 0 || mode != 0) {
        plan.path = DrawPath::texture;
        plan.smooth =
            plan.windowed ? mode == 2 : fullscreen_smooth.load(std::memory_order_acquire) != 0;
        if (fullscreen_kind != FULLSCREEN_KEEP_ASPECT || bar_kind == 0) {
            plan.placement =
                stretched_placement(frame.width, frame.height, target_width, target_height);
        }
    } else {
        plan.path = DrawPath::pixels;
        plan.placement = FramePlacement{};
        plan.placement.mouse_max_x = frame.width - 1;
        plan.placement.mouse_max_y = frame.height - 1;
    }
    apply_mouse_mapping(plan.placement);
    return plan;
}

}  // namespace

FramePlacement place_frame_with_bars(int32_t frame_w, int32_t frame_h, int32_t target_w,
                                     int32_t target_h) {
    FramePlacement placement = stretched_placement(frame_w, frame_h, target_w, target_h);
    const float screen_aspect = static_cast<float>(target_w) / static_cast<float>(target_h);
    const float aspect = static_cast<float>(frame_w) / static_cast<float>(frame_h);
    if (screen_aspect == aspect) return placement;
    placement.x1 = target_w;
    placement.y1 = target_h;
    if (screen_aspect > aspect) {
        const auto drawn_width = static_cast<int32_t>(static_cast<float>(target_h) * aspect);
        placement.x0 = target_w / 2 - drawn_width / 2;
        placement.x1 = placement.x0 + drawn_width;
        placement.bar_kind = 1;
        placement.mouse_offset_x = -placement.x0;
        placement.mouse_scale_x = static_cast<float>(frame_w) / static_cast<float>(drawn_width);
        placement.mouse_max_x = drawn_width - 1;
    } else {
        const auto drawn_height = static_cast<int32_t>(static_cast<float>(target_w) / aspect);
        placement.y0 = target_h / 2 - drawn_height / 2;
        placement.y1 = placement.y0 + drawn_height;
        placement.bar_kind = 2;
        placement.mouse_offset_y = -placement.y0;
        placement.mouse_scale_y = static_cast<float>(frame_h) / static_cast<float>(drawn_height);
        placement.mouse_max_y = drawn_height - 1;
    }
    return placement;
}

bool presentation_has_work() {
    if (ring_oldest.load(std::memory_order_acquire) == 0) return false;
    const int32_t newest = ring_newest.load(std::memory_order_acquire);
    return frame_ring[newest].shown.load(std::memory_order_acquire) == 0 ||
           fullscreen_request.load(std::memory_order_acquire) != -1 || force_redraw != 0;
}

void present_frame() {
    if (ring_oldest.load(std::memory_order_acquire) == 0) return;
    const int32_t newest = ring_newest.load(std::memory_order_acquire);
    frame_ring_mark_consumed(newest);
    const FrameSlot& frame = frame_ring[newest];
    // An empty frame has no aspect and nothing to show; the composer never publishes one.
    if (frame.width <= 0 || frame.height <= 0) return;
    const int32_t request = fullscreen_request.load(std::memory_order_acquire);
    if (frame.shown.load(std::memory_order_acquire) != 0 && request == -1 && force_redraw == 0) {
        return;
    }
    if (force_redraw > 0) --force_redraw;
    if (fullscreen_state.load(std::memory_order_acquire) == 0 && request == -1) {
        if (window_follows_frame(frame)) return;
    }
    if (reshape_pending == 0 && request != -1) {
        if (full_screen_transition(frame, request)) return;
    }
    frame_ring[newest].shown.store(1, std::memory_order_release);
    const DrawPlan plan = plan_drawing(frame);
    backend->draw(frame, plan);
    frame_ring_mark_consumed(ring_newest.load(std::memory_order_acquire));
    // While the program is held the window keeps the picture from before.
    if ((suspended.load(std::memory_order_acquire) & 1) == 0) backend->swap_buffers();
}

void on_reshape(int32_t width, int32_t height) {
    resize_event_width.store(width, std::memory_order_release);
    resize_event_height.store(height, std::memory_order_release);
    resize_event.store(-1, std::memory_order_release);
    previous_window_width = window_width;
    previous_window_height = window_height;
    window_width = width;
    window_height = height;
    reshape_pending = 0;
    force_redraw = REDRAWS_AFTER_RESHAPE;
}

void window_seam_backend(const PresentationBackend* replacement) {
    backend = replacement != nullptr ? replacement : &freeglut_presentation_backend;
}

void presentation_state_reset() {
    window_width = previous_window_width = last_frame_width = target_width = 640;
    window_height = previous_window_height = last_frame_height = target_height = 400;
    frame_aspect = kept_aspect = 1.6f;
    reshape_pending = 1;
    force_redraw = 0;
    resize_locked.store(1, std::memory_order_release);
    resize_mode.store(0, std::memory_order_release);
    resize_event.store(0, std::memory_order_release);
    resize_event_width.store(0, std::memory_order_release);
    resize_event_height.store(0, std::memory_order_release);
    fullscreen_request.store(-1, std::memory_order_release);
    fullscreen_state.store(0, std::memory_order_release);
    fullscreen_kind = 0;
    fullscreen_smooth.store(0, std::memory_order_release);
    saved_window_id = 0;
    bar_kind = 0;
    apply_mouse_mapping(FramePlacement{});
    mouse_max_x = 639;
    mouse_max_y = 399;
}
