// The system's print spooler, as far as printing one picture on one page needs it: the
// default printer, its printable area in pixels, and a one-page document holding a
// 32-bit picture that fills that area.
//
// Every call is bounded: a spooler that cannot be reached, has no default printer or
// stops answering makes the call fail within PRINT_SPOOLER_BOUND_MS; nothing waits longer.
#pragma once

#include <cstdint>

// The longest a single spooler call may take before it gives up.
inline constexpr int32_t PRINT_SPOOLER_BOUND_MS = 3000;

// An open connection to the default printer; opaque.
struct PrinterSession;

// Opens the default printer and reports its printable area in device pixels; null when
// there is no reachable spooler, no default printer or no usable page size.
PrinterSession* platform_printer_open(int32_t* width_px, int32_t* height_px);

// Sends pixels (width_px x height_px, rows top first, 0xAARRGGBB) as a one-page document
// named title that fills the printable area; true once the spooler has accepted it.
bool platform_printer_send(PrinterSession* session, const uint32_t* pixels, int32_t width_px,
                           int32_t height_px, const char* title);

// Releases the connection; null is allowed.
void platform_printer_close(PrinterSession* session);
