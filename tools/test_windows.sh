#!/usr/bin/env bash
# tools/test_windows.sh: the Windows build under Wine. Installs the cross compilers and Wine
# when they are missing, cross-builds build-windows (tools/build_windows.sh), runs its unit
# tests under Wine, each in a process of its own, then plays gravewick.exe under Wine in a
# private X server through the Linux tree's wine_game_tests (built in build-test).
# tools/test.sh runs it when the cross compiler is present; CI installs it first.
source "$(dirname "${BASH_SOURCE[0]}")/build_windows.sh"
source "$GRAVEWICK_ROOT/tools/windows/wine_env.sh"

# Wine itself, on top of what the cross build and the Linux tests need: wine64 runs the
# programs, and wine, which wine64 only recommends, gives the wine command.
WINDOWS_TEST_PACKAGES=(wine64 wine)

run_windows_suite() {
    local dir=build-windows
    ensure_packages "${WINDOWS_BUILD_PACKAGES[@]}" "${WINDOWS_TEST_PACKAGES[@]}" \
        "${RUNTIME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build_windows "$dir"
    echo "=== $dir: Wine prefix"
    wine_prefix_ready "$GRAVEWICK_ROOT/$dir/wineprefix"
    # One Wine server for the whole run: a process started without one waits seconds for
    # a server and its services to come up.
    "$WINESERVER" -p
    trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
    # The prefix's services start with the first program and live as long as the server;
    # started here, they hold no test's output pipe open.
    DISPLAY= wine cmd /c exit </dev/null >/dev/null 2>&1
    echo "=== $dir: unit tests under Wine"
    # Wine now and then fails to start a process on a busy machine (it ends at once, with no
    # output): a failed test runs once more, and a real failure fails twice.
    ctest --test-dir "$GRAVEWICK_ROOT/$dir" -j "$JOBS" --output-on-failure --repeat until-pass:2
    # The server and its desktop were started without a display; the game's tests each
    # start their own with the private X server's.
    "$WINESERVER" -k
    "$WINESERVER" -w
    echo "=== $dir: gravewick.exe under Wine in its window"
    build_tree build-test -DGRAVEWICK_BUILD_TESTS=ON
    # The game's tests share the prefix and end its server after each: one at a time.
    GRAVEWICK_WINDOWS_EXE="$GRAVEWICK_ROOT/$dir/game/gravewick.exe" \
        ctest --test-dir "$GRAVEWICK_ROOT/build-test" -L '^wine$' --output-on-failure \
        --repeat until-pass:2
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    run_windows_suite
fi
