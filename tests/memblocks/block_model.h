// A model of memory blocks: runs a sequence of block statements decoded from bytes against
// the runtime and against a plain model of which blocks are valid and what bytes each
// region holds, and compares the two after every statement.
//
// The statements: mem_new, mem_region over an arena, mem_of_variable in nested routine
// scopes, mem_image of new images and of the write page, mem_free, mem_fill with every
// pattern width, mem_copy (overlapping ranges included), mem_access through the get and
// put forms and bare, copies of block values, the null block and a block never made,
// routine exits and image frees; each optionally with an error already pending. Offsets
// and lengths range over the region's edges and the ends of the address space.
//
// The screen model must be up (images, palettes, the first text screen), with lock
// records and variable memory. The checkpoint is played by the model: after each
// statement the pending error must be the one the model expects, and is then cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Runs the statements the bytes describe; an input that ends early reads as zeros, and
// decoding stops at max_statements. Returns an empty string when the runtime always
// agreed with the model, else what differed and the statements up to there. Everything
// the run made is released before it returns.
std::string run_block_model(const uint8_t* data, size_t size, int32_t max_statements = 400);
