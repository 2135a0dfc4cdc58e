// A scope in which the composer's reads of the display page are hidden from
// ThreadSanitizer.
//
// The program thread writes its pages (text output, drawing, page copies) while the
// composer reads them, without any synchronisation: a frame may show a page half-way
// through a statement, and the next frame shows it whole. Those torn frames are accepted
// by design. What would not be acceptable, a page rebuild that frees the memory being
// read, is excluded by the display handshake, so the only races left are the harmless
// ones, and the race detector is told not to watch them. Outside a race-detector build the
// guard is empty.
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

class DisplayPageReads {
public:
#if defined(__SANITIZE_THREAD__)
    DisplayPageReads() {
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    }
    ~DisplayPageReads() {
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    }
#else
    // Not defaulted, so that a guard on its own counts as used.
    DisplayPageReads() {}
#endif
    DisplayPageReads(const DisplayPageReads&) = delete;
    DisplayPageReads& operator=(const DisplayPageReads&) = delete;
};

// Loops over the composer's private buffers: the race detector would check every pixel of
// every frame, which slows its builds many times over and can find nothing there, since
// only the composer touches those buffers until a frame is published. Such a loop runs
// uninstrumented and then reports what it wrote as one range, so that the hand-over of a
// frame to the presentation stays checked.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_write_range(void* address, unsigned long size);
#define COMPOSER_PRIVATE_LOOP __attribute__((no_sanitize("thread")))
inline void report_composer_writes(void* address, unsigned long size) {
    __tsan_write_range(address, size);
}
#else
#define COMPOSER_PRIVATE_LOOP
inline void report_composer_writes(void*, unsigned long) {}
#endif
