"""What every family of generated files shares: the table's constants, C++
spellings of names and literals, the banner every file opens with, and the
write that leaves unchanged files alone."""

import os
from string import Template

UNBOUNDED = 4294967295
VALUE_KIND = {"single": 1, "many": 2, "keyed": 6}
BY_VALUE = {"bool", "int", "std::uint32_t", "std::int32_t", "std::uint16_t", "std::uint64_t"}

# The names the C++ of one table lives under, set once per run by set_profile
# and filled into every template (as $ns, $nsq, $qpkg, $api, $schema_cls,
# $outer and $inner, the names of the two packages, $data_step, the name of
# the data package's steps, and $data_parent, its parent's):
# the namespace and include folder follow from the table's data package (or
# its CPP_NAMESPACE); the
# product form exports its classes and uses the library's element support, the
# framework form (for tables of the framework's own tests) needs the framework
# only and gets a support header of its own.
PROFILE = {}


def set_profile(packages, framework=False, namespace=None, foreign=()):
    """packages: the table's root package, its package and that one's data package, or (a table of
    the framework's tests) the root and one package; namespace: the C++ namespace when the
    package's dotted name is not it; foreign: the rows of the classes of other tables."""
    qualified_package = packages[-1]["qualified_name"]
    ns = namespace or qualified_package.replace(".", "::")
    inc = ns.replace("::", "/")
    PROFILE.clear()
    # Without a middle package the data package hangs off the root, and its steps are named after it alone.
    outer = packages[1]["name"] if len(packages) == 3 else None
    PROFILE.update(outer=outer, inner=packages[-1]["name"], data_step=f"{outer}_{packages[-1]['name']}" if outer
                   else packages[-1]["name"], data_parent=outer or "root",
                   foreign={f["name"]: f for f in foreign}, ns=ns, nsq=f"::{ns}::",
                   qpkg=qualified_package, inc=inc, framework=framework,
                   schema_cls="MetaPackage" + cap(qualified_package.replace(".", "_")),
                   api="" if framework else "VELMARK_API ",
                   export=[] if framework else [q("velmark/export.hpp")],
                   support=q(f"{inc}/ElementSupport.hpp"))


def cap(s):
    return s[:1].upper() + s[1:]


def low(s):
    return s[:1].lower() + s[1:]


def cpp_u16(text):
    return 'u"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def cpp_str(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def uuid_bytes(text):
    h = text.replace("-", "")
    return "boost::uuids::uuid{{" + ", ".join("0x" + h[i:i + 2] for i in range(0, 32, 2)) + "}}"


def banner(s):
    return (f"// {s.table_name}: generated — do not edit.\n"
            f"// Written by tools/velmark_gen.py from the schema table; change the table or the generator.\n")


def header(s, includes, body):
    inc = "".join(f"#include {i}\n" for i in includes)
    return f"{banner(s)}#pragma once\n\n{inc}\n{body}"


def source(s, includes, body):
    inc = "".join(f"#include {i}\n" for i in includes)
    return f"{banner(s)}\n{inc}\n{body}"


def q(path):
    return f'"{path}"'


def hdr(name):
    return q(f"{PROFILE['inc']}/{name}.hpp")


def block(template, **values):
    """Whole lines of C++ from a template with $name placeholders, as a list of
    lines. A value that is a list fills a line holding only its placeholder with
    as many lines as it has (none drops the line); the template's last newline
    ends its last line and adds no empty one."""
    out = []
    for line in (template[:-1] if template.endswith("\n") else template).split("\n"):
        name = line[1:] if line.startswith("$") else None
        if name in values and isinstance(values[name], list):
            out += values[name]
        else:
            out += Template(line).substitute(PROFILE, **values).split("\n")
    return out


def runs(chunks, budget, size=len):
    """The chunks cut, in their order, into as many runs as their total size
    needs at `budget` a run (at least one, at most one a chunk), the largest run
    as small as such a cut allows. A step whose body grows with the table is
    written as one function and one source per run, so that no one compile of
    it needs far more memory than a class's own."""
    sizes = [size(c) for c in chunks]
    count = max(1, min(len(chunks), -(-sum(sizes) // budget)))

    def cut(bound):
        out, run, filled = [], [], 0
        for c, n in zip(chunks, sizes):
            if run and filled + n > bound:
                out.append(run)
                run, filled = [], 0
            run.append(c)
            filled += n
        return out + [run]

    low, high = max(sizes, default=0), sum(sizes)
    while low < high:
        mid = (low + high) // 2
        low, high = (low, mid) if len(cut(mid)) <= count else (mid + 1, high)
    return cut(low)


def join(lines):
    return "".join(line + "\n" for line in lines)


def literal_guard(p, value="value"):
    """An enumeration value that no literal carries is refused before anything is stored."""
    if p.type_kind != "enumeration":
        return []
    return [f"    detail::refuseNonLiteral({value}, detail::schema().enum_{p.type});"]


def text_guard(p, owner="*this", value="value"):
    """A text longer than a saved value can hold is refused before anything is stored."""
    if p.type not in ("String", "StdString"):
        return []
    return [f"    detail::refuseOversizedText({owner}, {value}, detail::schema().{p.member});"]


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)
    return True
