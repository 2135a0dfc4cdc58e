#!/usr/bin/env bash
# tools/bench_windows.sh: the figures of gravewick.exe under Wine (bench/wine_game_bench.py):
# start to first frame, and the idle CPU of the game and of Wine's own processes at the
# introduction and at the closing prompt. Builds build-windows and its Wine prefix first.
source "$(dirname "${BASH_SOURCE[0]}")/test_windows.sh"

ensure_packages "${WINDOWS_BUILD_PACKAGES[@]}" "${WINDOWS_TEST_PACKAGES[@]}" \
    "${TEST_PACKAGES[@]}"
GRAVEWICK_WINDOWS_TESTS=OFF build_windows build-windows
wine_prefix_ready "$GRAVEWICK_ROOT/build-windows/wineprefix"
"$WINESERVER" -p
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
DISPLAY= wine cmd /c exit </dev/null >/dev/null 2>&1
python3 "$GRAVEWICK_ROOT/bench/wine_game_bench.py" \
    "$GRAVEWICK_ROOT/build-windows/game/gravewick.exe" "$WINEPREFIX"
