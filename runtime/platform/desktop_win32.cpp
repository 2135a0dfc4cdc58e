// The desktop on Windows: the desktop window's size, BitBlt from the screen into a kept
// off-screen bitmap, and SendInput for the click and the keys.
#include <windows.h>

#include "runtime/platform/desktop.h"

namespace {

// The off-screen copy and its drawing context, kept while captures keep the same size.
struct DesktopCopy {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

DesktopCopy kept;

constexpr int32_t NORMALISED_MAX = 65535;

void release_copy() {
    if (kept.dc == nullptr) return;
    SelectObject(kept.dc, kept.previous);
    DeleteObject(kept.bitmap);
    DeleteDC(kept.dc);
    kept = DesktopCopy{};
}

bool make_copy(HDC screen, int32_t width, int32_t height) {
    if (kept.dc != nullptr && kept.width == width && kept.height == height) return true;
    release_copy();
    kept.dc = CreateCompatibleDC(screen);
    kept.bitmap = kept.dc != nullptr ? CreateCompatibleBitmap(screen, width, height) : nullptr;
    if (kept.bitmap == nullptr) {
        if (kept.dc != nullptr) DeleteDC(kept.dc);
        kept = DesktopCopy{};
        return false;
    }
    kept.previous = SelectObject(kept.dc, kept.bitmap);
    kept.width = width;
    kept.height = height;
    return true;
}

void send_key(WORD virtual_key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtual_key, MAPVK_VK_TO_VSC));
    switch (virtual_key) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_INSERT:
        case VK_HOME:
        case VK_DELETE:
        case VK_END:
        case VK_NEXT:
        case VK_PRIOR:
            input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
            break;
        default:
            break;
    }
    if (!down) input.ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(INPUT));
}

void stroke(WORD virtual_key, bool shift, bool control) {
    if (shift) send_key(VK_SHIFT, true);
    if (control) send_key(VK_CONTROL, true);
    send_key(virtual_key, true);
    send_key(virtual_key, false);
    if (control) send_key(VK_CONTROL, false);
    if (shift) send_key(VK_SHIFT, false);
}

WORD virtual_key_of(DesktopKey key) {
    switch (key) {
        case DesktopKey::TAB:
            return VK_TAB;
        case DesktopKey::BACKSPACE:
            return VK_BACK;
        case DesktopKey::ENTER:
            return VK_RETURN;
        case DesktopKey::LEFT:
            return VK_LEFT;
        case DesktopKey::RIGHT:
            return VK_RIGHT;
        case DesktopKey::UP:
            return VK_UP;
        case DesktopKey::DOWN:
            return VK_DOWN;
        case DesktopKey::INSERT:
            return VK_INSERT;
        case DesktopKey::HOME:
            return VK_HOME;
        case DesktopKey::FORWARD_DELETE:
            return VK_DELETE;
        case DesktopKey::END:
            return VK_END;
        case DesktopKey::PAGE_DOWN:
            return VK_NEXT;
        case DesktopKey::PAGE_UP:
            return VK_PRIOR;
    }
    return 0;
}

}  // namespace

bool platform_desktop_size(int32_t* width, int32_t* height) {
    RECT area{};
    if (!GetWindowRect(GetDesktopWindow(), &area)) return false;
    *width = area.right - area.left;
    *height = area.bottom - area.top;
    return *width > 0 && *height > 0;
}

bool platform_desktop_copy(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) {
    if (width < 1 || height < 1) return false;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return false;
    bool copied = make_copy(screen, width, height) &&
                  BitBlt(kept.dc, 0, 0, width, height, screen, x, y, SRCCOPY) != 0;
    ReleaseDC(nullptr, screen);
    if (!copied) return false;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    copied = GetDIBits(kept.dc, kept.bitmap, 0, static_cast<UINT>(height), pixels, &format,
                       DIB_RGB_COLORS) == height;
    return copied;
}

void platform_desktop_click(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return;
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = static_cast<LONG>(static_cast<int64_t>(x) * NORMALISED_MAX / width);
    move.mi.dy = static_cast<LONG>(static_cast<int64_t>(y) * NORMALISED_MAX / height);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof(INPUT));
    INPUT press{};
    press.type = INPUT_MOUSE;
    press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &press, sizeof(INPUT));
    INPUT release{};
    release.type = INPUT_MOUSE;
    release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &release, sizeof(INPUT));
}

void platform_desktop_key(DesktopKey key, DesktopModifier modifier) {
    stroke(virtual_key_of(key), modifier == DesktopModifier::SHIFT,
           modifier == DesktopModifier::CONTROL);
}

void platform_desktop_character(char c, DesktopModifier modifier) {
    if (c < 32 || c > 126) return;
    if (modifier == DesktopModifier::CONTROL) {
        stroke(static_cast<WORD>(c), false, true);  // a letter's virtual key is its capital
        return;
    }
    const SHORT scan = VkKeyScanA(c);
    if (scan == -1) return;
    // The high byte holds the shift state the layout needs; bit 0 is Shift.
    stroke(static_cast<WORD>(scan & 0xFF), (scan >> 8 & 1) != 0, false);
}
