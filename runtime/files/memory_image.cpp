// Memory-image files: a run of bytes of the default segment with a 7-byte header telling
// where it came from.
#include <cstring>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/memory.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/private/file_access.h"

namespace {

// A length word of 0 stands for a whole segment.
constexpr uint32_t SEGMENT_BYTES = 65536;

// An offset inside a segment wraps within it, so every address stays inside LowMemory.
uint32_t address_in_segment(uint16_t segment, uint32_t offset) {
    return linear_address(segment, static_cast<uint16_t>(offset & 0xFFFF));
}

bool write_all(int32_t stream, const void* bytes, uint64_t length) {
    const int32_t code = stream_write(stream, -1, bytes, length);
    if (code == STREAM_OK) return true;
    raise_stream_error(code);
    return false;
}

}  // namespace

void save_memory_image(const StrDesc* name, int32_t offset, int32_t length) {
    if (error_pending()) return;
    if (offset < -65536 || offset > 65535 || length < -65536 || length > 65536) {
        raise_error(ERROR_OVERFLOW);
        return;
    }
    const uint32_t start = static_cast<uint32_t>(offset) & 0xFFFF;
    const uint32_t count = length == 65536 ? SEGMENT_BYTES : static_cast<uint32_t>(length) & 0xFFFF;
    const uint16_t segment = memory_segment();
    std::vector<uint8_t> image(MEMORY_IMAGE_HEADER_BYTES + count);
    image[0] = MEMORY_IMAGE_MARKER;
    image[1] = static_cast<uint8_t>(segment);
    image[2] = static_cast<uint8_t>(segment >> 8);
    image[3] = static_cast<uint8_t>(start);
    image[4] = static_cast<uint8_t>(start >> 8);
    image[5] = static_cast<uint8_t>(count);
    image[6] = static_cast<uint8_t>(count >> 8);
    for (uint32_t i = 0; i < count; ++i) {
        image[MEMORY_IMAGE_HEADER_BYTES + i] =
            low_memory_load(address_in_segment(segment, start + i));
    }
    const int32_t stream = stream_open(name->text, static_cast<size_t>(name->length),
                                       STREAM_ACCESS_WRITE, SHARE_READ_WRITE, DISPOSITION_TRUNCATE);
    if (stream < 0) {
        raise_error(ERROR_BAD_FILE_NAME);
        return;
    }
    write_all(stream, image.data(), image.size());
    stream_close(stream);
}

void load_memory_image(const StrDesc* name, int32_t offset, Given offset_given) {
    if (error_pending()) return;
    if (offset_given && (offset < -65536 || offset > 65535)) {
        raise_error(ERROR_OVERFLOW);
        return;
    }
    const int32_t stream = stream_open(name->text, static_cast<size_t>(name->length),
                                       STREAM_ACCESS_READ, SHARE_READ_WRITE, DISPOSITION_EXISTING);
    if (stream < 0) {
        raise_error(ERROR_FILE_NOT_FOUND);
        return;
    }
    uint8_t header[MEMORY_IMAGE_HEADER_BYTES];
    uint64_t transferred = 0;
    int32_t code = stream_read(stream, 0, header, sizeof(header), &transferred);
    if (code != STREAM_OK && code != STREAM_AT_END) {
        raise_stream_error(code);
        stream_close(stream);
        return;
    }
    if (transferred < sizeof(header) || header[0] != MEMORY_IMAGE_MARKER) {
        raise_error(ERROR_BAD_FILE_MODE);
        stream_close(stream);
        return;
    }
    uint16_t segment = static_cast<uint16_t>(header[1] | header[2] << 8);
    uint32_t start = static_cast<uint32_t>(header[3] | header[4] << 8);
    uint32_t count = static_cast<uint32_t>(header[5] | header[6] << 8);
    if (count == 0) {
        // A whole segment is saved with a length word of 0; the bytes then fill the rest
        // of the file. Anything beyond one segment would only wrap over the bytes before.
        const int64_t size = stream_size(stream);
        const int64_t rest = size - static_cast<int64_t>(MEMORY_IMAGE_HEADER_BYTES);
        count = rest >= static_cast<int64_t>(SEGMENT_BYTES) ? SEGMENT_BYTES : 0;
    }
    if (offset_given) {
        segment = memory_segment();
        start = static_cast<uint32_t>(offset) & 0xFFFF;
    }
    std::vector<uint8_t> bytes(count);
    transferred = 0;
    code = count > 0 ? stream_read(stream, -1, bytes.data(), count, &transferred) : STREAM_OK;
    stream_close(stream);
    if (code != STREAM_OK && code != STREAM_AT_END) {
        raise_stream_error(code);
        return;
    }
    // A short image changes nothing: half an image in memory is worse than none.
    if (transferred < count) {
        raise_error(ERROR_BAD_FILE_MODE);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        low_memory_store(address_in_segment(segment, start + i), bytes[i]);
    }
}
