#!/usr/bin/env bash
# tools/build_windows.sh [build directory]: cross-builds gravewick.exe, every example
# program and the unit tests as fully static Windows executables with mingw-w64, in
# build-windows unless another directory is named. Installs the cross compilers when they
# are missing; freeglut and GoogleTest are built from Debian's source packages into the
# build tree's deps/ (fetched once, never installed on the machine).
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# What the cross build needs on the build machine.
WINDOWS_BUILD_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)

build_windows() {
    local dir="${1:-build-windows}"
    local tree="$GRAVEWICK_ROOT/$dir"
    local deps="$tree/deps"
    local toolchain="$GRAVEWICK_ROOT/cmake/mingw-w64-x86_64.cmake"
    ensure_packages "${WINDOWS_BUILD_PACKAGES[@]}"
    mkdir -p "$deps"
    # No debug information: the executables are for running, and they stay small.
    local flags=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo
                 "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
                 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG")
    local package
    for package in freeglut googletest; do
        [ -f "$deps/$package/installed" ] && continue
        echo "=== $dir: $package from Debian's source package"
        "$GRAVEWICK_ROOT/tools/windows/fetch_source.sh" "$package" "$deps/$package"
        local options=()
        if [ "$package" = freeglut ]; then
            options=(-DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON
                     -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_PRINT_WARNINGS=OFF)
        else
            options=(-DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_force_shared_crt=ON)
        fi
        cmake -S "$deps/$package/source" -B "$deps/$package/build" -G Ninja "${flags[@]}" \
            -DCMAKE_INSTALL_PREFIX="$deps/prefix" "${options[@]}" >/dev/null
        cmake --build "$deps/$package/build" -j "$JOBS"
        cmake --install "$deps/$package/build" >/dev/null
        touch "$deps/$package/installed"
    done
    echo "=== $dir"
    build_tree "$dir" "${flags[@]}" -DGRAVEWICK_DEPS_PREFIX="$deps/prefix" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$GRAVEWICK_ROOT/tools/windows/wine_run.sh" \
        -DGRAVEWICK_BUILD_TESTS="${GRAVEWICK_WINDOWS_TESTS:-ON}" -DGRAVEWICK_BUILD_BENCHMARKS=OFF
}

# Run as a command (test.sh sources this file for build_windows).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    build_windows "$@"
fi
