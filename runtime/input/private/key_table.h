// The key translation table: for every character code and every extended scan code, the
// key's scan code and what it produces with no modifier, with Shift, with Ctrl and with Alt.
#pragma once

#include <cstdint>

struct KeyTranslation {
    uint8_t scan_code = 0;
    // Values by shift state. Below 256 a character; above, an extended code (character 0,
    // scan code = value / 256); 0 when the combination produces nothing.
    int32_t normal = 0;
    int32_t shift = 0;
    int32_t ctrl = 0;
    int32_t alt = 0;
};

// Rows 0 to 255 are character codes, row 256 + s the extended key of scan code s.
inline constexpr int32_t KEY_TABLE_ROWS = 512;
inline constexpr int32_t EXTENDED_ROWS = 256;

// The row for row number 0..511; a row whose normal value is 0 is untranslated.
const KeyTranslation& key_translation(int32_t row);

// The row of a key code up to 65,535: the code itself for characters, 256 + code / 256 for
// extended keys.
inline int32_t key_table_row(int32_t code) {
    return code < 256 ? code : EXTENDED_ROWS + code / 256;
}
