// Presenting frames: which frame is drawn when, how the window follows the frame's size,
// the switches to and from full screen, and the placement and mouse mapping of a frame.
// The drawing itself and every window-library call go through the backend, so that the
// decisions can be checked without a window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/lifecycle.h"
#include "runtime/display/frames.h"
#include "runtime/display/window.h"

PresentationState presentation;

namespace {

const PresentationBackend* backend = &freeglut_presentation_backend;

// What the window shows can no longer be trusted: the next draw is whole.
void forget_kept_picture() {
    presentation.picture_generation = 0;
    presentation.picture_width = 0;
    presentation.picture_height = 0;
}

void apply_mouse_mapping(const FramePlacement& placement) {
    presentation.mouse_offset_x = placement.mouse_offset_x;
    presentation.mouse_offset_y = placement.mouse_offset_y;
    presentation.mouse_scale_x = placement.mouse_scale_x;
    presentation.mouse_scale_y = placement.mouse_scale_y;
    presentation.mouse_max_x = placement.mouse_max_x;
    presentation.mouse_max_y = placement.mouse_max_y;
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
    const float window_aspect = static_cast<float>(presentation.window_width) /
                                static_cast<float>(presentation.window_height);
    if (window_aspect == presentation.kept_aspect || window_aspect == presentation.frame_aspect)
        return;
    int32_t width = presentation.window_width;
    int32_t height = presentation.window_height;
    const bool width_kept = presentation.previous_window_width == presentation.window_width;
    const bool height_kept = presentation.previous_window_height == presentation.window_height;
    if (width_kept) {
        height = presentation.window_height;
        width = static_cast<int32_t>(static_cast<float>(height) * presentation.frame_aspect);
    }
    if (height_kept) {
        width = presentation.window_width;
        height = static_cast<int32_t>(static_cast<float>(width) / presentation.frame_aspect);
    }
    if (!width_kept && !height_kept) {
        const int32_t width_change =
            std::abs(presentation.window_width - presentation.previous_window_width);
        const int32_t height_change =
            std::abs(presentation.window_height - presentation.previous_window_height);
        if (height_change < width_change) {
            width = presentation.window_width;
            height = static_cast<int32_t>(static_cast<float>(width) / presentation.frame_aspect);
        } else {
            height = presentation.window_height;
            width = static_cast<int32_t>(static_cast<float>(height) * presentation.frame_aspect);
        }
    }
    presentation.kept_aspect = static_cast<float>(width) / static_cast<float>(height);
    presentation.reshape_pending = 1;
    backend->reshape_window(width, height);
    backend->post_redisplay();
}

// Makes the window follow the frame's size; true when the frame must not be drawn yet
// because the window was asked to change size first.
bool window_follows_frame(const FrameSlot& frame) {
    presentation.frame_aspect = static_cast<float>(frame.width) / static_cast<float>(frame.height);
    const bool changed = frame.width != presentation.last_frame_width ||
                         frame.height != presentation.last_frame_height;
    presentation.last_frame_width = frame.width;
    presentation.last_frame_height = frame.height;
    if (presentation.resize_mode.load(std::memory_order_acquire) != RESIZE_OFF) {
        keep_window_aspect();
        return false;
    }
    const bool differs =
        frame.width != presentation.window_width || frame.height != presentation.window_height;
    if (differs && (presentation.resize_locked.load(std::memory_order_acquire) == 1 || changed)) {
        backend->reshape_window(frame.width, frame.height);
        backend->post_redisplay();
        presentation.reshape_pending = 1;
        return true;
    }
    return false;
}

void enter_full_screen(int32_t request, int32_t width, int32_t height) {
    if (presentation.fullscreen_state.load(std::memory_order_acquire) == FULLSCREEN_OFF) {
        presentation.saved_window_id = backend->current_window();
    }
    backend->enter_game_mode();
    presentation.target_width = width;
    presentation.target_height = height;
    backend->register_callbacks();
    presentation.fullscreen_state.store(request, std::memory_order_release);
    presentation.fullscreen_request.store(FULLSCREEN_NO_REQUEST, std::memory_order_release);
}

// Honours a pending full-screen request; true when a transition happened, after which
// nothing is drawn in this call.
bool full_screen_transition(const FrameSlot& frame, int32_t request) {
    // Each side of the switch draws in a window, and a graphics context, of its own.
    forget_kept_picture();
    if (request == FULLSCREEN_OFF) {
        backend->leave_game_mode(presentation.saved_window_id);
        backend->register_callbacks();
        presentation.fullscreen_state.store(FULLSCREEN_OFF, std::memory_order_release);
        presentation.fullscreen_request.store(FULLSCREEN_NO_REQUEST, std::memory_order_release);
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
        presentation.fullscreen_kind = request;
        return true;
    }
    presentation.fullscreen_state.store(FULLSCREEN_OFF, std::memory_order_release);
    presentation.fullscreen_request.store(FULLSCREEN_NO_REQUEST, std::memory_order_release);
    return false;
}

// Where the frame goes and how it is drawn, with the mouse mapping to match.
DrawPlan plan_drawing(const FrameSlot& frame) {
    DrawPlan plan;
    plan.windowed = presentation.fullscreen_state.load(std::memory_order_acquire) == FULLSCREEN_OFF;
    if (plan.windowed) {
        presentation.target_width = presentation.window_width;
        presentation.target_height = presentation.window_height;
    }
    plan.target_width = presentation.target_width;
    plan.target_height = presentation.target_height;
    presentation.bar_kind = BARS_NONE;
    if (presentation.fullscreen_kind == FULLSCREEN_KEEP_ASPECT) {
        plan.placement = place_frame_with_bars(frame.width, frame.height, presentation.target_width,
                                               presentation.target_height);
        presentation.bar_kind = plan.placement.bar_kind;
    }
    const int32_t mode = presentation.resize_mode.load(std::memory_order_acquire);
    if (presentation.fullscreen_kind != FULLSCREEN_OFF || mode != RESIZE_OFF) {
        plan.path = DrawPath::TEXTURE;
        plan.smooth = plan.windowed
                          ? mode == RESIZE_SMOOTH
                          : presentation.fullscreen_smooth.load(std::memory_order_acquire) != 0;
        if (presentation.fullscreen_kind != FULLSCREEN_KEEP_ASPECT ||
            presentation.bar_kind == BARS_NONE) {
            plan.placement = stretched_placement(
                frame.width, frame.height, presentation.target_width, presentation.target_height);
        }
    } else {
        plan.path = DrawPath::PIXELS;
        plan.placement = FramePlacement{};
        plan.placement.mouse_max_x = frame.width - 1;
        plan.placement.mouse_max_y = frame.height - 1;
    }
    apply_mouse_mapping(plan.placement);
    // Every row is drawn and the whole buffer swapped, unless the window can show part of
    // a buffer and still shows, as a window of its own, the frame the changed rows were
    // counted against: then only those rows are drawn and shown.
    plan.rows = RowBand{0, frame.height};
    if (plan.path == DrawPath::PIXELS && plan.windowed &&
        (suspended.load(std::memory_order_acquire) & 1) == 0 && backend->rows_showable()) {
        const RowBand changed =
            frame_rows_changed_since(frame, presentation.picture_generation,
                                     presentation.picture_width, presentation.picture_height);
        if (!(changed == plan.rows)) {
            plan.rows = changed;
            plan.rows_only = true;
        }
    }
    if (plan.path == DrawPath::PIXELS && plan.windowed) {
        presentation.picture_generation = frame.generation;
        presentation.picture_width = frame.width;
        presentation.picture_height = frame.height;
    } else {
        forget_kept_picture();
    }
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
        placement.bar_kind = BARS_LEFT_RIGHT;
        placement.mouse_offset_x = -placement.x0;
        placement.mouse_scale_x = static_cast<float>(frame_w) / static_cast<float>(drawn_width);
        placement.mouse_max_x = drawn_width - 1;
    } else {
        const auto drawn_height = static_cast<int32_t>(static_cast<float>(target_w) / aspect);
        placement.y0 = target_h / 2 - drawn_height / 2;
        placement.y1 = placement.y0 + drawn_height;
        placement.bar_kind = BARS_TOP_BOTTOM;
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
           presentation.fullscreen_request.load(std::memory_order_acquire) !=
               FULLSCREEN_NO_REQUEST ||
           presentation.force_redraw != 0;
}

void present_frame() {
    if (ring_oldest.load(std::memory_order_acquire) == 0) return;
    const int32_t newest = ring_newest.load(std::memory_order_acquire);
    frame_ring_mark_consumed(newest);
    const FrameSlot& frame = frame_ring[newest];
    // An empty frame has no aspect and nothing to show; the composer never publishes one.
    if (frame.width <= 0 || frame.height <= 0) return;
    const int32_t request = presentation.fullscreen_request.load(std::memory_order_acquire);
    if (frame.shown.load(std::memory_order_acquire) != 0 && request == FULLSCREEN_NO_REQUEST &&
        presentation.force_redraw == 0) {
        return;
    }
    if (presentation.force_redraw > 0) --presentation.force_redraw;
    if (presentation.fullscreen_state.load(std::memory_order_acquire) == FULLSCREEN_OFF &&
        request == FULLSCREEN_NO_REQUEST) {
        if (window_follows_frame(frame)) return;
    }
    if (presentation.reshape_pending == 0 && request != FULLSCREEN_NO_REQUEST) {
        if (full_screen_transition(frame, request)) return;
    }
    frame_ring[newest].shown.store(1, std::memory_order_release);
    const DrawPlan plan = plan_drawing(frame);
    backend->draw(frame, plan);
    frame_ring_mark_consumed(ring_newest.load(std::memory_order_acquire));
    // While the program is held the window keeps the picture from before, which is then
    // older than the kept picture: the first frame shown afterwards is shown whole.
    if ((suspended.load(std::memory_order_acquire) & 1) != 0) {
        forget_kept_picture();
    } else if (plan.rows_only) {
        backend->show_rows(frame, plan);
    } else {
        backend->swap_buffers();
    }
}

void on_reshape(int32_t width, int32_t height) {
    presentation.resize_event_width.store(width, std::memory_order_release);
    presentation.resize_event_height.store(height, std::memory_order_release);
    presentation.resize_event.store(-1, std::memory_order_release);
    presentation.previous_window_width = presentation.window_width;
    presentation.previous_window_height = presentation.window_height;
    presentation.window_width = width;
    presentation.window_height = height;
    presentation.reshape_pending = 0;
    presentation.force_redraw = REDRAWS_AFTER_RESHAPE;
    forget_kept_picture();
}

void on_picture_lost() {
    forget_kept_picture();
    presentation.force_redraw = std::max(presentation.force_redraw, 1);
}

void window_seam_backend(const PresentationBackend* replacement) {
    backend = replacement != nullptr ? replacement : &freeglut_presentation_backend;
}

void presentation_state_reset() {
    // Member by member: the shared words are atomics, which a fresh state cannot be
    // copied over.
    const PresentationState fresh_values;
    PresentationState& p = presentation;
    p.window_width = p.previous_window_width = p.last_frame_width = p.target_width =
        fresh_values.window_width;
    p.window_height = p.previous_window_height = p.last_frame_height = p.target_height =
        fresh_values.window_height;
    p.frame_aspect = p.kept_aspect = fresh_values.frame_aspect;
    p.reshape_pending = fresh_values.reshape_pending;
    p.force_redraw = fresh_values.force_redraw;
    p.resize_locked.store(fresh_values.resize_locked.load());
    p.resize_mode.store(RESIZE_OFF);
    p.resize_event.store(0);
    p.resize_event_width.store(0);
    p.resize_event_height.store(0);
    p.fullscreen_request.store(FULLSCREEN_NO_REQUEST);
    p.fullscreen_state.store(FULLSCREEN_OFF);
    p.fullscreen_kind = FULLSCREEN_OFF;
    p.fullscreen_smooth.store(0);
    p.saved_window_id = 0;
    p.bar_kind = BARS_NONE;
    p.mouse_offset_x.store(fresh_values.mouse_offset_x.load());
    p.mouse_offset_y.store(fresh_values.mouse_offset_y.load());
    p.mouse_scale_x.store(fresh_values.mouse_scale_x.load());
    p.mouse_scale_y.store(fresh_values.mouse_scale_y.load());
    p.mouse_max_x.store(fresh_values.mouse_max_x.load());
    p.mouse_max_y.store(fresh_values.mouse_max_y.load());
    forget_kept_picture();
}
