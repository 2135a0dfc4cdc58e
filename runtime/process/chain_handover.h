// The chain hand-over: a program started by another program of this runtime takes over
// the sender's working directory and screen from a small file named at the end of its
// command line, deletes the file and drops the tag, so that the rest of the program sees
// the command line it would have had without the hand-over.
//
// The command line ends in CHAIN_TAG followed by three characters and ".tmp"; its last
// twelve characters (the tag's last five and those seven) are the file name. The file,
// little-endian throughout:
//
//   int32 lead word (512, ignored)
//   int32 n, then n bytes: the sender's working directory, no trailing separator
//   screen records: an int32 tag and its data, as HandoverTag lists them; any other tag
//                  ends the records (senders write HANDOVER_END)
//   int32 tail word (0, ignored)
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

struct ImageRecord;

// What precedes the three characters and ".tmp" at the end of a chained command line.
inline constexpr char CHAIN_TAG[] = "(unique-tag:=/@*$+-)chain";
// The tag and the file name after it.
inline constexpr int32_t CHAIN_TAG_LENGTH = 25;
inline constexpr int32_t CHAIN_SUFFIX_LENGTH = 32;
inline constexpr int32_t CHAIN_FILE_NAME_LENGTH = 12;

// The screen records of a hand-over file, in the order a sender writes them.
enum HandoverTag : int32_t {
    HANDOVER_SCREEN_MODE = 256,   // mode; 0 leaves the screen alone
    HANDOVER_SCREEN_IMAGE = 257,  // mode, width, height: a new image becomes the screen
    HANDOVER_TEXT_GRID = 258,     // columns, rows
    HANDOVER_FONT = 259,          // font of the screen
    HANDOVER_PAGE = 260,          // page number, the page's pixel bytes, HandoverImageSettings
    HANDOVER_PAGES = 261,         // active page, visual page
    HANDOVER_PALETTE = 262,       // 256 palette entries 0xAARRGGBB
    HANDOVER_END = 511,
};

// The settings of a page as a page record carries them after the page's pixel bytes,
// 128 bytes, little-endian, in this order with no gaps:
//
//   offset  size  field            offset  size  field
//      0     2    width               44     4    view_x1
//      2     2    height              48     4    view_y1
//      4     2    compat_mode         52     4    view_x2
//      6     1    bytes_per_pixel     56     4    view_y2
//      7     1    bits_per_pixel      60     4    view_origin_x
//      8     4    fg                  64     4    view_origin_y
//     12     4    bg                  68     4    gfx_x            (float)
//     16     4    draw_colour         72     4    gfx_y            (float)
//     20     4    font                76     4    window_scale_x   (float)
//     24     2    text_top            80     4    window_scale_y   (float)
//     26     2    text_bottom         84     4    window_offset_x  (float)
//     28     2    cursor_col          88     4    window_offset_y  (float)
//     30     2    cursor_row          92     4    window_x1        (float)
//     32     1    cursor_visible      96     4    window_y1        (float)
//     33     1    cursor_start       100     4    window_x2        (float)
//     34     1    cursor_stop        104     4    window_y2        (float)
//     35     1    wrap_pending       108     4    reserved, written as 0
//     36     4    transparent        112     8    draw_angle       (double)
//     40     1    no_blend           120     8    draw_scale       (double)
//     41     1    print_mode
//     42     1    coord_mode
//     43     1    reserved, written as 0
//
// The first five fields name the shape of the sender's page; the receiving page must
// have the same shape, since the pixel bytes before the settings were counted from it.
// The rest are taken over, the font only when it is 31 or less (a loaded font of the
// sender does not exist here). The buffer and palette of a page are never part of it.
struct HandoverImageSettings {
    uint16_t width;
    uint16_t height;
    uint16_t compat_mode;
    uint8_t bytes_per_pixel;
    uint8_t bits_per_pixel;
    int32_t fg;
    uint32_t bg;
    uint32_t draw_colour;
    int32_t font;
    int16_t text_top;
    int16_t text_bottom;
    int16_t cursor_col;
    int16_t cursor_row;
    uint8_t cursor_visible;
    uint8_t cursor_start;
    uint8_t cursor_stop;
    uint8_t wrap_pending;
    int32_t transparent;
    uint8_t no_blend;
    uint8_t print_mode;
    uint8_t coord_mode;
    uint8_t reserved_byte;
    int32_t view_x1;
    int32_t view_y1;
    int32_t view_x2;
    int32_t view_y2;
    int32_t view_origin_x;
    int32_t view_origin_y;
    float gfx_x;
    float gfx_y;
    float window_scale_x;
    float window_scale_y;
    float window_offset_x;
    float window_offset_y;
    float window_x1;
    float window_y1;
    float window_x2;
    float window_y2;
    uint32_t reserved_word;
    double draw_angle;
    double draw_scale;
};

inline constexpr size_t HANDOVER_IMAGE_SETTINGS_BYTES = 128;
// The record is read and written as its bytes, so its layout must be the one above on
// the host as well: no padding anywhere, and little-endian numbers.
static_assert(sizeof(HandoverImageSettings) == HANDOVER_IMAGE_SETTINGS_BYTES);
static_assert(offsetof(HandoverImageSettings, transparent) == 36);
static_assert(offsetof(HandoverImageSettings, view_x1) == 44);
static_assert(offsetof(HandoverImageSettings, draw_angle) == 112);
static_assert(std::endian::native == std::endian::little);

// Page numbers a hand-over may name: far more pages than any program keeps, yet a bound
// on the page table a file can make the runtime grow.
inline constexpr int32_t HANDOVER_PAGE_LIMIT = 1024;
// The largest text grid a hand-over may ask for, in columns and in rows. The width
// statement would build eight pages of any grid up to the largest image, gigabytes from
// the eight bytes of one record; no screen that can be shown comes near this bound.
inline constexpr int32_t HANDOVER_TEXT_GRID_MAX = 255;

// The settings of image as a sender writes them into its page record.
HandoverImageSettings handover_settings_of(const ImageRecord& image);

// Applies and deletes the hand-over file when the command line ends in the chain tag,
// then removes the tag from the command line; otherwise does nothing.
void chain_handover_check();
