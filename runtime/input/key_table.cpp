// The key translation table, built at compile time from the keyboard's layout: letters by
// rule, the other printable keys and the editing keys by hand, the function keys by rule.
#include <array>
#include <cstddef>
#include <utility>

#include "runtime/input/private/key_table.h"

namespace {

struct PrintableKey {
    char character;
    uint8_t scan_code;
    int32_t ctrl;
    int32_t alt;
};

// The printable keys other than letters: each shifted character shares its key's scan
// code, and only a few keys give Ctrl combinations.
// clang-format off
constexpr PrintableKey PRINTABLE_KEYS[] = {
    // character  scan  ctrl    alt
    {' ',  0x39, 0x20, 0},      {'!',  0x02, 0, 0x7800},  {'"',  0x28, 0, 0x2800},
    {'#',  0x04, 0,    0x7A00}, {'$',  0x05, 0, 0x7B00},  {'%',  0x06, 0, 0x7C00},
    {'&',  0x08, 0,    0x7E00}, {'\'', 0x28, 0, 0x2800},  {'(',  0x0A, 0, 0x8000},
    {')',  0x0B, 0,    0x8100}, {'*',  0x09, 0, 0x7F00},  {'+',  0x0D, 0, 0x8300},
    {',',  0x33, 0,    0x3300}, {'-',  0x0C, 0x1F, 0x8200}, {'.', 0x34, 0, 0x3400},
    {'/',  0x35, 0,    0x3500}, {'0',  0x0B, 0, 0x8100},  {'1',  0x02, 0, 0x7800},
    {'2',  0x03, 0x300, 0x7900}, {'3', 0x04, 0, 0x7A00},  {'4',  0x05, 0, 0x7B00},
    {'5',  0x06, 0,    0x7C00}, {'6',  0x07, 0x1E, 0x7D00}, {'7', 0x08, 0, 0x7E00},
    {'8',  0x09, 0,    0x7F00}, {'9',  0x0A, 0, 0x8000},  {':',  0x27, 0, 0x2700},
    {';',  0x27, 0,    0x2700}, {'<',  0x33, 0, 0x3300},  {'=',  0x0D, 0, 0x8300},
    {'>',  0x34, 0,    0x3400}, {'?',  0x35, 0, 0x3500},  {'@',  0x03, 0x300, 0x7900},
    {'[',  0x1A, 0x1B, 0x1A00}, {'\\', 0x2B, 0x1C, 0x2B00}, {']', 0x1B, 0x1D, 0x1B00},
    {'^',  0x07, 0x1E, 0x7D00}, {'_',  0x0C, 0x1F, 0x8200}, {'`', 0x29, 0, 0x2900},
    {'{',  0x1A, 0x1B, 0x1A00}, {'|',  0x2B, 0x1C, 0x2B00}, {'}', 0x1B, 0x1D, 0x1B00},
    {'~',  0x29, 0,    0x2900},
};

// Scan codes of the letters A to Z.
constexpr uint8_t LETTER_SCAN_CODES[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

constexpr std::pair<int32_t, KeyTranslation> CONTROL_ROWS[] = {
    //  row       scan  normal  shift   ctrl    alt
    {8,  {0x0E, 8,  8,      0x7F,   0x0E00}},  // Backspace
    {9,  {0x0F, 9,  0x0F00, 0x9400, 0}},       // Tab
    {13, {0x1C, 13, 13,     10,     0}},       // Enter
    {27, {0x01, 27, 27,     27,     0}},       // Escape
};

// The editing and cursor keys: their extended code, then Ctrl and Alt.
constexpr KeyTranslation EDITING_KEYS[] = {
    //  scan  normal  shift   ctrl    alt
    {0x47, 0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x48, 0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x49, 0x4900, 0x4900, 0x8400, 0x9900},  // Page Up
    {0x4B, 0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4D, 0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4F, 0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x50, 0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x51, 0x5100, 0x5100, 0x7600, 0xA100},  // Page Down
    {0x52, 0x5200, 0x5200, 0x9200, 0xA200},  // Insert
    {0x53, 0x5300, 0x5300, 0x9300, 0xA300},  // Delete
    {0x57, 0x8500, 0x8500, 0x8900, 0x8B00},  // F11
    {0x58, 0x8600, 0x8600, 0x8A00, 0x8C00},  // F12
};
// clang-format on

constexpr std::array<KeyTranslation, KEY_TABLE_ROWS> build_table() {
    std::array<KeyTranslation, KEY_TABLE_ROWS> table{};
    for (const PrintableKey& key : PRINTABLE_KEYS) {
        const auto c = static_cast<uint8_t>(key.character);
        table[c] = {key.scan_code, c, c, key.ctrl, key.alt};
    }
    for (int32_t letter = 0; letter < 26; ++letter) {
        const uint8_t scan = LETTER_SCAN_CODES[letter];
        for (const int32_t c : {'A' + letter, 'a' + letter}) {
            table[c] = {scan, c, c, letter + 1, scan * 256};
        }
    }
    for (const auto& [row, translation] : CONTROL_ROWS)
        table[row] = translation;
    // F1 to F10: Shift, Ctrl and Alt move the scan code up by fixed steps.
    for (int32_t scan = 0x3B; scan <= 0x44; ++scan) {
        table[EXTENDED_ROWS + scan] = {static_cast<uint8_t>(scan), scan * 256, (scan + 0x19) * 256,
                                       (scan + 0x23) * 256, (scan + 0x2D) * 256};
    }
    for (const KeyTranslation& key : EDITING_KEYS)
        table[EXTENDED_ROWS + key.scan_code] = key;
    return table;
}

constexpr std::array<KeyTranslation, KEY_TABLE_ROWS> KEY_TABLE = build_table();

static_assert(KEY_TABLE['a'].alt == 0x1E00 && KEY_TABLE['Z'].ctrl == 26);
static_assert(KEY_TABLE[EXTENDED_ROWS + 0x44].alt == 0x7100);

}  // namespace

const KeyTranslation& key_translation(int32_t row) {
    return KEY_TABLE[static_cast<size_t>(row)];
}
