#!/usr/bin/env python3
"""gravewick.exe under Wine in a private Xvfb: start to first frame, and idle CPU.

Run by tools/bench_windows.sh (which builds build-windows and the Wine prefix):
    bench/wine_game_bench.py EXE PREFIX

Measures, five starts each, the time from starting `wine gravewick.exe` (with the prefix's
Wine server already running) to the first picture in the window's client area; then the
CPU of the game's own process (all its threads) and of the prefix's Wine processes
(wineserver, the services and the desktop) over 10 s at the introduction and at the
closing prompt. Prints one line per figure.
"""
import os
import struct
import subprocess
import sys
import time

SAMPLE_SECONDS = 10.0
STARTS = 5
CLK_TCK = os.sysconf("SC_CLK_TCK")


def wait_until(predicate, timeout, step=0.01):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


def x(display, *args):
    return subprocess.run(list(args), env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True).stdout


def game_window(display):
    ids = x(display, "xdotool", "search", "--name", "^Untitled").split()
    return ids[0] if ids else None


def client_area(display, frame):
    # The widest child of Wine's frame window is the client area.
    best = None
    for line in x(display, "xwininfo", "-children", "-id", frame).splitlines():
        parts = line.split()
        if parts and parts[0].startswith("0x") and "x" in line:
            for part in parts:
                if "x" in part and "+" in part:
                    width = int(part.split("x")[0])
                    if best is None or width > best[0]:
                        best = (width, parts[0])
    return best[1] if best else None


def has_picture(display, window):
    """Whether any pixel of the window is not black (an XWD dump's pixel bytes)."""
    dump = subprocess.run(["xwd", "-silent", "-id", window], env=dict(os.environ, DISPLAY=display),
                          capture_output=True).stdout
    if len(dump) < 100:
        return False
    header_size = struct.unpack(">I", dump[0:4])[0]
    colours = struct.unpack(">I", dump[76:80])[0]
    pixels = dump[header_size + colours * 12:]
    return any(pixels)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def prefix_processes(prefix):
    """The processes of the Wine prefix: pid -> command."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as env:
                if f"WINEPREFIX={prefix}".encode() not in env.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmd:
                found[int(entry)] = cmd.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
    return found


def game_pid(prefix):
    for pid, command in prefix_processes(prefix).items():
        if command.lower().endswith("gravewick.exe"):
            return pid
    return None


def sample_cpu(prefix, game):
    others = [pid for pid in prefix_processes(prefix) if pid != game]
    before = {pid: cpu_seconds(pid) for pid in [game] + others}
    time.sleep(SAMPLE_SECONDS)
    used = {}
    for pid, start in before.items():
        try:
            used[pid] = cpu_seconds(pid) - start
        except OSError:
            used[pid] = 0.0
    game_percent = 100.0 * used.pop(game) / SAMPLE_SECONDS
    wine_percent = 100.0 * sum(used.values()) / SAMPLE_SECONDS
    return game_percent, wine_percent


def main():
    exe, prefix = sys.argv[1], sys.argv[2]
    display = ":" + str(90 + os.getpid() % 9)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display, WINEPREFIX=prefix)
    try:
        time.sleep(1)
        firsts = []
        game = None
        for start in range(STARTS):
            began = time.monotonic()
            game = subprocess.Popen(["wine", exe], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            frame = wait_until(lambda: game_window(display), 30)
            area = wait_until(lambda: client_area(display, frame), 30)
            wait_until(lambda: has_picture(display, area), 30)
            firsts.append(1000.0 * (time.monotonic() - began))
            if start < STARTS - 1:
                game.kill()
                game.wait()
                wait_until(lambda: game_pid(prefix) is None, 10)
        firsts.sort()
        print(f"start to first frame: median {firsts[len(firsts) // 2]:.0f} ms, "
              f"best {firsts[0]:.0f} ms, worst {firsts[-1]:.0f} ms")
        pid = wait_until(lambda: game_pid(prefix), 10)
        time.sleep(2)
        own, wine = sample_cpu(prefix, pid)
        print(f"CPU at the introduction: gravewick.exe {own:.2f} % of a core, "
              f"Wine's processes {wine:.2f} %")
        x(display, "xdotool", "windowfocus", "--sync", frame)
        x(display, "xdotool", "key", "space")
        time.sleep(2)
        x(display, "xdotool", "type", "q")
        x(display, "xdotool", "key", "Return")
        time.sleep(3)
        own, wine = sample_cpu(prefix, pid)
        print(f"CPU at the closing prompt: gravewick.exe {own:.2f} % of a core, "
              f"Wine's processes {wine:.2f} %")
        game.kill()
        game.wait()
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
