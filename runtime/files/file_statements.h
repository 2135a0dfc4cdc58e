// The file statements: text output and input, record and byte transfers, positions,
// region locks and memory images, over the streams bound to file numbers.
//
// Every statement checks its file number first: a number that is not open raises 52. A
// negative number names a connection (runtime/files/connections.h): the gets, the puts,
// the length and end-of-file queries and closing take it, without positions. A
// statement meant for other modes raises 54, one the stream's access forbids 75. Reads at
// the end of a file are not errors for the byte transfers; the text-input statements raise
// 62 there. Program thread only.
#pragma once

#include <cstdint>

#include "runtime/core/arguments.h"
#include "runtime/strings/strings.h"

// ---------------------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------------------

// The access clause of open_file.
enum OpenAccess : int32_t {
    OPEN_ACCESS_DEFAULT = 0,  // as the mode asks
    OPEN_ACCESS_READ_WRITE = 1,
    OPEN_ACCESS_READ = 2,
    OPEN_ACCESS_WRITE = 3,
};

// The lock clause of open_file: what other opens may do while the file is open.
enum OpenLock : int32_t {
    OPEN_LOCK_DEFAULT = 0,     // others may read and write
    OPEN_LOCK_SHARED = 1,      // others may read and write
    OPEN_LOCK_READ_WRITE = 2,  // others may do neither
    OPEN_LOCK_READ = 3,        // others may write only
    OPEN_LOCK_WRITE = 4,       // others may read only
};

// Opens name under file_number in mode (a FileMode, FILE_MODE_APPEND included; 0 means
// random) with an OpenAccess and an OpenLock; a random file's records are record_length
// bytes when given (-1: the default), else 128.
void open_file(const StrDesc* name, int32_t mode, int32_t access, int32_t lock, int32_t file_number,
               int32_t record_length, Given record_length_given);

// open_file with the mode named by the first letter of mode_letter (R, B, I, O or A, in
// any case; anything else raises 54) and neither clause.
void open_file_short(const StrDesc* mode_letter, int32_t file_number, const StrDesc* name,
                     int32_t record_length, Given record_length_given);

// Closes file_number when it is open (a negative number: that connection); without a
// number closes every connection and every file.
void close_file(int32_t file_number, Given file_number_given);

// ---------------------------------------------------------------------------------------
// Text output
// ---------------------------------------------------------------------------------------

// What print_to_file adds after the text.
inline constexpr uint32_t FILE_PRINT_SPACE = 1;      // one space
inline constexpr uint32_t FILE_PRINT_NEXT_ZONE = 2;  // one space, then up to the next zone
inline constexpr uint32_t FILE_PRINT_NEW_LINE = 4;   // carriage return and line feed
// The width of a print zone in columns.
inline constexpr uint64_t FILE_PRINT_ZONE_WIDTH = 14;

// Writes text to output file n, then what the FILE_PRINT_ bits of after ask for, keeping
// the file's column.
void print_to_file(int32_t file_number, const StrDesc* text, uint32_t after);

// ---------------------------------------------------------------------------------------
// Text input (input mode)
// ---------------------------------------------------------------------------------------

// Assigns the next line of file n, without its line end, to variable; at the end of the
// file the variable becomes empty and 62 is raised.
void line_input_from_file(int32_t file_number, StrDesc* variable);

// Assigns the next comma-separated field of file n to variable: a quoted field keeps its
// commas and line ends, another loses its leading and trailing blanks.
void input_string_from_file(int32_t file_number, StrDesc* variable);

// The next number of file n, read as the number texts of the input statement and checked
// against type_word (an input type word of line_input.h): 6 when it does not fit, 62 at
// the end of the file before any digit.
long double input_number_from_file(int32_t file_number, uint32_t type_word);

// A temporary of the next count bytes of file n (binary or input mode); in input mode the
// end of the file raises 62, in binary mode the text is just shorter.
StrDesc* input_chars_from_file(int32_t count, int32_t file_number);

// ---------------------------------------------------------------------------------------
// Records and bytes (random and binary modes)
// ---------------------------------------------------------------------------------------

