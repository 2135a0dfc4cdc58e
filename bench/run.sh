#!/usr/bin/env bash
# Builds the benchmarks (release build) and runs every one of them, then prints their
# figures against their targets as a table, with the machine they ran on. The benchmarks
# that need a window start their own private X server.
source "$(dirname "${BASH_SOURCE[0]}")/../tools/setup.sh"

ensure_packages "${RUNTIME_PACKAGES[@]}" libbenchmark-dev libxtst-dev xvfb xauth python3
build_tree build-bench -DCMAKE_BUILD_TYPE=Release -DGRAVEWICK_BUILD_TESTS=OFF
exec python3 "$GRAVEWICK_ROOT/bench/report.py" "$GRAVEWICK_ROOT/build-bench"
