// The chain hand-over check at the entry of the main routine: recognising the tag, reading
// the hand-over file, restoring the screen through the screen statements, and cleaning
// up after it.
//
// The file comes from outside the program, so everything read from it is checked before
// it changes anything: the screen statements check their own arguments, and a page
// record is checked here against the page it describes. A damaged or hostile file raises
// the error a statement would raise for the same values and ends the records; it never
// makes the runtime read or write past a buffer, or allocate more than the file itself
// could fill.
#include "runtime/process/chain_handover.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/files/shell.h"
#include "runtime/files/streams.h"
#include "runtime/platform/process.h"
#include "runtime/process/process.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/images.h"
#include "runtime/screen/palettes.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/strings.h"

namespace {

constexpr std::string_view FILE_NAME_END = ".tmp";

// Text cells carry four foreground bits and a blink bit, and three background bits.
constexpr uint32_t TEXT_FOREGROUND_MAX = 31;
constexpr uint32_t TEXT_BACKGROUND_MAX = 7;
// Indexed pages name at most 256 colours, whatever their mask.
constexpr int32_t INDEXED_COLOUR_MAX = 255;
constexpr uint8_t CURSOR_LINE_MAX = 31;
constexpr uint8_t COORD_MODE_MAX = 2;
constexpr uint8_t COORD_MODE_WINDOW = 2;
constexpr uint8_t WRAP_PENDING_MAX = 2;

bool ends_in_chain_tag(std::string_view line) {
    if (line.size() < static_cast<size_t>(CHAIN_SUFFIX_LENGTH)) return false;
    if (!line.ends_with(FILE_NAME_END)) return false;
    return line.substr(line.size() - CHAIN_SUFFIX_LENGTH, CHAIN_TAG_LENGTH) == CHAIN_TAG;
}

// Reads the file front to back under the next free file number, as the byte-transfer
// statements do: a read that meets the end fills the rest of its variable with zeros and
// is no error, and nothing is read while an error is pending. The file is closed however
// the reading ends, even with an error pending, so that it can be deleted.
class HandoverReader {
public:
    HandoverReader() = default;
    HandoverReader(const HandoverReader&) = delete;
    HandoverReader& operator=(const HandoverReader&) = delete;
    ~HandoverReader() {
        if (stream_ >= 0) stream_close(stream_);
    }

    // Opens name for byte access under the next free file number; false with the opening
    // statement's error raised when that fails. A reader never creates the file it looks
    // for, so the open asks for reading an existing file only.
    bool open(const std::string& name) {
        if (error_pending()) return false;
        const int32_t file_number = free_file_number();
        const int32_t stream =
            stream_open(reinterpret_cast<const uint8_t*>(name.data()), name.size(),
                        STREAM_ACCESS_READ, SHARE_READ_WRITE, DISPOSITION_EXISTING);
        if (stream < 0) {
            raise_error(static_cast<int32_t>(stream_open_error(stream)));
            return false;
        }
        stream_ = stream;
        file_number_state(file_number);
        bind_file_number(file_number, stream);
        stream_record(stream)->mode = FILE_MODE_BINARY;
        stream_record(stream)->column = 1;
        const int64_t size = stream_size(stream_);
        size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
        return true;
    }

    int32_t word() {
        int32_t value = 0;
        read(&value, sizeof(value));
        return value;
    }

    void read(void* out, uint64_t length) {
        read_at(position_, out, length);
        skip(length);
    }

    // Reads at offset without moving on, so that a record can be checked before the bytes
    // in front of it are used.
    void read_at(uint64_t offset, void* out, uint64_t length) {
        uint64_t got = 0;
        if (!error_pending()) {
            const int32_t code =
                offset > static_cast<uint64_t>(INT64_MAX)
                    ? int32_t{STREAM_AT_END}
                    : stream_read(stream_, static_cast<int64_t>(offset), out, length, &got);
            if (code != STREAM_OK && code != STREAM_AT_END) {
                raise_error(static_cast<int32_t>(stream_code_error(code)));
                got = 0;
            }
        }
        std::memset(static_cast<uint8_t*>(out) + got, 0, length - got);
    }

