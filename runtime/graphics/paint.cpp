// paint: the breadth-first flood fill bounded by a border colour.
//
// The flood runs in generations. Each frontier entry carries a position and the directions
// still worth exploring from it: a pixel reached by moving left has nothing new to its
// right, so it looks left, up and down only. A neighbour is marked in the visited map when
// first reached, whatever its colour, so that every pixel is looked at once.
//
// The classic frontier held 65,536 entries, which a large page's region overflows (a
// diagonal front across a 640 x 480 page alone can pass it). Here both frontiers start at
// that size and double whenever one fills; since every pixel joins a frontier at most once,
// they never need more entries than the page has pixels. Should memory run out, the
// statement fails with 7 after clearing what it marked. The visited map (one byte a page
// pixel) is kept between calls and enlarged for larger pages; after each call only the
// rows the flood reached are cleared.
#include <cstdlib>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/graphics/graphics.h"
#include "runtime/graphics/private/drawing.h"
#include "runtime/screen/images.h"
#include "runtime/screen/pixels.h"

namespace {

constexpr size_t VISITED_MAP_INITIAL_BYTES = 307200;
constexpr size_t FRONTIER_INITIAL_ENTRIES = 65536;

// Directions still to explore from a frontier entry.
constexpr uint8_t GO_LEFT = 1;
constexpr uint8_t GO_RIGHT = 2;
constexpr uint8_t GO_UP = 4;
constexpr uint8_t GO_DOWN = 8;
constexpr uint8_t GO_ANYWHERE = GO_LEFT | GO_RIGHT | GO_UP | GO_DOWN;

// One move of the flood: the step, and what the pixel reached by it explores next.
// clang-format off
struct Move { uint8_t direction; int32_t dx, dy; uint8_t then; };
constexpr Move MOVES[] = {
    // direction  dx  dy  explores next
    { GO_LEFT,    -1,  0, GO_LEFT | GO_UP | GO_DOWN   },
    { GO_RIGHT,    1,  0, GO_RIGHT | GO_UP | GO_DOWN  },
    { GO_UP,       0, -1, GO_LEFT | GO_RIGHT | GO_UP  },
    { GO_DOWN,     0,  1, GO_LEFT | GO_RIGHT | GO_DOWN },
};
// clang-format on

struct FloodEntry {
    uint16_t x;
    uint16_t y;
    uint8_t directions;
};

struct Frontier {
    FloodEntry* entries = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

// The buffers paint keeps between calls.
struct PaintBuffers {
    uint8_t* visited = nullptr;
    size_t visited_bytes = 0;
    Frontier frontiers[2];
};

PaintBuffers paint_buffers;

bool ensure_visited(size_t bytes) {
    if (bytes <= paint_buffers.visited_bytes) return true;
    const size_t wanted = bytes < VISITED_MAP_INITIAL_BYTES ? VISITED_MAP_INITIAL_BYTES : bytes;
    void* grown = std::realloc(paint_buffers.visited, wanted);
    if (grown == nullptr) return false;
    paint_buffers.visited = static_cast<uint8_t*>(grown);
    std::memset(paint_buffers.visited + paint_buffers.visited_bytes, 0,
                wanted - paint_buffers.visited_bytes);
    paint_buffers.visited_bytes = wanted;
    return true;
}

bool push(Frontier& f, FloodEntry entry) {
    if (f.size == f.capacity) {
        const size_t wanted = f.capacity == 0 ? FRONTIER_INITIAL_ENTRIES : f.capacity * 2;
        void* grown = std::realloc(f.entries, wanted * sizeof(FloodEntry));
        if (grown == nullptr) return false;
        f.entries = static_cast<FloodEntry*>(grown);
        f.capacity = wanted;
    }
    f.entries[f.size++] = entry;
    return true;
}

// The pixel format's side of the flood: reading and painting one pixel.
struct Canvas {
    ImageRecord& page;

