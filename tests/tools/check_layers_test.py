#!/usr/bin/env python3
"""The layer check against small trees made for each case, and against the real tree."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "tools", "check_layers.py")


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class LayerCheck(unittest.TestCase):
    def tree(self, files):
        """A scratch tree holding files (path -> text); removed after the test."""
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        for path, text in files.items():
            full = os.path.join(scratch.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        return scratch.name

    def test_the_real_tree_keeps_its_layers(self):
        result = run_check(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_includes_of_the_same_or_a_lower_layer_pass(self):
        root = self.tree({
            "runtime/core/errors.cpp": '#include "runtime/core/errors.h"\n'
                                       '#include "runtime/platform/process.h"\n',
            "runtime/process/startup.cpp": '#include "runtime/display/frames.h"\n',
            "game/main.cpp": '#include "runtime/process/process.h"\n#include <vector>\n',
        })
        result = run_check(root)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_an_upward_include_fails_with_the_file_the_line_and_both_layers(self):
        cases = [
            ("runtime/core/errors.cpp", "runtime/display/frames.h",
             "layer 'display' is above this file's layer 'core'"),
            ("runtime/strings/pools.cpp", "runtime/screen/text_output.h",
             "layer 'screen' is above this file's layer 'strings'"),
            ("runtime/process/startup.cpp", "game/game.h",
             "layer 'game' is above this file's layer 'process'"),
        ]
        for path, header, says in cases:
            with self.subTest(path=path, header=header):
                root = self.tree({path: '// first line\n#include "%s"\n' % header})
                result = run_check(root)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn("%s:2: includes %s: %s" % (path, header, says), result.stdout)

    def test_another_folders_private_header_fails(self):
        root = self.tree({
            "runtime/display/frames.cpp": '#include "runtime/input/private/intake.h"\n',
            "runtime/input/keyboard.cpp": '#include "runtime/input/private/intake.h"\n',
        })
        result = run_check(root)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("runtime/display/frames.cpp:1:", result.stdout)
        self.assertNotIn("runtime/input/keyboard.cpp", result.stdout)

    def test_a_folder_in_no_layer_fails(self):
        root = self.tree({"runtime/sound/beep.cpp": '#include "runtime/core/errors.h"\n'})
        result = run_check(root)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("runtime/sound/", result.stdout)


if __name__ == "__main__":
    unittest.main()
