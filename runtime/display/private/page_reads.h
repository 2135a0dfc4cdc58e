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
