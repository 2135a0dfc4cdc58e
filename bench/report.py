#!/usr/bin/env python3
"""Runs every benchmark of a release build and prints its figures against their targets.

Usage: report.py BUILD_DIRECTORY

The Google Benchmark programs report in JSON; the others print one line per figure, which
is read here by pattern. The benchmarks that need a window run under a private X server
(xvfb-run). The table goes to standard output as Markdown, after a line naming the
machine; each benchmark's own output goes to standard error as it runs.
"""
import json
import os
import platform
import re
import subprocess
import sys

XVFB = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"]


def run(command):
    print("$ " + " ".join(command), file=sys.stderr, flush=True)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, check=False)
    print(result.stdout, file=sys.stderr, flush=True)
    return result.stdout


def google_benchmark(build, name):
    """Per benchmark: nanoseconds per iteration and items per second, from JSON."""
    path = os.path.join(build, "bench", name)
    output = run([path, "--benchmark_min_time=1", "--benchmark_format=json"])
    data = json.loads(output[output.index("{"):])
    results = {}
    for entry in data["benchmarks"]:
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[entry.get("time_unit", "ns")]
        # Options such as a fixed iteration count are appended to the name after a slash.
        results[entry["name"].split("/")[0]] = {
            "ns": entry["real_time"] * scale,
            "per_second": entry.get("items_per_second"),
        }
    return results


def numbers(pattern, text):
    match = re.search(pattern, text)
    if match is None:
        raise ValueError("no figure matching %r" % pattern)
    return [float(group) for group in match.groups()]


class Table:
    def __init__(self):
        self.rows = []

    def add(self, benchmark, figure, target, met):
        self.rows.append((benchmark, figure, target, "met" if met else "MISSED"))

    def print(self):
        print("| benchmark | figure | target | |")
        print("|---|---|---|---|")
        for row in self.rows:
            print("| %s | %s | %s | %s |" % row)


def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return "%d cores, %s, Linux %s" % (os.cpu_count(), model, platform.release())


