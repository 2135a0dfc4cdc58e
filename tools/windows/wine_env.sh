# Sourced by the Wine test runners: a private, lean Wine prefix for running the Windows
# executables on this machine.
#
#   wine_prefix_ready DIR   makes DIR a Wine prefix (once) and exports WINEPREFIX for it
#
# The prefix leaves out the .NET and HTML engines and the HID bus, and lets windows go
# unmanaged: without a window manager a managed window waits about two seconds on every
# hide or close.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winebus.sys=d"
export WINEARCH=win64
# Debian keeps the server beside the loader, off the PATH.
WINESERVER="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
export WINESERVER

wine_prefix_ready() {
    export WINEPREFIX="$1"
    [ -f "$WINEPREFIX/.gravewick-ready" ] && return 0
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # No display while the prefix is made: nothing is to be shown.
    DISPLAY= wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    "$WINESERVER" -w
    touch "$WINEPREFIX/.gravewick-ready"
}
