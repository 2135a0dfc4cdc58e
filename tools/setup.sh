#!/usr/bin/env bash
# Shared by play.sh, test.sh, fuzz.sh and bench/run.sh: installs the Debian packages that
# are missing (one apt-get update at most) and configures and builds one build tree.
#
#   ensure_packages pkg...              install whichever of pkg... is not installed
#   ensure_fuzz_packages                install clang and the fuzzer runtime of that clang
#   configure_tree DIR [cmake args...]  configure DIR with Ninja unless it already is, with
#                                       these arguments; the compiler comes from CC and
#                                       CXX, as cmake reads them, behind ccache if present
#   build_tree DIR [cmake args...]      configure DIR if needed, then build all of it

set -euo pipefail

GRAVEWICK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-2}"

# What building and running the game needs.
RUNTIME_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev tzdata
                  freeglut3-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libxi-dev)
# What the test suite and the benchmarks need on top (python3 runs the layer check and the
# benchmark report).
TEST_PACKAGES=(libgtest-dev libbenchmark-dev libxtst-dev xvfb xauth xdotool x11-apps faketime
               python3 socat)

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    if [ -z "${APT_UPDATED:-}" ]; then
        "${sudo[@]}" apt-get update -q
        APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
}

# Whether the clang on the PATH links a fuzz target with its sanitizers, which takes its
# libFuzzer and sanitizer runtimes: Debian ships them apart from clang.
clang_links_fuzzer() {
    local scratch status=0
    scratch="$(mktemp -d)"
    printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
        'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' \
        >"$scratch/probe.cpp"
    clang++ -fsanitize=fuzzer,address,undefined "$scratch/probe.cpp" -o "$scratch/probe" \
        >/dev/null 2>&1 || status=$?
    rm -rf "$scratch"
    return "$status"
}

# The fuzz targets need clang, then the runtimes of whichever clang that is: the package
# is named after its major version, so a machine with another clang gets its own.
ensure_fuzz_packages() {
    ensure_packages clang
    if ! clang_links_fuzzer; then
        local version
        version="$(clang -dumpversion)"
        ensure_packages "libclang-rt-${version%%.*}-dev"
    fi
}

# A tree keeps the arguments it was configured with in this file: the compiler and every
# cmake argument, one a line.
CONFIGURE_STAMP=gravewick-configure-args

configure_tree() {
    local dir="$1"
    shift
    # A compiler cache, where the machine has one, shares objects between build trees and
    # work trees; a fresh machine without it builds the same way.
    if command -v ccache >/dev/null 2>&1; then
        set -- "$@" -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    fi
    local tree="$GRAVEWICK_ROOT/$dir"
    local wanted
    wanted="$(printf '%s\n' "CC=${CC:-}" "CXX=${CXX:-}" "$@")"
    if [ -f "$tree/build.ninja" ] && [ -f "$tree/$CONFIGURE_STAMP" ] &&
        [ "$(cat "$tree/$CONFIGURE_STAMP")" = "$wanted" ]; then
        return 0
    fi
    # A tree configured before with other arguments starts from a fresh cache, so that no
    # value set then (a sanitizer, a build type, the compiler) outlives them; its objects
    # stay and are rebuilt as far as the flags changed.
    local fresh=()
    if [ -f "$tree/CMakeCache.txt" ]; then
        echo "=== $dir: configured before with other arguments, configuring it again"
        fresh=(--fresh)
    fi
    rm -f "$tree/$CONFIGURE_STAMP"
    cmake "${fresh[@]}" -S "$GRAVEWICK_ROOT" -B "$tree" -G Ninja "$@"
    printf '%s\n' "$wanted" >"$tree/$CONFIGURE_STAMP"
}

build_tree() {
    configure_tree "$@"
    cmake --build "$GRAVEWICK_ROOT/$1" -j "$JOBS"
}
