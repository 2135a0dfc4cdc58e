#!/usr/bin/env python3
"""Fails when a file of the runtime, the game or an example program reaches up a layer.

The folders are layers, bottom to top, as LAYERS lists them: a file may include headers
of its own layer and of the layers below it, never of a layer above, and never a header
in another folder's private/ subfolder. Every finding is printed as

    FILE:LINE: includes HEADER: layer 'HIGHER' is above this file's layer 'OWN'

and the exit status is 1 when there is any, else 0.

    tools/check_layers.py [ROOT]     (ROOT defaults to the repository root)
"""

import os
import re
import sys

# Bottom to top. A file's layer is the folder it is in: runtime/<name>/... for the
# runtime, game/... for the game, examples/<name>/... for the example programs.
LAYERS = [
    "platform",   # the only code that talks to the operating system
    "core",       # lifecycle flags, errors, LowMemory, variable memory, locks, checkpoints
    "strings",    # string descriptors and functions, number texts, templates, time
    "screen",     # images, pages, modes, palettes, fonts, text output, pixel stores
    "graphics",   # drawing primitives, graphics blocks, turtle drawing
    "input",      # key intake, the BIOS keyboard buffer, key reads and waits
    "display",    # frame composition, the window and its presentation, the mouse
    "files",      # file numbers, files, serial ports, shell, printing
    "net",        # TCP/IP connections, reached from the file statements through a hook
    "machine",    # machine-code calls, emulated I/O ports
    "memblocks",  # memory blocks
    "process",    # the composition root: start-up, housekeeping, exit, end statement
    "game",       # the adventure
    "examples",   # the example programs
]
RANK = {name: rank for rank, name in enumerate(LAYERS)}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def layer_of(path):
    """The layer a repository-relative path belongs to, or None outside the layers."""
    parts = path.split("/")
    if parts[0] == "runtime" and len(parts) > 2:
        return parts[1]
    if parts[0] in ("game", "examples") and len(parts) > 1:
        return parts[0]
    return None


def private_folder_of(path):
    """The folder whose private/ subfolder holds path, or None for a public header."""
    parts = path.split("/")
    if "private" in parts[:-1]:
        return "/".join(parts[: parts.index("private")])
    return None


def findings_in(root, path):
    own = layer_of(path)
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = match.group(1)
            target = layer_of(header)
            if target is None:
                continue
            if target not in RANK:
                yield f"{path}:{number}: includes {header}: '{target}' is in no layer"
            elif RANK[target] > RANK[own]:
                yield (f"{path}:{number}: includes {header}: layer '{target}' is above "
                       f"this file's layer '{own}'")
            owner = private_folder_of(header)
            if owner is not None and not path.startswith(owner + "/"):
                yield (f"{path}:{number}: includes {header}: a private header of "
                       f"{owner}/, which only its own folder may include")


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    findings = []
    unknown = set()
    for top in ("runtime", "game", "examples"):
        for folder, _, names in sorted(os.walk(os.path.join(root, top))):
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                own = layer_of(path)
                if own is None:
                    continue
                if own not in RANK:
                    unknown.add(own)
                    continue
                findings.extend(findings_in(root, path))
    for own in sorted(unknown):
        findings.append(f"runtime/{own}/: a folder that is in no layer; add it to LAYERS "
                        "in tools/check_layers.py")
    for finding in findings:
        print(finding)
    if findings:
        print(f"layer check: {len(findings)} upward or private include(s)", file=sys.stderr)
        return 1
    print("layer check: no file includes a header of a higher layer")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
