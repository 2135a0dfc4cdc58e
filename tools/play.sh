#!/usr/bin/env bash
# Installs what is missing, builds the game and the example programs and starts the game,
# or with --example NAME the example program examples/NAME. Other arguments go to the
# program.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ensure_packages "${RUNTIME_PACKAGES[@]}"
build_tree build -DGRAVEWICK_BUILD_TESTS=OFF -DGRAVEWICK_BUILD_BENCHMARKS=OFF
if [ "${1:-}" = "--example" ]; then
    if [ $# -lt 2 ] || [ ! -x "$GRAVEWICK_ROOT/build/examples/$2/$2" ]; then
        echo "usage: tools/play.sh --example NAME, where NAME is one of:" >&2
        ls "$GRAVEWICK_ROOT/examples" | grep -v -e README.md -e CMakeLists.txt >&2
        exit 2
    fi
    name="$2"
    shift 2
    exec "$GRAVEWICK_ROOT/build/examples/$name/$name" "$@"
fi
exec "$GRAVEWICK_ROOT/build/game/gravewick" "$@"
