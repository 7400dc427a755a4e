#!/usr/bin/env python3
"""Consistency check of the dictionary's schema table.

Usage:
    schema_table_check.py TABLE.py              check the table, exit 1 on a fault
    schema_table_check.py TABLE.py --self-test  break copies of the table one way
                                                at a time and prove each is caught
    schema_table_check.py --pins OUT.hpp        write the pinned counts and
                                                positions as C++ constants, for
                                                the tests of what the generated
                                                code registers

The table module must hold literal data only; it is parsed, never executed.
A table of the framework's own tests is run instead (load_framework_table), so
that it can build its rows with a helper shared by such tables.
Every fault is reported with the row it was found in, for example
"CLASSES[Container].properties[CDefinitions]: ...".
"""

import ast
import copy
import os
import re
import runpy
import sys
import tempfile

# What the table must add up to: the one place these counts are kept (--pins
# hands them to the C++ tests).
EXPECTED_COUNTS = {
    "packages": 3,
    "classes": 30,
    "abstract classes": 6,
    "datatypes": 1,
    "properties": 193,
    "operations": 104,
    "static operations": 37,
    "abstract operations": 14,
    "arguments": 80,
    "enumerations": 14,
    "literals": 39,
    "opposite pairs": 11,
    "keyed properties": 5,
    "handle table size": 465,
}

# Positions of the handle table that other code relies on (--pins hands them to
# the C++ tests as well).
CHECK_POSITIONS = {
    "AbstractDefinitions": 3, "C_Definitions": 63, "CoderDataEntry": 79,
    "CoderDataNamedEntry": 81, "Container": 86, "DisplayNameInfo": 133,
    "MetaPropertyInfo": 204, "PackageChecksum": 207, "ReferenceContainerInfo": 210,
    "api": 341, "feature": 405, "StdString": 411,
    "AccessFunctionSignaturesEnum": 412, "StatusEnum": 461,
    "StatusEnum.Ready": 462, "StatusEnum.Initializing": 463, "StatusEnum.Pasting": 464,
}

# Identifiers that were published before this table existed.
CHECK_IDENTIFIERS = {
    "": "f8bffd8f-8bf7-303c-a05a-9aad1c945baa",
    "CoderDataEntry": "6cadcfa2-4f2e-37a6-a15e-ae556828ecc5",
    "Container": "4a75a451-ee0f-3ed8-ae61-2941142ba960",
    "DisplayNameInfo": "d2ff8ea5-f9a9-3823-959e-fbc1e69c22ef",
    "Container.ID": "7d7c64d5-417f-3205-a1eb-b4261894ebd3",
    "CoderDataNamedEntry.Name": "d0f46581-40b0-37d8-8334-fa4812fc9151",
    "CoderDataEntry.getSection()": "9410f3d2-5bc3-3ba3-bcaf-83c9077283af",
    "api.getDictionary()": "9935ccb6-1ada-368a-8df3-0cb93f1231eb",
    "AbstractDefinitions.create(CoderDataType)": "6803a72a-b338-3005-956f-275f7e48c5a2",
    "StatusEnum": "61ae3e06-b664-3fd2-8874-ae5a73049032",
    "StatusEnum.Ready": "486a2fb0-7050-3ef5-8faf-601e4ca9669f",
}

ROOT_URI_PATH = "/qe0/velmark_data/R2021b"
SCHEMA_HOST = "http://schema.velmark.invalid"
DESTROY_ORDERS = ("stored_index", "collections_first")
# Classes that declare static operations to the class system; every other class declares element ones.
STATIC_CLASSES = ("api", "feature")
UNBOUNDED = 4294967295

_STR = (str,)
_OPT_STR = (str, type(None))
_BOOL = (bool,)
_INT = (int,)
_OPT_INT = (int, type(None))

TOP_LEVEL = {
    "SCHEMA_HOST": _STR, "ROOT_URI_PATH": _STR, "PACKAGES": (list,), "PRIMITIVES": (list,),
    "ENUMERATION_SERIALIZERS": (list,), "CLASSES": (list,), "DATATYPES": (list,),
    "ENUMERATIONS": (list,),
}
# Top-level names a table of the framework's own tests may add: the C++
# namespace of its classes when the package's dotted name would not do, and the
# classes of another such table that its properties name as types.
OPTIONAL_TOP_LEVEL = {"CPP_NAMESPACE": _STR, "FOREIGN_CLASSES": (list,)}
FOREIGN_CLASS_KEYS = {"name": _STR, "native": _STR, "header": _STR, "schema": _STR, "schema_header": _STR}
PACKAGE_KEYS = {"name": _STR, "qualified_name": _STR, "parent": _OPT_STR, "uri_suffix": _STR,
                "identifier": _OPT_STR, "position": _INT}
PRIMITIVE_KEYS = {"name": _STR, "native": _STR, "handle": _BOOL, "handle_position": _OPT_INT}
SERIALIZER_KEYS = {"format_key": _STR, "serializer": _STR}
CLASS_KEYS = {"name": _STR, "qualified_name": _STR, "native_name": _STR, "package": _STR,
              "superclass": _OPT_STR, "abstract": _BOOL, "ozal_hidden": _BOOL,
              "identifier": _STR, "position": _INT, "properties": (list,),
              "operations": (list,), "impl_fields": (list,), "builder_fields": (list,),
              "hand_written_operations": (list,), "destroy_order": _STR,
              "ozal_methods": (list,), "ozal_optional": (dict,),
              "builder_factory": _BOOL, "did_create": _BOOL}
DATATYPE_KEYS = {"name": _STR, "qualified_name": _STR, "native_name": _STR, "package": _STR,
                 "ozal_hidden": _BOOL, "identifier": _STR, "position": _INT,
                 "properties": (list,), "serializer": _STR}
PROPERTY_KEYS = {"name": _STR, "type": _STR, "type_kind": _STR, "multiplicity": _STR,
                 "kind": _STR, "opposite": _OPT_STR, "qualified_by": _OPT_STR,
                 "ordered": _BOOL, "unique": _BOOL, "qualification_unique": _BOOL,
                 "derived": _BOOL, "read_only": _BOOL, "ozal_hidden": _BOOL, "transient": _BOOL,
                 "default_kind": _STR, "default": _STR, "stored_index": _OPT_INT,
                 "identifier": _STR, "about_to_set": _OPT_STR, "did_set": _OPT_STR,
                 "derived_getter": _OPT_STR, "derived_setter": _OPT_STR,
                 "derived_has": _OPT_STR, "query_accessor": _OPT_STR}
OPERATION_KEYS = {"name": _STR, "identifier": _STR, "static": _BOOL, "abstract": _BOOL,
                  "public": _BOOL, "event": _BOOL, "invoker_const": (bool, type(None)),
                  "result_type": _OPT_STR, "result_type_kind": _OPT_STR,
                  "result_lower": _OPT_INT, "result_upper": _OPT_INT, "arguments": (list,)}
ARGUMENT_KEYS = {"name": _STR, "identifier": _STR, "type": _STR, "type_kind": _STR,
                 "is_input": _BOOL, "lower": _INT, "upper": _INT, "ordered": _BOOL}
ENUM_KEYS = {"name": _STR, "qualified_name": _STR, "native_name": _STR, "package": _STR,
             "identifier": _STR, "position": _INT, "literals": (list,)}
LITERAL_KEYS = {"name": _STR, "value": _INT, "identifier": _STR}

# Keys a row may leave out because they follow from the rest of the table; a
# row that gives one anyway is checked against the rule like any other value.
DERIVED_KEYS = {
    "package": {"position"},
    "primitive": {"handle_position"},
    "class": {"qualified_name", "native_name", "position", "impl_fields", "builder_fields",
              "builder_factory", "did_create"},
    "datatype": {"qualified_name", "native_name", "position"},
    "property": {"stored_index", "qualification_unique"},
    "operation": {"public", "event"},
    "argument": {"is_input"},
    "enumeration": {"qualified_name", "native_name", "position"},
}

