// The print spooler through the CUPS client library: the default destination of the
// server the environment names, its default media and resolution for the printable area,
// and the page as a one-page PDF drawn with cairo.
//
// libcups waits up to a minute on a server that accepts and never answers, so the session
// makes its own connection with a connect time-out and a read time-out whose callback
// gives up once the call's deadline has passed.
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "runtime/platform/print_spooler.h"

struct PrinterSession {
    http_t* http = nullptr;
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    std::chrono::steady_clock::time_point deadline;
    // The printable area on the page, in points from the top-left corner of the media.
    double page_width_pt = 0;
    double page_height_pt = 0;
    double left_pt = 0;
    double top_pt = 0;
    double dots_per_inch_x = 0;
    double dots_per_inch_y = 0;
};

namespace {

constexpr int CONNECT_TIMEOUT_MS = 1000;
// How often a waiting read asks whether the deadline has passed.
constexpr double READ_POLL_SECONDS = 0.25;
// A destination that states no resolution prints at this one.
constexpr int FALLBACK_DOTS_PER_INCH = 300;
constexpr double HUNDREDTHS_MM_PER_INCH = 2540.0;
constexpr double POINTS_PER_INCH = 72.0;

void start_deadline(PrinterSession* session) {
    session->deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(PRINT_SPOOLER_BOUND_MS);
}

// The read time-out callback: 1 keeps waiting, 0 gives the read up.
int keep_waiting(http_t*, void* data) {
    const auto* session = static_cast<const PrinterSession*>(data);
    return std::chrono::steady_clock::now() < session->deadline ? 1 : 0;
}

// The destination's default resolution in dots per inch, or the fallback.
void read_resolution(PrinterSession* session) {
    session->dots_per_inch_x = FALLBACK_DOTS_PER_INCH;
    session->dots_per_inch_y = FALLBACK_DOTS_PER_INCH;
    ipp_attribute_t* attribute =
        cupsFindDestDefault(session->http, session->dest, session->info, "printer-resolution");
    if (attribute == nullptr || ippGetValueTag(attribute) != IPP_TAG_RESOLUTION) return;
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(attribute, 0, &y, &units);
    if (x <= 0 || y <= 0) return;
    const double scale = units == IPP_RES_PER_CM ? 2.54 : 1.0;
    session->dots_per_inch_x = x * scale;
    session->dots_per_inch_y = y * scale;
}

// The default media's size and margins; false when the destination names none usable.
bool read_media(PrinterSession* session, cups_size_t* size) {
    ipp_attribute_t* attribute =
        cupsFindDestDefault(session->http, session->dest, session->info, "media");
    const char* name = attribute != nullptr ? ippGetString(attribute, 0, nullptr) : nullptr;
    if (name != nullptr && cupsGetDestMediaByName(session->http, session->dest, session->info, name,
                                                  CUPS_MEDIA_FLAGS_DEFAULT, size) != 0) {
        return size->width > 0 && size->length > 0;
    }
    return cupsGetDestMediaDefault(session->http, session->dest, session->info,
                                   CUPS_MEDIA_FLAGS_DEFAULT, size) != 0 &&
           size->width > 0 && size->length > 0;
}

cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
    auto* document = static_cast<std::vector<unsigned char>*>(closure);
    document->insert(document->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The picture as a one-page PDF of the media's size with the picture over the printable
// area, one picture pixel per device dot; empty when cairo fails.
std::vector<unsigned char> page_document(const PrinterSession& session, const uint32_t* pixels,
                                         int32_t width_px, int32_t height_px) {
    std::vector<unsigned char> document;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width_px);
    if (stride != width_px * 4) return document;
    // The picture is only read; cairo's image surfaces take a writable pointer all the same.
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels)), CAIRO_FORMAT_RGB24,
        width_px, height_px, stride);
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(
        append_to, &document, session.page_width_pt, session.page_height_pt);
    cairo_t* cr = cairo_create(pdf);
    cairo_translate(cr, session.left_pt, session.top_pt);
    cairo_scale(cr, POINTS_PER_INCH / session.dots_per_inch_x,
                POINTS_PER_INCH / session.dots_per_inch_y);
    cairo_set_source_surface(cr, picture, 0, 0);
    // Device dots map one to one; a smoothing filter would blur the edges of every pixel.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    const bool finished = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    cairo_surface_destroy(picture);
    if (!drawn || !finished) document.clear();
    return document;
}

}  // namespace

PrinterSession* platform_printer_open(int32_t* width_px, int32_t* height_px) {
    auto* session = new PrinterSession;
    start_deadline(session);
    session->http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 CONNECT_TIMEOUT_MS, nullptr);
    if (session->http == nullptr) {
        platform_printer_close(session);
        return nullptr;
    }
    httpSetTimeout(session->http, READ_POLL_SECONDS, keep_waiting, session);
    session->dest = cupsGetNamedDest(session->http, nullptr, nullptr);
    if (session->dest != nullptr) session->info = cupsCopyDestInfo(session->http, session->dest);
    cups_size_t size{};
    if (session->info == nullptr || !read_media(session, &size)) {
        platform_printer_close(session);
        return nullptr;
    }
    read_resolution(session);
    const double area_width = size.width - size.left - size.right;
    const double area_height = size.length - size.top - size.bottom;
    *width_px = static_cast<int32_t>(
        std::lround(area_width / HUNDREDTHS_MM_PER_INCH * session->dots_per_inch_x));
    *height_px = static_cast<int32_t>(
        std::lround(area_height / HUNDREDTHS_MM_PER_INCH * session->dots_per_inch_y));
    if (*width_px < 1 || *height_px < 1) {
        platform_printer_close(session);
        return nullptr;
    }
    const double points_per_hundredth = POINTS_PER_INCH / HUNDREDTHS_MM_PER_INCH;
    session->page_width_pt = size.width * points_per_hundredth;
    session->page_height_pt = size.length * points_per_hundredth;
    session->left_pt = size.left * points_per_hundredth;
    session->top_pt = size.top * points_per_hundredth;
    return session;
}

bool platform_printer_send(PrinterSession* session, const uint32_t* pixels, int32_t width_px,
                           int32_t height_px, const char* title) {
    if (session == nullptr || pixels == nullptr || width_px < 1 || height_px < 1) return false;
    const std::vector<unsigned char> document =
        page_document(*session, pixels, width_px, height_px);
    if (document.empty()) return false;
    start_deadline(session);
    int job_id = 0;
    if (cupsCreateDestJob(session->http, session->dest, session->info, &job_id, title, 0, nullptr) >
            IPP_STATUS_OK_CONFLICTING ||
        job_id <= 0) {
        return false;
    }
    bool accepted =
        cupsStartDestDocument(session->http, session->dest, session->info, job_id, title,
                              CUPS_FORMAT_PDF, 0, nullptr, 1) == HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(session->http, reinterpret_cast<const char*>(document.data()),
                             document.size()) == HTTP_STATUS_CONTINUE;
    // The document must be finished even after a failed write, to read the server's answer.
    accepted = cupsFinishDestDocument(session->http, session->dest, session->info) <=
                   IPP_STATUS_OK_CONFLICTING &&
               accepted;
    if (!accepted && std::chrono::steady_clock::now() < session->deadline) {
        cupsCancelDestJob(session->http, session->dest, job_id);
    }
    return accepted;
}

void platform_printer_close(PrinterSession* session) {
    if (session == nullptr) return;
    if (session->info != nullptr) cupsFreeDestInfo(session->info);
    if (session->dest != nullptr) cupsFreeDests(1, session->dest);
    if (session->http != nullptr) httpClose(session->http);
    delete session;
}
