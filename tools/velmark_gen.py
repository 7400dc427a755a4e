#!/usr/bin/env python3
"""Build-time generator of the dictionary's element classes and schema object.

Usage:
    velmark_gen.py TABLE.py OUTDIR [--framework]           write every generated file under OUTDIR
    velmark_gen.py TABLE.py OUTDIR [--framework] --list    print the files it would write, one a line

--framework writes the form for a table of the framework's own tests: classes
that need the modelling framework only (no export markings, no class-system
wrappers, a support header of their own instead of the library's), under the
namespace and include folder of the table's data package (or its
CPP_NAMESPACE). The table's counts, positions and published identifiers are
then its own, not pinned; it may name only the root and one package, and type
properties by the classes of another such table (FOREIGN_CLASSES).

The table is parsed as literal data (never executed; with --framework it is
run, its top-level values taken as literal data) and checked with
tools/schema_table_check.py before anything is written. Under OUTDIR:
    include/velmark/data/<X>.hpp         one public header per class, plus
                                         Handles.hpp, Enumerations.hpp,
                                         MetaPackageVelmark_data.hpp and the
                                         datatype serializer's header
    src/<X>.gen.cpp                      the generated half of each class, the
                                         schema object and the serializer
    src/<schema>_instantiate_<N>.gen.cpp the parts of the schema object's
    src/<schema>_weave_<N>.gen.cpp       instantiate and weave steps, as many
                                         as keep each source small
    binding/...                          the class-system wrappers of the
                                         package (tools/velmark_gen_binding.py)
A file is rewritten only when its content changes, so that a regeneration that
changes nothing rebuilds nothing.

Each family of outputs has a module of its own beside this driver:
    velmark_gen_model.py          the table read as classes and properties, with
                                  the facts the templates share, computed once
    velmark_gen_elements.py       enumerations, handles, element class headers
                                  and sources (assembling the families below)
    velmark_gen_builders.py       builders and change records
    velmark_gen_reflection.py     property access by meta-object
    velmark_gen_schema_object.py  the schema object and its instantiate step's parts
    velmark_gen_factories.py      the weave step's parts (factories, invokers,
                                  serializer registration) and the datatype
                                  serializers
    velmark_gen_common.py         constants, names, banners, write-if-changed
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from schema_table_check import Checker, TableError, load_framework_table, load_table  # noqa: E402
# banner, header, q and source are what further families' modules are handed.
from velmark_gen_common import PROFILE, banner, header, q, set_profile, source, write_if_changed  # noqa: E402,F401
from velmark_gen_elements import gen_class_header, gen_class_source, gen_enumerations, gen_handles, gen_support  # noqa: E402
from velmark_gen_factories import gen_serializer_header, gen_serializer_source, gen_weave_part, weave_runs  # noqa: E402
from velmark_gen_model import Schema  # noqa: E402
from velmark_gen_schema_object import gen_instantiate_part, gen_schema_header, gen_schema_source, instantiate_runs  # noqa: E402
import velmark_gen_binding  # noqa: E402
import velmark_gen_binding_enums  # noqa: E402


def outputs(s):
    """Every generated file: (relative path, producer)."""
    inc = f"include/{PROFILE['inc']}/"
    out = [(inc + "Enumerations.hpp", lambda: gen_enumerations(s)),
           (inc + "Handles.hpp", lambda: gen_handles(s)),
           (inc + f"{PROFILE['schema_cls']}.hpp", lambda: gen_schema_header(s)),
           (f"src/{PROFILE['schema_cls']}.gen.cpp", lambda: gen_schema_source(s))]
    for step, parts, make in (("instantiate", instantiate_runs(s), gen_instantiate_part),
                              ("weave", weave_runs(s), gen_weave_part)):
        out += [(f"src/{PROFILE['schema_cls']}_{step}_{n}.gen.cpp", lambda n=n, run=run, make=make: make(s, n, run))
                for n, run in enumerate(parts, 1)]
    for c in s.class_list:
        out.append((inc + f"{c.name}.hpp", lambda c=c: gen_class_header(s, c)))
        out.append((f"src/{c.name}.gen.cpp", lambda c=c: gen_class_source(s, c)))
    for d in s.datatype_list:
        cls = d.row["serializer"].split("::")[-1]
        out.append((inc + f"{cls}.hpp", lambda d=d: gen_serializer_header(s, d)))
        out.append((f"src/{cls}.gen.cpp", lambda d=d: gen_serializer_source(s, d)))
    if PROFILE["framework"]:
        return out + [(inc + "ElementSupport.hpp", lambda: gen_support(s))]
    out += velmark_gen_binding_enums.outputs(s, header, source, q)
    out += velmark_gen_binding.outputs(s, banner(s))
    return out


def main(argv):
    options = set(argv[3:])
    if len(argv) < 3 or not options <= {"--list", "--framework"} or len(options) != len(argv) - 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    table_path, outdir = argv[1], argv[2]
    framework = "--framework" in options
    try:
        table = (load_framework_table if framework else load_table)(table_path)
    except (OSError, SyntaxError, TableError) as e:
        print(f"velmark_gen: {e}", file=sys.stderr)
        return 1
    errors = Checker(table, pinned=not framework).run()
    if errors:
        for e in errors:
            print(f"velmark_gen: {e}", file=sys.stderr)
        return 1
    set_profile(table["PACKAGES"], framework, table.get("CPP_NAMESPACE"), table.get("FOREIGN_CLASSES", ()))
    # The banner names the table by its path from the source root.
    source_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    s = Schema(table, os.path.relpath(os.path.abspath(table_path), source_root))
    files = outputs(s)
    if "--list" in options:
        for rel, _ in files:
            print(os.path.join(outdir, rel))
        return 0
    changed = sum(write_if_changed(os.path.join(outdir, rel), make()) for rel, make in files)
    print(f"velmark_gen: {len(files)} files, {changed} rewritten")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
