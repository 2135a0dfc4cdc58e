#!/usr/bin/env bash
# wine_run.sh PROGRAM.exe [args...]: runs a Windows executable of the cross build under
# Wine, in the prefix WINEPREFIX names (tools/test_windows.sh makes it), without a display.
# CTest starts every cross-built test through it.
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh"
: "${WINEPREFIX:?WINEPREFIX names the Wine prefix to run in}"
unset DISPLAY
exec wine "$@"
