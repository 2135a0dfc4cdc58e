// The window: its creation, the window library's callbacks, the window-procedure hook and
// the freeglut and OpenGL backend that present_frame draws through.
#include "runtime/display/window.h"

#include <algorithm>

#include "runtime/core/lifecycle.h"
#include "runtime/display/frames.h"
#include "runtime/display/mouse.h"
#include "runtime/input/keyboard.h"
#include "runtime/platform/opengl.h"
#include "runtime/platform/thread.h"
#include "runtime/platform/window_system.h"

namespace {

constexpr int32_t INITIAL_WINDOW_WIDTH = 1024;
constexpr int32_t INITIAL_WINDOW_HEIGHT = 552;
constexpr unsigned int REDISPLAY_PERIOD_MS = 8;
// Without a window the loop only answers full-screen requests, often enough that a
// program asking twice does not notice.
constexpr int32_t HEADLESS_POLL_MS = 16;

std::atomic<WindowEventObserver> observer{nullptr};

void observe(const char* what, int32_t a, int32_t b, int32_t c) {
    const WindowEventObserver seen = observer.load(std::memory_order_acquire);
    if (seen != nullptr) seen(what, a, b, c);
}

// ---------------------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------------------

void redisplay_timer(int /*value*/) {
    platform_window_fork_point();
    apply_window_requests();
    // The key intake lives on this thread; lock toggles the housekeeping poll found are
    // taken in here.
    keyboard_follow_lock_keys();
    // An unchanged screen costs no drawing, and not even a pass through the window
    // library's redisplay, which makes the drawing context current each time.
    if (presentation_has_work()) glutPostRedisplay();
    glutTimerFunc(REDISPLAY_PERIOD_MS, redisplay_timer, 0);
}

// The modifier state belongs to the event being delivered, so it is read in the callback.
KeyModifiers event_modifiers() {
    const int modifiers = glutGetModifiers();
    return {(modifiers & GLUT_ACTIVE_SHIFT) != 0, (modifiers & GLUT_ACTIVE_CTRL) != 0};
}

void on_key_down(unsigned char key, int /*x*/, int /*y*/) {
    observe("char", key, 1, 0);
    normalize_char_key(key & 0xFF, KeyDirection::PRESSED, event_modifiers());
}

void on_key_up(unsigned char key, int /*x*/, int /*y*/) {
    observe("char", key, -1, 0);
    normalize_char_key(key & 0xFF, KeyDirection::RELEASED, event_modifiers());
}

void on_special_down(int key, int /*x*/, int /*y*/) {
    observe("special", key, 1, 0);
    normalize_special_key(key, KeyDirection::PRESSED);
}

void on_special_up(int key, int /*x*/, int /*y*/) {
    observe("special", key, -1, 0);
    normalize_special_key(key, KeyDirection::RELEASED);
}

void on_mouse_button(int button, int state, int x, int y) {
    if (state == GLUT_DOWN) {
        mouse_button_down(button, x, y);
    } else if (state == GLUT_UP) {
        mouse_button_up(button, x, y);
    }
}

void on_passive_motion(int x, int y) {
    platform_window_request_raw_motion();
    mouse_move(x, y);
}

void on_wheel(int /*wheel*/, int direction, int x, int y) {
    if (direction == 0) return;
    const int32_t button = direction > 0 ? 4 : 5;
    mouse_button_down(button, x, y);
    mouse_button_up(button, x, y);
}

// ---------------------------------------------------------------------------------------
// Window-system notifications
// ---------------------------------------------------------------------------------------

void close_requested() {
    window_event_hook(WINDOW_HOOK_CLOSE, 0, 0);
}

void hooked_key(HookedKey key, int32_t direction) {
    switch (key) {
        case HookedKey::PAUSE:
            window_event_hook(WINDOW_HOOK_KEY, KEY_PAUSE, direction);
            return;
        case HookedKey::BREAK_KEY:
            window_event_hook(WINDOW_HOOK_KEY, KEY_BREAK, direction);
            return;
        case HookedKey::SCROLL_LOCK:
            window_event_hook(WINDOW_HOOK_KEY, KEY_SCROLL_LOCK, direction);
            return;
        default:
            break;
    }
    // Ordinary keys the window library would have reported wrongly: the intake takes
    // their codes directly, and the held modifiers give them their Ctrl or Shift values.
    const int32_t code = key == HookedKey::ENTER ? 13 : key == HookedKey::TAB ? 9 : 8;
    observe("char", code, direction, 0);
    if (direction > 0) {
        key_down(code);
    } else {
        key_up(code);
    }
}

void modifiers_at_key(bool shift, bool ctrl, bool alt) {
    keyboard_release_lost_modifiers({shift, ctrl, alt});
}

void raw_motion(int32_t dx, int32_t dy) {
    window_event_hook(WINDOW_HOOK_RAW_MOTION, dx, dy);
}

// ---------------------------------------------------------------------------------------
// The freeglut and OpenGL backend
// ---------------------------------------------------------------------------------------

void reshape_window(int32_t width, int32_t height) {
    // The limits go first: a window manager holds a window to its size hints.
    platform_window_fix_size(width, height);
    glutReshapeWindow(width, height);
}

void post_redisplay() {
    glutPostRedisplay();
}

bool game_mode_possible(const char* mode_text) {
    glutGameModeString(mode_text);
    return glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) != 0;
}

