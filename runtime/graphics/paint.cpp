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
#include <algorithm>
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

// What a pixel explores next, by the move that reached it: never back where it came from.
constexpr uint8_t AFTER_LEFT = GO_LEFT | GO_UP | GO_DOWN;
constexpr uint8_t AFTER_RIGHT = GO_RIGHT | GO_UP | GO_DOWN;
constexpr uint8_t AFTER_UP = GO_LEFT | GO_RIGHT | GO_UP;
constexpr uint8_t AFTER_DOWN = GO_LEFT | GO_RIGHT | GO_DOWN;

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

// Makes room for entries in f, doubling its capacity as often as needed.
bool reserve(Frontier& f, size_t entries) {
    if (entries <= f.capacity) return true;
    size_t wanted = f.capacity == 0 ? FRONTIER_INITIAL_ENTRIES : f.capacity;
    while (wanted < entries)
        wanted *= 2;
    void* grown = std::realloc(f.entries, wanted * sizeof(FloodEntry));
    if (grown == nullptr) return false;
    f.entries = static_cast<FloodEntry*>(grown);
    f.capacity = wanted;
    return true;
}

// The pixel format's side of the flood: reading and painting one pixel.
struct BytePixels {
    uint8_t* pixels;
    uint32_t mask;
    uint32_t at(size_t index) const { return pixels[index] & mask; }
    void paint(size_t index, uint32_t colour) const {
        pixels[index] = static_cast<uint8_t>(colour);
    }
};

struct BlendedPixels {
    uint32_t* pixels;
    uint32_t at(size_t index) const { return pixels[index]; }
    void paint(size_t index, uint32_t colour) const {
        pixels[index] = blend_pixel(colour, pixels[index]);
    }
};

struct StoredPixels {
    uint32_t* pixels;
    uint32_t at(size_t index) const { return pixels[index]; }
    void paint(size_t index, uint32_t colour) const { pixels[index] = colour; }
};

// Runs the flood from the painted seed; false when a frontier could not grow. The rows it
// marked in the visited map lie between *top and *bottom.
//
// Each entry explores at most three directions (the seed four), so before a generation
// runs the next frontier is given room for three entries per current one (never more than
// the page's pixels, since a pixel joins once), and the pushes need no checks.
template <typename Canvas>
bool flood(const ImageRecord& page, const Canvas& canvas, int32_t seed_x, int32_t seed_y,
           uint32_t fill, uint32_t border, int32_t* top, int32_t* bottom) {
    const size_t width = page.width;
    const size_t page_pixels = width * page.height;
    const int32_t left = page.view_x1, right = page.view_x2;
    const int32_t upper = page.view_y1, lower = page.view_y2;
    // Should a frontier fail to grow, every row of the viewport is cleared.
    *top = upper;
    *bottom = lower;
    Frontier* current = &paint_buffers.frontiers[0];
    Frontier* next = &paint_buffers.frontiers[1];
    if (!reserve(*current, 1)) return false;
    current->entries[0] = {static_cast<uint16_t>(seed_x), static_cast<uint16_t>(seed_y),
                           GO_ANYWHERE};
    current->size = 1;
    uint8_t* const visited = paint_buffers.visited;
    int32_t first_row = seed_y, last_row = seed_y;
    while (current->size != 0) {
        if (!reserve(*next, std::min(3 * current->size + 1, page_pixels))) return false;
        FloodEntry* out = next->entries;
        // One neighbour: marked visited when first reached; painted and queued with the
        // directions it explores unless it has the border colour.
        const auto reach = [&](int32_t x, int32_t y, uint8_t then) {
            const size_t index = static_cast<size_t>(y) * width + static_cast<size_t>(x);
            if (visited[index] != 0) return;
            visited[index] = 1;
            if (canvas.at(index) == border) return;
            canvas.paint(index, fill);
            *out++ = {static_cast<uint16_t>(x), static_cast<uint16_t>(y), then};
        };
        for (size_t i = 0; i < current->size; ++i) {
            const FloodEntry e = current->entries[i];
            const int32_t x = e.x, y = e.y;
            if (e.directions & GO_LEFT && x > left) reach(x - 1, y, AFTER_LEFT);
            if (e.directions & GO_RIGHT && x < right) reach(x + 1, y, AFTER_RIGHT);
            if (e.directions & GO_UP && y > upper) {
                reach(x, y - 1, AFTER_UP);
                first_row = std::min(first_row, y - 1);
            }
            if (e.directions & GO_DOWN && y < lower) {
                reach(x, y + 1, AFTER_DOWN);
                last_row = std::max(last_row, y + 1);
            }
        }
        next->size = static_cast<size_t>(out - next->entries);
        std::swap(current, next);
    }
    *top = first_row;
    *bottom = last_row;
    return true;
}

// Paints the seed unless it has the border colour, floods from it, and clears the rows of
// the visited map the flood marked.
template <typename Canvas>
void flood_from(const ImageRecord& page, const Canvas& canvas, PixelPoint seed, uint32_t fill,
                uint32_t border) {
    const size_t seed_index = static_cast<size_t>(seed.y) * page.width + seed.x;
    if (canvas.at(seed_index) == border) return;
    if (!ensure_visited(static_cast<size_t>(page.width) * page.height)) {
        raise_error(ERROR_OUT_OF_MEMORY);
        return;
    }
    canvas.paint(seed_index, fill);
    // The seed counts as visited, so that no later generation reaches it and paints it a
    // second time, which on a blended page would darken it.
    paint_buffers.visited[seed_index] = 1;
    int32_t top = seed.y, bottom = seed.y;
    const bool complete = flood(page, canvas, seed.x, seed.y, fill, border, &top, &bottom);
    std::memset(paint_buffers.visited + static_cast<size_t>(top) * page.width, 0,
                static_cast<size_t>(bottom - top + 1) * page.width);
    if (!complete) raise_error(ERROR_OUT_OF_MEMORY);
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
    if (page->bytes_per_pixel == 1) {
        flood_from(*page, BytePixels{page->pixels, page->colour_mask}, seed, fill_colour,
                   border_colour);
    } else if (page->no_blend != 0) {
        flood_from(*page, StoredPixels{reinterpret_cast<uint32_t*>(page->pixels)}, seed,
                   fill_colour, border_colour);
    } else {
        flood_from(*page, BlendedPixels{reinterpret_cast<uint32_t*>(page->pixels)}, seed,
                   fill_colour, border_colour);
    }
}
