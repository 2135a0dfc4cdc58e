// libFuzzer entry: the turtle-drawing statement over arbitrary command strings, with a
// data segment holding arbitrary variables and string records for = and X to reach, on
// every kind of page: the text screen, screen pages of 1, 2, 4 and 8 bits (mode 13's in
// emulated video memory), and indexed and 32-bit images of odd sizes.
//
// Input layout: a page byte (for images also a mode and size), a byte of how the
// coordinates are mapped, a count of data-segment pieces, each an offset, a length and
// that many bytes written there, and the command string as the rest of the input. Because
// references need exact offsets, every piece is also written at the start of the segment
// region the string references point into most often.
//
// Checked: every call returns (libFuzzer's time-out catches a hang); a failed call leaves
// the graphics cursor as it was; nothing in emulated memory outside a page that lives
// there changes (the data segment included: the statement only reads it).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/memory.h"
#include "runtime/graphics/graphics.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/text_screen.h"
#include "runtime/strings/strings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char CHECK[] = "draw check failed";

[[noreturn]] void report(const std::string& problem) {
    fuzz_fail(CHECK, problem);
}

// A viewport, a window mapping, a turned and scaled figure and a cursor anywhere.
void choose_mapping(InputBytes& in) {
    ImageRecord& p = *write_page.image;
    const uint8_t mapping = in.byte();
    if (p.text_mode != 0) return;
    if (mapping & 1) set_view(1, 2, p.width / 2, p.height / 2, 0, 0, VIEW_COORDINATES_GIVEN);
    if (mapping & 2) set_window(-1, -1, 7, 5, WINDOW_COORDINATES_GIVEN);
    fuzz_settle_errors();
    if (mapping & 4) p.draw_angle = static_cast<int8_t>(in.byte()) * 7.5;
    if (mapping & 8) p.draw_scale = in.byte() / 16.0;
    if (mapping & 16) {
        p.gfx_x = in.number<float>();
        p.gfx_y = in.number<float>();
    } else {
        p.gfx_x = static_cast<float>(in.byte());
        p.gfx_y = static_cast<float>(in.byte());
    }
}

void fill_data_segment(InputBytes& in) {
    std::memset(data_segment.base, 0, DATA_SEGMENT_BYTES);
    const int32_t pieces = in.byte() % 16;
    for (int32_t i = 0; i < pieces; ++i) {
        const uint16_t offset = in.number<uint16_t>();
        const int32_t length = in.byte() % 64;
        for (int32_t b = 0; b < length; ++b) {
            const uint8_t value = in.byte();
            data_segment.base[(offset + b) % DATA_SEGMENT_BYTES] = value;
            data_segment.base[(0x100 + 64 * i + b) % DATA_SEGMENT_BYTES] = value;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputBytes in(data, size);
    fuzz_start_on_page(in, CHECK);
    choose_mapping(in);
    fill_data_segment(in);

    std::string commands;
    while (!in.exhausted())
        commands.push_back(static_cast<char>(in.byte()));

    const ImageRecord& p = *write_page.image;
    const WritePageGuard guard;
    const float cursor_x = p.gfx_x, cursor_y = p.gfx_y;

    // The command text in a heap block of exactly its length, so that a read past its end
    // is caught.
    auto* text = new char[std::max<size_t>(commands.size(), 1)];
    std::memcpy(text, commands.data(), commands.size());
    StrDesc* string = string_from_literal(text, static_cast<int32_t>(commands.size()));
    draw_commands(string);
    const bool failed = pending_error != 0;
    fuzz_settle_errors();
    string_free(string);
    delete[] text;

    if (failed && (std::memcmp(&p.gfx_x, &cursor_x, sizeof cursor_x) != 0 ||
                   std::memcmp(&p.gfx_y, &cursor_y, sizeof cursor_y) != 0)) {
        report("a failed call moved the graphics cursor");
    }
    guard.check(CHECK, "the statement changed a text page");
    fuzz_release_pages();
    return 0;
}
