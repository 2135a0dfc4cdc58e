// The print spooler on Windows: a device context on the default printer, its horizontal
// and vertical resolution as the printable area, and the page sent one pixel row at a
// time as 32-bit device-independent pixels.
#include <windows.h>
#include <winspool.h>

#include <string>

#include "runtime/platform/print_spooler.h"

struct PrinterSession {
    HDC dc = nullptr;
};

namespace {

// The longest printer name the spooler is asked for.
constexpr DWORD PRINTER_NAME_MAX = 65536;

}  // namespace

PrinterSession* platform_printer_open(int32_t* width_px, int32_t* height_px) {
    DWORD size = 0;
    GetDefaultPrinterA(nullptr, &size);
    if (size == 0 || size > PRINTER_NAME_MAX) return nullptr;
    std::string name(size, '\0');
    if (!GetDefaultPrinterA(name.data(), &size)) return nullptr;
    HDC dc = CreateDCA("WINSPOOL", name.c_str(), nullptr, nullptr);
    if (dc == nullptr) return nullptr;
    *width_px = GetDeviceCaps(dc, HORZRES);
    *height_px = GetDeviceCaps(dc, VERTRES);
    if (*width_px < 1 || *height_px < 1) {
        DeleteDC(dc);
        return nullptr;
    }
    auto* session = new PrinterSession;
    session->dc = dc;
    return session;
}

bool platform_printer_send(PrinterSession* session, const uint32_t* pixels, int32_t width_px,
                           int32_t height_px, const char* title) {
    if (session == nullptr || pixels == nullptr || width_px < 1 || height_px < 1) return false;
    DOCINFOA document{};
    document.cbSize = sizeof(document);
    document.lpszDocName = title;
    if (StartDocA(session->dc, &document) <= 0) return false;
    if (StartPage(session->dc) <= 0) {
        EndDoc(session->dc);
        return false;
    }
    BITMAPINFO row{};
    row.bmiHeader.biSize = sizeof(row.bmiHeader);
    row.bmiHeader.biWidth = width_px;
    row.bmiHeader.biHeight = -1;  // one row, top down
    row.bmiHeader.biPlanes = 1;
    row.bmiHeader.biBitCount = 32;
    row.bmiHeader.biCompression = BI_RGB;
    bool sent = true;
    for (int32_t y = 0; y < height_px && sent; ++y) {
        sent = SetDIBitsToDevice(session->dc, 0, y, static_cast<DWORD>(width_px), 1, 0, 0, 0, 1,
                                 pixels + static_cast<size_t>(y) * width_px, &row,
                                 DIB_RGB_COLORS) != 0;
    }
    const bool page_ended = EndPage(session->dc) > 0;
    const bool ended = EndDoc(session->dc) > 0;
    return sent && page_ended && ended;
}

void platform_printer_close(PrinterSession* session) {
    if (session == nullptr) return;
    if (session->dc != nullptr) DeleteDC(session->dc);
    delete session;
}