    void skip(uint64_t length) {
        position_ = length > UINT64_MAX - position_ ? UINT64_MAX : position_ + length;
    }

    uint64_t position() const { return position_; }
    uint64_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }

private:
    int32_t stream_ = -1;
    uint64_t position_ = 0;
    uint64_t size_ = 0;
};

// The sender's working directory: n bytes, where a negative n is an illegal length. Bytes
// beyond the end of the file read as zeros, so only the bytes the file holds are kept;
// the system sees the path up to its first zero byte in any case.
std::string read_directory(HandoverReader& in) {
    const int32_t length = in.word();
    if (error_pending()) return {};
    if (length < 0) {
        raise_error(static_cast<int32_t>(ERROR_ILLEGAL_FUNCTION_CALL));
        return {};
    }
    std::string directory(std::min<uint64_t>(static_cast<uint64_t>(length), in.remaining()), '\0');
    in.read(directory.data(), directory.size());
    in.skip(static_cast<uint64_t>(length) - directory.size());
    const size_t zero = directory.find('\0');
    if (zero != std::string::npos) directory.resize(zero);
    return directory;
}

// ---------------------------------------------------------------------------------------
// Page records
// ---------------------------------------------------------------------------------------

bool finite(float value) {
    return std::isfinite(value);
}

bool finite(double value) {
    return std::isfinite(value);
}

// The error the settings would meet if the statements that make such settings were asked
// for them on page, or 0 when page can take them over as they are.
ErrorCode settings_problem(const ImageRecord& page, const HandoverImageSettings& s) {
    if (s.width != page.width || s.height != page.height || s.compat_mode != page.compat_mode ||
        s.bytes_per_pixel != page.bytes_per_pixel || s.bits_per_pixel != page.bits_per_pixel) {
        return ERROR_ILLEGAL_FUNCTION_CALL;
    }
    ImageRecord shaped = page;
    if (s.font < FIRST_LOADED_FONT) {
        if (!is_built_in_font(s.font)) return ERROR_INVALID_HANDLE;
        // The pages of a text screen share one cell size; the font record sets it.
        if (page.text_mode != 0 && s.font != page.font) return ERROR_ILLEGAL_FUNCTION_CALL;
        shaped.font = s.font;
    }
    // An image smaller than one text cell still has one row and one column for the
    // cursor to stand on.
    const int32_t rows = std::max(image_text_rows(shaped), 1);
    const int32_t columns = std::max(image_text_columns(shaped), 1);

    const bool indexed = page.bytes_per_pixel != 4;
    const uint32_t fg_max = page.text_mode != 0 ? TEXT_FOREGROUND_MAX : page.colour_mask;
    const uint32_t bg_max = page.text_mode != 0 ? TEXT_BACKGROUND_MAX : page.colour_mask;
    const bool colours_fit =
        !indexed || (static_cast<uint32_t>(s.fg) <= fg_max && s.bg <= bg_max &&
                     s.transparent >= -1 && s.transparent <= INDEXED_COLOUR_MAX);

    const bool window_fits =
        s.text_top >= 1 && s.text_top <= s.text_bottom && s.text_bottom <= rows;
    // As cursor placement allows: inside the text window, or on the last row.
    const bool cursor_fits = s.cursor_col >= 1 && s.cursor_col <= columns &&
                             s.cursor_row >= s.text_top &&
                             (s.cursor_row <= s.text_bottom || s.cursor_row == rows);
    // A pending wrap parks the cursor on the last column.
    const bool wrap_fits =
        s.wrap_pending <= WRAP_PENDING_MAX && (s.wrap_pending == 0 || s.cursor_col == columns);
    const bool cursor_shape_fits = s.cursor_visible <= 1 && s.cursor_start <= CURSOR_LINE_MAX &&
                                   s.cursor_stop <= CURSOR_LINE_MAX;
    const bool print_mode_fits = s.print_mode >= PRINT_KEEP_BACKGROUND &&
                                 s.print_mode <= PRINT_FILL_BACKGROUND &&
                                 (page.text_mode == 0 || s.print_mode == PRINT_FILL_BACKGROUND);

    // The drawing code relies on a viewport inside the page and an origin at one of its
    // corners, and turns coordinates into pixels only from finite values.
    const bool viewport_fits = s.view_x1 >= 0 && s.view_x1 <= s.view_x2 && s.view_x2 < page.width &&
                               s.view_y1 >= 0 && s.view_y1 <= s.view_y2 &&
                               s.view_y2 < page.height &&
                               (s.view_origin_x == 0 || s.view_origin_x == s.view_x1) &&
                               (s.view_origin_y == 0 || s.view_origin_y == s.view_y1);
    const bool numbers_finite = finite(s.gfx_x) && finite(s.gfx_y) && finite(s.window_scale_x) &&
                                finite(s.window_scale_y) && finite(s.window_offset_x) &&
                                finite(s.window_offset_y) && finite(s.window_x1) &&
                                finite(s.window_y1) && finite(s.window_x2) && finite(s.window_y2) &&
                                finite(s.draw_angle) && finite(s.draw_scale);
    const bool mapping_fits =
        s.coord_mode <= COORD_MODE_MAX &&
        (s.coord_mode != COORD_MODE_WINDOW || (s.window_scale_x != 0 && s.window_scale_y != 0));

    if (!colours_fit || !window_fits || !cursor_fits || !wrap_fits || !cursor_shape_fits ||
        !print_mode_fits || s.no_blend > 1 || !viewport_fits || !numbers_finite || !mapping_fits) {
        return ERROR_ILLEGAL_FUNCTION_CALL;
    }
    return 0;
}