UUID3 = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-3[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")


class TableError(Exception):
    pass


def load_table(path):
    """Parse the module without running it; anything but literal assignments is refused."""
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), filename=path)
    table = {}
    for i, node in enumerate(tree.body):
        if i == 0 and isinstance(node, ast.Expr) and isinstance(node.value, ast.Constant) \
                and isinstance(node.value.value, str):
            continue
        if not (isinstance(node, ast.Assign) and len(node.targets) == 1
                and isinstance(node.targets[0], ast.Name)):
            raise TableError(f"{path}:{node.lineno}: only NAME = <literal> assignments are allowed")
        name = node.targets[0].id
        try:
            table[name] = ast.literal_eval(node.value)
        except ValueError as e:
            raise TableError(f"{path}:{node.lineno}: {name} is not literal data ({e})") from None
    return table


def load_framework_table(path):
    """Run a table of the framework's own tests; its top-level assignments are
    the table. Each value is handed on as the literal data it reads as, so the
    check and the generator see what a table written out would give them (and
    no row object shared between two places)."""
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), filename=path)
    names = [node.targets[0].id for node in tree.body
             if isinstance(node, ast.Assign) and len(node.targets) == 1 and isinstance(node.targets[0], ast.Name)]
    search_path = list(sys.path)
    try:
        module = runpy.run_path(path, run_name="__table__")
    finally:
        sys.path[:] = search_path
    table = {}
    for name in names:
        try:
            table[name] = ast.literal_eval(repr(module[name]))
        except (ValueError, SyntaxError):
            raise TableError(f"{path}: {name} is not literal data") from None
    return table


def _cap(s):
    return s[:1].upper() + s[1:]


def _row(row, fallback="?"):
    """The name a row is reported under, also when the row is malformed."""
    return row.get("name", fallback) if isinstance(row, dict) else fallback


def _typed(value, types):
    if isinstance(value, bool) and bool not in types:
        return False
    return isinstance(value, types)


