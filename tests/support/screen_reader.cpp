// The screen reader and golden screens.
#include "tests/support/screen_reader.h"

#include <algorithm>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "runtime/screen/fonts.h"

namespace {

// ---------------------------------------------------------------------------------------
// Glyph matching
// ---------------------------------------------------------------------------------------

// A glyph shape: one byte per row, leftmost pixel in the top bit; rows past the glyph's
// height stay 0.
using GlyphShape = std::array<uint8_t, 16>;
using GlyphIndex = std::map<GlyphShape, uint8_t>;

struct CellShape {
    int32_t width;   // pixels across
    int32_t height;  // pixels down
    int32_t scale;   // pixels across per glyph pixel: 2 for the doubled fonts
};

// The cell of a built-in font, from the runtime's font tables; the doubled fonts are
// twice as wide as their 8-pixel glyphs.
CellShape cell_shape(int32_t font) {
    // Fonts outside the built-in set are rejected before they are used as indexes into the tables.
    if (!is_built_in_font(font)) {
        throw std::invalid_argument("no built-in font " + std::to_string(font));
    }
    // A test process that never ran start-up still reads screens (screenshots of another
    // process); the metrics and glyphs are constant data, so fill them in.
    if (font_width[font] == 0) {
        font_metrics_init();
        glyphs_init();
    }
    // The scale is the cell width divided by the 8-pixel glyph width: a 16-pixel-wide cell gives
    // 2, and an 8-pixel one gives 1.
    return {font_width[font], font_height[font], font_width[font] / 8};
}

bool is_printable_ascii(uint8_t code) {
    return code >= 0x20 && code <= 0x7E;
}

// Every shape of the font's glyphs with the code that reads it. Codes that share a shape
// read as the printable ASCII one if there is one, else the lowest; so 'A' is never read
// as a look-alike symbol, and the blank shape reads as a space.
GlyphIndex glyph_index(int32_t font, int32_t height) {
    GlyphIndex index;
    // All 256 codes are indexed, so glyphs with the same shape collide in the map, and the rule
    // below decides which code that shape reads as.
    for (int32_t code = 0; code < 256; ++code) {
        const uint8_t* pixels = glyph_bitmap(font, static_cast<uint8_t>(code));
        GlyphShape shape{};
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                // The bitmap holds one byte per pixel, 8 per row. Any non-zero byte sets the bit:
                // column 0 becomes 0x80 and column 7 becomes 0x01.
                if (pixels[y * 8 + x] != 0) shape[y] |= static_cast<uint8_t>(0x80 >> x);
            }
        }
        const auto [entry, inserted] = index.emplace(shape, static_cast<uint8_t>(code));
        // emplace keeps the lower code that came first. That code is replaced only by a printable
        // one when it is not printable itself. If 0x04 and 0x41 share a shape, 0x41 replaces 0x04,
        // and a later non-printable code never displaces 0x41.
        if (!inserted && !is_printable_ascii(entry->second) && is_printable_ascii(code)) {
            entry->second = static_cast<uint8_t>(code);
        }
    }
    return index;
}

// Both colours are unknown, so an unmatched cell never joins or splits colour runs by its
// foreground.
ScreenCell unmatched_cell() {
    return {UNMATCHED_CHARACTER, UNKNOWN_COLOUR, UNKNOWN_COLOUR};
}

// The shape that colour draws in the cell's pixels, or false when a doubled font's pixel
// pair differs.
bool shape_of(const std::vector<uint32_t>& pixels, const CellShape& cell, uint32_t colour,
              GlyphShape& shape) {
    // Only pixels equal to colour set bits, so the two colours of a two-colour cell give
    // complementary shapes.
    shape = {};
    for (int32_t y = 0; y < cell.height; ++y) {
        // Doubled fonts step two pixels at a time and test the left one. The right one must equal
        // it, or the cell cannot be a scaled glyph.
        for (int32_t x = 0; x < cell.width; x += cell.scale) {
            const uint32_t value = pixels[y * cell.width + x];
            if (cell.scale == 2 && pixels[y * cell.width + x + 1] != value) return false;
            // x / scale maps a screen column back to a glyph column; for example, x = 6 with scale
            // 2 sets bit 0x80 >> 3.
            if (value == colour) shape[y] |= static_cast<uint8_t>(0x80 >> (x / cell.scale));
        }
    }
    return true;
}

