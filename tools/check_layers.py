#!/usr/bin/env python3
"""Fails when a file of the product includes a header of a higher layer.

The product's layers, lowest first: the data model and its rules (velmark/data
and the generated element classes), storage and lifecycle (lifecycle/), the
query interface (coderdata/), the class-system binding (binding/). A file may
include headers of its own layer and of the layers below it.

Every source and header under velmark/, lifecycle/, coderdata/, binding/ and
include/velmark/ is read, and with --generated DIR the generated files too. A
public header of the data folder belongs to the layer whose folder holds its same-named source
(include/velmark/data/ModelRegistry.hpp is lifecycle's, lifecycle/
ModelRegistry.cpp implements it); one without a source belongs to the layer
its include folder names. An include is resolved as the library's include path
does: next to the including file, then include/, the generated include/, the
source root and the generated root. Includes of the host layers and of system
headers are not the product's and are not looked at.

Usage: check_layers.py SOURCE_ROOT [--generated DIR]
       check_layers.py --self-test
"""

import os
import re
import sys

LAYERS = ("data model", "lifecycle", "query interface", "binding")
DATA, LIFECYCLE, QUERY, BINDING = range(len(LAYERS))

# Folders of the source root and of the generated root, with their layers.
SOURCE_FOLDERS = {"velmark": DATA, "lifecycle": LIFECYCLE, "coderdata": QUERY, "binding": BINDING}
GENERATED_FOLDERS = {"src": DATA, "binding": BINDING}
# Folders of the public headers (include/velmark/...), with their layers.
PUBLIC_FOLDERS = {"data": DATA, "coderdata": QUERY, "binding": BINDING, "": DATA}

# Upward includes tolerated while they are being taken out, none today:
# (including file, included file), both relative to their root, mapped to why
# the edge is still there. An edge that is gone must leave this list too, so
# the list only shrinks.
KNOWN_UPWARD = {}

INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]', re.M)
EXTENSIONS = (".hpp", ".cpp", ".h", ".inc")


