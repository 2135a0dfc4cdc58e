// The window library and OpenGL 1.x with GLU, as the display layer draws through them.
//
// On Windows the window library brings in the system's headers, whose macros name error
// codes, min and max the same way as the runtime's own constants and the standard
// library: this header keeps them out, so that every file drawing through OpenGL sees the
// same names on every system.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#endif

#include <GL/freeglut.h>
#include <GL/glu.h>
// The system's own OpenGL header stops at 1.1; BGRA pixels and edge clamping are 1.2.
#include <GL/glext.h>

#ifdef _WIN32
#undef ERROR_FILE_NOT_FOUND
#undef ERROR_PATH_NOT_FOUND
#undef ERROR_INVALID_HANDLE
#undef near
#undef far
#endif
