# Cross build for 64-bit Windows with mingw-w64. The posix-threads compilers are the ones
# with std::thread; the win32 thread model has none.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GRAVEWICK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GRAVEWICK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GRAVEWICK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GRAVEWICK_MINGW_TRIPLE}-windres)

# Libraries and headers come from the cross sysroot and from GRAVEWICK_DEPS_PREFIX, where
# the build script installs freeglut and GoogleTest; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${GRAVEWICK_MINGW_TRIPLE} ${GRAVEWICK_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable is fully static: it imports nothing but the system's own libraries, so
# the one file runs wherever it is copied.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The number texts are formatted from extended-precision values: the C library of the
# system formats long double as double, mingw-w64's own conforming printf family does not.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