class Checker:
    """pinned: the dictionary's own table, held to the counts, positions,
    identifiers, names and URIs above. A table of the framework's own tests is
    checked for holding together only, under its own package names."""

    def __init__(self, table, pinned=True):
        self.t = table
        self.pinned = pinned
        self.errors = []

    def error(self, where, msg):
        self.errors.append(f"{where}: {msg}")

    # -- shape -------------------------------------------------------------

    def _keys(self, where, row, shape, derived=()):
        if not isinstance(row, dict):
            self.error(where, "row is not a dict")
            return False
        ok = True
        for k in sorted(set(shape) - set(row) - set(derived)):
            self.error(where, f"missing key {k!r}")
            ok = False
        for k in sorted(set(row) - set(shape)):
            self.error(where, f"unknown key {k!r}")
            ok = False
        for k, types in shape.items():
            if k in row and not _typed(row[k], types):
                self.error(where, f"{k!r} has the wrong type ({type(row[k]).__name__})")
                ok = False
        return ok

    def check_shape(self):
        t = self.t
        ok = True
        for k, types in TOP_LEVEL.items():
            if k not in t:
                self.error("table", f"missing {k}")
                ok = False
            elif not _typed(t[k], types):
                self.error("table", f"{k} has the wrong type")
                ok = False
        for k in sorted(set(t) - set(TOP_LEVEL) - set(OPTIONAL_TOP_LEVEL)):
            self.error("table", f"unknown top-level name {k}")
        for k, types in OPTIONAL_TOP_LEVEL.items():
            if k in t and (self.pinned or not _typed(t[k], types)):
                self.error("table", f"{k} has the wrong type" if not self.pinned else f"{k} is for framework tables")
                ok = False
        if not ok:
            return False
        for i, p in enumerate(t["PACKAGES"]):
            ok &= self._keys(f"PACKAGES[{i}]", p, PACKAGE_KEYS, DERIVED_KEYS["package"])
        for i, f in enumerate(t.get("FOREIGN_CLASSES", [])):
            ok &= self._keys(f"FOREIGN_CLASSES[{i}]", f, FOREIGN_CLASS_KEYS)
        for i, p in enumerate(t["PRIMITIVES"]):
            ok &= self._keys(f"PRIMITIVES[{i}]", p, PRIMITIVE_KEYS, DERIVED_KEYS["primitive"])
        for i, s in enumerate(t["ENUMERATION_SERIALIZERS"]):
            ok &= self._keys(f"ENUMERATION_SERIALIZERS[{i}]", s, SERIALIZER_KEYS)
        for group, shape, kind in (("CLASSES", CLASS_KEYS, "class"), ("DATATYPES", DATATYPE_KEYS, "datatype")):
            for i, c in enumerate(t[group]):
                where = f"{group}[{_row(c, i)}]"
                if not self._keys(where, c, shape, DERIVED_KEYS[kind]):
                    ok = False
                    continue
                for p in c["properties"]:
                    ok &= self._keys(f"{where}.properties[{_row(p)}]", p, PROPERTY_KEYS, DERIVED_KEYS["property"])
                for o in c.get("operations", []):
                    ow = f"{where}.operations[{_row(o)}]"
                    if self._keys(ow, o, OPERATION_KEYS, DERIVED_KEYS["operation"]):
                        for a in o["arguments"]:
                            ok &= self._keys(f"{ow}.arguments[{_row(a)}]", a, ARGUMENT_KEYS, DERIVED_KEYS["argument"])
                    else:
                        ok = False
                for k in ("impl_fields", "builder_fields", "hand_written_operations", "ozal_methods"):
                    if k in c and not all(isinstance(x, str) for x in c[k]):
                        self.error(where, f"{k} must list names")
                        ok = False
                if "ozal_optional" in c and not all(isinstance(k, str) and _typed(v, _INT)
                                                    for k, v in c["ozal_optional"].items()):
                    self.error(where, "ozal_optional must map names to counts")
                    ok = False
        for i, e in enumerate(t["ENUMERATIONS"]):
            where = f"ENUMERATIONS[{_row(e, i)}]"
            if self._keys(where, e, ENUM_KEYS, DERIVED_KEYS["enumeration"]):
                for lit in e["literals"]:
                    ok &= self._keys(f"{where}.literals[{_row(lit)}]", lit, LITERAL_KEYS)
            else:
                ok = False
        return ok

    # -- derived keys ----------------------------------------------------------

    def complete(self):
        """Fills every derived key a row leaves out (see DERIVED_KEYS), in place."""
        t = self.t
        self.index()
        for i, p in enumerate(t["PACKAGES"]):
            p.setdefault("position", i)
        packages = {p["name"]: p for p in t["PACKAGES"]}
        for group in ("CLASSES", "DATATYPES", "ENUMERATIONS"):
            for r in t[group]:
                package = packages.get(r["package"], {"qualified_name": r["package"]})["qualified_name"]
                r.setdefault("qualified_name", f"{package}.{r['name']}")
                r.setdefault("native_name", f"{t['CPP_NAMESPACE']}::{r['name']}" if "CPP_NAMESPACE" in t
                             else r["qualified_name"].replace(".", "::"))
        positions = self.creation_positions()
        for group in ("CLASSES", "DATATYPES", "ENUMERATIONS"):
            for r in t[group]:
                r.setdefault("position", positions[r["name"]])
        for p in t["PRIMITIVES"]:
            p.setdefault("handle_position", positions.get(p["name"]))
        for c in t["CLASSES"]:
            c.setdefault("builder_factory", True)
            c.setdefault("did_create", False)
        for c in t["CLASSES"] + t["DATATYPES"]:
            for p in c["properties"]:
                p.setdefault("qualification_unique", True)
            for o in c.get("operations", []):
                o.setdefault("public", True)
                o.setdefault("event", False)
                for a in o["arguments"]:
                    a.setdefault("is_input", True)
        for d in t["DATATYPES"]:
            for p in d["properties"]:
                p.setdefault("stored_index", None)
        for c in t["CLASSES"]:
            # root first, so that a class's indices run on from its superclass's
            for k in reversed(self.chain(c["name"])):
                first = self.stored_count(k["superclass"]) + 1 if k["superclass"] else 1
                for p in k["properties"]:
                    if "stored_index" not in p:
                        p["stored_index"] = None if p["derived"] else first
                    if p["stored_index"] is not None:
                        first = p["stored_index"] + 1
        for c in t["CLASSES"]:
            impl, builder = self.field_lists(c)
            c.setdefault("impl_fields", impl)
            c.setdefault("builder_fields", builder)

    def creation_positions(self):
        """Handle-table position of every class, datatype, kept primitive, enumeration and
        literal (as "Enum.Literal"); None maps to the size of the table."""
        t = self.t
        expected = {}
        pos = len(t["PACKAGES"])
        for c in sorted(t["CLASSES"] + t["DATATYPES"], key=lambda r: r["name"].encode()):
            expected[c["name"]] = pos
            pos += 1 + len(c["properties"])
            for o in c.get("operations", []):
                pos += 1 + len(o["arguments"])
        for p in t["PRIMITIVES"]:
            if p["handle"]:
                expected[p["name"]] = pos
                pos += 1
        for e in t["ENUMERATIONS"]:
            expected[e["name"]] = pos
            for j, lit in enumerate(e["literals"]):
                expected[f"{e['name']}.{lit['name']}"] = pos + 1 + j
            pos += 1 + len(e["literals"])
        expected[None] = pos
        return expected

    def field_lists(self, c):
        """impl_fields and builder_fields of a class as its rows imply them."""
        stored = sorted((p for p in c["properties"] if p["stored_index"] is not None
                         and not self._is_container_ref(p)), key=lambda p: p["stored_index"])
        values = [p for p in stored if p["kind"] == "attribute"]
        singles = [p for p in stored if p["kind"] != "attribute" and p["multiplicity"] == "single"]
        many = [p for p in stored if p["kind"] != "attribute" and p["multiplicity"] != "single"]
        impl = [p["name"] for p in values + singles + many]
        builder = [p["name"] for p in
                   [p for p in values if p["multiplicity"] == "single"]
                   + [p for p in values if p["multiplicity"] != "single"]
                   + [p for p in singles if p["kind"] == "reference"]
                   + [p for p in singles if p["kind"] == "containment"]
                   + [p for p in many if p["kind"] == "reference"]
                   + [p for p in many if p["kind"] == "containment"]]
        return impl, builder

    # -- indexes used by the semantic checks ---------------------------------

    def index(self):
        t = self.t
        self.classes = {c["name"]: c for c in t["CLASSES"]}
        self.datatypes = {d["name"]: d for d in t["DATATYPES"]}
        self.enums = {e["name"]: e for e in t["ENUMERATIONS"]}
        self.primitives = {p["name"]: p for p in t["PRIMITIVES"]}
        self.foreign = {f["name"]: f for f in t.get("FOREIGN_CLASSES", [])}
        self.props = {}
        for group in ("CLASSES", "DATATYPES"):
            for c in t[group]:
                for p in c["properties"]:
                    self.props.setdefault((c["name"], p["name"]), p)

    def chain(self, name):
        """The class and its superclasses, most derived first; stops at a cycle or unknown name."""
        out, seen = [], set()
        while name is not None and name in self.classes and name not in seen:
            seen.add(name)
            out.append(self.classes[name])
            name = self.classes[name]["superclass"]
        return out

    def stored_count(self, name):
        n = 0
        for c in self.chain(name):
            n += sum(1 for p in c["properties"] if p["stored_index"] is not None)
        return n

    # -- semantic checks -----------------------------------------------------

    def check_names(self):
        t = self.t
        seen = {}
        for group in ("PRIMITIVES", "CLASSES", "DATATYPES", "ENUMERATIONS"):
            for row in t[group]:
                if row["name"] in seen:
                    self.error(f"{group}[{row['name']}]", f"type name already used in {seen[row['name']]}")
                seen[row["name"]] = group
        for group in ("CLASSES", "DATATYPES", "ENUMERATIONS"):
            for row in t[group]:
                where = f"{group}[{row['name']}]"
                if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", row["name"]):
                    self.error(where, "name is not an identifier")
                qualified = "velmark.data" if self.pinned else t["PACKAGES"][-1]["qualified_name"]
                native = t.get("CPP_NAMESPACE", qualified.replace(".", "::"))
                if row["qualified_name"] != f"{qualified}." + row["name"]:
                    self.error(where, f"qualified_name {row['qualified_name']!r} is not '{qualified}.{row['name']}'")
                if row["native_name"] != f"{native}::" + row["name"]:
                    self.error(where, f"native_name {row['native_name']!r} is not '{native}::{row['name']}'")
                package = "data" if self.pinned else t["PACKAGES"][-1]["name"]
                if row["package"] != package:
                    self.error(where, f"package {row['package']!r} is not '{package}'")
        for c in t["CLASSES"]:
            where = f"CLASSES[{c['name']}]"
            inherited = {}
            for base in self.chain(c["name"])[1:]:
                for p in base["properties"]:
                    inherited.setdefault(p["name"], base["name"])
                for o in base["operations"]:
                    inherited.setdefault(o["name"] + "()", base["name"])
            own = set()
            for p in c["properties"]:
                if p["name"] in own:
                    self.error(f"{where}.properties[{p['name']}]", "property name used twice in the class")
                elif p["name"] in inherited:
                    self.error(f"{where}.properties[{p['name']}]",
                               f"property name already inherited from {inherited[p['name']]}")
                own.add(p["name"])
            own_ops = set()
            for o in c["operations"]:
                if o["name"] in own_ops:
                    self.error(f"{where}.operations[{o['name']}]", "operation name used twice in the class")
                elif o["name"] + "()" in inherited:
                    self.error(f"{where}.operations[{o['name']}]",
                               f"operation already declared by {inherited[o['name'] + '()']}")
                own_ops.add(o["name"])
                args = [a["name"] for a in o["arguments"]]
                for a in sorted({a for a in args if args.count(a) > 1}):
                    self.error(f"{where}.operations[{o['name']}].arguments[{a}]", "argument name used twice")
        for d in t["DATATYPES"]:
            names = [p["name"] for p in d["properties"]]
            for n in sorted({n for n in names if names.count(n) > 1}):
                self.error(f"DATATYPES[{d['name']}].properties[{n}]", "property name used twice")
        for e in t["ENUMERATIONS"]:
            where = f"ENUMERATIONS[{e['name']}]"
            names = [lit["name"] for lit in e["literals"]]
            values = [lit["value"] for lit in e["literals"]]
            for n in sorted({n for n in names if names.count(n) > 1}):
                self.error(f"{where}.literals[{n}]", "literal name used twice in the enumeration")
            for v in sorted({v for v in values if values.count(v) > 1}):
                self.error(where, f"literal value {v} used twice")
        keys = [s["format_key"] for s in t["ENUMERATION_SERIALIZERS"]]
        for k in sorted({k for k in keys if keys.count(k) > 1}):
            self.error("ENUMERATION_SERIALIZERS", f"format key {k!r} used twice")

    def check_order_and_positions(self):
        t = self.t
        for group in ("CLASSES", "DATATYPES", "ENUMERATIONS"):
            names = [r["name"] for r in t[group]]
            want = sorted(names, key=lambda s: s.encode())
            if names != want:
                first = next(i for i, (a, b) in enumerate(zip(names, want)) if a != b)
                self.error(f"{group}[{names[first]}]", f"not in byte order of names (expected {want[first]} here)")
        for i, p in enumerate(t["PACKAGES"]):
            if p["position"] != i:
                self.error(f"PACKAGES[{p['name']}]", f"position {p['position']} is not {i}")
        expected = self.creation_positions()
        pos = expected.pop(None)
        self.handle_count = pos
        for group in ("CLASSES", "DATATYPES", "ENUMERATIONS"):
            for r in t[group]:
                if r["position"] != expected[r["name"]]:
                    self.error(f"{group}[{r['name']}]",
                               f"position {r['position']} does not follow the creation order ({expected[r['name']]})")
        for p in t["PRIMITIVES"]:
            if p["handle_position"] != expected.get(p["name"]):
                self.error(f"PRIMITIVES[{p['name']}]",
                           f"handle_position {p['handle_position']} is not {expected.get(p['name'])}")
        for name, want in CHECK_POSITIONS.items() if self.pinned else ():
            got = expected.get(name)
            if got != want:
                self.error(f"position of {name}", f"creation order puts it at {got}, expected {want}")

    def check_packages(self):
        t = self.t
        pk = t["PACKAGES"]
        if self.pinned and t["SCHEMA_HOST"] != SCHEMA_HOST:
            self.error("SCHEMA_HOST", f"{t['SCHEMA_HOST']!r} is not {SCHEMA_HOST!r}")
        if self.pinned and t["ROOT_URI_PATH"] != ROOT_URI_PATH:
            self.error("ROOT_URI_PATH", f"{t['ROOT_URI_PATH']!r} is not {ROOT_URI_PATH!r}")
        by_name = {p["name"]: p for p in pk}
        roots = [p for p in pk if p["parent"] is None]
        if len(roots) != 1:
            self.error("PACKAGES", f"{len(roots)} root packages, expected one")
        for p in pk:
            where = f"PACKAGES[{p['name']!r}]"
            if p["parent"] is not None and p["parent"] not in by_name:
                self.error(where, f"parent {p['parent']!r} is no package")
            if p["parent"] is None and p["identifier"] is None:
                self.error(where, "the root package needs an identifier")
            if p["parent"] is not None:
                parent = by_name.get(p["parent"], {"qualified_name": None})
                want = p["name"] if not parent["qualified_name"] else parent["qualified_name"] + "." + p["name"]
                if p["qualified_name"] != want:
                    self.error(where, f"qualified_name {p['qualified_name']!r} is not {want!r}")
        if self.pinned and "data" not in by_name:
            self.error("PACKAGES", "no package 'data'")
        if not self.pinned and len(pk) not in (2, 3):
            self.error("PACKAGES", f"{len(pk)} packages, expected the root, one package and its data package "
                                   "(or the root and one package)")

    def _type_kind(self, name):
        if name in self.primitives:
            return "primitive"
        if name in self.classes or name in self.foreign:
            return "class"
        if name in self.enums:
            return "enumeration"
        if name in self.datatypes:
            return "datatype"
        return None

    def check_types(self):
        for c in self.t["CLASSES"]:
            where = f"CLASSES[{c['name']}]"
            if c["superclass"] is not None and c["superclass"] not in self.classes:
                self.error(where, f"superclass {c['superclass']!r} is no class")
            elif len(self.chain(c["name"])) and self.chain(c["name"])[-1]["superclass"] is not None \
                    and self.chain(c["name"])[-1]["superclass"] in self.classes:
                self.error(where, "superclass chain is circular")
            for o in c["operations"]:
                ow = f"{where}.operations[{o['name']}]"
                if o["result_type"] is not None:
                    kind = self._type_kind(o["result_type"])
                    if kind is None:
                        self.error(ow, f"result type {o['result_type']!r} does not exist")
                    elif kind != o["result_type_kind"]:
                        self.error(ow, f"result_type_kind {o['result_type_kind']!r} but {o['result_type']} is a {kind}")
                for a in o["arguments"]:
                    kind = self._type_kind(a["type"])
                    if kind is None:
                        self.error(f"{ow}.arguments[{a['name']}]", f"type {a['type']!r} does not exist")
                    elif kind != a["type_kind"]:
                        self.error(f"{ow}.arguments[{a['name']}]",
                                   f"type_kind {a['type_kind']!r} but {a['type']} is a {kind}")
        for group in ("CLASSES", "DATATYPES"):
            for c in self.t[group]:
                for p in c["properties"]:
                    where = f"{group}[{c['name']}].properties[{p['name']}]"
                    kind = self._type_kind(p["type"])
                    if kind is None:
                        self.error(where, f"type {p['type']!r} does not exist")
                    elif kind != p["type_kind"]:
                        self.error(where, f"type_kind {p['type_kind']!r} but {p['type']} is a {kind}")

    def check_properties(self):
        for group in ("CLASSES", "DATATYPES"):
            for c in self.t[group]:
                for p in c["properties"]:
                    self._check_property(group, c, p)

    def _check_property(self, group, c, p):
        where = f"{group}[{c['name']}].properties[{p['name']}]"
        if p["multiplicity"] not in ("single", "many", "keyed"):
            self.error(where, f"multiplicity {p['multiplicity']!r} is not single, many or keyed")
        if p["kind"] not in ("attribute", "containment", "reference"):
            self.error(where, f"kind {p['kind']!r} is not attribute, containment or reference")
        if p["kind"] == "attribute" and p["type_kind"] == "class":
            self.error(where, "an attribute cannot have a class type")
        if p["kind"] != "attribute" and p["type_kind"] != "class":
            self.error(where, f"a {p['kind']} needs a class type, not {p['type']}")
        if p["multiplicity"] == "single" and not (p["ordered"] and p["unique"]):
            self.error(where, "a single property carries the ordered and unique flags")
        if p["multiplicity"] == "keyed":
            if p["ordered"] or p["unique"]:
                self.error(where, "a keyed property carries neither the ordered nor the unique flag")
            if p["qualified_by"] is None:
                self.error(where, "a keyed property needs qualified_by")
            elif p["type_kind"] == "primitive":
                if not p["qualified_by"].isidentifier():
                    self.error(where, f"key function {p['qualified_by']!r} is no C++ name")
            else:
                key = self.props.get((p["type"], p["qualified_by"]))
                if key is None:
                    self.error(where, f"key {p['qualified_by']!r} is no property of {p['type']}")
                elif key["multiplicity"] != "single" or key["kind"] != "attribute" or key["derived"]:
                    self.error(where, f"key {p['type']}.{p['qualified_by']} is not a stored single attribute")
        elif p["qualified_by"] is not None:
            self.error(where, "only keyed properties have qualified_by")
        if not p["qualification_unique"]:
            self.error(where, "qualification_unique is set on every property")
        if p["read_only"] and not p["derived"]:
            self.error(where, "a read-only property must be derived")
        # stored index and derived accessors
        if group == "DATATYPES":
            if p["stored_index"] is not None:
                self.error(where, "datatype properties have no stored index")
            if p["derived"]:
                self.error(where, "datatype properties are not derived")
        elif p["derived"] and p["stored_index"] is not None:
            self.error(where, "a derived property has no stored index")
        elif not p["derived"] and p["stored_index"] is None:
            self.error(where, "a stored property needs a stored index")
        if p["derived"]:
            if p["derived_getter"] != "get" + _cap(p["name"]):
                self.error(where, f"derived_getter {p['derived_getter']!r} is not 'get{_cap(p['name'])}'")
            if p["read_only"] and p["derived_setter"] is not None:
                self.error(where, "a read-only derived property has no setter")
            if not p["read_only"] and p["derived_setter"] != "set" + _cap(p["name"]):
                self.error(where, f"a writable derived property needs derived_setter 'set{_cap(p['name'])}'")
            if p["derived_has"] not in (None, "has" + _cap(p["name"])):
                self.error(where, f"derived_has {p['derived_has']!r} is not 'has{_cap(p['name'])}'")
            if p["opposite"] is not None or p["kind"] == "containment":
                self.error(where, "a derived property is neither a containment nor an end of an association")
        else:
            for k in ("derived_getter", "derived_setter", "derived_has"):
                if p[k] is not None:
                    self.error(where, f"{k} is only for derived properties")
        for hook, prefix in (("about_to_set", "aboutToSet"), ("did_set", "didSet")):
            if p[hook] is None:
                continue
            if p[hook] != prefix + _cap(p["name"]):
                self.error(where, f"{hook} {p[hook]!r} is not '{prefix}{_cap(p['name'])}'")
            if p["derived"] or p["multiplicity"] != "single" or group == "DATATYPES":
                self.error(where, f"{hook} hooks only stored single-valued properties")
        if p["query_accessor"] is not None and (p["stored_index"] is None or p["multiplicity"] == "keyed"
                                                and p["kind"] == "attribute"):
            self.error(where, "query_accessor names an accessor the property does not get")
        self._check_default(where, p)

    def _check_default(self, where, p):
        dk, dv = p["default_kind"], p["default"]
        if dk not in ("none", "empty", "text"):
            self.error(where, f"default_kind {dk!r} is not none, empty or text")
            return
        if dk != "text" and dv != "":
            self.error(where, f"default {dv!r} is given but default_kind is {dk!r}")
        if dk != "none" and (p["kind"] != "attribute" or p["multiplicity"] != "single"):
            self.error(where, "only single attributes carry a default")
        if dk != "none" and p["derived"]:
            self.error(where, "derived properties carry no default")
        if dk == "text":
            if p["type"] == "Boolean" and dv not in ("true", "false"):
                self.error(where, f"Boolean default {dv!r} is not 'true' or 'false'")
            if p["type"] in ("Integer", "UnlimitedNatural") and not re.fullmatch(r"-?[0-9]+", dv):
                self.error(where, f"numeric default {dv!r} is not a number")
            if p["type"] == "UnlimitedNatural" and dv.startswith("-"):
                self.error(where, f"default {dv!r} is negative")
            if p["type"] in self.enums and dv not in {lit["name"] for lit in self.enums[p["type"]]["literals"]}:
                self.error(where, f"default {dv!r} is no literal of {p['type']}")
        # The type's default value is 0; an enumeration without such a literal
        # would hand every new element a value that names nothing.
        if p["type"] in self.enums and p["multiplicity"] == "single" and not p["derived"] and dk != "text":
            if 0 not in {lit["value"] for lit in self.enums[p["type"]]["literals"]}:
                self.error(where, f"{p['type']} has no literal of value 0, so the property needs a default literal")

    def check_opposites(self):
        pairs = set()
        for c in self.t["CLASSES"]:
            for p in c["properties"]:
                if p["opposite"] is None:
                    continue
                where = f"CLASSES[{c['name']}].properties[{p['name']}]"
                parts = p["opposite"].split(".")
                if len(parts) != 2:
                    self.error(where, f"opposite {p['opposite']!r} is not 'Class.property'")
                    continue
                oc, op = parts
                if oc not in self.classes:
                    self.error(where, f"opposite names unknown class {oc!r}")
                    continue
                q = self.props.get((oc, op))
                if q is None:
                    self.error(where, f"opposite names unknown property {p['opposite']}")
                    continue
                if q["opposite"] != f"{c['name']}.{p['name']}":
                    self.error(where, f"opposite {p['opposite']} names back {q['opposite']!r}, "
                                      f"not '{c['name']}.{p['name']}'")
                    continue
                if p["type"] != oc:
                    self.error(where, f"type {p['type']} is not {oc}, the class of its opposite")
                if p["kind"] == "containment" and q["kind"] == "containment":
                    self.error(where, "both ends of an association are containments")
                if p["kind"] == "containment" and q["multiplicity"] != "single":
                    self.error(where, f"the opposite {p['opposite']} of a containment must be single-valued")
                pairs.add(frozenset([(c["name"], p["name"]), (oc, op)]))
        self.opposite_pairs = len(pairs)

    def check_indices(self):
        for c in self.t["CLASSES"]:
            where = f"CLASSES[{c['name']}]"
            sup = c["superclass"]
            first = (self.stored_count(sup) if sup else 0) + 1
            got = [(p["name"], p["stored_index"]) for p in c["properties"] if p["stored_index"] is not None]
            for i, (name, idx) in enumerate(got):
                if idx != first + i:
                    self.error(f"{where}.properties[{name}]",
                               f"stored index {idx}, expected {first + i} (indices run on from the "
                               f"superclass's {first - 1} stored properties, in row order)")
                    break

    def _is_container_ref(self, p):
        if p["kind"] != "reference" or p["opposite"] is None:
            return False
        q = self.props.get(tuple(p["opposite"].split(".", 1)))
        return q is not None and q["kind"] == "containment"

    def check_fields(self):
        for c in self.t["CLASSES"]:
            where = f"CLASSES[{c['name']}]"
            impl, builder = self.field_lists(c)
            if c["impl_fields"] != impl:
                self.error(where, f"impl_fields {c['impl_fields']} should be {impl} (values, then single "
                                  f"element properties, then collections, each by stored index; no container "
                                  f"references)")
            if c["builder_fields"] != builder:
                self.error(where, f"builder_fields {c['builder_fields']} should be {builder}")

    def check_destroy_order(self):
        for c in self.t["CLASSES"]:
            if c["destroy_order"] not in DESTROY_ORDERS:
                self.error(f"CLASSES[{c['name']}]", f"destroy_order {c['destroy_order']!r} is not one of "
                                                   f"{', '.join(DESTROY_ORDERS)}")

    def slots(self, name):
        """Model operation slots of X::Impl in order: base slots, hooked setters, own operations."""
        out = []
        for c in reversed(self.chain(name)):
            for p in c["properties"]:
                if p["about_to_set"] or p["did_set"]:
                    out.append("set" + _cap(p["name"]))
            for o in c["operations"]:
                if not o["static"] and o["name"] not in out:
                    out.append(o["name"])
        return out

    def check_operations(self):
        for c in self.t["CLASSES"]:
            where = f"CLASSES[{c['name']}]"
            for o in c["operations"]:
                ow = f"{where}.operations[{o['name']}]"
                if not o["public"] or o["event"]:
                    self.error(ow, "every operation is public and none is an event")
                if o["abstract"] and not c["abstract"]:
                    self.error(ow, "an abstract operation needs an abstract class")
                if o["abstract"] and o["static"]:
                    self.error(ow, "a static operation cannot be abstract")
                if o["static"] and o["invoker_const"] is not None:
                    self.error(ow, "a static operation gets no invoker")
                if not o["static"] and o["invoker_const"] is None:
                    self.error(ow, "a non-static operation needs invoker_const True or False")
                res = (o["result_type"], o["result_type_kind"], o["result_lower"], o["result_upper"])
                if any(x is None for x in res) and not all(x is None for x in res):
                    self.error(ow, "result fields are either all set or all None")
                elif res[0] is not None and (res[2], res[3]) not in ((1, 1), (0, UNBOUNDED)):
                    self.error(ow, f"result bounds {res[2]}..{res[3]} are not 1..1 or 0..{UNBOUNDED}")
                for a in o["arguments"]:
                    aw = f"{ow}.arguments[{a['name']}]"
                    if not a["is_input"]:
                        self.error(aw, "every argument is an input")
                    if (a["lower"], a["upper"]) not in ((1, 1), (0, UNBOUNDED)):
                        self.error(aw, f"bounds {a['lower']}..{a['upper']} are not 1..1 or 0..{UNBOUNDED}")
                    if a["ordered"] != (a["upper"] == UNBOUNDED):
                        self.error(aw, "exactly the many-valued arguments are ordered")
            if c["superclass"] is not None and any(o["static"] for o in c["operations"]):
                self.error(where, "static operations belong to root classes")
            # hand-written model operations: known slots, in slot order
            slots = self.slots(c["name"])
            hw = c["hand_written_operations"]
            for name in hw:
                if name not in slots:
                    self.error(where, f"hand_written_operations names {name!r}, which is no model operation "
                                      f"of the class")
            known = [s for s in hw if s in slots]
            if known != sorted(known, key=slots.index) or len(set(hw)) != len(hw):
                self.error(where, f"hand_written_operations {hw} are not in slot order {slots}")
            generated = {"set" + _cap(p["name"]) for p in c["properties"] if p["about_to_set"] or p["did_set"]}
            for name in hw:
                if name in generated:
                    self.error(where, f"{name} is a generated setter, not a hand-written operation")
            for o in c["operations"]:
                if not o["static"] and not o["abstract"] and o["name"] not in hw:
                    self.error(f"{where}.operations[{o['name']}]",
                               "the operation has a body but is missing from hand_written_operations")
                if o["abstract"] and o["name"] in hw:
                    self.error(f"{where}.operations[{o['name']}]", "an abstract operation has no body here")
            # a concrete class must answer every abstract operation of its chain
            if not c["abstract"]:
                answered = set()
                for k in self.chain(c["name"]):
                    answered |= set(k["hand_written_operations"])
                for k in self.chain(c["name"]):
                    for o in k["operations"]:
                        if o["abstract"] and o["name"] not in answered:
                            self.error(where, f"abstract {k['name']}.{o['name']} has no body in the class "
                                              f"or its bases")

    def declaring_operation(self, name, op):
        """The row of operation op as the class or its nearest ancestor declares it, or None."""
        for k in self.chain(name):
            for o in k["operations"]:
                if o["name"] == op:
                    return o
        return None

    def check_class_system_methods(self):
        for c in self.t["CLASSES"]:
            where = f"CLASSES[{c['name']}]"
            static = c["name"] in STATIC_CLASSES
            rows = {}
            for name in c["ozal_methods"]:
                if name in rows:
                    self.error(where, f"ozal_methods names {name!r} twice")
                    continue
                o = self.declaring_operation(c["name"], name)
                if o is None:
                    self.error(where, f"ozal_methods names {name!r}, which is no operation of the class "
                                      f"or its bases")
                elif o["static"] != static:
                    rule = ("api and feature declare static operations" if static
                            else "element classes declare element operations")
                    self.error(where, f"ozal_methods names {name!r}, which is {'not ' if static else ''}"
                                      f"a static operation ({rule})")
                rows[name] = o
            for name, count in c["ozal_optional"].items():
                if name not in rows:
                    self.error(where, f"ozal_optional names {name!r}, which ozal_methods does not declare")
                elif count < 1:
                    self.error(where, f"ozal_optional gives {name!r} {count} optional arguments; "
                                      f"an operation without any is not named")
                elif rows[name] is not None and count > len(rows[name]["arguments"]):
                    self.error(where, f"ozal_optional gives {name!r} {count} optional arguments, "
                                      f"more than its {len(rows[name]['arguments'])}")

    def check_identifiers(self):
        t = self.t
        seen = {}
        found = {}

        def take(where, ident, key):
            if not UUID3.match(ident):
                self.error(where, f"identifier {ident!r} is not a lower-case version-3 UUID")
            if ident in seen:
                self.error(where, f"identifier {ident} already used by {seen[ident]}")
            seen[ident] = where
            found[key] = ident

        for p in t["PACKAGES"]:
            where = f"PACKAGES[{p['name']!r}]"
            if p["identifier"] is not None:
                take(where, p["identifier"], p["name"] if p["parent"] is None else p["qualified_name"])
        for group in ("CLASSES", "DATATYPES"):
            for c in t[group]:
                w = f"{group}[{c['name']}]"
                take(w, c["identifier"], c["name"])
                for p in c["properties"]:
                    take(f"{w}.properties[{p['name']}]", p["identifier"], f"{c['name']}.{p['name']}")
                for o in c.get("operations", []):
                    ow = f"{w}.operations[{o['name']}]"
                    take(ow, o["identifier"], f"{c['name']}.{o['name']}()")
                    for a in o["arguments"]:
                        take(f"{ow}.arguments[{a['name']}]", a["identifier"], f"{c['name']}.{o['name']}({a['name']})")
        for e in t["ENUMERATIONS"]:
            w = f"ENUMERATIONS[{e['name']}]"
            take(w, e["identifier"], e["name"])
            for lit in e["literals"]:
                take(f"{w}.literals[{lit['name']}]", lit["identifier"], f"{e['name']}.{lit['name']}")
        for key, want in CHECK_IDENTIFIERS.items() if self.pinned else ():
            if found.get(key) != want:
                self.error(f"identifier of {key or 'the root package'}", f"{found.get(key)} is not {want}")

    def check_counts(self):
        if not self.pinned:
            return
        t = self.t
        classes = t["CLASSES"]
        ops = [o for c in classes for o in c["operations"]]
        got = {
            "packages": len(t["PACKAGES"]),
            "classes": len(classes),
            "abstract classes": sum(c["abstract"] for c in classes),
            "datatypes": len(t["DATATYPES"]),
            "properties": sum(len(c["properties"]) for c in classes + t["DATATYPES"]),
            "operations": len(ops),
            "static operations": sum(o["static"] for o in ops),
            "abstract operations": sum(o["abstract"] for o in ops),
            "arguments": sum(len(o["arguments"]) for o in ops),
            "enumerations": len(t["ENUMERATIONS"]),
            "literals": sum(len(e["literals"]) for e in t["ENUMERATIONS"]),
            "opposite pairs": self.opposite_pairs,
            "keyed properties": sum(p["multiplicity"] == "keyed" for c in classes + t["DATATYPES"]
                                    for p in c["properties"]),
            "handle table size": self.handle_count,
        }
        for k, want in EXPECTED_COUNTS.items():
            if got[k] != want:
                self.error("counts", f"{got[k]} {k}, expected {want}")
        sc = self.classes.get("StorageClass")
        if sc is None:
            self.error("CLASSES[StorageClass]", "missing")
            return
        own = sc["properties"]
        idx = [p["stored_index"] for p in own if p["stored_index"] is not None]
        if len(own) != 41:
            self.error("CLASSES[StorageClass]", f"{len(own)} own properties, expected 41")
        if sorted(idx) != list(range(6, 16)):
            self.error("CLASSES[StorageClass]", f"stored indices {sorted(idx)}, expected 6 to 15")

    def run(self):
        if not self.check_shape():
            return self.errors
        self.complete()
        self.check_names()
        self.check_packages()
        self.check_types()
        if self.errors:
            return self.errors
        self.check_order_and_positions()
        self.check_properties()
        self.check_opposites()
        self.check_indices()
        self.check_fields()
        self.check_destroy_order()
        self.check_operations()
        self.check_class_system_methods()
        self.check_identifiers()
        self.check_counts()
        return self.errors


