// libFuzzer entry: any bytes as a memory-image file loaded into LowMemory.
//
// The input is the file; its size picks whether the load takes the header's place or an
// offset of its own. Checked: the error is one the load raises (54 for a file that is no
// image or too short); a load that raises changes no byte of LowMemory; one that succeeds
// changes only the bytes of its segment that the image holds, and those to the image's
// bytes. Writes past LowMemory are AddressSanitizer's to catch.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/memory.h"
#include "runtime/files/file_statements.h"
#include "runtime/strings/strings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scratch_directory.h"

namespace {

constexpr char FILE_NAME[] = "fuzz.img";
constexpr uint32_t SEGMENT_BYTES = 65536;

const ScratchDirectory scratch("memory-image-fuzz");
std::vector<uint8_t> before(LOW_MEMORY_BYTES);

constexpr char CHECK[] = "memory image check failed";

[[noreturn]] void report(const std::string& problem) {
    fuzz_fail(CHECK, problem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = fuzz_files_prepare(CHECK, scratch.path());
    (void)prepared;
    fuzz_write_file(CHECK, FILE_NAME, data, size);
    const bool own_offset = size % 2 == 1;
    const int32_t offset = own_offset && size > 2 ? data[size - 1] | data[size - 2] << 8 : 0;
    std::copy(low_memory, low_memory + LOW_MEMORY_BYTES, before.begin());
    StrDesc* name = string_from_cstring(FILE_NAME);
    load_memory_image(name, offset, own_offset ? GIVEN : OMITTED);
    string_free(name);
    const ErrorCode error = pending_error;
    error_state_reset();
    if (error != 0 && error != ERROR_BAD_FILE_MODE) report("load raised " + std::to_string(error));
    // Where a successful load put the image: its segment, first offset and byte count.
    uint32_t base = 0, start = 0, count = 0;
    if (error == 0) {
        const uint16_t segment = own_offset ? memory_segment() : (data[1] | data[2] << 8);
        base = linear_address(segment, 0);
        start = own_offset ? static_cast<uint32_t>(offset) : (data[3] | data[4] << 8);
        count = data[5] | data[6] << 8;
        if (count == 0)
            count = size - MEMORY_IMAGE_HEADER_BYTES >= SEGMENT_BYTES ? SEGMENT_BYTES : 0;
        if (size < MEMORY_IMAGE_HEADER_BYTES + count) report("a short image loaded");
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at =
                linear_address(static_cast<uint16_t>(base / 16), static_cast<uint16_t>(start + i));
            if (low_memory[at] != data[MEMORY_IMAGE_HEADER_BYTES + i]) {
                report("byte " + std::to_string(i) + " of the image not where it belongs");
            }
        }
    }
    const auto inside_image = [&](size_t at) {
        if (at < base || at - base > 0xFFFF) return false;
        return ((at - base - start) & 0xFFFF) < count;
    };
    // Equal blocks are passed whole; only a block that differs is looked at byte by byte.
    constexpr size_t BLOCK = 4096;
    for (size_t block = 0; block < LOW_MEMORY_BYTES; block += BLOCK) {
        const size_t length = std::min(BLOCK, LOW_MEMORY_BYTES - block);
        if (std::memcmp(low_memory + block, before.data() + block, length) == 0) continue;
        for (size_t at = block; at < block + length; ++at) {
            if (low_memory[at] != before[at] && !inside_image(at)) {
                report("byte " + std::to_string(at) + " outside the image changed");
            }
        }
    }
    // The image may have overwritten the data segment's strings: each input starts from
    // the memory the first one found.
    std::copy(before.begin(), before.end(), low_memory);
    return 0;
}
