// What the file statements share: finding the stream of a file number with the checks
// every statement makes first, and the byte reader of the text-input statements.
#pragma once

#include <cstdint>

#include "runtime/files/connections.h"
#include "runtime/files/streams.h"

// The connection operations when file_number is negative and the network layer has
// registered them, else null (the number is then checked like any other).
const ConnectionHooks* connection_for(int32_t file_number);

// The stream bound to file n, with its record in *record; -1 after raising 52 when n is
// not open.
int32_t open_stream(int32_t file_number, FileStream** record);

// Raises the error a stream code stands for.
void raise_stream_error(int32_t code);

// What read_file_byte gives besides a byte.
inline constexpr int32_t FILE_BYTE_END = -1;
inline constexpr int32_t FILE_BYTE_FAILED = -2;  // the error is raised already
// The byte that ends a text file wherever it stands.
inline constexpr uint8_t TEXT_END_MARK = 26;

// The next byte of the stream for text input: FILE_BYTE_END at the end of the file or at
// an end mark (which stays unread and sets the end flag), FILE_BYTE_FAILED after raising
// the mapped error. Bytes come through a read-ahead kept for one stream at a time.
int32_t read_file_byte(int32_t stream, FileStream& record);

// Puts the byte read last back (only right after a read_file_byte that gave a byte).
void unread_file_byte();

// Moves the stream to where the text reader has read up to. Every statement that used
// read_file_byte calls this before it returns.
void settle_file_reader(int32_t stream, FileStream& record);

// The next byte the text reader holds for the stream at its position, or -1 when it holds
// none (then only the system can tell what comes).
int32_t file_reader_peek(int32_t stream, const FileStream& record);

// Drops the read-ahead: the stream it holds moved, was written or closed.
void forget_file_reader();

// After a carriage return or line feed: consumes one following byte of the other kind.
void skip_line_end(int32_t stream, FileStream& record, int32_t line_end);