def check(table, pinned=True):
    return Checker(table, pinned).run()


# -- self test ---------------------------------------------------------------

def _cls(t, name):
    return next(c for c in t["CLASSES"] if c["name"] == name)


def _prop(t, cls, name):
    return next(p for p in _cls(t, cls)["properties"] if p["name"] == name)


def _op(t, cls, name):
    return next(o for o in _cls(t, cls)["operations"] if o["name"] == name)


def _append(cls, key, name):
    def mutate(t):
        _cls(t, cls)[key].append(name)
    return mutate


def _set(getter, key, value):
    def mutate(t):
        getter(t)[key] = value
    return mutate


# Each case breaks one thing and names the message fragment that must report it.
SELF_TEST_CASES = [
    ("opposite that does not name back",
     _set(lambda t: _prop(t, "Container", "CDefinitions"), "opposite", "C_Definitions.StorageClasses"),
     "CLASSES[Container].properties[CDefinitions]: opposite C_Definitions.StorageClasses names back"),
    ("opposite naming a missing property",
     _set(lambda t: _prop(t, "AccessMethod", "owner"), "opposite", "StorageClass.Method"),
     "CLASSES[AccessMethod].properties[owner]: opposite names unknown property StorageClass.Method"),
    ("stored index gap",
     _set(lambda t: _prop(t, "Container", "Status"), "stored_index", 5),
     "CLASSES[Container].properties[Status]: stored index 5, expected 4"),
    ("stored index not counting the superclass",
     _set(lambda t: _prop(t, "FunctionClass", "owner"), "stored_index", 1),
     "CLASSES[FunctionClass].properties[owner]: stored index 1, expected 3"),
    ("derived property with an index",
     _set(lambda t: _prop(t, "StorageClass", "StorageType"), "stored_index", 7),
     "CLASSES[StorageClass].properties[StorageType]: a derived property has no stored index"),
    ("unknown property type",
     _set(lambda t: _prop(t, "RuntimeEnvironment", "timerServices"), "type", "Timer"),
     "CLASSES[RuntimeEnvironment].properties[timerServices]: type 'Timer' does not exist"),
    ("unknown argument type",
     _set(lambda t: _op(t, "Container", "getDefinitionByType")["arguments"][0], "type", "Text"),
     "CLASSES[Container].operations[getDefinitionByType].arguments[typeName]: type 'Text' does not exist"),
    ("duplicate identifier",
     _set(lambda t: _prop(t, "Container", "isRemoved"), "identifier", "7d7c64d5-417f-3205-a1eb-b4261894ebd3"),
     "already used by CLASSES[Container].properties[ID]"),
    ("identifier of another UUID version",
     _set(lambda t: _cls(t, "TimerService"), "identifier", "0c2e6b9e-1f0a-4d6b-9f6e-3b8f0c2a7d11"),
     "CLASSES[TimerService]: identifier '0c2e6b9e-1f0a-4d6b-9f6e-3b8f0c2a7d11' is not a lower-case version-3"),
    ("property name used twice",
     _set(lambda t: _prop(t, "Container", "ID"), "name", "context"),
     "CLASSES[Container].properties[context]: property name used twice in the class"),
    ("property shadowing an inherited one",
     _set(lambda t: _prop(t, "FunctionClass", "Description"), "name", "Name"),
     "CLASSES[FunctionClass].properties[Name]: property name already inherited from CoderDataNamedEntry"),
    ("literal name used twice",
     _set(lambda t: next(e for e in t["ENUMERATIONS"] if e["name"] == "StatusEnum")["literals"][2],
          "name", "Ready"),
     "ENUMERATIONS[StatusEnum].literals[Ready]: literal name used twice"),
    ("enumeration default that is no literal",
     _set(lambda t: _prop(t, "Container", "Status"), "default", "Busy"),
     "CLASSES[Container].properties[Status]: default 'Busy' is no literal of StatusEnum"),
    ("enumeration without a zero literal and without a default",
     lambda t: _prop(t, "DataTransferService", "ReadMode").update(default_kind="none", default=""),
     "RTEWhenToCallRule has no literal of value 0"),
    ("writable derived property without setter",
     _set(lambda t: _prop(t, "StorageClass", "DataScope"), "derived_setter", None),
     "CLASSES[StorageClass].properties[DataScope]: a writable derived property needs derived_setter"),
    ("read-only derived property with a setter",
     _set(lambda t: _prop(t, "AbstractStorageClass", "DataSource"), "derived_setter", "setDataSource"),
     "CLASSES[AbstractStorageClass].properties[DataSource]: a read-only derived property has no setter"),
    ("hook name not formed from the property",
     _set(lambda t: _prop(t, "CoderDataNamedEntry", "Name"), "about_to_set", "aboutToSetTitle"),
     "about_to_set 'aboutToSetTitle' is not 'aboutToSetName'"),
    ("keyed property with a missing key",
     _set(lambda t: _prop(t, "StorageClass", "propInfo"), "qualified_by", "Key"),
     "CLASSES[StorageClass].properties[propInfo]: key 'Key' is no property of MetaPropertyInfo"),
    ("keyed primitive values with a key function that is no C++ name",
     lambda t: _prop(t, "StorageClass", "propInfo").update(type="String", type_kind="primitive",
                                                           qualified_by="first letter"),
     "CLASSES[StorageClass].properties[propInfo]: key function 'first letter' is no C++ name"),
    ("classes out of byte order",
     lambda t: t["CLASSES"].insert(0, t["CLASSES"].pop(5)),
     "not in byte order of names"),
    ("position off the creation order",
     _set(lambda t: _cls(t, "Container"), "position", 87),
     "CLASSES[Container]: position 87 does not follow the creation order (86)"),
    ("an operation too many",
     lambda t: _cls(t, "feature")["operations"].append(
         dict(copy.deepcopy(_op(t, "feature", "getFeature")), name="hasFeature",
              identifier="5d1c3b0e-9a7f-3c2e-8b4d-6e0f1a2b3c4d",
              arguments=[])),
     "counts: 105 operations, expected 104"),
    ("storage class with a stored derived property",
     lambda t: _prop(t, "StorageClass", "HeaderFile").update(derived=False, derived_getter=None,
                                                             derived_setter=None, stored_index=7),
     "CLASSES[StorageClass]: stored indices"),
    ("impl field order that ignores the grouping",
     _set(lambda t: _cls(t, "Container"), "impl_fields",
          ["context", "ID", "isRemoved", "Status", "ReferencedContainers", "RTEDefinition",
           "SoftwarePlatforms", "CDefinitions", "Definitions", "DisplayNameCache",
           "useDisplayNameCacheDuringCodegen"]),
     "CLASSES[Container]: impl_fields"),
    ("hand-written operation that does not exist",
     _append("TimerService", "hand_written_operations", "reset"),
     "CLASSES[TimerService]: hand_written_operations names 'reset'"),
    ("concrete class leaving an abstract operation unanswered",
     lambda t: _cls(t, "MemorySection")["hand_written_operations"].remove("isEqual"),
     "CLASSES[MemorySection]: abstract AbstractMemorySection.isEqual has no body"),
    ("class-system method that is no operation of the class",
     _append("TimerService", "ozal_methods", "clone"),
     "CLASSES[TimerService]: ozal_methods names 'clone', which is no operation"),
    ("class-system method declared twice",
     _append("StorageClass", "ozal_methods", "copyTo"),
     "CLASSES[StorageClass]: ozal_methods names 'copyTo' twice"),
    ("element class declaring a static operation",
     lambda t: _op(t, "CoderDataEntry", "getSection").update(static=True, invoker_const=None),
     "CLASSES[CoderDataEntry]: ozal_methods names 'getSection', which is a static operation"),
    ("static class declaring an element operation",
     lambda t: _op(t, "feature", "setFeature").update(static=False, invoker_const=False),
     "CLASSES[feature]: ozal_methods names 'setFeature', which is not a static operation"),
    ("more optional arguments than the operation has",
     _set(lambda t: _cls(t, "api")["ozal_optional"], "getMetaModelVersion", 2),
     "CLASSES[api]: ozal_optional gives 'getMetaModelVersion' 2 optional arguments, more than its 1"),
    ("optional count of an operation the class does not declare",
     _set(lambda t: _cls(t, "DataConfiguration")["ozal_optional"], "updateCalculatedCoderData", 1),
     "CLASSES[DataConfiguration]: ozal_optional names 'updateCalculatedCoderData'"),
    ("optional count of zero",
     _set(lambda t: _cls(t, "DataConfiguration")["ozal_optional"], "isEqual", 0),
     "CLASSES[DataConfiguration]: ozal_optional gives 'isEqual' 0 optional arguments"),
    ("static operation with an invoker",
     _set(lambda t: _op(t, "api", "getDictionary"), "invoker_const", True),
     "CLASSES[api].operations[getDictionary]: a static operation gets no invoker"),
    ("published identifier changed",
     _set(lambda t: _cls(t, "Container"), "identifier", "4a75a451-ee0f-3ed8-ae61-2941142ba961"),
     "identifier of Container: 4a75a451-ee0f-3ed8-ae61-2941142ba961 is not"),
    ("destruction order that names no rule",
     _set(lambda t: _cls(t, "Container"), "destroy_order", "reverse"),
     "CLASSES[Container]: destroy_order 'reverse' is not one of"),
    ("schema host other than the reserved one",
     lambda t: t.update(SCHEMA_HOST="http://example.com"),
     "SCHEMA_HOST: 'http://example.com' is not"),
    ("row with a key missing",
     lambda t: _prop(t, "Container", "ID").pop("transient"),
     "CLASSES[Container].properties[ID]: missing key 'transient'"),
]


