#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and fuzzes each for a bounded time.
#
#   tools/fuzz.sh [seconds per target] [target...]
#
# Seconds default to FUZZ_SECONDS, else 10 (eighteen targets keep CI within its time);
# targets to every one in FUZZ_TARGETS, in that order. test.sh sources this file and calls
# run_fuzz after its three suites.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# The libFuzzer targets, each with its seed corpus under tests/fuzz/corpus/<name>/.
FUZZ_TARGETS=(string_ops number_text print_using print_text handover key_events line_input
              memblocks machine_code graphics draw_commands block_put
              port_name file_text memory_image name_pattern
              connection_name received_bytes)

# Fuzzes one target for the given seconds over a scratch copy of its seed corpus, so that
# neither new inputs nor a crashing one are written into the work tree. A crash or a
# failed check fails the run; so does a run that never reaches libFuzzer's closing line,
# since a critical error ends the process with exit code 0.
fuzz_target() {
    local name="$1" seconds="$2"
    local scratch
    scratch="$(mktemp -d)"
    cp -r "$GRAVEWICK_ROOT/tests/fuzz/corpus/$name" "$scratch/corpus"
    mkdir "$scratch/artifacts"
    local status=0
    "$GRAVEWICK_ROOT/build-fuzz/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" \
        -timeout=60 -print_final_stats=1 -artifact_prefix="$scratch/artifacts/" \
        "$scratch/corpus" >"$scratch/fuzz.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ] || ! grep -q '^Done [0-9]* runs' "$scratch/fuzz.log"; then
        tail -n 80 "$scratch/fuzz.log"
        echo "${name}_fuzz failed (exit $status); its log and inputs are in $scratch"
        return 1
    fi
    echo "--- ${name}_fuzz"
    grep -E '^(Done|stat::)|DONE' "$scratch/fuzz.log"
    rm -rf "$scratch"
}

# run_fuzz [seconds per target] [target...]: configures build-fuzz with clang unless it is
# configured so already, builds the targets and fuzzes them one after another; the first
# failure ends the run.
run_fuzz() {
    local seconds="${1:-${FUZZ_SECONDS:-10}}"
    if [ $# -gt 0 ]; then shift; fi
    local names=("$@")
    if [ ${#names[@]} -eq 0 ]; then names=("${FUZZ_TARGETS[@]}"); fi
    if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
        echo "seconds per target must be a positive whole number, not '$seconds'" >&2
        return 2
    fi
    local name known
    for name in "${names[@]}"; do
        for known in "${FUZZ_TARGETS[@]}"; do
            [ "$name" = "$known" ] && continue 2
        done
        echo "unknown fuzz target '$name'; the targets are: ${FUZZ_TARGETS[*]}" >&2
        return 2
    done
    echo "=== build-fuzz (${names[*]}, ${seconds} s each)"
    CC=clang CXX=clang++ configure_tree build-fuzz -DGRAVEWICK_FUZZ=ON \
        -DGRAVEWICK_BUILD_TESTS=OFF -DGRAVEWICK_BUILD_BENCHMARKS=OFF
    local targets=()
    for name in "${names[@]}"; do targets+=("${name}_fuzz"); done
    cmake --build "$GRAVEWICK_ROOT/build-fuzz" -j "$JOBS" --target "${targets[@]}"
    for name in "${names[@]}"; do
        fuzz_target "$name" "$seconds" || return 1
    done
}

# Run on its own rather than sourced: install what building and fuzzing need, then fuzz.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    ensure_packages "${RUNTIME_PACKAGES[@]}"
    ensure_fuzz_packages
    run_fuzz "$@"
fi
