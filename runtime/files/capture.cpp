// Copying the desktop into an image, and clicks and typing injected into the desktop.
#include <algorithm>

#include "runtime/core/errors.h"
#include "runtime/files/printing.h"
#include "runtime/platform/desktop.h"
#include "runtime/strings/strings.h"

namespace {

struct DesktopSize {
    bool read = false;  // asked once, at the first capture
    bool present = false;
    int32_t width = 0;
    int32_t height = 0;
};

DesktopSize desktop_size;

// The second byte after a 0 byte: the scan code of a key with no character.
struct ScanKey {
    uint8_t scan_code;
    DesktopKey key;
    DesktopModifier modifier;
};

// clang-format off
constexpr ScanKey SCAN_KEYS[] = {
    // scan  key                        modifier
    {15,    DesktopKey::TAB,            DesktopModifier::SHIFT},
    {75,    DesktopKey::LEFT,           DesktopModifier::NONE},
    {77,    DesktopKey::RIGHT,          DesktopModifier::NONE},
    {72,    DesktopKey::UP,             DesktopModifier::NONE},
    {80,    DesktopKey::DOWN,           DesktopModifier::NONE},
    {82,    DesktopKey::INSERT,         DesktopModifier::NONE},
    {71,    DesktopKey::HOME,           DesktopModifier::NONE},
    {83,    DesktopKey::FORWARD_DELETE, DesktopModifier::NONE},
    {79,    DesktopKey::END,            DesktopModifier::NONE},
    {81,    DesktopKey::PAGE_DOWN,      DesktopModifier::NONE},
    {73,    DesktopKey::PAGE_UP,        DesktopModifier::NONE},
};
// clang-format on

constexpr uint8_t BYTE_BACKSPACE = 8;
constexpr uint8_t BYTE_TAB = 9;
constexpr uint8_t BYTE_ENTER = 13;
constexpr uint8_t CONTROL_LETTER_LAST = 26;
constexpr uint8_t PRINTABLE_FIRST = 32;
constexpr uint8_t PRINTABLE_LAST = 126;

const DesktopSize& read_desktop_size() {
    if (!desktop_size.read) {
        desktop_size.read = true;
        desktop_size.present = platform_desktop_size(&desktop_size.width, &desktop_size.height);
    }
    return desktop_size;
}

void type_scan_code(uint8_t scan_code) {
    for (const ScanKey& entry : SCAN_KEYS) {
        if (entry.scan_code == scan_code) {
            platform_desktop_key(entry.key, entry.modifier);
            return;
        }
    }
}

void type_byte(uint8_t byte) {
    switch (byte) {
        case BYTE_TAB:
            platform_desktop_key(DesktopKey::TAB, DesktopModifier::NONE);
            return;
        case BYTE_BACKSPACE:
            platform_desktop_key(DesktopKey::BACKSPACE, DesktopModifier::NONE);
            return;
        case BYTE_ENTER:
            platform_desktop_key(DesktopKey::ENTER, DesktopModifier::NONE);
            return;
        default:
            break;
    }
    if (byte >= 1 && byte <= CONTROL_LETTER_LAST) {
        platform_desktop_character(static_cast<char>(byte + 64), DesktopModifier::CONTROL);
    } else if (byte >= PRINTABLE_FIRST && byte <= PRINTABLE_LAST) {
        platform_desktop_character(static_cast<char>(byte), DesktopModifier::NONE);
    }
}

}  // namespace

ImageHandle capture_screen(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Given rectangle_given) {
    if (error_pending()) return -1;
    const DesktopSize& desktop = read_desktop_size();
    if (!desktop.present) {
        return create_image(BLANK_CAPTURE_WIDTH, BLANK_CAPTURE_HEIGHT, 32, GIVEN);
    }
    if (rectangle_given) {
        x1 = std::max(x1, 0);
        y1 = std::max(y1, 0);
        x2 = std::min(x2, desktop.width - 1);
        y2 = std::min(y2, desktop.height - 1);
    } else {
        x1 = 0;
        y1 = 0;
        x2 = desktop.width - 1;
        y2 = desktop.height - 1;
    }
    // A rectangle that lies wholly off the desktop leaves nothing to copy.
    if (x2 < x1 || y2 < y1) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return -1;
    }
    const int32_t width = x2 - x1 + 1;
    const int32_t height = y2 - y1 + 1;
    const ImageHandle handle = create_image(width, height, 32, GIVEN);
    if (handle == -1 || error_pending()) return -1;
    auto* pixels = reinterpret_cast<uint32_t*>(image_at(-handle)->pixels);
    platform_desktop_copy(x1, y1, width, height, pixels);
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i)
        pixels[i] |= 0xFF000000u;
    return handle;
}

void screen_click(int32_t x, int32_t y) {
    if (error_pending()) return;
    const DesktopSize& desktop = read_desktop_size();
    if (!desktop.present) return;
    platform_desktop_click(x, y, desktop.width, desktop.height);
}

void screen_type(const StrDesc* text) {
    if (error_pending() || text == nullptr) return;
    for (int32_t i = 0; i < text->length; ++i) {
        const uint8_t byte = text->text[i];
        if (byte != 0) {
            type_byte(byte);
            continue;
        }
        if (i + 1 < text->length) type_scan_code(text->text[++i]);
    }
}