# Module texts the loader must refuse: the table is data, never code.
SELF_TEST_SOURCES = [
    ("a function", '"""doc"""\ndef rows():\n    return []\n'),
    ("an import", 'import os\nCLASSES = []\n'),
    ("a computed value", 'CLASSES = [dict(name="Container")]\n'),
    ("an augmented assignment", 'CLASSES = []\nCLASSES += []\n'),
]


def _loader_refuses(source):
    fd, path = tempfile.mkstemp(suffix=".py")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(source)
        load_table(path)
    except TableError:
        return True
    finally:
        os.unlink(path)
    return False


# Framework tables run as code: what the loader must make of each (None: refused).
FRAMEWORK_LOADER_CASES = [
    ("a value that is not data", 'CLASSES = [len]\n', None),
    ("an import and a function, which are no table names",
     'import os\ndef rows():\n    return [os.sep]\nCLASSES = rows()\n', {"CLASSES": [os.sep]}),
    ("one row object in two places", 'CLASSES = [{"name": "A"}] * 2\n', {"CLASSES": [{"name": "A"}] * 2}),
    ("a change of the search path", 'import sys\nsys.path.insert(0, "/nowhere")\nCLASSES = []\n',
     {"CLASSES": []}),
]


def _framework_loader_failures():
    failures = []
    for title, source, expected in FRAMEWORK_LOADER_CASES:
        fd, path = tempfile.mkstemp(suffix=".py")
        search_path = list(sys.path)
        try:
            with os.fdopen(fd, "w", encoding="utf-8") as f:
                f.write(source)
            got = load_framework_table(path)
        except TableError:
            got = None
        finally:
            os.unlink(path)
        if got != expected:
            failures.append(f"framework loader, {title}: {got!r} instead of {expected!r}")
        elif got and got["CLASSES"][:1] and any(row is got["CLASSES"][0] for row in got["CLASSES"][1:]):
            failures.append(f"framework loader, {title}: one row object stands in two places")
        if sys.path != search_path:
            failures.append(f"framework loader, {title}: the search path was left changed")
            sys.path[:] = search_path
    return failures


