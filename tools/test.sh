#!/usr/bin/env bash
# Installs what is missing, checks that no file includes a header of a higher layer, builds
# and runs the whole test suite three times: the normal build, under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer; then builds the fuzz targets with
# clang and fuzzes each for FUZZ_SECONDS. Then, when the mingw-w64 cross compiler is
# present (CI installs it), the Windows build under Wine (tools/test_windows.sh).
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ensure_packages "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
ensure_fuzz_packages

# No file of the runtime, the game or the examples includes a header of a higher layer.
echo "=== layer check"
python3 "$GRAVEWICK_ROOT/tools/check_layers.py" "$GRAVEWICK_ROOT"

# run_suite DIR [cmake arguments...] [-- ctest arguments...]
run_suite() {
    local dir="$1"
    shift
    local configure=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        configure+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    echo "=== $dir"
    build_tree "$dir" -DGRAVEWICK_BUILD_TESTS=ON "${configure[@]}"
    ctest --test-dir "$GRAVEWICK_ROOT/$dir" -j "$JOBS" --output-on-failure "$@"
}

# The fuzz targets and run_fuzz, which builds build-fuzz and fuzzes each target.
source "$GRAVEWICK_ROOT/tools/fuzz.sh"

run_suite build-test
# The benchmarks are built once, in the normal tree; under the sanitizers they would only
# be linked again, which keeps CI within its time.
run_suite build-asan -DGRAVEWICK_SANITIZER=address -DGRAVEWICK_BUILD_BENCHMARKS=OFF
# The race detector checks the threads of the runtime, the headless scenarios of the game
# among them; the real game executable played in its window (the tests labelled
# game_window) adds nothing under it but time, and plays in the two other suites.
run_suite build-tsan -DGRAVEWICK_SANITIZER=thread -DGRAVEWICK_BUILD_BENCHMARKS=OFF \
    -- -LE '^game_window$'
run_fuzz

# The Windows executables under Wine: CI installs the cross compiler and Wine; elsewhere
# the suite runs where someone installed them (tools/test_windows.sh does).
source "$GRAVEWICK_ROOT/tools/test_windows.sh"
if [ "${CI:-}" = true ]; then
    ensure_packages "${WINDOWS_BUILD_PACKAGES[@]}" "${WINDOWS_TEST_PACKAGES[@]}"
fi
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 && command -v wine >/dev/null 2>&1; then
    run_windows_suite
else
    echo "=== build-windows: no mingw-w64 cross compiler or Wine here, left out" \
         "(tools/test_windows.sh installs them and runs it)"
fi
echo "=== all suites passed"
