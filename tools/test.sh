#!/usr/bin/env bash
# Installs what is missing, checks that no file includes a header of a higher layer, builds
# and runs the whole test suite three times: the normal build, under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer; then builds the fuzz targets with
# clang and fuzzes each for FUZZ_SECONDS.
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
run_suite build-asan -DGRAVEWICK_SANITIZER=address
# The race detector checks the threads of the runtime, the headless scenarios of the game
# among them; the real game executable played in its window (the tests labelled
# game_window) adds nothing under it but time, and plays in the two other suites.
run_suite build-tsan -DGRAVEWICK_SANITIZER=thread -- -LE '^game_window$'
run_fuzz
echo "=== all suites passed"