def _derivation_failures(table):
    """A property added as one row, without its derived keys, must get them and move what
    follows it; the only faults left are the pins that say the table has grown."""
    import uuid
    before = copy.deepcopy(table)
    Checker(before).run()
    grown = copy.deepcopy(table)
    owner = _cls(grown, "CoderDataNamedEntry")
    root = next(p["identifier"] for p in table["PACKAGES"] if p["parent"] is None)
    owner["properties"].append({
        "name": "Note", "type": "String", "type_kind": "primitive", "multiplicity": "single",
        "kind": "attribute", "opposite": None, "qualified_by": None, "ordered": True, "unique": True,
        "derived": False, "read_only": False, "ozal_hidden": False, "transient": False,
        "default_kind": "none", "default": "",
        "identifier": str(uuid.uuid3(uuid.UUID(root), "velmark.data.CoderDataNamedEntry.Note")),
        "about_to_set": None, "did_set": None, "derived_getter": None, "derived_setter": None,
        "derived_has": None, "query_accessor": None})
    checker = Checker(grown)
    errors = checker.run()
    failures = []
    row = owner["properties"][-1]
    if row["stored_index"] != checker.stored_count("CoderDataNamedEntry"):
        failures.append(f"the new row got stored index {row['stored_index']}, not the class's last")
    if "Note" not in owner["impl_fields"] or "Note" not in owner["builder_fields"]:
        failures.append("the new row is missing from the field lists")
    for c in grown["CLASSES"]:
        old = _cls(before, c["name"])
        shift = 1 if "CoderDataNamedEntry" in [k["name"] for k in checker.chain(c["superclass"])] else 0
        got = [p["stored_index"] for p in c["properties"] if p is not row]
        want = [None if i is None else i + shift for i in (p["stored_index"] for p in old["properties"])]
        if got != want:
            failures.append(f"{c['name']}: stored indices {got}, expected {want}")
        after = c["name"].encode() > b"CoderDataNamedEntry"
        if c["position"] != old["position"] + after:
            failures.append(f"{c['name']}: position {c['position']}, expected {old['position'] + after}")
    pinned = ("counts: ", "position of ", "CLASSES[StorageClass]: stored indices")
    failures += [f"a fault besides the pins: {e}" for e in errors if not e.startswith(pinned)]
    if not any(e.startswith("counts: 194 properties") for e in errors):
        failures.append(f"the pinned property count did not notice the new row; got {errors[:3]}")
    return failures