// Reads length bytes into variable from record or byte position (counted from 1) when
// given, else from the current position; bytes past the end read as zeros and set the
// end flag.
void get_from_file(int32_t file_number, int64_t position, void* variable, uint64_t length,
                   Given position_given);

// Writes length bytes of variable at record or byte position (counted from 1) when given,
// else at the current position.
void put_to_file(int32_t file_number, int64_t position, const void* variable, uint64_t length,
                 Given position_given);

// Reads a string: in binary mode as many bytes as variable holds; in random mode one
// record whose length header tells the text.
void get_string_from_file(int32_t file_number, int64_t position, StrDesc* variable,
                          Given position_given);

// Writes a string: in binary mode its bytes; in random mode its length header and bytes.
void put_string_to_file(int32_t file_number, int64_t position, const StrDesc* text,
                        Given position_given);

// Length headers of strings in random-mode records: the short form holds lengths up to
// FILE_SHORT_STRING_MAX in 2 bytes, the long form marks its first word with
// FILE_LONG_STRING_FLAG and holds the length in 8 bytes.
inline constexpr uint64_t FILE_SHORT_STRING_MAX = 32767;
inline constexpr uint16_t FILE_LONG_STRING_FLAG = 0x8000;
inline constexpr uint64_t FILE_SHORT_HEADER_BYTES = 2;
inline constexpr uint64_t FILE_LONG_HEADER_BYTES = 8;

// ---------------------------------------------------------------------------------------
// Record buffer fields (random mode)
// ---------------------------------------------------------------------------------------

// Binds the fixed-length string variable to length bytes of random file n's record buffer
// at offset (from 0); every later change of the variable through the left and right set
// statements is copied into the buffer. A binding past the record raises 59.
void field_bind(int32_t file_number, uint64_t offset, StrDesc* variable);

// Writes file n's record buffer as the record at position (from 1) when given, else at
// the current record.
void put_record_buffer(int32_t file_number, int64_t position, Given position_given);

// Reads the record at position (from 1) when given, else the current record, into file
// n's record buffer and into every string bound to it.
void get_record_buffer(int32_t file_number, int64_t position, Given position_given);

// ---------------------------------------------------------------------------------------
// Positions, sizes and region locks
// ---------------------------------------------------------------------------------------

// Moves file n to record (random mode) or byte p, counted from 1.
void seek_statement(int32_t file_number, int64_t p);

// The record (random mode) or byte, counted from 1, that file n is at.
int64_t seek_function(int32_t file_number);

// The last record or byte transferred: records in random mode, bytes in binary mode,
// blocks of 128 bytes in input and output mode, waiting bytes for a serial port.
int64_t loc_function(int32_t file_number);

// -1 when file n has reached its end, else 0.
int32_t eof_function(int32_t file_number);

// The size of file n in bytes.
int64_t lof_function(int32_t file_number);

// Which bounds of a region lock were given.
inline constexpr uint32_t REGION_FIRST_GIVEN = 1;
inline constexpr uint32_t REGION_LAST_GIVEN = 2;

// Locks the records (random mode) or bytes first to last of file n against other
// streams; the whole file in input and output mode or without a first.
void lock_region(int32_t file_number, int64_t first, int64_t last, uint32_t given);

// Takes back a lock_region with the same bounds.
void unlock_region(int32_t file_number, int64_t first, int64_t last, uint32_t given);

// ---------------------------------------------------------------------------------------
// Memory images
// ---------------------------------------------------------------------------------------

// The header of a memory-image file: a marker byte, then segment, offset and length as
// little-endian words (a length of 0 standing for 65,536).
inline constexpr uint8_t MEMORY_IMAGE_MARKER = 0xFD;
inline constexpr uint64_t MEMORY_IMAGE_HEADER_BYTES = 7;

// Writes length bytes of the default segment from offset to the file name as a memory
// image.
void save_memory_image(const StrDesc* name, int32_t offset, int32_t length);

// Reads the memory image in the file name into the default segment at offset when given,
// else where its header says.
void load_memory_image(const StrDesc* name, int32_t offset, Given offset_given);
