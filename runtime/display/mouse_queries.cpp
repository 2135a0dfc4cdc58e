// The program's mouse queries: stepping through the queue and reading the current state
// in the coordinates of the display page.
#include <cmath>

#include "runtime/core/errors.h"
#include "runtime/display/mouse.h"
#include "runtime/display/private/mouse_internals.h"
#include "runtime/display/window.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/images.h"

namespace {

// What one axis of the mapping needs: the presentation's offset, scale and largest window
// coordinate, and the display page's extent along the axis.
struct AxisMapping {
    int32_t offset;
    float scale;
    int32_t max;
    bool text;
    int32_t cells;      // columns or rows of a text page
    int32_t cell_size;  // the cell width or height of a text page
    int32_t page_size;  // the page's extent in pixels
};

enum class Axis { X, Y };

AxisMapping axis_mapping(Axis axis) {
    AxisMapping m{};
    const bool horizontal = axis == Axis::X;
    m.offset = horizontal ? presentation.mouse_offset_x.load() : presentation.mouse_offset_y.load();
    m.scale = horizontal ? presentation.mouse_scale_x.load() : presentation.mouse_scale_y.load();
    m.max = horizontal ? presentation.mouse_max_x.load() : presentation.mouse_max_y.load();
    const ImageRecord* page = display_page.load(std::memory_order_acquire);
    if (page == nullptr) return m;
    m.text = page->text_mode != 0;
    const int32_t extent = horizontal ? page->width : page->height;
    if (m.text) {
        const bool known_font = page->font >= 0 && page->font < FONT_METRIC_ENTRIES;
        m.cell_size =
            known_font ? (horizontal ? font_width[page->font] : font_height[page->font]) : 0;
        if (m.cell_size < 1) m.cell_size = 8;
        m.cells = extent;
        m.page_size = extent * m.cell_size;
    } else {
        m.page_size = extent;
    }
    return m;
}

// A window coordinate on the display page. The pixel under the pointer comes from the
// presentation's mapping, kept inside the drawn frame and the page; on a text page the
// result is the cell's middle, p / cell + 0.5, which rounds (halves to even) to the cell's
// 1-based number except on even cells, where it is nudged by 0.001 towards it.
float page_coordinate(int32_t window, const AxisMapping& m) {
    // Clamped before the conversion, so that no scale can make it overflow.
    const float scaled = (static_cast<float>(window) + static_cast<float>(m.offset)) * m.scale;
    int32_t p = 0;
    if (scaled >= static_cast<float>(m.max))
        p = m.max;
    else if (scaled > 0.0f)
        p = static_cast<int32_t>(scaled);
    if (p < 0) p = 0;
    if (m.page_size > 0 && p >= m.page_size) p = m.page_size - 1;
    if (!m.text) return static_cast<float>(p);
    const int32_t cell = p / m.cell_size + 1;
    float result = static_cast<float>(p / m.cell_size) + 0.5f;
    if (std::nearbyint(result) != static_cast<float>(cell)) result += 0.001f;
    return result;
}

}  // namespace

float mouse_page_x(int32_t window_x) {
    return page_coordinate(window_x, axis_mapping(Axis::X));
}

float mouse_page_y(int32_t window_y) {
    return page_coordinate(window_y, axis_mapping(Axis::Y));
}

float mouse_x() {
    if (error_pending()) return 0;
    return mouse_page_x(mouse_current_state().x);
}

float mouse_y() {
    if (error_pending()) return 0;
    return mouse_page_y(mouse_current_state().y);
}

int32_t mouse_button(int32_t n) {
    if (error_pending()) return 0;
    if (n < 1) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return 0;
    }
    // The program's numbering puts the right button before the middle one.
    constexpr uint32_t BUTTON_BITS[] = {MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE};
    if (n > 3) return 0;
    return (mouse_current_state().buttons & BUTTON_BITS[n - 1]) != 0 ? -1 : 0;
}

int32_t mouse_wheel() {
    if (error_pending()) return 0;
    const uint32_t wheel = mouse_current_state().buttons & (MOUSE_WHEEL_UP | MOUSE_WHEEL_DOWN);
    if (wheel == MOUSE_WHEEL_UP) return -1;
    if (wheel == MOUSE_WHEEL_DOWN) return 1;
    return 0;
}

int32_t mouse_movement_x() {
    if (error_pending()) return 0;
    return mouse_current_state().move_x;
}

int32_t mouse_movement_y() {
    if (error_pending()) return 0;
    return mouse_current_state().move_y;
}

void mouse_move_to(float x, float y) {
    if (error_pending()) return;
    const ImageRecord* page = display_page.load(std::memory_order_acquire);
    if (page == nullptr) return;
    bool inside;
    if (page->text_mode != 0) {
        inside = x >= 0.5f && x <= static_cast<float>(page->width) + 0.5f && y >= 0.5f &&
                 y <= static_cast<float>(page->height) + 0.5f;
    } else {
        // Rounded as the program's conversions round, halves to even; a value that is not
        // a number is outside every page.
        const float rx = std::nearbyint(x);
        const float ry = std::nearbyint(y);
        inside = rx >= 0.0f && rx < static_cast<float>(page->width) && ry >= 0.0f &&
                 ry < static_cast<float>(page->height);
    }
    if (!inside) raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
}

void mouse_show() {}

void mouse_hide() {}