    uint32_t at(size_t index) const {
        if (page.bytes_per_pixel == 4) return reinterpret_cast<const uint32_t*>(page.pixels)[index];
        return page.pixels[index] & page.colour_mask;
    }
    void paint(size_t index, uint32_t colour) const {
        if (page.bytes_per_pixel == 4) {
            uint32_t& p = reinterpret_cast<uint32_t*>(page.pixels)[index];
            p = page.no_blend != 0 ? colour : blend_pixel(colour, p);
        } else {
            page.pixels[index] = static_cast<uint8_t>(colour);
        }
    }
};

// Runs the flood from the painted seed; false when a frontier could not grow.
bool flood(const Canvas& canvas, int32_t seed_x, int32_t seed_y, uint32_t fill, uint32_t border,
           int32_t* top, int32_t* bottom) {
    const ImageRecord& page = canvas.page;
    const size_t width = page.width;
    Frontier* current = &paint_buffers.frontiers[0];
    Frontier* next = &paint_buffers.frontiers[1];
    current->size = 0;
    if (!push(*current,
              {static_cast<uint16_t>(seed_x), static_cast<uint16_t>(seed_y), GO_ANYWHERE}))
        return false;
    uint8_t* const visited = paint_buffers.visited;
    while (current->size != 0) {
        next->size = 0;
        for (size_t i = 0; i < current->size; ++i) {
            const FloodEntry e = current->entries[i];
            for (const Move& m : MOVES) {
                if ((e.directions & m.direction) == 0) continue;
                const int32_t x = e.x + m.dx, y = e.y + m.dy;
                if (x < page.view_x1 || x > page.view_x2 || y < page.view_y1 || y > page.view_y2)
                    continue;
                const size_t index = static_cast<size_t>(y) * width + static_cast<size_t>(x);
                if (visited[index] != 0) continue;
                visited[index] = 1;
                if (y < *top) *top = y;
                if (y > *bottom) *bottom = y;
                if (canvas.at(index) == border) continue;
                canvas.paint(index, fill);
                if (!push(*next, {static_cast<uint16_t>(x), static_cast<uint16_t>(y), m.then}))
                    return false;
            }
        }
        Frontier* done = current;
        current = next;
        next = done;
    }
    return true;
}

}  // namespace

void paint(float x, float y, uint32_t fill, uint32_t border, int32_t presence) {
    ImageRecord* page = graphics_page();
    if (page == nullptr) return;
    if (presence & PAINT_TILE_GIVEN) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (presence & PAINT_STEP) {
        x += page->gfx_x;
        y += page->gfx_y;
    }
    page->gfx_x = x;
    page->gfx_y = y;
    const PixelPoint seed = map_point(*page, x, y);
    if (seed.x < page->view_x1 || seed.x > page->view_x2 || seed.y < page->view_y1 ||
        seed.y > page->view_y2) {
        return;
    }
    const uint32_t fill_colour =
        (presence & PAINT_FILL_GIVEN ? fill : static_cast<uint32_t>(page->fg)) & page->colour_mask;
    page->draw_colour = fill_colour;
    const uint32_t border_colour =
        (presence & PAINT_BORDER_GIVEN ? border : fill_colour) & page->colour_mask;
    const Canvas canvas{*page};
    const size_t seed_index = static_cast<size_t>(seed.y) * page->width + seed.x;
    if (canvas.at(seed_index) == border_colour) return;
    if (!ensure_visited(static_cast<size_t>(page->width) * page->height)) {
        raise_error(ERROR_OUT_OF_MEMORY);
        return;
    }
    canvas.paint(seed_index, fill_colour);
    // The seed counts as visited, so that no later generation reaches it and paints it a
    // second time, which on a blended page would darken it.
    paint_buffers.visited[seed_index] = 1;
    int32_t top = seed.y, bottom = seed.y;
    const bool complete = flood(canvas, seed.x, seed.y, fill_colour, border_colour, &top, &bottom);
    std::memset(paint_buffers.visited + static_cast<size_t>(top) * page->width, 0,
                static_cast<size_t>(bottom - top + 1) * page->width);
    if (!complete) raise_error(ERROR_OUT_OF_MEMORY);
}