def _moved_to_other_packages(t):
    """The table under the packages "other" and "other.pkg" on another URI, every other row alike."""
    t.update(SCHEMA_HOST="http://other.invalid", ROOT_URI_PATH="/other/1")
    t["PACKAGES"][1].update(name="other", qualified_name="other", uri_suffix="/other")
    t["PACKAGES"][2].update(name="pkg", qualified_name="other.pkg", parent="other", uri_suffix="/other.pkg")
    for group in ("CLASSES", "DATATYPES", "ENUMERATIONS"):
        for r in t[group]:
            r["package"] = "pkg"


# A table that is not the dictionary's own is held to its own package names
# and to nothing that is pinned above.
UNPINNED_CASES = [
    ("moved to other packages, checked as the dictionary's table", _moved_to_other_packages, True,
     "package 'pkg' is not 'data'"),
    ("a class filed under another package", lambda t: (_moved_to_other_packages(t), _cls(t, "Container").update(
        package="data")), False, "package 'data' is not 'pkg'"),
    ("a fourth package", lambda t: t["PACKAGES"].append(dict(t["PACKAGES"][2], name="more", qualified_name=
        "velmark.data.more", parent="data")), False, "4 packages, expected the root"),
    ("a C++ namespace of its own in the dictionary's table", lambda t: t.update(CPP_NAMESPACE="other::pkg"), True,
     "CPP_NAMESPACE is for framework tables"),
    ("a class of another table without its header", lambda t: (_moved_to_other_packages(t), t.update(FOREIGN_CLASSES=[
        {"name": "Outside", "native": "::other::Outside", "schema": "::other::MetaPackageOther",
         "schema_header": "other/MetaPackageOther.hpp"}])), False, "missing key 'header'"),
]