def report(build, table):
    r = google_benchmark(build, "statement_end_bench")
    rate = r["statement_end_nothing_pending"]["per_second"] / 1e6
    table.add("statement_end_bench", "%.0f million statements/s" % rate, "at least 500 million/s",
              rate >= 500)

    r = google_benchmark(build, "string_bench")
    assign = r["assign_temporary_to_variable"]["per_second"] / 1e6
    concat = r["concatenate_two_short_strings"]["per_second"] / 1e6
    upper = r["upper_and_trim_a_command"]["per_second"] / 1e6
    table.add("string_bench: assignment", "%.0f million/s" % assign, "at least 50 million/s",
              assign >= 50)
    table.add("string_bench: concatenation", "%.0f million/s" % concat,
              "at least 10 million/s", concat >= 10)
    table.add("string_bench: upper-case and trim", "%.0f million/s" % upper, "(reported)", True)

    r = google_benchmark(build, "format_bench")
    statement = r["countdown_statement"]["ns"] / 1e3
    table.add("format_bench: countdown statement", "%.2f us" % statement, "under 5 us",
              statement < 5)

    r = google_benchmark(build, "number_text_bench")
    bare = r["bare_snprintf"]["ns"]
    for kind in ("single", "double"):
        ns = r["number_to_text_" + kind]["ns"]
        table.add("number_text_bench: text of a " + kind,
                  "%.0f ns, %.1f x bare (%.0f ns)" % (ns, ns / bare, bare),
                  "within 3 x the bare conversion", ns <= 3 * bare)

    r = google_benchmark(build, "screen_bench")
    copy, memcpy = r["copy_page_mode_12"]["ns"], r["bare_memcpy"]["ns"]
    table.add("screen_bench: copy_page mode 12", "%.1f us, %.2f x memcpy" % (copy / 1e3, copy / memcpy),
              "within 1.5 x", copy <= 1.5 * memcpy)
    line = r["print_line_mode_12"]["ns"] / 1e3
    table.add("screen_bench: an 80-column line", "%.1f us" % line, "under 20 us", line < 20)
    scroll, memmove = r["scroll_mode_12"]["ns"], r["bare_memmove_of_scroll"]["ns"]
    table.add("screen_bench: one-row scroll", "%.1f us, %.2f x memmove" % (scroll / 1e3, scroll / memmove),
              "within 2 x", scroll <= 2 * memmove)
    bell = r["bell"]["ns"] / 1e6
    table.add("screen_bench: the bell", "%.0f ms" % bell, "250 ms", abs(bell - 250) < 10)

    r = google_benchmark(build, "display_bench")
    changed, lookup = r["compose_changed_mode_12_page"]["ns"], r["bare_palette_lookup"]["ns"]
    table.add("display_bench: changed 640x480 4-bit page",
              "%.0f us, %.2f x bare lookup" % (changed / 1e3, changed / lookup),
              "under 1 ms, within 3 x", changed < 1e6 and changed <= 3 * lookup)
    unchanged = r["compose_unchanged_mode_12_page"]["ns"] / 1e3
    table.add("display_bench: unchanged page", "%.1f us" % unchanged, "under 100 us",
              unchanged < 100)
    cell = r["compose_text_page_one_changed_cell"]["ns"] / 1e3
    table.add("display_bench: 80x25 text, one changed cell", "%.1f us" % cell, "under 20 us",
              cell < 20)

    r = google_benchmark(build, "graphics_bench")
    paint, flood = r["paint_rectangle"]["ns"], r["bare_flood"]["ns"]
    table.add("graphics_bench: paint inside a 600x440 outline",
              "%.2f ms, %.2f x bare flood" % (paint / 1e6, paint / flood), "within 3 x",
              paint <= 3 * flood)
    lines, dda = r["draw_lines"]["ns"], r["bare_dda_lines"]["ns"]
    table.add("graphics_bench: 10,000 random lines", "%.1f ms, %.2f x bare DDA" % (lines / 1e6, lines / dda),
              "within 2 x", lines <= 2 * dda)
    circle = r["circle_radius_200"]["ns"] / 1e3
    table.add("graphics_bench: circle of radius 200", "%.1f us" % circle, "under 50 us", circle < 50)
    fill, blend = r["box_fill_alpha_100"], r["bare_blend_loop"]
    rate = fill["per_second"] / 1e6
    table.add("graphics_bench: 640x480 fill, alpha 100, 32-bit",
              "%.0f million pixels/s, %.2f x bare blend" % (rate, fill["ns"] / blend["ns"]),
              "at least 100 million/s, within 2 x", rate >= 100 and fill["ns"] <= 2 * blend["ns"])

    r = google_benchmark(build, "file_bench")
    lines, getline = r["line_input_over_50_mb"]["ns"], r["bare_getline_over_50_mb"]["ns"]
    table.add("file_bench: line input over 50 MB of 80-byte lines",
              "%.0f ms, %.2f x bare getline" % (lines / 1e6, lines / getline), "within 3 x",
              lines <= 3 * getline)
    blocks, bare = r["put_and_get_64_kb_blocks"]["ns"], r["bare_write_and_read_64_kb_blocks"]["ns"]
    table.add("file_bench: put and get of 64 KB blocks",
              "%.0f ms, %.2f x bare write and read" % (blocks / 1e6, blocks / bare), "within 1.2 x",
              blocks <= 1.2 * bare)
    rate = r["random_record_reads"]["per_second"] / 1e3
    table.add("file_bench: random 128-byte record reads", "%.0f thousand/s" % rate, "reported", True)

    r = google_benchmark(build, "net_bench")
    for size in ("1_kb", "64_kb"):
        moved, bare = r["put_and_get_" + size]["ns"], r["bare_send_and_recv_" + size]["ns"]
        rate = 64 / (moved / 1e9)
        table.add("net_bench: put and get of %s payloads on loopback" % size.replace("_", " ").upper(),
                  "%.0f MB/s, %.2f x the bare rate" % (rate, bare / moved), "at least 0.7 x",
                  bare / moved >= 0.7)
    rate = r["connections_opened_accepted_closed"]["per_second"]
    table.add("net_bench: connections opened, accepted and closed", "%.0f/s" % rate, "reported", True)

    out = run([os.path.join(build, "bench", "idle_cpu_bench")])
    no_timer, = numbers(r"no timer:\s+([\d.]+) %", out)
    with_timer, = numbers(r"250 ms timer:\s*([\d.]+) %", out)
    late_median, late_max = numbers(r"median ([\d.]+) ms, max ([\d.]+) ms", out)
    table.add("idle_cpu_bench: waiting", "%.2f %% of a core" % no_timer, "3 % or less",
              no_timer <= 3)
    table.add("idle_cpu_bench: waiting with a 250 ms timer", "%.2f %% of a core" % with_timer,
              "3 % or less", with_timer <= 3)
    table.add("idle_cpu_bench: timer lateness", "median %.1f ms, max %.1f ms" % (late_median, late_max),
              "about 1 ms", late_median <= 1.5)

    out = run([os.path.join(build, "bench", "limit_rate_bench")])
    passes, = numbers(r"empty body:\s+([\d.]+) passes/s", out)
    cpu, = numbers(r"running runtime:\s+([\d.]+) %", out)
    table.add("limit_rate_bench: limit_rate(30)", "%.2f passes/s" % passes, "30 +- 0.5",
              abs(passes - 30) <= 0.5)
    table.add("limit_rate_bench: empty paced loop", "%.2f %% of a core" % cpu, "3 % or less",
              cpu <= 3)

    out = run([os.path.join(build, "bench", "key_latency_bench")])
    median, tail, worst = numbers(
        r"median ([\d.]+) us, 99th percentile ([\d.]+) us, worst ([\d.]+) us", out)
    table.add("key_latency_bench: key press to read_key",
              "median %.0f us, 99th percentile %.0f us, worst %.0f us" % (median, tail, worst),
              "under 1 ms (99th percentile)", tail < 1000)

    out = run([os.path.join(build, "bench", "game_latency_bench")])
    median, tail, worst = numbers(
        r"median ([\d.]+) ms, 90th percentile ([\d.]+) ms, worst ([\d.]+) ms", out)
    table.add("game_latency_bench: typed letter to frame, headless",
              "median %.1f ms, worst %.1f ms" % (median, worst),
              "median under 40 ms, worst under 50 ms", median < 40 and worst < 50)

    out = run(XVFB + [os.path.join(build, "bench", "window_cpu_bench")])
    window, process = numbers(r"unchanging screen \(cursor hidden\):\s+window thread\s+([\d.]+) %.*?"
                              r"whole process\s+([\d.]+) %", out)
    table.add("window_cpu_bench: window thread, unchanging screen",
              "%.2f %% of a core (process %.2f %%)" % (window, process), "under 1 %", window < 1)

    out = run(XVFB + [os.path.join(build, "bench", "game_window_bench")])
    for where, label in (("at the introduction", "at the introduction"),
                         ("in the help screen", "in the help screen"),
                         ("at the closing prompt", "at the closing prompt")):
        cpu, = numbers(where + r":\s+([\d.]+) %", out)
        table.add("game_window_bench: CPU " + label, "%.2f %% of a core" % cpu, "3 % or less",
                  cpu <= 3)
    cpu, = numbers(r"countdown running:\s+([\d.]+) %", out)
    table.add("game_window_bench: CPU at the prompt, countdown running", "%.2f %% of a core" % cpu,
              "5 % or less", cpu <= 5)
    median, tail, worst = numbers(
        r"Xvfb: .*? median ([\d.]+) ms, 90th percentile ([\d.]+) ms, worst ([\d.]+) ms", out)
    table.add("game_window_bench: typed letter to window, Xvfb",
              "median %.1f ms, worst %.1f ms" % (median, worst),
              "median under 40 ms, worst under 50 ms", median < 40 and worst < 50)
    resident, own, files, peak = numbers(
        r"window: memory after the walkthrough: resident ([\d.]+) MB \(own pages ([\d.]+) MB, "
        r"mapped files ([\d.]+) MB\), peak ([\d.]+) MB", out)
    owned, left = numbers(r"owners in all\s+([\d.]+) MB; left of the own pages (-?[\d.]+) MB",
                          out[out.index("window: memory"):])
    table.add("game_window_bench: memory after a walkthrough",
              "resident %.0f MB (own pages %.0f MB: runtime %.1f MB, window system and GL %.1f MB; "
              "mapped files %.0f MB)" % (resident, own, owned, left, files),
              "(reported)", True)

    out = run([os.path.join(build, "bench", "memory_bench")])
    resident, own, files, peak = numbers(
        r"headless: memory after the walkthrough: resident ([\d.]+) MB \(own pages ([\d.]+) MB, "
        r"mapped files ([\d.]+) MB\), peak ([\d.]+) MB", out)
    owned, left = numbers(r"owners in all\s+([\d.]+) MB; left of the own pages (-?[\d.]+) MB",
                          out)
    table.add("memory_bench: the runtime's own pages after a walkthrough, headless",
              "%.1f MB (owners %.1f MB, libraries and stacks %.1f MB; resident %.0f MB)"
              % (own, owned, left, resident), "at most 16 MB", own <= 16)

    r = google_benchmark(build, "memblocks_bench")
    access = r["mem_access_valid_block"]["ns"] / 256
    table.add("memblocks_bench: mem_access of a valid block", "%.2f ns" % access, "under 2 ns",
              access < 2)
    copy, memmove = r["mem_copy_1mb"]["ns"], r["bare_memmove_1mb"]["ns"]
    table.add("memblocks_bench: mem_copy of 1 MB", "%.0f us, %.2f x memmove" % (copy / 1e3, copy / memmove),
              "within 1.1 x", copy <= 1.1 * memmove)
    fill, loop = r["mem_fill_1mb_4_byte_pattern"]["ns"], r["bare_pattern_loop_1mb"]["ns"]
    table.add("memblocks_bench: mem_fill of 1 MB, 4-byte pattern",
              "%.0f us, %.2f x bare loop" % (fill / 1e3, fill / loop), "within 1.5 x",
              fill <= 1.5 * loop)
    blocks, raw = r["plasma_frame_through_blocks"]["ns"], r["plasma_frame_through_raw_pointers"]["ns"]
    table.add("memblocks_bench: a plasma frame through blocks",
              "%.2f ms, %.2f x raw pointers" % (blocks / 1e6, blocks / raw), "within 2 x",
              blocks <= 2 * raw)
    r = google_benchmark(build, "machine_bench")
    rate = r["interpreter_moves_pushes_pops"]["per_second"] / 1e6
    table.add("machine_bench: 30,000 moves, pushes and pops", "%.0f million instructions/s" % rate,
              "at least 100 million/s", rate >= 100)

    out = run([os.path.join(build, "bench", "mouse_latency_bench")])
    median, tail, worst = numbers(
        r"median ([\d.]+) us, 99th percentile ([\d.]+) us, worst ([\d.]+) us", out)
    table.add("mouse_latency_bench: mouse event to mouse_next",
              "median %.0f us, 99th percentile %.0f us, worst %.0f us" % (median, tail, worst),
              "median under 1 ms", median < 1000)

    out = run([os.path.join(build, "bench", "port_wait_bench")])
    median, p90, p99, worst = numbers(
        r"and 8, 1000 waits: median ([\d.]+) ms, 90th percentile ([\d.]+) ms, "
        r"99th percentile ([\d.]+) ms, worst ([\d.]+) ms", out)
    table.add("port_wait_bench: 3DAh and 8, from a random moment",
              "median %.1f ms, 90th %.1f ms, 99th %.1f ms, worst %.1f ms" % (median, p90, p99, worst),
              "within one pass, about 16 ms", worst <= 20)
    median, p90, p99, worst = numbers(
        r"xor 8, then and 8, 1000 waits: median ([\d.]+) ms, 90th percentile ([\d.]+) ms, "
        r"99th percentile ([\d.]+) ms, worst ([\d.]+) ms", out)
    table.add("port_wait_bench: the next pulse's start (xor 8, then and 8)",
              "median %.1f ms, 90th %.1f ms, worst %.1f ms" % (median, p90, worst), "(reported)",
              True)


    r = google_benchmark(build, "blocks_bench")
    rate = r["draw_short_moves"]["per_second"] / 1e6
    table.add("blocks_bench: draw_commands, 1,000 short moves", "%.1f million commands/s" % rate,
              "at least 1 million/s", rate >= 1)
    blocks, bare = r["get_put_mode_12_page"]["ns"], r["bare_pack_unpack_planes"]["ns"]
    table.add("blocks_bench: get_block and put_block of a 640x480 mode-12 page",
              "%.2f ms, %.2f x bare planes" % (blocks / 1e6, blocks / bare), "within 3 x",
              blocks <= 3 * bare)
    out = run([os.path.join(build, "bench", "shell_bench")])
    statement, bare = numbers(r"200 runs: median ([\d.]+) us \(bare spawn and wait: median ([\d.]+) us", out)
    table.add("shell_bench: shell_function of true, 200 runs",
              "median %.0f us (bare spawn and wait %.0f us)" % (statement, bare), "(reported)", True)
    listing, = numbers(r"5000 entries onto a mode-12 page, \d+ listings: median ([\d.]+) ms", out)
    table.add("shell_bench: list_files of 5,000 entries on a mode-12 page", "%.1f ms" % listing,
              "(reported)", True)

def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    table = Table()
    try:
        report(sys.argv[1], table)
    finally:
        print("machine: " + machine())
        print()
        table.print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
