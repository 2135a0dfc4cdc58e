// The window: presenting frames with OpenGL in a freeglut window, the window's callbacks
// and hooks, and the statements on the window.
//
// Everything here runs on the window thread inside the window library's event loop,
// except the statements, which the program thread calls. The frame is drawn one window
// pixel per frame pixel: the client area is resized to the frame whenever the two differ.
// Scaling, with optional aspect bars, is used only in full screen and the resize modes.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core/arguments.h"
#include "runtime/display/frames.h"
#include "runtime/input/keyboard.h"

struct StrDesc;

// ---------------------------------------------------------------------------------------
// Presentation state. Window thread only, except the atomics, which the statements on the
// program thread write or read.
// ---------------------------------------------------------------------------------------

// Values of fullscreen_request and fullscreen_state (and of fullscreen_kind).
enum FullscreenRequest : int32_t {
    FULLSCREEN_NO_REQUEST = -1,  // fullscreen_request only: nothing asked for
    FULLSCREEN_OFF = 0,          // leave full screen; in fullscreen_state, windowed
    FULLSCREEN_STRETCHED = 1,    // full screen, the frame stretched over it
    FULLSCREEN_KEEP_ASPECT = 2,  // full screen keeping the frame's aspect with bars
};

// Values of resize_mode: any other value but 0 stretches as RESIZE_KEEP_ASPECT does.
enum ResizeMode : int32_t {
    RESIZE_OFF = 0,          // the window follows the frame's size
    RESIZE_KEEP_ASPECT = 1,  // the frame is stretched over the window, keeping its aspect
    RESIZE_SMOOTH = 2,       // the same with smooth magnification
};

// Where the black bars go when a frame keeps its aspect on a target of another shape.
enum BarKind : int32_t { BARS_NONE = 0, BARS_LEFT_RIGHT = 1, BARS_TOP_BOTTOM = 2 };

// A reshape owes two draws: the GL drawable may keep its old size until the first buffer
// swap after the window changed size, so the first draw can land in a buffer of the old
// size, shifted on screen; the second finds the buffer at its new size.
inline constexpr int32_t REDRAWS_AFTER_RESHAPE = 2;

struct PresentationState {
    int32_t window_width = 640;  // the client size last reported by the reshape callback
    int32_t window_height = 400;
    int32_t previous_window_width = 640;  // the client size before the last reshape
    int32_t previous_window_height = 400;
    int32_t last_frame_width = 640;  // the frame size seen by the previous display call
    int32_t last_frame_height = 400;
    float frame_aspect = 1.6f;    // width / height of the newest frame
    float kept_aspect = 1.6f;     // aspect last imposed on the window in a resize mode
    int32_t reshape_pending = 1;  // a size change was asked for and not yet answered
    int32_t force_redraw = 0;     // draws still owed even if the newest frame was shown
    // 1: the window always returns to the frame size; 0: a window the user resized keeps
    // its size until the frame size changes.
    std::atomic<int32_t> resize_locked{1};
    std::atomic<int32_t> resize_mode{RESIZE_OFF};
    std::atomic<int32_t> resize_event{0};  // -1 after any reshape, with its client size
    std::atomic<int32_t> resize_event_width{0};
    std::atomic<int32_t> resize_event_height{0};
    // Written by the program thread only while FULLSCREEN_NO_REQUEST, set back to it by the
    // display callback once the request is honoured.
    std::atomic<int32_t> fullscreen_request{FULLSCREEN_NO_REQUEST};
    std::atomic<int32_t> fullscreen_state{FULLSCREEN_OFF};  // FULLSCREEN_OFF while windowed
    // The request honoured at the desktop resolution; FULLSCREEN_KEEP_ASPECT selects bars.
    // It stays when full screen is left.
    int32_t fullscreen_kind = FULLSCREEN_OFF;
    std::atomic<int32_t> fullscreen_smooth{0};
    int32_t saved_window_id = 0;  // the normal window, while full screen has its own
    int32_t target_width = 640;   // the area the frame is drawn into
    int32_t target_height = 400;
    BarKind bar_kind = BARS_NONE;
    // The mouse mapping from window to frame coordinates: written here, read by the mouse
    // queries on the program thread, so each word is an atomic of its own. A query that
    // meets a mapping half-way through a change maps one position with a mix of the two.
    std::atomic<int32_t> mouse_offset_x{0};
    std::atomic<int32_t> mouse_offset_y{0};
    std::atomic<float> mouse_scale_x{1.0f};
    std::atomic<float> mouse_scale_y{1.0f};
    std::atomic<int32_t> mouse_max_x{639};
    std::atomic<int32_t> mouse_max_y{399};
    // What the window shows between draws: the generation and size of the frame the pixel
    // path last drew there, so that the next draw sends only the rows changed since.
    // Generation 0 when the window's picture cannot be trusted (at first, after a reshape
    // or a lost picture, while the program is held, in full screen and in the resize modes).
    uint64_t picture_generation = 0;
    int32_t picture_width = 0;
    int32_t picture_height = 0;
};
extern PresentationState presentation;

// Where a frame goes on a target of another size, and the mouse mapping that goes with it.
struct FramePlacement {
    BarKind bar_kind = BARS_NONE;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the drawn rectangle when bar_kind != 0
    int32_t mouse_offset_x = 0, mouse_offset_y = 0;
    float mouse_scale_x = 1.0f, mouse_scale_y = 1.0f;
    int32_t mouse_max_x = 0, mouse_max_y = 0;
};

// The placement of a frame_w x frame_h frame on a target_w x target_h screen keeping the
// frame's aspect with black bars (aspect-keeping full screen).
FramePlacement place_frame_with_bars(int32_t frame_w, int32_t frame_h, int32_t target_w,
                                     int32_t target_h);