def _unpinned_failures(table):
    failures = []
    moved = copy.deepcopy(table)
    _moved_to_other_packages(moved)
    # One class less changes every pinned count and position, which only the dictionary's table is held to.
    moved["CLASSES"] = [c for c in moved["CLASSES"] if c["name"] != "UnstructuredImplementation"]
    errors = check(moved, pinned=False)
    if errors:
        failures.append(f"unpinned: the moved table with one class less does not pass: {errors[:3]}")
    # The root and one package, under a C++ namespace of the table's own.
    flat = copy.deepcopy(table)
    _moved_to_other_packages(flat)
    flat["CLASSES"] = [c for c in flat["CLASSES"] if c["name"] != "UnstructuredImplementation"]
    del flat["PACKAGES"][1]
    flat["PACKAGES"][1].update(parent="", qualified_name="pkg", uri_suffix="/pkg")
    flat["CPP_NAMESPACE"] = "fw::pkg"
    errors = check(flat, pinned=False)
    if errors:
        failures.append(f"unpinned: the moved table under the root and one package does not pass: {errors[:3]}")
    for title, mutate, pinned, fragment in UNPINNED_CASES:
        broken = copy.deepcopy(table)
        mutate(broken)
        errors = check(broken, pinned)
        if not any(fragment in e for e in errors):
            failures.append(f"unpinned: {title}: no error containing {fragment!r}; got {errors[:3]}")
    return failures


def self_test(table):
    grown = _derivation_failures(table)
    failures = [f"one more row: {'; '.join(grown)}"] if grown else []
    for title, source in SELF_TEST_SOURCES:
        if not _loader_refuses(source):
            failures.append(f"loader: a module with {title} was accepted as a table")
    # The check fills derived keys in; every case starts from the table as written.
    if check(copy.deepcopy(table)):
        failures.append("the table itself does not pass, so faults cannot be told apart")
    for title, mutate, fragment in SELF_TEST_CASES:
        broken = copy.deepcopy(table)
        mutate(broken)
        errors = check(broken)
        if not any(fragment in e for e in errors):
            failures.append(f"{title}: no error containing {fragment!r}; got {errors[:3]}")
    return failures + _unpinned_failures(table) + _framework_loader_failures()


def pins_header():
    """EXPECTED_COUNTS as C++ constants ("abstract classes" as kAbstractClasses) and
    CHECK_POSITIONS as kPositionOf<Name> and a table of (position, meta-object name)."""
    lines = ["// Written by tools/schema_table_check.py --pins: the counts and positions the schema",
             "// table is pinned to.", "#pragma once", "", "#include <cstddef>", "", "namespace schema_pins {"]
    for name, value in EXPECTED_COUNTS.items():
        lines.append(f"inline constexpr int k{''.join(_cap(w) for w in name.split())} = {value};")
    lines.append("")
    for name, position in CHECK_POSITIONS.items():
        lines.append(f"inline constexpr std::size_t kPositionOf{name.replace('.', '_')} = {position};")
    lines += ["", "struct Position {", "    std::size_t position;", "    const char16_t* name;", "};",
              "inline constexpr Position kPositions[] = {"]
    lines += [f'    {{{position}, u"{name.split(".")[-1]}"}},' for name, position in CHECK_POSITIONS.items()]
    return "\n".join(lines + ["};", "}  // namespace schema_pins", ""])


def main(argv):
    if len(argv) == 3 and argv[1] == "--pins":
        with open(argv[2], "w", encoding="utf-8") as f:
            f.write(pins_header())
        return 0
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[2] != "--self-test"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        table = load_table(argv[1])
    except (OSError, SyntaxError, TableError) as e:
        print(f"schema table: {e}", file=sys.stderr)
        return 1
    if len(argv) == 3:
        failures = self_test(table)
        for f in failures:
            print(f"self-test: {f}", file=sys.stderr)
        total = len(SELF_TEST_CASES) + len(SELF_TEST_SOURCES) + len(UNPINNED_CASES) + len(FRAMEWORK_LOADER_CASES) + 3
        print(f"self-test: {total - len(failures)} of {total} faults caught")
        return 1 if failures else 0
    errors = check(table)
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"schema table: {len(errors)} fault(s)", file=sys.stderr)
        return 1
    print("schema table: consistent")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