void take_over_settings(ImageRecord& page, const HandoverImageSettings& s) {
    page.fg = s.fg;
    page.bg = s.bg;
    page.draw_colour = s.draw_colour;
    if (s.font < FIRST_LOADED_FONT) page.font = s.font;
    page.text_top = s.text_top;
    page.text_bottom = s.text_bottom;
    page.cursor_col = s.cursor_col;
    page.cursor_row = s.cursor_row;
    page.cursor_visible = s.cursor_visible;
    page.cursor_start = s.cursor_start;
    page.cursor_stop = s.cursor_stop;
    page.wrap_pending = s.wrap_pending;
    page.transparent = s.transparent;
    page.no_blend = s.no_blend;
    page.print_mode = s.print_mode;
    page.coord_mode = s.coord_mode;
    page.view_x1 = s.view_x1;
    page.view_y1 = s.view_y1;
    page.view_x2 = s.view_x2;
    page.view_y2 = s.view_y2;
    page.view_origin_x = s.view_origin_x;
    page.view_origin_y = s.view_origin_y;
    page.gfx_x = s.gfx_x;
    page.gfx_y = s.gfx_y;
    page.window_scale_x = s.window_scale_x;
    page.window_scale_y = s.window_scale_y;
    page.window_offset_x = s.window_offset_x;
    page.window_offset_y = s.window_offset_y;
    page.window_x1 = s.window_x1;
    page.window_y1 = s.window_y1;
    page.window_x2 = s.window_x2;
    page.window_y2 = s.window_y2;
    page.draw_angle = s.draw_angle;
    page.draw_scale = s.draw_scale;
}

bool page_exists(int32_t number) {
    return number >= 0 && number < page_table.size && page_table.slots[number] != 0;
}