class Tree:
    """The files of one checkout: each by its name relative to its root."""

    def __init__(self, source_root, generated_root=None):
        self.roots = {"": source_root}
        if generated_root:
            self.roots["generated/"] = generated_root
        self.layer = {}
        for prefix, folders in (("", SOURCE_FOLDERS), ("generated/", GENERATED_FOLDERS)):
            if prefix not in self.roots:
                continue
            for folder, layer in folders.items():
                for name in self._walk(prefix, folder):
                    self.layer[name] = layer
            for name in self._walk(prefix, "include/velmark"):
                self.layer[name] = self._public_layer(name)

    def _walk(self, prefix, folder):
        top = os.path.join(self.roots[prefix], folder)
        for dirpath, _, files in os.walk(top):
            for f in sorted(files):
                if f.endswith(EXTENSIONS):
                    path = os.path.join(dirpath, f)
                    yield prefix + os.path.relpath(path, self.roots[prefix]).replace(os.sep, "/")

    def _public_layer(self, name):
        rel = name.split("include/velmark/", 1)[1]
        folder = rel.rsplit("/", 1)[0] if "/" in rel else ""
        stem = os.path.splitext(os.path.basename(rel))[0]
        layer = PUBLIC_FOLDERS.get(folder, DATA)
        if layer != DATA or name.startswith("generated/"):
            return layer
        for src_folder, src_layer in SOURCE_FOLDERS.items():
            sub = "velmark/data" if src_folder == "velmark" else src_folder
            if os.path.exists(os.path.join(self.roots[""], sub, stem + ".cpp")):
                return src_layer
        return DATA

    def path(self, name):
        if name.startswith("generated/"):
            return os.path.join(self.roots["generated/"], name[len("generated/"):])
        return os.path.join(self.roots[""], name)

    def resolve(self, including, target):
        """The known file an include names, or None (host or system header)."""
        prefix = "generated/" if including.startswith("generated/") else ""
        here = including[len(prefix):].rsplit("/", 1)[0] if "/" in including[len(prefix):] else ""
        candidates = [prefix + os.path.join(here, target), "include/" + target,
                      "generated/include/" + target, target, "generated/" + target]
        for c in candidates:
            c = os.path.normpath(c).replace(os.sep, "/")
            if c in self.layer:
                return c
        return None

    def upward(self):
        """Every (including, included) pair that climbs, in a stable order."""
        out = []
        for name in sorted(self.layer):
            with open(self.path(name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                hit = self.resolve(name, target)
                if hit is not None and self.layer[hit] > self.layer[name]:
                    out.append((name, hit))
        return out


def check(tree, known):
    """The messages of a failed check; an empty list when it holds."""
    found = tree.upward()
    errors = []
    for name, hit in found:
        if (name, hit) not in known:
            errors.append(f"{name}: includes {hit}, a header of the {LAYERS[tree.layer[hit]]} "
                          f"layer above the {LAYERS[tree.layer[name]]} layer")
    seen = set(found)
    for edge in sorted(known):
        unread = edge[0].startswith("generated/") and "generated/" not in tree.roots
        if edge not in seen and not unread:
            errors.append(f"{edge[0]}: no longer includes {edge[1]}; take the edge off "
                          f"KNOWN_UPWARD in {os.path.basename(__file__)}")
    return errors


def self_test():
    import tempfile
    import unittest

    def plant(root, files):
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    base = {
        "velmark/data/Entry.cpp": '#include "velmark/data/Entry.hpp"\n#include "qe0/Model.hpp"\n#include <vector>\n',
        "velmark/data/Support.hpp": "",
        "include/velmark/data/Entry.hpp": '#include "velmark/export.hpp"\n',
        "include/velmark/export.hpp": "",
        "include/velmark/data/Registry.hpp": '#include "velmark/data/Entry.hpp"\n',
        "lifecycle/Registry.cpp": '#include "velmark/data/Registry.hpp"\n#include "velmark/data/Support.hpp"\n',
        "lifecycle/Part.hpp": "",
        "coderdata/Helper.cpp": '#include "velmark/coderdata/Helper.hpp"\n#include "lifecycle/Part.hpp"\n',
        "include/velmark/coderdata/Helper.hpp": '#include "velmark/data/Entry.hpp"\n',
        "binding/Wrap.cpp": '#include "Local.hpp"\n#include "velmark/coderdata/Helper.hpp"\n',
        "binding/Local.hpp": "",
    }
    generated = {
        "include/velmark/data/Entry.gen.hpp": "",
        "src/Entry.gen.cpp": '#include "velmark/data/Entry.gen.hpp"\n#include "velmark/data/Support.hpp"\n',
        "binding/Wrappers.gen.hpp": "",
    }
    # Each planted include line, with the file it lands in and the header it names.
    upward = [
        ("data model to lifecycle through a public header of lifecycle",
         "velmark/data/Entry.cpp", '#include "velmark/data/Registry.hpp"', "include/velmark/data/Registry.hpp"),
        ("data model to a private lifecycle header",
         "velmark/data/Support.hpp", '#include "lifecycle/Part.hpp"', "lifecycle/Part.hpp"),
        ("public data header to the query interface",
         "include/velmark/data/Entry.hpp", '#include "velmark/coderdata/Helper.hpp"',
         "include/velmark/coderdata/Helper.hpp"),
        ("lifecycle to the query interface",
         "lifecycle/Registry.cpp", '#include "velmark/coderdata/Helper.hpp"', "include/velmark/coderdata/Helper.hpp"),
        ("data model to the query interface in angle brackets",
         "velmark/data/Support.hpp", '#include <velmark/coderdata/Helper.hpp>', "include/velmark/coderdata/Helper.hpp"),
        ("data model to lifecycle by a relative path",
         "velmark/data/Entry.cpp", '#include "../../lifecycle/Part.hpp"', "lifecycle/Part.hpp"),
        ("generated element class to the generated binding",
         "generated/src/Entry.gen.cpp", '#include "binding/Wrappers.gen.hpp"', "generated/binding/Wrappers.gen.hpp"),
        ("query interface to a binding source folder header",
         "coderdata/Helper.cpp", '#include "binding/Local.hpp"', "binding/Local.hpp"),
    ]

    class LayerCheck(unittest.TestCase):
        def setUp(self):
            self.fresh()

        def fresh(self):
            tmp = tempfile.TemporaryDirectory()
            self.addCleanup(tmp.cleanup)
            self.src = os.path.join(tmp.name, "src")
            self.gen = os.path.join(tmp.name, "gen")
            plant(self.src, base)
            plant(self.gen, generated)

        def tree(self):
            return Tree(self.src, self.gen)

        def add_include(self, name, line):
            root, rel = (self.gen, name[len("generated/"):]) if name.startswith("generated/") else (self.src, name)
            with open(os.path.join(root, rel), "a", encoding="utf-8") as f:
                f.write(line + "\n")

        def test_a_tree_whose_includes_go_down_passes(self):
            self.assertEqual(check(self.tree(), {}), [])

        def test_public_headers_take_the_layer_of_their_source(self):
            t = self.tree()
            self.assertEqual(t.layer["include/velmark/data/Registry.hpp"], LIFECYCLE)
            self.assertEqual(t.layer["include/velmark/data/Entry.hpp"], DATA)
            self.assertEqual(t.layer["include/velmark/coderdata/Helper.hpp"], QUERY)
            self.assertEqual(t.layer["generated/include/velmark/data/Entry.gen.hpp"], DATA)

        def test_each_planted_upward_include_fails_and_names_the_edge(self):
            for why, name, line, hit in upward:
                with self.subTest(why):
                    self.fresh()
                    self.add_include(name, line)
                    errors = check(self.tree(), {})
                    self.assertEqual(len(errors), 1, errors)
                    self.assertIn(name, errors[0])
                    self.assertIn(hit, errors[0])

        def test_a_listed_edge_passes_and_a_new_one_beside_it_fails(self):
            self.add_include("velmark/data/Entry.cpp", '#include "velmark/data/Registry.hpp"')
            known = {("velmark/data/Entry.cpp", "include/velmark/data/Registry.hpp"): "reason"}
            self.assertEqual(check(self.tree(), known), [])
            self.add_include("velmark/data/Support.hpp", '#include "lifecycle/Part.hpp"')
            errors = check(self.tree(), known)
            self.assertEqual(len(errors), 1, errors)
            self.assertIn("velmark/data/Support.hpp", errors[0])

        def test_a_listed_edge_that_is_gone_fails_until_it_leaves_the_list(self):
            known = {("velmark/data/Entry.cpp", "include/velmark/data/Registry.hpp"): "reason"}
            errors = check(self.tree(), known)
            self.assertEqual(len(errors), 1, errors)
            self.assertIn("no longer includes", errors[0])

        def test_a_listed_generated_edge_is_not_stale_when_the_generated_root_is_not_read(self):
            known = {("generated/src/Entry.gen.cpp", "generated/binding/Wrappers.gen.hpp"): "reason"}
            self.assertEqual(check(Tree(self.src), known), [])

    suite = unittest.TestLoader().loadTestsFromTestCase(LayerCheck)
    return 0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--generated"):
        print(__doc__.split("Usage:")[1], file=sys.stderr)
        return 2
    tree = Tree(argv[1], argv[3] if len(argv) == 4 else None)
    errors = check(tree, KNOWN_UPWARD)
    for e in errors:
        print(e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
