// Printing:
//   the stretching copy of a 640 x 480 mode-12 page onto a 2,480 x 3,508 printable area (an
//     A4 sheet at 300 dots per inch), beside a bare nearest-neighbour loop with the same
//     mapping computed inline (target within 2 times);
//   from the page check deciding to send a page to the job being accepted by a local print
//     server (run with CUPS_SERVER naming one whose default printer is ready; skipped
//     without one).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/files/printing.h"
#include "runtime/platform/print_spooler.h"

namespace {

constexpr int32_t SOURCE_WIDTH = 640;
constexpr int32_t SOURCE_HEIGHT = 480;
constexpr int32_t AREA_WIDTH = 2480;
constexpr int32_t AREA_HEIGHT = 3508;
constexpr size_t AREA_PIXELS = static_cast<size_t>(AREA_WIDTH) * AREA_HEIGHT;

struct Page {
    std::vector<uint8_t> indexes;
    uint32_t palette[256];
    Page() : indexes(static_cast<size_t>(SOURCE_WIDTH) * SOURCE_HEIGHT) {
        for (size_t i = 0; i < indexes.size(); ++i)
            indexes[i] = static_cast<uint8_t>((i * 7 + i / SOURCE_WIDTH) & 15);
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = 0xFF000000u | i * 0x010203u;
    }
    StretchSource source() const {
        StretchSource s;
        s.pixels = indexes.data();
        s.width = SOURCE_WIDTH;
        s.height = SOURCE_HEIGHT;
        s.bytes_per_pixel = 1;
        s.palette = palette;
        return s;
    }
};

void stretching_copy(benchmark::State& state) {
    const Page page;
    std::vector<uint32_t> area(AREA_PIXELS);
    for (auto _ : state) {
        stretch_copy(page.source(), area.data(), AREA_WIDTH, AREA_HEIGHT);
        benchmark::DoNotOptimize(area.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(AREA_PIXELS));
}
BENCHMARK(stretching_copy)->Unit(benchmark::kMillisecond);

// The same mapping written as one plain loop: the running source position per row and per
// column, rounded halves to even, and a palette lookup per pixel.
void bare_nearest_neighbour(benchmark::State& state) {
    const Page page;
    std::vector<uint32_t> area(AREA_PIXELS);
    const double column_step = (SOURCE_WIDTH - 1 + 0.999998) / (AREA_WIDTH - 1);
    const double row_step = (SOURCE_HEIGHT - 1 + 0.999998) / (AREA_HEIGHT - 1);
    for (auto _ : state) {
        double row_value = -0.499999;
        for (int32_t y = 0; y < AREA_HEIGHT; ++y) {
            const uint8_t* source =
                page.indexes.data() + static_cast<size_t>(std::nearbyint(row_value)) * SOURCE_WIDTH;
            uint32_t* out = area.data() + static_cast<size_t>(y) * AREA_WIDTH;
            double column_value = -0.499999;
            for (int32_t x = 0; x < AREA_WIDTH; ++x) {
                out[x] = page.palette[source[static_cast<size_t>(std::nearbyint(column_value))]];
                column_value += column_step;
            }
            row_value += row_step;
        }
        benchmark::DoNotOptimize(area.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(AREA_PIXELS));
}
BENCHMARK(bare_nearest_neighbour)->Unit(benchmark::kMillisecond);

// What sending one page costs once the check has decided: the spooler opened, the printer
// page stretched over its printable area and the job accepted.
void page_to_accepted_job(benchmark::State& state) {
    std::vector<uint8_t> page(static_cast<size_t>(PRINTER_PAGE_WIDTH) * PRINTER_PAGE_HEIGHT, 15);
    uint32_t palette[256] = {};
    palette[15] = 0xFFFFFFFFu;
    StretchSource source;
    source.pixels = page.data();
    source.width = PRINTER_PAGE_WIDTH;
    source.height = PRINTER_PAGE_HEIGHT;
    source.bytes_per_pixel = 1;
    source.palette = palette;
    for (auto _ : state) {
        int32_t width = 0;
        int32_t height = 0;
        PrinterSession* session = platform_printer_open(&width, &height);
        if (session == nullptr) {
            state.SkipWithError("no print server with a default printer (set CUPS_SERVER)");
            return;
        }
        std::vector<uint32_t> area(static_cast<size_t>(width) * height);
        stretch_copy(source, area.data(), width, height);
        const bool accepted =
            platform_printer_send(session, area.data(), width, height, "Document");
        platform_printer_close(session);
        if (!accepted) {
            state.SkipWithError("the print server refused the job");
            return;
        }
    }
}
BENCHMARK(page_to_accepted_job)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