void enter_game_mode() {
    glutEnterGameMode();
}

void leave_game_mode(int32_t saved_window) {
    glutLeaveGameMode();
    glutSetWindow(saved_window);
}

int32_t current_window() {
    return glutGetWindow();
}

void screen_size(int32_t* width, int32_t* height) {
    *width = glutGet(GLUT_SCREEN_WIDTH);
    *height = glutGet(GLUT_SCREEN_HEIGHT);
}

// Projection and model-view over the target with y growing downwards.
void target_projection(const DrawPlan& plan) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, plan.target_width, 0.0, plan.target_height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(1.0f, -1.0f, 1.0f);
    glTranslatef(0.0f, static_cast<float>(-plan.target_height), 0.0f);
}

void draw_texture(const FrameSlot& frame, const DrawPlan& plan) {
    static GLuint texture = 0;
    if (texture == 0) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width, frame.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 frame.pixels);
    target_projection(plan);
    glViewport(0, 0, plan.target_width, plan.target_height);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, plan.smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const FramePlacement& placement = plan.placement;
    float x0 = 0.0f;
    float y0 = 0.0f;
    auto x1 = static_cast<float>(plan.target_width);
    auto y1 = static_cast<float>(plan.target_height);
    if (placement.bar_kind != BARS_NONE) {
        x0 = static_cast<float>(placement.x0);
        y0 = static_cast<float>(placement.y0);
        x1 = static_cast<float>(placement.x1);
        y1 = static_cast<float>(placement.y1);
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x0, y0);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x1, y0);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x1, y1);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x0, y1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

// The frame one to one at the top left of the client area, in one pixel transfer: the
// rows the plan names, which are all of them unless the window keeps the rest.
void draw_pixels(const FrameSlot& frame, const DrawPlan& plan) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, presentation.window_width, presentation.window_height);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0.0, presentation.window_width, presentation.window_height, 0.0, -1.0, 1.0);
    glRasterPos2i(0, plan.rows.first);
    glPixelZoom(1.0f, -1.0f);
    glDrawPixels(frame.width, plan.rows.end - plan.rows.first, GL_BGRA, GL_UNSIGNED_BYTE,
                 frame.pixels + static_cast<size_t>(plan.rows.first) * frame.width);
}

void filled_rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    glBegin(GL_QUADS);
    glVertex2i(x0, y0);
    glVertex2i(x1, y0);
    glVertex2i(x1, y1);
    glVertex2i(x0, y1);
    glEnd();
}

void draw_bars(const DrawPlan& plan) {
    const FramePlacement& p = plan.placement;
    target_projection(plan);
    glColor3f(0.0f, 0.0f, 0.0f);
    if (p.bar_kind == BARS_LEFT_RIGHT) {
        filled_rectangle(0, p.y0, p.x0, p.y1);
        filled_rectangle(p.x1, p.y0, plan.target_width, p.y1);
    } else {
        filled_rectangle(p.x0, 0, p.x1, p.y0);
        filled_rectangle(p.x0, p.y1, p.x1, plan.target_height);
    }
    glColor3f(1.0f, 1.0f, 1.0f);
}

void draw(const FrameSlot& frame, const DrawPlan& plan) {
    // Whatever another user of the context left switched on would tint or hide the frame.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    if (plan.rows_only) {
        // Only the changed rows are drawn and only they are shown. Nothing is cleared: the
        // pixel transfer covers every shown pixel, and the depth buffer is never used.
        draw_pixels(frame, plan);
        return;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (plan.path == DrawPath::TEXTURE) {
        draw_texture(frame, plan);
    } else {
        draw_pixels(frame, plan);
    }
    if (plan.placement.bar_kind != BARS_NONE) draw_bars(plan);
}