// A page record: the page number, the page's pixel bytes and the sender's settings. The
// number of pixel bytes is the receiving page's own, so the settings behind them are read
// and checked first: settings that do not describe this page mean the bytes were not its
// pixels either, and nothing is changed. A page that does not exist yet is made only
// then, which also means that the file really holds its pixels.
void restore_page(HandoverReader& in) {
    const int32_t number = in.word();
    if (error_pending()) return;
    if (number < 0 || number >= HANDOVER_PAGE_LIMIT || page_table.slots[0] == 0) {
        raise_error(static_cast<int32_t>(ERROR_ILLEGAL_FUNCTION_CALL));
        return;
    }
    // A new page takes the shape and font of page 0.
    const ImageRecord& shape =
        *image_at(page_exists(number) ? page_table.slots[number] : page_table.slots[0]);
    const uint64_t pixel_bytes =
        static_cast<uint64_t>(shape.width) * shape.height * shape.bytes_per_pixel;
    HandoverImageSettings settings;
    in.read_at(in.position() + pixel_bytes, &settings, sizeof(settings));
    if (error_pending()) return;
    const ErrorCode problem = settings_problem(shape, settings);
    if (problem != 0) {
        raise_error(static_cast<int32_t>(problem));
        return;
    }
    ensure_page(number);
    if (error_pending()) return;
    ImageRecord& page = *image_at(page_table.slots[number]);
    if (page.pixels == nullptr) {
        in.skip(pixel_bytes);
    } else {
        in.read(page.pixels, pixel_bytes);
    }
    in.skip(sizeof(settings));
    if (error_pending()) return;
    take_over_settings(page, settings);
}

// ---------------------------------------------------------------------------------------
// The other screen records
// ---------------------------------------------------------------------------------------

// The image a screen-image record made page 0. Once a later record puts another page 0 in
// its place it belongs to nobody, since the program never saw its handle, and is freed.
struct MadeScreenImage {
    int32_t slot = 0;

    void release_if_replaced() {
        if (slot == 0 || error_pending() || page_table.slots[0] == slot) return;
        if ((image_at(slot)->image_flags & SCREEN_PAGE) == 0) free_image(-slot, GIVEN);
        slot = 0;
    }
};

void restore_screen_image(HandoverReader& in, MadeScreenImage& made) {
    const int32_t mode = in.word();
    const int32_t width = in.word();
    const int32_t height = in.word();
    const ImageHandle image = create_image(width, height, mode, GIVEN);
    if (error_pending()) return;
    // An image that could not be had (handle -1) names no image: the screen statement
    // reports it as an invalid handle.
    set_screen_mode(image, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
    if (error_pending()) return;
    made.release_if_replaced();
    made.slot = -image;
}

// The text grid goes through the width statement, which checks it, once it is known to
// be a grid a real screen could have had.
void restore_text_grid(HandoverReader& in) {
    const int32_t columns = in.word();
    const int32_t rows = in.word();
    if (error_pending()) return;
    if (columns > HANDOVER_TEXT_GRID_MAX || rows > HANDOVER_TEXT_GRID_MAX) {
        raise_error(static_cast<int32_t>(ERROR_ILLEGAL_FUNCTION_CALL));
        return;
    }
    set_width(WIDTH_DEVICE_SCREEN, columns, rows, WIDTH_COLUMNS_GIVEN | WIDTH_ROWS_GIVEN);
}

// Active and visual pages. A page the hand-over has not restored would be made blank by
// selecting it; the records of a real sender never name one, and a file that did could
// make the runtime build page after page from a few bytes each.
void restore_selected_pages(HandoverReader& in) {
    const int32_t active = in.word();
    const int32_t visual = in.word();
    if (error_pending()) return;
    if ((active >= 0 && !page_exists(active)) || (visual >= 0 && !page_exists(visual))) {
        raise_error(static_cast<int32_t>(ERROR_ILLEGAL_FUNCTION_CALL));
        return;
    }
    set_screen_mode(0, 0, active, visual, 0, SCREEN_ACTIVE_PAGE_GIVEN | SCREEN_VISUAL_PAGE_GIVEN);
}

// All pages of a screen show through page 0's palette; a 32-bit screen has none, and its
// palette record changes nothing.
void restore_palette(HandoverReader& in) {
    uint32_t entries[PALETTE_ENTRIES];
    in.read(entries, sizeof(entries));
    if (error_pending() || page_table.slots[0] == 0) return;
    uint32_t* palette = image_at(page_table.slots[0])->palette;
    if (palette != nullptr) std::memcpy(palette, entries, sizeof(entries));
}

// Reads and applies screen records up to the first tag that names none, or until one of
// them raises an error.
void restore_screen(HandoverReader& in) {
    MadeScreenImage made;
    while (!error_pending()) {
        const int32_t tag = in.word();
        if (error_pending()) return;
        switch (tag) {
            case HANDOVER_SCREEN_MODE: {
                const int32_t mode = in.word();
                if (mode != 0) set_screen_mode(mode, 0, 0, 0, 0, SCREEN_MODE_GIVEN);
                break;
            }
            case HANDOVER_SCREEN_IMAGE:
                restore_screen_image(in, made);
                break;
            case HANDOVER_TEXT_GRID:
                restore_text_grid(in);
                break;
            case HANDOVER_FONT:
                set_font(in.word(), 0, GIVEN);
                break;
            case HANDOVER_PAGE:
                restore_page(in);
                break;
            case HANDOVER_PAGES:
                restore_selected_pages(in);
                break;
            case HANDOVER_PALETTE:
                restore_palette(in);
                break;
            default:
                return;
        }
        made.release_if_replaced();
    }
}

// The file-deletion statement deletes it, given the name as it stands: it is never taken
// as a pattern, so a name with wildcard characters removes no other file.
void delete_handover_file(const std::string& name) {
    kill_file_named(name);
}

void change_to_directory(const std::string& directory) {
    if (error_pending()) return;
    if (!platform_change_directory(directory))
        raise_error(static_cast<int32_t>(ERROR_PATH_NOT_FOUND));
}

// Drops the tag and file name, and the separating space before them when anything is left.
void remove_chain_tag(StrDesc* line) {
    const int32_t left = line->length - CHAIN_SUFFIX_LENGTH;
    string_assign(line, string_left(line, left > 0 ? left - 1 : 0));
}

}  // namespace

