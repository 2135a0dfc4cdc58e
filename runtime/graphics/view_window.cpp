// set_view and set_window: the graphics viewport and the window mapping onto it.
//
// The window mapping takes program coordinates to pixels of the viewport: pixel =
// coordinate * scale + offset, then the viewport origin is added. With the y axis upwards
// the smaller y lies on the viewport's bottom row, so the y scale is negative there and the
// stored top corner has the larger y.
#include <algorithm>
#include <cmath>

#include "runtime/core/errors.h"
#include "runtime/graphics/graphics.h"
#include "runtime/graphics/private/drawing.h"
#include "runtime/screen/images.h"
#include "runtime/screen/pixels.h"

namespace {

// Scales and offsets of the window corners stored in page for its current viewport.
void compute_window_mapping(ImageRecord& page) {
    const auto view_width = static_cast<float>(page.view_x2 - page.view_x1);
    const auto view_height = static_cast<float>(page.view_y2 - page.view_y1);
    page.window_scale_x = view_width / (page.window_x2 - page.window_x1);
    page.window_scale_y = view_height / (page.window_y2 - page.window_y1);
    page.window_offset_x = -page.window_x1 * page.window_scale_x;
    const bool upwards = page.window_y1 > page.window_y2;
    page.window_offset_y = upwards ? -page.window_y2 * page.window_scale_y + view_height
                                   : -page.window_y1 * page.window_scale_y;
}

bool on_page(const ImageRecord& page, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < page.width && y < page.height;
}

// The one-pixel frame just outside the viewport, where it lies on the page.
void frame_viewport(ImageRecord& page, uint32_t colour) {
    const int32_t left = page.view_x1 - 1, right = page.view_x2 + 1;
    const int32_t top = page.view_y1 - 1, bottom = page.view_y2 + 1;
    for (int32_t x = left; x <= right; ++x) {
        if (on_page(page, x, top)) store_pixel(page, x, top, colour);
        if (on_page(page, x, bottom)) store_pixel(page, x, bottom, colour);
    }
    for (int32_t y = top + 1; y < bottom; ++y) {
        if (on_page(page, left, y)) store_pixel(page, left, y, colour);
        if (on_page(page, right, y)) store_pixel(page, right, y, colour);
    }
}

}  // namespace

void set_view(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t fill, uint32_t border,
              int32_t presence) {
    ImageRecord* page = graphics_page();
    if (page == nullptr) return;
    if (presence & VIEW_COORDINATES_GIVEN) {
        if (!on_page(*page, x1, y1) || !on_page(*page, x2, y2)) {
            raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
            return;
        }
        page->view_x1 = std::min(x1, x2);
        page->view_x2 = std::max(x1, x2);
        page->view_y1 = std::min(y1, y2);
        page->view_y2 = std::max(y1, y2);
        const bool absolute = presence & VIEW_ABSOLUTE;
        page->view_origin_x = absolute ? 0 : page->view_x1;
        page->view_origin_y = absolute ? 0 : page->view_y1;
        if (page->coord_mode == 0) page->coord_mode = 1;
    } else {
        if (presence != 0) {
            raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
            return;
        }
        page->view_x1 = 0;
        page->view_y1 = 0;
        page->view_x2 = page->width - 1;
        page->view_y2 = page->height - 1;
        page->view_origin_x = 0;
        page->view_origin_y = 0;
        if (page->coord_mode == 1) page->coord_mode = 0;
    }
    page->draw_angle = 0;
    page->draw_scale = 1.0;
    if (page->coord_mode == 2) compute_window_mapping(*page);
    if (presence & VIEW_FILL_GIVEN)
        fill_box(page->window_x1, page->window_y1, page->window_x2, page->window_y2, fill);
    if (presence & VIEW_BORDER_GIVEN) frame_viewport(*page, border);
}

void set_window(float x1, float y1, float x2, float y2, int32_t presence) {
    ImageRecord* page = graphics_page();
    if (page == nullptr) return;
    const bool given = presence & WINDOW_COORDINATES_GIVEN;
    // Corners that are not finite numbers make no mapping; they are refused like equal ones.
    if ((presence & WINDOW_SCREEN_ORIENTATION && !given) ||
        (given && (x1 == x2 || y1 == y2 || !std::isfinite(x1) || !std::isfinite(y1) ||
                   !std::isfinite(x2) || !std::isfinite(y2)))) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const float cursor_x = to_single(physical_x(*page, page->gfx_x));
    const float cursor_y = to_single(physical_y(*page, page->gfx_y));
    if (given) {
        const bool upwards = (presence & WINDOW_SCREEN_ORIENTATION) == 0;
        page->window_x1 = std::min(x1, x2);
        page->window_x2 = std::max(x1, x2);
        page->window_y1 = upwards ? std::max(y1, y2) : std::min(y1, y2);
        page->window_y2 = upwards ? std::min(y1, y2) : std::max(y1, y2);
        compute_window_mapping(*page);
        const bool identity = page->window_scale_x == 1 && page->window_scale_y == 1 &&
                              page->window_offset_x == 0 && page->window_offset_y == 0;
        if (!identity) {
            page->coord_mode = 2;
            page->gfx_x = (cursor_x - page->window_offset_x) / page->window_scale_x;
            page->gfx_y = (cursor_y - page->window_offset_y) / page->window_scale_y;
            return;
        }
    }
    page->window_scale_x = 1;
    page->window_scale_y = 1;
    page->window_offset_x = 0;
    page->window_offset_y = 0;
    page->window_x1 = 0;
    page->window_y1 = 0;
    page->window_x2 = static_cast<float>(page->width - 1);
    page->window_y2 = static_cast<float>(page->height - 1);
    const bool whole_page = page->view_x1 == 0 && page->view_y1 == 0 &&
                            page->view_x2 == page->width - 1 && page->view_y2 == page->height - 1 &&
                            page->view_origin_x == 0 && page->view_origin_y == 0;
    page->coord_mode = whole_page ? 0 : 1;
    page->gfx_x = cursor_x;
    page->gfx_y = cursor_y;
}
