// libFuzzer entry: graphics blocks with arbitrary bytes on every kind of page: the text
// screen, screen pages of 1, 2, 4 and 8 bits (mode 13's in emulated video memory), and
// indexed and 32-bit images of odd sizes.
//
// Input layout: a page byte (for images also a mode and size), then operations until the
// input ends: put_block of a block whose bytes (short blocks, lying width words and huge
// heights included) come from the input, at any point, with any action, key and options;
// or get_block of any rectangle into a block of any size, which is then put back.
//
// Checked: every call returns; a refused put leaves the page exactly as it was; a get
// writes nothing past its block's header and rows (every block is a heap buffer of exactly
// its size, so AddressSanitizer catches a read or write past it); nothing in emulated
// memory outside a page that lives there changes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/graphics/graphics.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/text_screen.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char CHECK[] = "block check failed";

[[noreturn]] void report(const std::string& problem) {
    fuzz_fail(CHECK, problem);
}

// A coordinate: mostly near the page, sometimes anything a single holds.
float coordinate(InputBytes& in) {
    const uint8_t selector = in.byte();
    if (selector % 8 == 0) return in.number<float>();
    return static_cast<float>(static_cast<int16_t>(in.number<uint16_t>() % 800) - 100);
}

std::vector<uint8_t> page_bytes(const ImageRecord& p) {
    const size_t bytes = static_cast<size_t>(p.width) * p.height * p.bytes_per_pixel;
    return std::vector<uint8_t>(p.pixels, p.pixels + bytes);
}

// put_block of the block, checking that a refusal changes nothing.
void put_checked(InputBytes& in, const uint8_t* bytes, int32_t size) {
    const float x = coordinate(in), y = coordinate(in);
    const int32_t action = static_cast<int8_t>(in.byte()) % 8;
    const int32_t key = in.number<int32_t>();
    const int32_t options = in.byte();
    const ImageRecord& p = *write_page.image;
    const std::vector<uint8_t> before = page_bytes(p);
    const float cursor_x = p.gfx_x, cursor_y = p.gfx_y;
    std::vector<uint8_t> block(bytes, bytes + size);
    put_block(x, y, {block.data(), size}, action, key, options);
    if (!std::equal(block.begin(), block.end(), bytes)) report("put_block changed its block");
    if (pending_error == 0) return;
    if (pending_error != 5) report("put_block raised " + std::to_string(pending_error));
    if (page_bytes(p) != before) report("a refused put_block changed the page");
    if (std::memcmp(&p.gfx_x, &cursor_x, sizeof cursor_x) != 0 ||
        std::memcmp(&p.gfx_y, &cursor_y, sizeof cursor_y) != 0) {
        report("a refused put_block moved the cursor");
    }
}

void run_operation(InputBytes& in) {
    const uint8_t operation = in.byte();
    if (operation % 2 == 0) {
        const int32_t size = in.number<uint16_t>() % 4096;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        for (uint8_t& b : bytes)
            b = in.byte();
        // A heap block of exactly its size, so that a read past it is caught.
        auto* block = new uint8_t[std::max(size, 1)];
        std::copy(bytes.begin(), bytes.end(), block);
        put_checked(in, block, size);
        delete[] block;
    } else {
        const float x1 = coordinate(in), y1 = coordinate(in);
        const float x2 = coordinate(in), y2 = coordinate(in);
        const int32_t size = in.number<uint16_t>() % 65536;
        const int32_t fill = in.number<int32_t>();
        const int32_t options = in.byte();
        auto* block = new uint8_t[std::max(size, 1)];
        std::memset(block, 0xA5, static_cast<size_t>(std::max(size, 1)));
        get_block(x1, y1, x2, y2, {block, size}, fill, options);
        if (pending_error == 0 && write_page.image->text_mode == 0) {
            put_checked(in, block, size);
        }
        delete[] block;
    }
    fuzz_settle_errors();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputBytes in(data, size);
    fuzz_start_on_page(in, CHECK);

    const WritePageGuard guard;
    for (int operations = 0; !in.exhausted() && operations < 32; ++operations)
        run_operation(in);
    guard.check(CHECK, "a block statement changed a text page");
    fuzz_release_pages();
    return 0;
}
