#!/usr/bin/env python3
"""Checks of tools/velmark_gen.py as a build step: it writes what --list names,
marks every file as generated, rewrites only what changed and refuses a broken
table without writing anything.

Usage: generator_check.py GENERATOR TABLE
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

GENERATOR, TABLE = sys.argv[1], sys.argv[2]


def run(table, outdir, *extra):
    return subprocess.run([sys.executable, GENERATOR, table, outdir, *extra], capture_output=True, text=True)


def written(outdir):
    out = set()
    for root, _, files in os.walk(outdir):
        out |= {os.path.join(root, f) for f in files}
    return out


class GeneratorCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def test_writes_exactly_the_listed_files_each_marked_generated(self):
        listed = run(TABLE, self.out, "--list")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(written(self.out), set(), "--list writes nothing")
        self.assertEqual(run(TABLE, self.out).returncode, 0)
        self.assertEqual(written(self.out), set(listed.stdout.split()))
        for path in written(self.out):
            with open(path, encoding="utf-8") as f:
                first = f.readline()
            self.assertIn("velmark_data_schema.py", first, path)
            self.assertIn("generated — do not edit", first, path)

    def test_lists_every_family_of_outputs(self):
        listed = run(TABLE, self.out, "--list")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        names = {os.path.relpath(p, self.out) for p in listed.stdout.split()}
        for family in ("include/velmark/data/Enumerations.hpp", "src/MetaPackageVelmark_data.gen.cpp",
                       "binding/EnumTraits.gen.hpp", "binding/EnumerationWrappers.gen.cpp",
                       "binding/Wrappers.gen.hpp", "binding/Package.gen.cpp"):
            self.assertIn(family, names)

    def test_every_class_of_the_table_gets_its_wrapper_and_its_registration(self):
        sys.path.insert(0, os.path.dirname(os.path.abspath(GENERATOR)))
        from schema_table_check import load_table
        classes = [c["name"] for c in load_table(TABLE)["CLASSES"]]
        self.assertEqual(run(TABLE, self.out).returncode, 0)
        names = {os.path.relpath(p, self.out) for p in written(self.out)}
        with open(os.path.join(self.out, "binding", "Package.gen.cpp"), encoding="utf-8") as f:
            package = f.read()
        with open(os.path.join(self.out, "binding", "Wrappers.gen.hpp"), encoding="utf-8") as f:
            declarations = f.read()
        for name in classes:
            self.assertIn(f"binding/{name}Wrapper.gen.cpp", names)
            self.assertIn(f"register{name}Wrapper(package);", package)
            self.assertIn(f"extract{name}FromInterface(", declarations)

    def test_the_schema_objects_steps_are_written_in_parts_each_called_once_in_order(self):
        # Both steps grow with the table; in one source each, they were the two compiles that needed
        # several times the memory of any other.
        self.assertEqual(run(TABLE, self.out).returncode, 0)
        with open(os.path.join(self.out, "src", "MetaPackageVelmark_data.gen.cpp"), encoding="utf-8") as f:
            schema = f.read()
        with open(os.path.join(self.out, "include", "velmark", "data", "MetaPackageVelmark_data.hpp"),
                  encoding="utf-8") as f:
            declarations = f.read()
        for step in ("instantiate", "weave"):
            src = os.path.join(self.out, "src")
            parts = {int(m.group(1)): os.path.join(src, name) for name in os.listdir(src)
                     for m in [re.fullmatch(rf"MetaPackageVelmark_data_{step}_(\d+)\.gen\.cpp", name)] if m}
            self.assertGreater(len(parts), 1, step)
            self.assertEqual(sorted(parts), list(range(1, len(parts) + 1)), step)
            calls = [int(n) for n in re.findall(rf"^    {step}_velmark_data_(\d+)\(", schema, re.M)]
            self.assertEqual(calls, sorted(parts), step)
            statements = {}
            for n, path in parts.items():
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                self.assertIn(f"::{step}_velmark_data_{n}(", text)
                self.assertIn(f"    void {step}_velmark_data_{n}(", declarations)
                statements[n] = len(re.findall(r"^    \S", text, re.M))
            total = sum(statements.values())
            self.assertLessEqual(max(statements.values()), total / 3, f"{step}: {statements}")

    def test_rewrites_only_files_whose_content_changed(self):
        run(TABLE, self.out)
        again = run(TABLE, self.out)
        self.assertIn(" 0 rewritten", again.stdout)
        victim = sorted(written(self.out))[0]
        with open(victim, "a", encoding="utf-8") as f:
            f.write("// edited by hand\n")
        stamps = {p: os.stat(p).st_mtime_ns for p in written(self.out) if p != victim}
        third = run(TABLE, self.out)
        self.assertIn(" 1 rewritten", third.stdout)
        with open(victim, encoding="utf-8") as f:
            self.assertNotIn("edited by hand", f.read())
        self.assertEqual(stamps, {p: os.stat(p).st_mtime_ns for p in stamps})

    def test_a_table_that_fails_its_check_writes_nothing(self):
        with open(TABLE, encoding="utf-8") as f:
            text = f.read()
        broken = text.replace('"destroy_order": "stored_index"', '"destroy_order": "reverse"', 1)
        self.assertNotEqual(broken, text)
        path = os.path.join(self.out, "table.py")
        with open(path, "w", encoding="utf-8") as f:
            f.write(broken)
        outdir = os.path.join(self.out, "gen")
        result = run(path, outdir)
        self.assertEqual(result.returncode, 1)
        self.assertIn("destroy_order 'reverse'", result.stderr)
        self.assertFalse(os.path.exists(outdir))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
