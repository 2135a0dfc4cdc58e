#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite three times: the normal
# build, under AddressSanitizer with UndefinedBehaviorSanitizer, and under ThreadSanitizer;
# then builds the fuzz targets with clang and fuzzes each for FUZZ_SECONDS.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ensure_packages "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

run_suite() {
    local dir="$1"
    shift
    echo "=== $dir"
    build_tree "$dir" -DGRAVEWICK_BUILD_TESTS=ON "$@"
    ctest --test-dir "$GRAVEWICK_ROOT/$dir" -j "$JOBS" --output-on-failure
}

# The fuzz targets and run_fuzz, which builds build-fuzz and fuzzes each target.
source "$GRAVEWICK_ROOT/tools/fuzz.sh"

run_suite build-test
run_suite build-asan -DGRAVEWICK_SANITIZER=address
run_suite build-tsan -DGRAVEWICK_SANITIZER=thread
run_fuzz
echo "=== all suites passed"