// How present_frame draws one frame: the pixel path puts it one to one at the top left of
// the client area; the texture path stretches it over the target, or over the bar
// rectangle when placement.bar_kind is not BARS_NONE, with black bars around it.
enum class DrawPath { PIXELS, TEXTURE };
struct DrawPlan {
    DrawPath path = DrawPath::PIXELS;
    int32_t target_width = 0;  // the drawn area: the client size when windowed
    int32_t target_height = 0;
    bool windowed = true;  // the viewport is the whole client area
    bool smooth = false;   // linear instead of nearest magnification
    FramePlacement placement;
    // Pixel path: the rows of the frame to draw, every row unless rows_only.
    RowBand rows;
    // Only those rows, the ones changed since the frame the window shows, are drawn and
    // shown, and the window keeps the rest, instead of a whole buffer being drawn and
    // swapped. An empty band then draws and shows nothing.
    bool rows_only = false;
};

// What present_frame asks of the window library and the graphics library. The freeglut and
// OpenGL backend is the default; tests put a recorder in its place.
struct PresentationBackend {
    void (*reshape_window)(int32_t width, int32_t height);  // also fixes the size hints
    void (*post_redisplay)();
    bool (*game_mode_possible)(const char* mode_text);  // sets the mode text, then asks
    void (*enter_game_mode)();
    void (*leave_game_mode)(int32_t saved_window);  // and makes saved_window current
    int32_t (*current_window)();
    void (*screen_size)(int32_t* width, int32_t* height);
    void (*register_callbacks)();
    void (*draw)(const FrameSlot& frame, const DrawPlan& plan);  // clear, frame, bars
    void (*swap_buffers)();
    bool (*rows_showable)();  // whether show_rows can show part of the drawn buffer
    void (*show_rows)(const FrameSlot& frame, const DrawPlan& plan);  // shows plan.rows of it
};

// The backend present_frame uses unless a test replaced it: freeglut and OpenGL.
extern const PresentationBackend freeglut_presentation_backend;

// Test seam: present_frame uses backend instead of the window library; null restores it.
void window_seam_backend(const PresentationBackend* backend);

// The presentation state as a fresh window thread starts with it (tests).
void presentation_state_reset();

// ---------------------------------------------------------------------------------------
// The window and its callbacks
// ---------------------------------------------------------------------------------------

// Registers every callback of the current window; again after each change between the
// window and full screen, since full screen has a window of its own.
void register_callbacks();

// The window event loop, run on the first thread once start-up is done: creates the
// window and runs the window library's loop until the process ends. Without a display it
// only sleeps, and the program runs on with its boxes on standard error.
void window_event_loop(int argc, char** argv);

// The display callback: draws the newest frame when it is new, after a reshape or for a
// full-screen request, and makes the window follow the frame's size.
void present_frame();

// Whether present_frame would draw or act now: a frame not yet shown, a full-screen
// request or a forced redraw. The rest of the time a redisplay would only cost.
bool presentation_has_work();

// The reshape callback: records the new client size and forces the next draw.
void on_reshape(int32_t width, int32_t height);

// The window lost part of its picture (it was uncovered or mapped): the next display
// call draws the newest frame whole, even if it was shown.
void on_picture_lost();

// The kinds of window_event_hook.
inline constexpr int32_t WINDOW_HOOK_CLOSE = 1;
inline constexpr int32_t WINDOW_HOOK_KEY = 2;
inline constexpr int32_t WINDOW_HOOK_RAW_MOTION = 3;

// Window-procedure notifications the callbacks do not give: WINDOW_HOOK_CLOSE a close
// request; WINDOW_HOOK_KEY the Pause (100019), Break (100318) or Scroll Lock (100302) key
// going down (b > 0) or up, other codes refused with -1; WINDOW_HOOK_RAW_MOTION raw relative mouse
// motion (a, b) = (dx, dy). Returns 0 when handled, -1 for an unknown kind.
int32_t window_event_hook(int32_t kind, int32_t a, int32_t b);

// Test seam: observer sees every hook call and every key callback before it is acted
// on; what names it ("hook", "char", "special"), for a hook (kind, a, b), for a key
// (key, 1 pressed or -1 released, 0). Null removes it.
using WindowEventObserver = void (*)(const char* what, int32_t a, int32_t b, int32_t c);
void window_seam_observe(WindowEventObserver observer);

// ---------------------------------------------------------------------------------------
// Statements on the window (program thread)
// ---------------------------------------------------------------------------------------

// Window thread: gives the window the title and visibility the program asked for last.
void apply_window_requests();

// Keeps text as the window title and sets it on the window once it exists.
void set_window_title(const StrDesc* text);
// The title the window is created with: the program's title, else "Untitled".
const char* window_title_text();
// Shows the window (permits its creation before it exists); composing resumes.
void show_screen();
// Hides the window; nothing is composed while it is hidden.
void hide_screen();
// Requests full screen: modes 0 and 2 stretched, 1 back to the window, 3 keeping the
// aspect with bars; flags bit 0 smooths magnification. Waits for the previous request to
// be honoured and for one frame first.
void set_fullscreen(int32_t mode, int32_t flags);
// 0 windowed, else the full-screen request that was honoured.
int32_t get_fullscreen();
// Type 1 unlocks the window size, type 2 locks it; both set the resize mode to value.
void set_resize_mode(int32_t type, int32_t value);
// -1 once after each reshape of the window (0 while the size is locked), else 0.
int32_t resize_happened();
// The client size of the last reshape.
int32_t resized_width();
int32_t resized_height();