// Reads one cell's pixels; left_bg is the known background of the cell to its left, or
// UNKNOWN_COLOUR.
ScreenCell read_cell(const std::vector<uint32_t>& pixels, const CellShape& cell,
                     const GlyphIndex& glyphs, uint32_t left_bg) {
    // A glyph cell holds at most two colours. The loop records the second distinct value, and a
    // third one makes the cell unmatched at once.
    const uint32_t first = pixels[0];
    uint32_t second = first;
    for (const uint32_t value : pixels) {
        if (value == first || value == second) continue;
        if (second != first) return unmatched_cell();
        second = value;
    }
    // A single-colour cell reads as a space on that colour. Its foreground cannot be seen, so it
    // stays unknown.
    if (second == first) return {' ', UNKNOWN_COLOUR, first};

    GlyphShape first_shape;
    GlyphShape second_shape;
    // Both shapes are built because either colour may be the foreground. A mismatched doubled
    // pixel in either shape rejects the whole cell.
    if (!shape_of(pixels, cell, first, first_shape) ||
        !shape_of(pixels, cell, second, second_shape)) {
        return unmatched_cell();
    }
    const auto first_glyph = glyphs.find(first_shape);
    const auto second_glyph = glyphs.find(second_shape);
    const bool first_reads = first_glyph != glyphs.end();
    const bool second_reads = second_glyph != glyphs.end();
    if (!first_reads && !second_reads) return unmatched_cell();
    const ScreenCell first_on_second =
        first_reads ? ScreenCell{first_glyph->second, first, second} : ScreenCell{};
    const ScreenCell second_on_first =
        second_reads ? ScreenCell{second_glyph->second, second, first} : ScreenCell{};
    // When only one shape is a glyph, its colour is the foreground and the other colour is the
    // background.
    if (!second_reads) return first_on_second;
    if (!first_reads) return second_on_first;

    // Inverse glyphs: both readings are glyphs, and only a convention can choose.
    const bool first_ascii = is_printable_ascii(first_on_second.character);
    // A reading that is printable ASCII wins over one that is not.
    if (first_ascii != is_printable_ascii(second_on_first.character)) {
        return first_ascii ? first_on_second : second_on_first;
    }
    // Otherwise the reading whose background equals the left neighbour's wins, which keeps a
    // stretch of inverse text consistent. With no such hint, the lower character code is taken.
    if (left_bg == second) return first_on_second;
    if (left_bg == first) return second_on_first;
    return first_on_second.character < second_on_first.character ? first_on_second
                                                                 : second_on_first;
}

// ---------------------------------------------------------------------------------------
// Golden text
// ---------------------------------------------------------------------------------------

void append_utf8(std::string& out, uint32_t code_point) {
    // Writes one to three bytes, so only code points below 0x10000 are handled; for example,
    // U+FFFD becomes EF BF BD.
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | code_point >> 6);
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code_point >> 12);
        out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::string colour_text(uint32_t colour) {
    if (colour == UNKNOWN_COLOUR) return "-";
    char text[16];
    // Values below 256 print in decimal and larger ones as eight hex digits: 7 gives "7", and
    // 0xFF102030 gives "#FF102030".
    if (colour < 256) {
        std::snprintf(text, sizeof text, "%u", colour);
    } else {
        std::snprintf(text, sizeof text, "#%08X", colour);
    }
    return text;
}