void swap_buffers() {
    glutSwapBuffers();
}

bool rows_showable() {
    return platform_window_rows_showable();
}

void show_rows(const FrameSlot& frame, const DrawPlan& plan) {
    if (plan.rows.first == plan.rows.end) return;
    // Beside and below the frame the window keeps the black of the last whole draw.
    platform_window_show_rows(0, presentation.window_height - plan.rows.end,
                              std::min(frame.width, presentation.window_width),
                              plan.rows.end - plan.rows.first);
}

// Without a display there is no window: start-up's flags stay as they are, except that no
// key will ever come, and the program runs on with its boxes on standard error. A full-screen
// request is answered the way a display that can take no full-screen mode answers it, so that its
// statement never waits for a window that will not come. Every frame is passed over as a window
// would pass over it once shown, so the composer keeps releasing frames and never finds the ring
// full (a full ring would hold the manual-display statement for good).
[[noreturn]] void run_without_window() {
    keyboard_absent.store(1, std::memory_order_release);
    platform_wake_sleepers();
    for (;;) {
        platform_window_fork_point();
        keyboard_follow_lock_keys();
        frame_ring_mark_consumed(ring_newest.load(std::memory_order_acquire));
        if (presentation.fullscreen_request.load(std::memory_order_acquire) !=
            FULLSCREEN_NO_REQUEST) {
            presentation.fullscreen_state.store(FULLSCREEN_OFF, std::memory_order_release);
            presentation.fullscreen_request.store(FULLSCREEN_NO_REQUEST, std::memory_order_release);
        }
        platform_sleep_ms(HEADLESS_POLL_MS);
    }
}

}  // namespace

const PresentationBackend freeglut_presentation_backend = {
    reshape_window,  post_redisplay,     game_mode_possible,
    enter_game_mode, leave_game_mode,    current_window,
    screen_size,     register_callbacks, draw,
    swap_buffers,    rows_showable,      show_rows,
};

void register_callbacks() {
    glutDisplayFunc(present_frame);
    // The timer belongs to the process, not to a window: it is started once, or every
    // switch to or from full screen would add another 8 ms chain.
    static bool timer_started = false;
    if (!timer_started) {
        timer_started = true;
        glutTimerFunc(REDISPLAY_PERIOD_MS, redisplay_timer, 0);
    }
    glutKeyboardFunc(on_key_down);
    glutKeyboardUpFunc(on_key_up);
    glutSpecialFunc(on_special_down);
    glutSpecialUpFunc(on_special_up);
    glutMouseFunc(on_mouse_button);
    glutMotionFunc(mouse_move);
    glutPassiveMotionFunc(on_passive_motion);
    glutReshapeFunc(on_reshape);
    glutMouseWheelFunc(on_wheel);
}

void window_event_loop(int argc, char** argv) {
    platform_window_thread_begin();
    if (!platform_display_available()) run_without_window();
    // The window library takes only the program's name: the arguments are the program's
    // command line, and the library would act on some of them (a -display naming no
    // server ends the process) or take them away.
    static char fallback_name[] = "gravewick";
    int window_argc = 1;
    char* window_argv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallback_name, nullptr};
    glutInit(&window_argc, window_argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(INITIAL_WINDOW_WIDTH, INITIAL_WINDOW_HEIGHT);
    glutCreateWindow(window_title_text());
    window_created.store(1, std::memory_order_release);
    platform_window_hooks_install(
        {close_requested, hooked_key, modifiers_at_key, raw_motion, on_picture_lost});
    platform_window_fix_size(INITIAL_WINDOW_WIDTH, INITIAL_WINDOW_HEIGHT);
    register_callbacks();
    glutMainLoop();
}

int32_t window_event_hook(int32_t kind, int32_t a, int32_t b) {
    observe("hook", kind, a, b);
    switch (kind) {
        case WINDOW_HOOK_CLOSE:
            close_request.fetch_or(1, std::memory_order_acq_rel);
            return 0;
        case WINDOW_HOOK_KEY:
            if (a != KEY_PAUSE && a != KEY_BREAK && a != KEY_SCROLL_LOCK) return -1;
            if (b > 0) {
                key_down(a);
            } else {
                key_up(a);
            }
            return 0;
        case WINDOW_HOOK_RAW_MOTION:
            mouse_raw_motion(a, b);
            return 0;
        default:
            return -1;
    }
}

void window_seam_observe(WindowEventObserver seen) {
    observer.store(seen, std::memory_order_release);
}
