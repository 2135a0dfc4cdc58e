#!/usr/bin/env bash
# Takes the README's screenshot: the real gravewick window on a private X server, at the
# main screen after a few commands, dumped with xwd and written to docs/main-screen.png.
# Usage: tools/readme_screenshot.sh [build directory, default build-test]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="$root/${1:-build-test}/game/gravewick"
display=":$((RANDOM % 400 + 200))"
scratch="$(mktemp -d)"
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
server=$!
trap 'kill "$game" "$server" 2>/dev/null || true; rm -rf "$scratch"' EXIT
export DISPLAY="$display"
sleep 1
"$binary" >/dev/null 2>&1 &
game=$!
window=""
for _ in $(seq 50); do
    window="$(xdotool search --name '^Untitled$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no gravewick window" >&2; exit 1; }
# Without a window manager the window starts partly off the screen.
xdotool windowmove --sync "$window" 0 0
type_keys() {
    xdotool windowfocus --sync "$window"
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.15
    done
}
sleep 0.5
type_keys space
sleep 0.5
type_keys e Return
sleep 1
type_keys s Return
sleep 1
type_keys l o o k
sleep 0.5
xwd -id "$window" -out "$scratch/shot.xwd"
python3 "$root/tools/xwd_to_png.py" "$scratch/shot.xwd" "$root/docs/main-screen.png"
echo "wrote docs/main-screen.png"