// "2x7/0 78x-/0": each stretch of cells with one background whose known foregrounds are
// all the same, left to right, written with that foreground ("-" when none is known). The
// blanks of a pixel read have no known foreground, so they join the text around them
// instead of breaking every line of words into runs.
std::string colour_runs(const ScreenText& screen, int32_t row) {
    std::string runs;
    int32_t column = 1;
    while (column <= screen.columns) {
        const uint32_t bg = screen.cell(row, column).bg;
        uint32_t fg = UNKNOWN_COLOUR;
        int32_t count = 0;
        while (column + count <= screen.columns) {
            const ScreenCell& next = screen.cell(row, column + count);
            // A run ends where the background changes, or where a known foreground differs from
            // the run's. Unknown foregrounds never end a run, and the first known one sets the
            // run's foreground.
            if (next.bg != bg) break;
            if (next.fg != UNKNOWN_COLOUR) {
                if (fg != UNKNOWN_COLOUR && next.fg != fg) break;
                fg = next.fg;
            }
            ++count;
        }
        if (!runs.empty()) runs += ' ';
        // For example, 2 cells with foreground 7 on background 0 give "2x7/0".
        runs += std::to_string(count) + "x" + colour_text(fg) + "/" + colour_text(bg);
        column += count;
    }
    return runs;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each newline, and a text that ends in one yields no empty last line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines that differ between two texts, found through their longest common
// subsequence: "-<line> " lines only expected, "+<line> " lines only in the actual text,
// each with its line number in its own text.
std::string line_diff(const std::string& expected_text, const std::string& actual_text) {
    const std::vector<std::string> expected = split_lines(expected_text);
    const std::vector<std::string> actual = split_lines(actual_text);
    const size_t n = expected.size();
    const size_t m = actual.size();
    // common[i][j]: the common subsequence length of expected[i..] and actual[j..].
    std::vector<std::vector<int32_t>> common(n + 1, std::vector<int32_t>(m + 1, 0));
    // The table is filled from the end backwards, so each entry reads only entries below it and to
    // its right, which are already filled. The table takes (n+1)(m+1) entries.
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            // Equal lines extend the subsequence of the rest. Otherwise the best of skipping
            // either line is kept.
            common[i][j] = expected[i] == actual[j] ? common[i + 1][j + 1] + 1
                                                    : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    std::ostringstream out;
    size_t i = 0;
    size_t j = 0;
    while (i < n || j < m) {
        // Equal lines are consumed together and produce no output.
        if (i < n && j < m && expected[i] == actual[j]) {
            ++i;
            ++j;
        } else if (j == m || (i < n && common[i + 1][j] >= common[i][j + 1])) {
            out << "-" << i + 1 << " " << expected[i] << "\n";
            ++i;
        } else {
            out << "+" << j + 1 << " " << actual[j] << "\n";
            ++j;
        }
    }
    return out.str();
}

// Binary mode keeps the bytes as they are, so the file compares exactly with the generated text.
bool read_file(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    contents = buffer.str();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ScreenText
// ---------------------------------------------------------------------------------------

ScreenText::ScreenText(int32_t columns_, int32_t rows_)
    : columns(columns_), rows(rows_), cells(static_cast<size_t>(columns_) * rows_) {}

const ScreenCell& ScreenText::cell(int32_t row, int32_t column) const {
    // Rows and columns count from 1. Any position outside the grid throws instead of indexing the
    // vector.
    if (row < 1 || row > rows || column < 1 || column > columns) {
        throw std::out_of_range("no cell at row " + std::to_string(row) + ", column " +
                                std::to_string(column));
    }
    // Cells are stored row by row, so row 2, column 1 of an 80-column screen is index 80.
    return cells[static_cast<size_t>(row - 1) * columns + (column - 1)];
}

ScreenCell& ScreenText::cell(int32_t row, int32_t column) {
    // The mutable overload reuses the const one, so both share the same bounds check.
    return const_cast<ScreenCell&>(std::as_const(*this).cell(row, column));
}

std::string ScreenText::row_text(int32_t row) const {
    if (row < 1 || row > rows) throw std::out_of_range("no row " + std::to_string(row));
    std::string text;
    for (int32_t column = 1; column <= columns; ++column)
        text += static_cast<char>(cell(row, column).character);
    return text;
}

// ---------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------

ScreenText read_cells(int32_t width, int32_t height, int32_t font, const PixelReader& pixel) {
    const CellShape cell = cell_shape(font);
    const GlyphIndex glyphs = glyph_index(font, cell.height);
    // Integer division drops partial cells at the right and bottom edges; a 650x400 frame with
    // 8x16 cells gives 81 columns and 25 rows.
    ScreenText screen(width / cell.width, height / cell.height);
    std::vector<uint32_t> pixels(static_cast<size_t>(cell.width) * cell.height);
    for (int32_t row = 1; row <= screen.rows; ++row) {
        // The hint is reset at the start of each row, so the first cell of a row never takes its
        // background from the end of the row above.
        uint32_t left_bg = UNKNOWN_COLOUR;
        for (int32_t column = 1; column <= screen.columns; ++column) {
            const int32_t left = (column - 1) * cell.width;
            const int32_t top = (row - 1) * cell.height;
            for (int32_t y = 0; y < cell.height; ++y) {
                for (int32_t x = 0; x < cell.width; ++x)
                    pixels[y * cell.width + x] = pixel(left + x, top + y);
            }
            const ScreenCell read = read_cell(pixels, cell, glyphs, left_bg);
            screen.cell(row, column) = read;
            // An unmatched or blank cell passes on UNKNOWN_COLOUR or its single colour as the hint
            // for the next cell.
            left_bg = read.bg;
        }
    }
    return screen;
}

// Tries fonts 16, 14 and 8 in turn, skipping any whose cell does not divide the frame exactly. It
// keeps the reading with the fewest unmatched cells. If no font fits, best stays
// default-constructed.
ScreenText read_frame(int32_t width, int32_t height, const PixelReader& pixel) {
    ScreenText best;
    int64_t best_unmatched = -1;
    for (int32_t font : {16, 14, 8}) {
        if (width % font_width[font] != 0 || height % font_height[font] != 0) continue;
        ScreenText reading = read_cells(width, height, font, pixel);
        const int64_t unmatched = std::count_if(reading.cells.begin(), reading.cells.end(),
                                                [](const ScreenCell& c) { return c.unmatched(); });
        // The strict comparison means a tie keeps the font tried earlier.
        if (best_unmatched < 0 || unmatched < best_unmatched) {
            best = std::move(reading);
            best_unmatched = unmatched;
        }
    }
    return best;
}

ScreenText read_page(const ImageRecord& image) {
    const uint8_t* pixels = image.pixels;
    const int32_t width = image.width;
    // In text mode each cell is two bytes, the character followed by its attribute, and width and
    // height count cells.
    if (image.text_mode != 0) {
        ScreenText screen(image.width, image.height);
        for (int32_t row = 1; row <= screen.rows; ++row) {
            for (int32_t column = 1; column <= screen.columns; ++column) {
                const uint8_t* cell = &pixels[2 * ((row - 1) * width + (column - 1))];
                const uint8_t attribute = cell[1];
                // Blinking foregrounds count from 16, the way programs name them.
                const uint32_t fg = (attribute & 15u) + ((attribute & 0x80) != 0 ? 16u : 0u);
                screen.cell(row, column) = {cell[0], fg, (attribute >> 4) & 7u};
            }
        }
        return screen;
    }
    if (image.bytes_per_pixel == 4) {
        return read_cells(image.width, image.height, image.font, [=](int32_t x, int32_t y) {
            uint32_t value;
            // memcpy reads the 32-bit pixel in native byte order without assuming the buffer is
            // aligned.
            std::memcpy(&value, &pixels[4 * (static_cast<size_t>(y) * width + x)], 4);
            return value;
        });
    }
    // Any other depth is read as one byte per pixel, and the palette index is used as the colour.
    return read_cells(image.width, image.height, image.font, [=](int32_t x, int32_t y) {
        return uint32_t{pixels[static_cast<size_t>(y) * width + x]};
    });
}

// ---------------------------------------------------------------------------------------
// Golden files
// ---------------------------------------------------------------------------------------

std::string golden_text(const ScreenText& screen) {
    std::string text =
        "screen " + std::to_string(screen.columns) + "x" + std::to_string(screen.rows) + "\n";
    for (int32_t row = 1; row <= screen.rows; ++row) {
        text += '|';
        for (int32_t column = 1; column <= screen.columns; ++column) {
            const ScreenCell& cell = screen.cell(row, column);
            // Unmatched cells print as U+FFFD, and every other character goes through code_page to
            // its code point.
            append_utf8(text, cell.unmatched() ? 0xFFFD : code_page[cell.character]);
        }
        text += "|\n";
    }
    int32_t first = 1;
    while (first <= screen.rows) {
        const std::string runs = colour_runs(screen, first);
        int32_t last = first;
        // Each run string is rebuilt for each comparison; consecutive rows with identical runs
        // share one line, such as "row 2-24: 80x7/1".
        while (last < screen.rows && colour_runs(screen, last + 1) == runs)
            ++last;
        text += "row " + std::to_string(first);
        if (last != first) text += "-" + std::to_string(last);
        text += ": " + runs + "\n";
        first = last + 1;
    }
    return text;
}

::testing::AssertionResult match_golden_file(const ScreenText& screen, const std::string& path,
                                             GoldenMode mode) {
    return match_golden_text(golden_text(screen), path, mode);
}

::testing::AssertionResult match_golden_text(const std::string& actual, const std::string& path,
                                             GoldenMode mode) {
    if (mode == GoldenMode::WRITE) {
        std::error_code ignored;
        // Errors from making directories are ignored here, because a failed directory leaves the
        // stream unwritable and the check below reports it.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << actual;
        out.close();
        // The check comes after close, so a failure while flushing is reported too.
        if (!out) return ::testing::AssertionFailure() << "cannot write golden file " << path;
        return ::testing::AssertionSuccess();
    }
    std::string expected;
    // When the golden file is missing, the failure carries the whole actual text so it can be
    // inspected.
    if (!read_file(path, expected)) {
        return ::testing::AssertionFailure()
               << "no golden file " << path
               << " (run with GRAVEWICK_UPDATE_GOLDEN=1 to write it); the screen reads:\n"
               << actual;
    }
    // The comparison is byte for byte, so line endings and trailing spaces count.
    if (expected == actual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the screen differs from golden file " << path
           << " (-expected, +actual, with line numbers; GRAVEWICK_UPDATE_GOLDEN=1 rewrites "
              "it):\n"
           << line_diff(expected, actual);
}

void expect_golden(const ScreenText& screen, const std::string& relative_path,
                   std::source_location where) {
    expect_golden_text(golden_text(screen), relative_path, where);
}

void expect_golden_text(const std::string& actual, const std::string& relative_path,
                        std::source_location where) {
    // The path is relative to the tests directory under the source tree, not to the working
    // directory.
    const std::string path = std::string(GRAVEWICK_SOURCE_DIR) + "/tests/" + relative_path;
    const char* update = std::getenv("GRAVEWICK_UPDATE_GOLDEN");
    // Only the exact value "1" switches to writing; any other value, or none, compares.
    const GoldenMode mode = update != nullptr && std::strcmp(update, "1") == 0
                                ? GoldenMode::WRITE
                                : GoldenMode::COMPARE;
    const ::testing::AssertionResult result = match_golden_text(actual, path, mode);
    if (result && mode == GoldenMode::WRITE) std::printf("wrote golden file %s\n", path.c_str());
    if (!result)
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << result.message();
}
