// What the fuzz targets share: setting the runtime up once, building the page an input
// asks for, guarding emulated memory around it, and turning a failed check into a crash
// libFuzzer keeps the input of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Sets up LowMemory and the string tables as start-up leaves them, with message boxes
// answered on standard error (a critical error shows one and ends the process). Call it
// once, from the first input; always true.
bool fuzz_strings_prepare();

// fuzz_strings_prepare, then fonts, images, palettes and the first screen mode as start-up
// leaves them. Call it once, from the first input; always true.
bool fuzz_screen_prepare();

// Clears a pending error and a checkpoint request, so the next statement runs.
void fuzz_settle_errors();

// The screen statement with just a mode.
void fuzz_screen_mode(int32_t mode);

// Prints "<check>: <problem>" on standard error and aborts.
[[noreturn]] void fuzz_fail(const char* check, const std::string& problem);

// Fails unless the descriptors in use are back at before once an input is done.
void fuzz_check_descriptors(const char* check, uint32_t before);

// fuzz_strings_prepare, then the file layer, with the scratch directory at path (empty
// when it could not be made) as the working directory; failing check. Call it once, from
// the first input; always true.
bool fuzz_files_prepare(const char* check, const std::string& path);

// Writes size bytes of data as the file name in the working directory, failing check.
void fuzz_write_file(const char* check, const char* name, const uint8_t* data, size_t size);

// Reads a fuzz input front to back; past its end every byte reads as zero.
class InputBytes {
public:
    InputBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool exhausted() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <typename T>
    T number() {
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& b : bytes)
            b = byte();
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Makes the write page the input asks for, freshly built: the text screen, a screen page
// of 1, 2, 4 or 8 bits, or an indexed or 32-bit image of odd size. A screen mode is left
// first so that the one asked for is rebuilt whatever the previous input left. Reads a
// page byte, then a mode byte, and for an image also a width and a height byte.
void fuzz_choose_page(InputBytes& in, const char* check);

// The start of an input of a target over pages: the screen prepared (the first time), no
// error pending, and the write page the input's first bytes choose (fuzz_choose_page).
void fuzz_start_on_page(InputBytes& in, const char* check);

// Emulated memory and the write page as an input found them: nothing outside a page that
// lives in video memory may change, and a text page's own cells not at all.
class WritePageGuard {
public:
    WritePageGuard();
    bool text_page() const { return text_page_; }
    // Fails check, with text_page_changed as the problem for a changed text page.
    void check(const char* check, const char* text_page_changed) const;

private:
    std::vector<uint8_t> memory_;
    std::vector<uint8_t> page_;
    int64_t page_offset_;
    bool text_page_;
};

// Frees every image and makes the screen the write and source page again.
void fuzz_release_pages();