HandoverImageSettings handover_settings_of(const ImageRecord& image) {
    HandoverImageSettings s{};
    s.width = image.width;
    s.height = image.height;
    s.compat_mode = image.compat_mode;
    s.bytes_per_pixel = image.bytes_per_pixel;
    s.bits_per_pixel = image.bits_per_pixel;
    s.fg = image.fg;
    s.bg = image.bg;
    s.draw_colour = image.draw_colour;
    s.font = image.font;
    s.text_top = image.text_top;
    s.text_bottom = image.text_bottom;
    s.cursor_col = image.cursor_col;
    s.cursor_row = image.cursor_row;
    s.cursor_visible = image.cursor_visible;
    s.cursor_start = image.cursor_start;
    s.cursor_stop = image.cursor_stop;
    s.wrap_pending = image.wrap_pending;
    s.transparent = image.transparent;
    s.no_blend = image.no_blend;
    s.print_mode = image.print_mode;
    s.coord_mode = image.coord_mode;
    s.view_x1 = image.view_x1;
    s.view_y1 = image.view_y1;
    s.view_x2 = image.view_x2;
    s.view_y2 = image.view_y2;
    s.view_origin_x = image.view_origin_x;
    s.view_origin_y = image.view_origin_y;
    s.gfx_x = image.gfx_x;
    s.gfx_y = image.gfx_y;
    s.window_scale_x = image.window_scale_x;
    s.window_scale_y = image.window_scale_y;
    s.window_offset_x = image.window_offset_x;
    s.window_offset_y = image.window_offset_y;
    s.window_x1 = image.window_x1;
    s.window_y1 = image.window_y1;
    s.window_x2 = image.window_x2;
    s.window_y2 = image.window_y2;
    s.draw_angle = image.draw_angle;
    s.draw_scale = image.draw_scale;
    return s;
}

void chain_handover_check() {
    StrDesc* line = command_line();
    if (line == nullptr || !ends_in_chain_tag(string_view_of(line))) return;
    // Copied now: the command line's text may move with the next string allocation.
    const std::string name(string_view_of(line).substr(line->length - CHAIN_FILE_NAME_LENGTH));

    std::string directory;
    {
        HandoverReader in;
        if (in.open(name)) {
            in.word();  // the lead word
            directory = read_directory(in);
            restore_screen(in);
            in.word();  // the tail word
        }
    }
    delete_handover_file(name);
    change_to_directory(directory);
    remove_chain_tag(line);
}
