#!/usr/bin/env python3
"""Build-time generator of the dictionary's element classes and schema object.

Usage:
    velmark_gen.py TABLE.py OUTDIR           write every generated file under OUTDIR
    velmark_gen.py TABLE.py OUTDIR --list    print the files it would write, one a line

The table is parsed as literal data (never executed) and checked with
tools/schema_table_check.py before anything is written. Under OUTDIR:
    include/velmark/data/<X>.hpp         one public header per class, plus
                                         Handles.hpp, Enumerations.hpp,
                                         MetaPackageVelmark_data.hpp and the
                                         datatype serializer's header
    src/<X>.gen.cpp                      the generated half of each class, the
                                         schema object (its weave step in a
                                         source of its own) and the serializer
    binding/...                          the class-system wrappers of the
                                         package (tools/velmark_gen_binding.py)
A file is rewritten only when its content changes, so that a regeneration that
changes nothing rebuilds nothing.

Each component of a class has its own template function below (handle, Impl,
Storage, BuilderImpl, BuilderBase, Builder, Constrainables, reflection, schema
object instantiate/weave); the facts they share (superclass chain, stored
count N, field groups, kinds of properties) are computed once, when `Schema`
classifies the rows and on first use of each cached property.
"""

import functools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from schema_table_check import Checker, TableError, load_table  # noqa: E402
import velmark_gen_binding  # noqa: E402
import velmark_gen_binding_enums  # noqa: E402

UNBOUNDED = 4294967295
VALUE_KIND = {"single": 1, "many": 2, "keyed": 6}
BY_VALUE = {"bool", "int", "std::uint32_t", "std::int32_t"}
NS = "::velmark::data::"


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


# ---------------------------------------------------------------------------
# Derived facts, computed once
# ---------------------------------------------------------------------------

class Prop:
    """One property row with what the templates need to know about it."""

    def __init__(self, schema, owner, row):
        self.s = schema
        self.owner = owner
        self.row = row
        self.name = row["name"]
        self.cap = cap(self.name)
        self.index = row["stored_index"]
        self.type = row["type"]
        self.type_kind = row["type_kind"]
        self.member = f"prop_{owner.name}_{self.name}"
        self.kind = None  # set by Schema.classify once every class is known

    @functools.cached_property
    def opposite(self):
        o = self.row["opposite"]
        return self.s.prop(*o.split(".")) if o else None

    @property
    def native(self):
        return self.s.native(self.type, self.type_kind)

    @property
    def param(self):
        return self.s.param(self.type, self.type_kind)

    @functools.cached_property
    def elem(self):
        return self.s.classes[self.type]

    @functools.cached_property
    def key(self):
        """The key property of a keyed property (on the element or value type)."""
        t = self.s.classes.get(self.type) or self.s.datatypes[self.type]
        return next(p for p in t.props if p.name == self.row["qualified_by"])

    @property
    def collection(self):
        n = self.native
        if self.kind in ("refs", "conts"):
            assert self.row["ordered"], f"{self.member}: unordered collections are not generated"
            return f"qe::zero::ElementSequence<{n}>"
        if self.kind == "map":
            return f"qe::zero::ElementMap<{self.key.native}, {n}>"
        if self.kind == "attrmap":
            return f"qe::zero::PrimitiveMap<{self.key.native}, {n}>"
        raise AssertionError(self.kind)

    @property
    def accessor(self):
        return self.row["query_accessor"] or low(self.name)

    @property
    def hooked(self):
        return bool(self.row["about_to_set"] or self.row["did_set"])

    @property
    def single_element(self):
        return self.kind in ("ref", "cont")

    @property
    def many_element(self):
        return self.kind in ("refs", "conts", "map")

    @property
    def containment(self):
        return self.kind in ("cont", "conts", "map")

    def default_literal(self):
        r = self.row
        if r["default_kind"] != "text":
            return "{}"
        d = r["default"]
        if self.type_kind == "enumeration":
            return f"{self.native}::{d}"
        if self.type == "String":
            return cpp_u16(d)
        if self.type == "StdString":
            return cpp_str(d)
        if self.type == "Boolean":
            return d
        if self.type == "UnlimitedNatural":
            return d + "u"
        return d


class Cls:
    def __init__(self, schema, row):
        self.s = schema
        self.row = row
        self.name = row["name"]
        self.abstract = row.get("abstract", False)
        self.props = [Prop(schema, self, p) for p in row["properties"]]
        self.ops = row.get("operations", [])
        self.member = f"cls_{self.name}"

    @functools.cached_property
    def sup(self):
        return self.s.classes[self.row["superclass"]] if self.row["superclass"] else None

    @functools.cached_property
    def chain(self):
        """Root first, this class last."""
        c, out = self, []
        while c:
            out.append(c)
            c = c.sup
        return list(reversed(out))

    @functools.cached_property
    def n(self):
        return sum(1 for k in self.chain for p in k.props if p.index is not None)

    @functools.cached_property
    def stored(self):
        return [p for p in self.props if p.index is not None]

    @functools.cached_property
    def fields(self):
        """Own stored properties held in fields of X::Impl, in field order."""
        byname = {p.name: p for p in self.props}
        return [byname[n] for n in self.row["impl_fields"]]

    @functools.cached_property
    def builder_fields(self):
        byname = {p.name: p for p in self.props}
        return [byname[n] for n in self.row["builder_fields"]]

    @functools.cached_property
    def derived(self):
        return [p for p in self.props if p.kind == "derived"]

    @functools.cached_property
    def owner_prop(self):
        return next((p for p in self.props if p.kind == "owner"), None)

    def of(self, *kinds):
        return [p for p in self.stored if p.kind in kinds]

    @property
    def base_handle(self):
        return NS + self.sup.name if self.sup else "qe::zero::ModelElement"

    @property
    def base_impl(self):
        return self.base_handle + "::Impl"

    @property
    def base_storage(self):
        return self.base_impl + "::Storage"

    @property
    def base_constrainables(self):
        return self.base_handle + "::Constrainables"

    @property
    def q(self):
        return NS + self.name

    def destroy_order(self):
        conts = [p for p in self.stored if p.containment]
        if self.row["destroy_order"] == "stored_index":
            return conts
        return [p for p in conts if p.many_element] + [p for p in conts if not p.many_element]

    def key_owners(self):
        """(owner class, keyed containment) pairs that file this class's elements by key."""
        out = []
        for c in self.s.class_list:
            for p in c.props:
                if p.kind == "map" and p.type == self.name:
                    out.append((c, p))
        return out

    def own_references(self):
        return [p for p in self.stored if p.kind in ("ref", "refs")]


class Schema:
    def __init__(self, table, table_name):
        self.t = table
        self.table_name = table_name
        self.prims = {p["name"]: p for p in table["PRIMITIVES"]}
        self.class_list = [Cls(self, c) for c in table["CLASSES"]]
        self.classes = {c.name: c for c in self.class_list}
        self.datatype_list = [Cls(self, d) for d in table["DATATYPES"]]
        self.datatypes = {d.name: d for d in self.datatype_list}
        self.enums = table["ENUMERATIONS"]
        for c in self.class_list:
            for p in c.props:
                p.kind = self.classify(p)
        for d in self.datatype_list:
            for p in d.props:
                p.kind = "attr"
        self.check_supported()

    def prop(self, cls, name):
        owner = self.classes.get(cls) or self.datatypes[cls]
        return next(p for p in owner.props if p.name == name)

    def classify(self, p):
        r = p.row
        if r["derived"]:
            return "derived"
        if r["kind"] == "attribute":
            return "attr" if r["multiplicity"] == "single" else "attrmap"
        if r["multiplicity"] == "single":
            if r["kind"] == "reference":
                opp = p.opposite
                return "owner" if opp is not None and opp.row["kind"] == "containment" else "ref"
            return "cont"
        if r["multiplicity"] == "many":
            return "refs" if r["kind"] == "reference" else "conts"
        assert r["kind"] == "containment", f"{p.member}: keyed references are not generated"
        return "map"

    def check_supported(self):
        """Combinations the schema does not use are refused rather than generated untested."""
        for c in self.class_list:
            for p in c.props:
                if p.kind in ("ref", "cont", "refs", "conts", "map", "owner", "attrmap"):
                    assert not p.hooked, f"{p.member}: hooks on element properties are not generated"
                if p.kind == "ref":
                    assert p.opposite is None, f"{p.member}: single references with an opposite are not generated"
                if p.kind == "derived":
                    assert p.row["multiplicity"] == "single", f"{p.member}: many-valued derived properties"

    # ---- types ----

    def native(self, t, kind):
        if kind == "primitive":
            return self.prims[t]["native"]
        return NS + t

    def param(self, t, kind):
        n = self.native(t, kind)
        if n in BY_VALUE or kind == "enumeration":
            return n
        return f"const {n}&"

    def result(self, op):
        if op["result_type"] is None:
            return "void"
        n = self.native(op["result_type"], op["result_type_kind"])
        return f"std::vector<{n}>" if op["result_upper"] == UNBOUNDED else n

    def arg_type(self, a):
        n = self.native(a["type"], a["type_kind"])
        if a["upper"] == UNBOUNDED:
            return f"const std::vector<{n}>&"
        return self.param(a["type"], a["type_kind"])

    def signature(self, op, with_names=True):
        args = ", ".join(self.arg_type(a) + (" " + a["name"] if with_names else "") for a in op["arguments"])
        return args

    def op_decl(self, op, prefix=""):
        const = " const" if op["invoker_const"] else ""
        return f"{self.result(op)} {prefix}{op['name']}({self.signature(op)}){const}"

    # ---- virtual slots ----

    def declaring_op(self, cls, name):
        for k in reversed(cls.chain):
            for o in k.ops:
                if o["name"] == name and not o["static"]:
                    return k, o
        raise KeyError(name)

    def new_slots(self, cls):
        """Hooked setters and operations this class introduces, in slot order."""
        inherited = set()
        for k in cls.chain[:-1]:
            inherited |= {o["name"] for o in k.ops if not o["static"]}
        setters = [p for p in cls.props if p.hooked]
        ops = [o for o in cls.ops if not o["static"] and o["name"] not in inherited]
        return setters, ops

    def overrides(self, cls):
        _, own = self.new_slots(cls)
        own_names = {o["name"] for o in own}
        return [self.declaring_op(cls, n)[1] for n in cls.row["hand_written_operations"] if n not in own_names]

    # ---- positions ----

    def creation_order(self):
        """(position, C++ type, member) for every handle of the schema object."""
        out = [(0, "Package", "pkg_root"), (1, "Package", "pkg_velmark"), (2, "Package", "pkg_data")]
        pos = 3
        for c in sorted(self.class_list + self.datatype_list, key=lambda r: r.name.encode()):
            is_dt = c.name in self.datatypes
            out.append((pos, "DataType" if is_dt else "Class", ("dt_" if is_dt else "cls_") + c.name))
            pos += 1
            for p in c.props:
                out.append((pos, "Property", p.member))
                pos += 1
            for o in c.ops:
                out.append((pos, "Operation", f"op_{c.name}_{o['name']}"))
                pos += 1
                for a in o["arguments"]:
                    out.append((pos, "Argument", f"arg_{c.name}_{o['name']}_{a['name']}"))
                    pos += 1
        for p in self.t["PRIMITIVES"]:
            if p["handle_position"] is not None:
                assert p["handle_position"] == pos
                out.append((pos, "PrimitiveType", "prim_" + p["name"]))
                pos += 1
        for e in self.enums:
            out.append((pos, "Enum", "enum_" + e["name"]))
            pos += 1
            for lit in e["literals"]:
                out.append((pos, "EnumLiteral", f"lit_{e['name']}_{lit['name']}"))
                pos += 1
        return out

    def merged(self):
        return sorted(self.class_list + self.datatype_list, key=lambda r: r.name.encode())


# ---------------------------------------------------------------------------
# Output helpers
# ---------------------------------------------------------------------------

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
    return q(f"velmark/data/{name}.hpp")


def join(lines):
    return "".join(line + "\n" for line in lines)


# ---------------------------------------------------------------------------
# Enumerations and handles
# ---------------------------------------------------------------------------

def gen_enumerations(s):
    body = ["namespace velmark::data {", ""]
    for e in s.enums:
        lits = ", ".join(f"{lit['name']} = {lit['value']}" for lit in e["literals"])
        body.append(f"enum class {e['name']} : std::int32_t {{ {lits} }};")
    body += ["", "}  // namespace velmark::data"]
    return header(s, ["<cstdint>"], join(body))


def handle_statics(s, c):
    """The static members of handle X: metaClass, create, query accessors, Uuid, static operations."""
    out = ["    static qe::zero::meta::Class metaClass();"]
    if not c.abstract:
        out.append("    // A new element with the schema defaults, in one transaction of `model`.")
        out.append(f"    static {c.q} create(const qe::zero::Model& model, const boost::uuids::uuid& uuid = {{}});")
    for k in c.chain:
        for p in k.stored:
            if p.kind == "attrmap":
                continue
            out.append(f"    static const {constrainable_type(p)}& {p.accessor}();")
    out.append("    static const qe::zero::query::ConstrainableUuid& Uuid();")
    for o in c.ops:
        if o["static"]:
            out.append(f"    static {s.op_decl(o)};")
    return out


def constrainable_type(p):
    if p.kind in ("attr",):
        return f"qe::zero::query::ConstrainableWithAttachment<{p.native}>"
    return f"qe::zero::query::ConstrainableRelationWithAttachment<{p.native}>"


def gen_handles(s):
    order = sorted(s.class_list, key=lambda c: (len(c.chain), c.name.encode()))
    body = ["namespace velmark::data {", ""]
    body += [f"class {c.name};" for c in s.class_list]
    body.append("")
    for c in order:
        body.append(f"// Handle of \"velmark.data.{c.name}\"{' (abstract)' if c.abstract else ''}: one counted pointer to an {c.name}::Impl.")
        body.append(f"class VELMARK_API {c.name} : public {c.base_handle} {{")
        body.append("public:")
        body.append("    class Impl;")
        body.append("    class Constrainables;")
        if not c.abstract:
            body.append("    class Builder;")
        body.append(f"    using BuilderWrapper = qe::zero::BuilderWrapper<{c.name}>;")
        body.append("")
        body.append(f"    {c.name}() noexcept = default;")
        body.append(f"    explicit {c.name}(Impl* impl) noexcept;")
        body.append("    Impl* impl() const noexcept;")
        body.append("    Impl* operator->() const noexcept { return impl(); }")
        body += handle_statics(s, c)
        body.append("};")
        body.append("")
    body.append("}  // namespace velmark::data")
    return header(s, ["<string>", "<vector>", "<boost/uuid/uuid.hpp>", q("qe0/ModelElement.hpp"),
                      q("qe0/query/Query.hpp"), q("velmark/export.hpp"), hdr("Enumerations")], join(body))


# ---------------------------------------------------------------------------
# X.hpp: Impl, Storage, BuilderImpl, BuilderBase, Builder, Constrainables
# ---------------------------------------------------------------------------

def impl_decl(s, c):
    x = c.name
    out = [f"class VELMARK_API {x}::Impl : public {c.base_impl} {{", "public:",
           "    class Storage;", "    class BuilderImpl;", "    template <class B>", "    class BuilderBase;", "",
           "    // Every own field at the schema default, every collection empty.",
           "    Impl(const qe::zero::Model& model, const boost::uuids::uuid& uuid);",
           "    // The attributes from the builder levels; references, values and children follow",
           "    // in adoptBuilderValues and cascadeCreation, once the element has a handle.",
           "    Impl(const BuilderImpl& builder, const boost::uuids::uuid& uuid);",
           "    ~Impl() override;", "",
           f"    {c.q} This() const;", ""]
    out += framework_slot_decls(c)
    setters, ops = s.new_slots(c)
    slot_lines = []
    for p in setters:
        slot_lines.append(f"    virtual void set{p.cap}({p.param} value);")
    for o in ops:
        pure = " = 0" if o["abstract"] else ""
        slot_lines.append(f"    virtual {s.op_decl(o)}{pure};")
    for o in s.overrides(c):
        slot_lines.append(f"    {s.op_decl(o)} override;")
    if slot_lines:
        out += ["", "    // Model operations, in the order of their virtual slots."] + slot_lines
    acc = accessor_decls(s, c)
    if acc:
        out += ["", "    // Stored properties."] + acc
    der = derived_decls(c)
    if der:
        out += ["", "    // Derived properties, computed by the hand-written half."] + der
    out += ["",
            "    // Builder values that need the element's handle (references, keyed values), base levels first.",
            "    void adoptBuilderValues(const BuilderImpl& builder);",
            "    // Children of the builder's containments, after the element was announced.",
            "    void cascadeCreation(BuilderImpl& builder);"]
    hooks = hook_decls(c)
    if hooks:
        out += ["", "protected:", "    // Hand-written rules of the generated setters."] + hooks
    if c.fields:
        out += ["", "private:"]
    for p in c.fields:
        out.append(f"    {field_decl(p)}")
    out.append("};")
    return out


def framework_slot_decls(c):
    out = ["    qe::zero::meta::Class getMetaClass() const override;"]
    if any(p.many_element or p.kind == "attrmap" for p in c.stored):
        out.append("    void invalidate() override;")
    if c.props:
        out += ["    bool hasPropertyValue(const qe::zero::meta::Property& property,",
                "                          ReflectionPrivateTag tag = PUBLIC_ACCESS) const override;",
                "    qe::zero::Value getPropertyValue(const qe::zero::meta::Property& property,",
                "                                     ReflectionPrivateTag tag = PUBLIC_ACCESS) const override;",
                "    void setPropertyValue(const qe::zero::meta::Property& property, const qe::zero::Value& value,",
                "                          ReflectionPrivateTag tag = PUBLIC_ACCESS) override;"]
    if any(p.containment for p in c.stored):
        out.append("    void doDestroy(bool flag1, bool flag2) override;")
    if any(p.kind != "attr" and p.kind != "attrmap" for p in c.stored):
        out += ["    void inverseAdd(const qe::zero::ModelElement& other, const qe::zero::meta::Property& property) override;",
                "    void inverseRemove(const qe::zero::ModelElement& other, const qe::zero::meta::Property& property) override;",
                "    void basicDisassociateAll() override;"]
    if c.own_references():
        out += ["    bool inverseContainsProxyTo(const qe::zero::ModelElement& other,",
                "                                const qe::zero::meta::Property& property) override;",
                "    void disassociateIncoming() override;",
                "    void convertReferencesToProxies(bool convert, std::optional<qe::zero::PersistentProxyId>& proxyId) override;"]
    out += ["    std::unique_ptr<Changes> createChanges() const override;",
            "    std::unique_ptr<qe::zero::ModelElement::Impl::Storage> createStorage() const override;"]
    if c.stored:
        out += ["    void copyValue(qe::zero::ModelElement::Impl::Storage& storage, std::uint32_t index) const override;",
                "    void copyStateFromStorage(const qe::zero::ModelElement::Impl::Storage& storage) override;",
                "    qe::zero::meta::Property getPropertyByIndex(std::uint32_t index) const override;"]
    return out


def accessor_decls(s, c):
    out = []
    for p in c.stored:
        k, n, P = p.kind, p.native, p.cap
        if k == "attr":
            out.append(f"    {n} get{P}() const {{ return m_{p.name}; }}")
            if not p.hooked:
                out.append(f"    void set{P}({p.param} value);")
        elif k == "attrmap":
            out.append(f"    const {p.collection}& get{P}() const {{ return m_{p.name}; }}")
            out.append(f"    {p.collection}& get{P}Mutable() {{ return m_{p.name}; }}")
            out.append(f"    bool has{P}() const {{ return !m_{p.name}.empty(); }}")
        elif k in ("ref", "cont"):
            out.append(f"    {n} get{P}() const;")
            out.append(f"    bool has{P}() const {{ return static_cast<bool>(m_{p.name}); }}")
            out.append(f"    void set{P}(const {n}& value);")
            out.append(f"    void basicSet{P}(const {n}& value) {{ m_{p.name} = value; }}")
            if k == "cont":
                out.append(f"    {n} createInto{P}(const {n}::BuilderWrapper& builder, const boost::uuids::uuid& uuid = {{}});")
        elif k in ("refs", "conts", "map"):
            out.append(f"    const {p.collection}& get{P}() const;")
            out.append(f"    {p.collection}& get{P}Mutable();")
            out.append(f"    bool has{P}() const {{ return !m_{p.name}.empty(); }}")
            if k != "refs":
                out.append(f"    {n} createInto{P}(const {n}::BuilderWrapper& builder, const boost::uuids::uuid& uuid = {{}});")
        elif k == "owner":
            out.append(f"    {n} getOwner() const;")
            out.append("    bool hasOwner() const;")
            out.append(f"    void setOwner(const {n}& owner);")
            out.append(f"    void basicSetOwner(const {n}& owner);")
    return out


def derived_decls(c):
    out = []
    for p in c.derived:
        out.append(f"    {p.native} {p.row['derived_getter']}() const;")
        if p.row["derived_setter"]:
            out.append(f"    void {p.row['derived_setter']}({p.param} value);")
        if p.row["derived_has"]:
            out.append(f"    bool {p.row['derived_has']}() const;")
    return out


def hook_decls(c):
    out = []
    for p in c.props:
        if p.row["about_to_set"]:
            out.append(f"    void {p.row['about_to_set']}({p.param} value) const;")
        if p.row["did_set"]:
            out.append(f"    void {p.row['did_set']}({p.param} oldValue);")
    return out


def field_decl(p):
    if p.kind == "attr":
        return f"{p.native} m_{p.name} = {p.default_literal()};"
    if p.kind in ("ref", "cont"):
        return f"mutable {p.native} m_{p.name};"
    return f"mutable {p.collection} m_{p.name};"


def storage_decl(c):
    x = c.name
    out = [f"// Values of {x}'s own stored properties from before the current transaction;",
           "// a collection is kept only when it was recorded non-empty.",
           f"class VELMARK_API {x}::Impl::Storage : public {c.base_storage} {{", "public:",
           f"    using {c.base_storage}::Storage;", "    ~Storage() override;"]
    fields = [p for p in c.fields]
    if fields or c.owner_prop:
        out += ["    void revertUnchanged(const qe::zero::ModelElement::Impl& element) override;",
                "    qe::zero::Value getOldValue(const qe::zero::meta::Property& property,",
                "                                qe::zero::ModelElement::Impl::ReflectionPrivateTag tag) const override;"]
    if fields:
        out += ["", "private:", f"    friend class {c.q}::Impl;"]
        for p in fields:
            if p.kind == "attr":
                out.append(f"    {p.native} m_{p.name} = {p.default_literal()};")
            elif p.kind in ("ref", "cont"):
                out.append(f"    {p.native} m_{p.name};")
            elif p.kind == "attrmap":
                out.append(f"    mutable std::unique_ptr<qe::zero::AbstractPrimitiveCollection> m_{p.name};")
            else:
                out.append(f"    mutable std::unique_ptr<qe::zero::AbstractElementCollection> m_{p.name};")
    out.append("};")
    return out


def builder_impl_decl(s, c):
    x = c.name
    out = [f"// {x}'s level of a builder: the values and nested builders given for its own properties.",
           f"class VELMARK_API {x}::Impl::BuilderImpl {{", "public:"]
    if c.sup:
        out.append(f"    explicit BuilderImpl({c.base_impl}::BuilderImpl& base) noexcept : m_base(base) {{}}")
    else:
        out.append("    explicit BuilderImpl(qe::zero::ModelElement::Builder& builder) noexcept : m_builder(builder) {}")
    out += ["    BuilderImpl(const BuilderImpl&) = delete;", "    BuilderImpl& operator=(const BuilderImpl&) = delete;",
            "    ~BuilderImpl();", ""]
    if c.sup:
        out.append(f"    {c.base_impl}::BuilderImpl& base() const noexcept {{ return m_base; }}")
        out.append("    qe::zero::ModelElement::Builder& frameworkBuilder() const noexcept { return m_base.frameworkBuilder(); }")
    else:
        out.append("    qe::zero::ModelElement::Builder& frameworkBuilder() const noexcept { return m_builder; }")
    out += ["    // This level's answer: the stored index of an own property taken, else -1.",
            "    int doSetOrAdd(const qe::zero::meta::Property& property, const qe::zero::Value& value);",
            "    int doSetOrAdd(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child);",
            "    // This level, then the levels below it.",
            "    int setOrAddChain(const qe::zero::meta::Property& property, const qe::zero::Value& value);",
            "    int setOrAddChain(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child);",
            "    // This level and the levels below it back to their defaults (texts keep their room).",
            "    void resetChain();"]
    ops = builder_op_decls(c)
    if ops:
        out += ["", "    // Each doSet and doAdd marks the property's stored index in the builder."] + ops
    out += ["", "private:", f"    friend class {c.q}::Impl;"]
    out.append(f"    {c.base_impl}::BuilderImpl& m_base;" if c.sup else "    qe::zero::ModelElement::Builder& m_builder;")
    for p in c.builder_fields:
        out.append(f"    {builder_field(p)}")
    out.append("};")
    return out


def builder_op_decls(c):
    out = []
    for p in c.builder_fields:
        k, n, P = p.kind, p.native, p.cap
        if k == "attr":
            out += [f"    void doSet{P}({p.param} value);", f"    {n} get{P}() const {{ return m_{p.name}; }}"]
        elif k == "attrmap":
            out += [f"    void doAdd{P}(const {n}& value);", f"    void doAdd{P}(const std::vector<{n}>& values);",
                    f"    void doClear{P}() {{ m_{p.name}.clear(); }}",
                    f"    const std::vector<{n}>& get{P}() const {{ return m_{p.name}; }}"]
        elif k == "ref":
            out += [f"    void doSet{P}(const {n}& value);", f"    {n} get{P}() const {{ return m_{p.name}; }}"]
        elif k == "cont":
            out += [f"    void doSet{P}(std::unique_ptr<qe::zero::ModelElement::Builder> child);",
                    "    // The child created from the nested builder within this builder's creation; empty without one.",
                    f"    {n} get{P}() const;"]
        elif k == "refs":
            out += [f"    void doAdd{P}(const {n}& value);", f"    void doClear{P}() {{ m_{p.name}.clear(); }}",
                    f"    const std::vector<{n}>& get{P}() const {{ return m_{p.name}; }}"]
        elif k in ("conts", "map"):
            out += [f"    void doAdd{P}(std::unique_ptr<qe::zero::ModelElement::Builder> child);",
                    f"    void doClear{P}() {{ m_{p.name}.clear(); }}"]
    return out


def builder_field(p):
    k, n = p.kind, p.native
    if k == "attr":
        return f"{n} m_{p.name} = {p.default_literal()};"
    if k == "attrmap":
        return f"std::vector<{n}> m_{p.name};"
    if k == "ref":
        return f"{n} m_{p.name};"
    if k == "cont":
        return f"std::unique_ptr<qe::zero::ModelElement::Builder> m_{p.name};"
    if k == "refs":
        return f"std::vector<{n}> m_{p.name};"
    return f"std::vector<std::unique_ptr<qe::zero::ModelElement::Builder>> m_{p.name};"


def builder_base_decl(c):
    x = c.name
    bi = f"{c.q}::Impl::BuilderImpl"
    names = []
    for p in c.builder_fields:
        k, P = p.kind, p.cap
        if k in ("attr", "ref", "cont"):
            names += [f"doSet{P}", f"get{P}"]
        elif k in ("attrmap", "refs"):
            names += [f"doAdd{P}", f"doClear{P}", f"get{P}"]
        else:
            names += [f"doAdd{P}", f"doClear{P}"]
    if c.sup:
        base = f"{c.base_impl}::BuilderBase<B>"
        init = f"{base}(std::forward<A>(args)...), {bi}(this->level{c.sup.name}())"
        ctor = ["    template <class... A>", f"    explicit BuilderBase(A&&... args) : {init} {{}}"]
    else:
        base = "qe::zero::ModelElement::Builder"
        self_ = f"static_cast<{base}&>(*this)"
        ctor = [f"    explicit BuilderBase(std::size_t markCount) : {base}(markCount), {bi}({self_}) {{}}",
                f"    BuilderBase(const qe::zero::Model& model, std::size_t markCount)",
                f"        : {base}(model, markCount), {bi}({self_}) {{}}"]
    out = [f"// The {x} level of the concrete builder B.", "template <class B>",
           f"class {x}::Impl::BuilderBase : public {base}, private {bi} {{"]
    if names:
        out.append("public:")
        out += [f"    using {bi}::{n};" for n in names]
    out += ["", "protected:"] + ctor
    out.append(f"    {bi}& level{x}() noexcept {{ return *this; }}")
    out.append("};")
    return out


def builder_decl(c):
    x = c.name
    return [f"// Builder of \"velmark.data.{x}\": {c.n + 1} marks, one per stored index.",
            f"class VELMARK_API {x}::Builder : public {x}::Impl::BuilderBase<{x}::Builder> {{", "public:",
            "    Builder();", "    explicit Builder(const qe::zero::Model& model);", "    ~Builder() override;",
            "    qe::zero::meta::Class getMetaClass() const override;",
            "    int setOrAdd(const qe::zero::meta::Property& property, const qe::zero::Value& value) override;",
            "    int setOrAdd(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child) override;",
            "    bool reset() override;",
            "", "protected:",
            "    qe::zero::ModelElement doCreate(bool flag, const boost::uuids::uuid& uuid) override;", "};"]


def constrainable_members(c):
    attrs = [p for p in c.stored if p.kind == "attr"]
    singles = [p for p in c.stored if p.kind in ("ref", "cont", "owner")]
    many = [p for p in c.stored if p.many_element]
    return attrs + singles + many


def constrainables_decl(c):
    x = c.name
    out = [f"// Query support: one constrainable per own stored property, attached to the query.",
           f"class VELMARK_API {x}::Constrainables : public {c.base_constrainables} {{", "public:",
           "    Constrainables(qe::zero::query::AbstractQuery& query, const qe::zero::meta::Class& metaClass,",
           "                   qe::zero::query::SearchClassMatchMode mode);",
           f"    // With {x}::metaClass().",
           "    explicit Constrainables(const qe::zero::query::QueryContext& context);"]
    for p in constrainable_members(c):
        out.append(f"    {constrainable_type(p)} {p.name};")
    out.append("};")
    return out


def gen_class_header(s, c):
    x = c.name
    includes = ["<cstdint>", "<memory>", "<optional>", "<string>", "<vector>", "<boost/uuid/uuid.hpp>",
                q("qe0/Collections.hpp"), q("qe0/Model.hpp"), q("qe0/ModelElement.hpp"), q("qe0/Value.hpp"),
                q("qe0/query/Query.hpp"), q("velmark/export.hpp"), hdr("Handles")]
    if any(p.kind == "attrmap" for p in c.props):
        includes.append(hdr("DisplayNameInfo"))
    if c.sup:
        includes.append(hdr(c.sup.name))
    body = ["namespace velmark::data {", ""]
    body += impl_decl(s, c) + [""] + storage_decl(c) + [""] + builder_impl_decl(s, c) + [""] + builder_base_decl(c)
    if not c.abstract:
        body += [""] + builder_decl(c)
    body += [""] + constrainables_decl(c)
    body += ["", f"inline {x}::{x}(Impl* impl) noexcept : {c.base_handle}(impl) {{}}",
             f"inline {x}::Impl* {x}::impl() const noexcept {{ return static_cast<Impl*>(m_impl); }}",
             "", "}  // namespace velmark::data"]
    return header(s, includes, join(body))


# ---------------------------------------------------------------------------
# X.gen.cpp: the generated half of each class
# ---------------------------------------------------------------------------

def ctor_inits(c, from_builder):
    out = []
    for p in c.fields:
        if from_builder and p.kind == "attr":
            out.append(f"m_{p.name}(builder.get{p.cap}())")
        elif p.kind in ("refs", "conts"):
            opp = f", detail::schema().{p.opposite.member}" if p.opposite else ""
            uniq = "true" if p.row["unique"] else "false"
            out.append(f"m_{p.name}(this, detail::schema().{p.member}, {uniq}{opp})")
        elif p.kind == "map":
            out.append(f"m_{p.name}(this, detail::schema().{p.member},\n"
                       f"          []({p.native}::Impl const& element) {{ return element.get{p.key.cap}(); }})")
        elif p.kind == "attrmap":
            out.append(f"m_{p.name}(this, detail::schema().{p.member},\n"
                       f"          []({p.native} const& value) {{ return value.get{p.key.cap}(); }})")
    return out


def gen_impl_core(s, c):
    x, X = c.name, c.q
    out = []
    base_from_model = f"{c.base_impl}(model, uuid)"
    base_from_builder = f"{c.base_impl}(builder.base(), uuid)" if c.sup else f"{c.base_impl}(builder.frameworkBuilder(), uuid)"
    for sig, base, fb in (("const qe::zero::Model& model", base_from_model, False),
                          ("const BuilderImpl& builder", base_from_builder, True)):
        inits = [base] + ctor_inits(c, fb)
        out.append(f"{x}::Impl::Impl({sig}, const boost::uuids::uuid& uuid)\n    : " + ",\n      ".join(inits) + " {}")
        out.append("")
    out += [f"{x}::Impl::~Impl() {{ m_refCount.store(REFCOUNT_DELETING, std::memory_order_relaxed); }}", "",
            f"{X} {x}::Impl::This() const {{ return {X}(const_cast<Impl*>(this)); }}", "",
            f"qe::zero::meta::Class {x}::Impl::getMetaClass() const {{ return detail::schema().{c.member}; }}", "",
            f"std::unique_ptr<qe::zero::ModelElement::Impl::Changes> {x}::Impl::createChanges() const {{",
            f"    return std::make_unique<Changes>(identifier(), getModel(), getMetaClass(), {c.n});", "}", "",
            f"std::unique_ptr<qe::zero::ModelElement::Impl::Storage> {x}::Impl::createStorage() const {{",
            f"    return std::make_unique<Storage>(identifier(), getModel(), getMetaClass(), {c.n + 1});", "}", "",
            f"{x}::Impl::Storage::~Storage() = default;", ""]
    # handle statics
    out.append(f"qe::zero::meta::Class {x}::metaClass() {{ return detail::schema().{c.member}; }}")
    out.append("")
    if not c.abstract:
        out += [f"{X} {x}::create(const qe::zero::Model& model, const boost::uuids::uuid& uuid) {{",
                f"    return qe::zero::createElement<{X}>(model, uuid);", "}", ""]
    for k in c.chain:
        for p in k.stored:
            if p.kind == "attrmap":
                continue
            t = constrainable_type(p)
            out += [f"const {t}& {x}::{p.accessor}() {{",
                    f"    static const {t} accessor(detail::schema().{p.member}, qe::zero::query::MetaclassAttachment<{x}>());",
                    "    return accessor;", "}", ""]
    out += [f"const qe::zero::query::ConstrainableUuid& {x}::Uuid() {{",
            "    static const qe::zero::query::ConstrainableUuid accessor;", "    return accessor;", "}", ""]
    return out


def literal_guard(p, value="value"):
    """An enumeration value that no literal carries is refused before anything is stored."""
    if p.type_kind != "enumeration":
        return []
    return [f"    detail::refuseNonLiteral({value}, detail::schema().enum_{p.type});"]


def gen_setters(s, c):
    x = c.name
    out = []
    rekey = {p.name: owners for p in c.props for owners in [key_owners_of(c, p)] if owners}
    for p in c.stored:
        k, P, n, f = p.kind, p.cap, p.native, f"m_{p.name}"
        if k == "attr":
            out.append(f"void {x}::Impl::set{P}({p.param} value) {{")
            out.append("    detail::refuseProxy(*this);")
            out += literal_guard(p)
            out.append(f"    if ({f} == value) return;")
            if p.row["about_to_set"]:
                out.append(f"    {p.row['about_to_set']}(value);")
            if p.name in rekey:
                out += rekey_body(c, p, rekey[p.name])
            else:
                out += ["    qe::zero::Transaction transaction = detail::beginTransaction(*this);",
                        f"    notifyModifying({p.index});"]
                if p.row["did_set"]:
                    out.append(f"    const {n} oldValue = {f};")
                out.append(f"    {f} = value;")
                if p.row["did_set"]:
                    out.append(f"    {p.row['did_set']}(oldValue);")
                out.append("    transaction.commit();")
            out += ["}", ""]
        elif k in ("ref", "cont"):
            out += [f"{n} {x}::Impl::get{P}() const {{",
                    f"    if (detail::holdsProxy(*this, {f})) {{",
                    f"        const qe::zero::ModelElement resolved = getModelImpl()->resolveProxy(This(), {f});"]
            cond = "detail::isResolved(resolved)"
            if p.opposite:
                cond += f" && _inverseContainsThis(resolved, detail::schema().{p.opposite.member})"
            out += [f"        if ({cond}) {f} = qe::zero::handle_cast<{n}>(resolved);", "    }",
                    f"    return {f};", "}", ""]
            out += [f"void {x}::Impl::set{P}(const {n}& value) {{", "    detail::refuseProxy(*this);",
                    f"    if (get{P}() == value) return;",
                    f"    checkCompatibleModel(value, detail::schema().{p.member});",
                    "    qe::zero::Transaction transaction = detail::beginTransaction(*this);",
                    f"    notifyModifying({p.index});"]
            if k == "ref":
                out.append(f"    {f} = value;")
            elif p.opposite:
                out += [f"    const {n} previous = {f};",
                        f"    _inverseRemoveThis(previous, detail::schema().{p.opposite.member});",
                        f"    basicSet{P}(value);",
                        f"    _inverseAddThis(value, detail::schema().{p.opposite.member}, true);"]
            else:
                out += [f"    if (!{f}.isNull()) _basicSetUncontained({f});", f"    {f} = value;",
                        f"    if (!value.isNull()) _setContainedByThis(value, detail::schema().{p.member});"]
            out += ["    transaction.commit();", "}", ""]
        elif k in ("refs", "conts", "map"):
            resolve = ""
            if k == "map":
                resolve = f"    if (!detail::isLoading(*this)) {f}.resolveMapProxies();\n"
            for const, suffix in ((" const", ""), ("", "Mutable")):
                cq = "const " if const else ""
                out.append(f"{cq}{p.collection}& {x}::Impl::get{P}{suffix}(){const} {{\n"
                           f"    detail::refuseProxy(*this);\n{resolve}    return {f};\n}}\n")
        elif k == "owner":
            holder = f"detail::schema().{p.opposite.member}"
            out += [f"{n} {x}::Impl::getOwner() const {{",
                    "    if (!hasOwner()) return {};", "    const qe::zero::ModelElement holder = container();",
                    "    if (!holder) return {};", f"    return qe::zero::handle_cast<{n}>(holder);", "}", "",
                    f"bool {x}::Impl::hasOwner() const {{ return !isTopLevel() && containmentFeature() == {holder}; }}", "",
                    f"void {x}::Impl::setOwner(const {n}& owner) {{", "    detail::refuseProxy(*this);",
                    "    if (getOwner() == owner) return;", "    checkCircularContainment(owner);",
                    "    qe::zero::Transaction transaction = detail::beginTransaction(*this);",
                    f"    notifyModifying({p.index});", "    if (!isTopLevel()) makeUncontained();",
                    "    basicSetOwner(owner);", f"    _inverseAddThis(owner, {holder}, true);",
                    "    transaction.commit();", "}", "",
                    f"void {x}::Impl::basicSetOwner(const {n}& owner) {{",
                    f"    const qe::zero::meta::Property& holder = {holder};",
                    "    basicSetContainer(*this, owner.impl(), holder, holder->getIndex());", "}", ""]
        if k in ("cont", "conts", "map"):
            place = {"cont": f"set{P}(element);", "conts": f"{f}.add(element);", "map": f"{f}.insert(element);"}[k]
            out += [f"{n} {x}::Impl::createInto{P}(const {n}::BuilderWrapper& builder, const boost::uuids::uuid& uuid) {{",
                    "    detail::refuseProxy(*this);", "    builder.builder().setModel(getModel());",
                    "    qe::zero::Transaction transaction = detail::beginTransaction(*this);",
                    f"    const {n} element = qe::zero::handle_cast<{n}>(builder.builder().create(uuid));",
                    f"    {place}", "    transaction.commit();", "    return element;", "}", ""]
    return out


def key_owners_of(c, p):
    return [(o, k) for (o, k) in c.key_owners() if k.row["qualified_by"] == p.name]


def rekey_body(c, p, owners):
    """Setter of a key property: the element leaves its map and comes back under the new key."""
    out = ["    const qe::zero::meta::Property holder = containmentFeature();",
           "    const qe::zero::ModelElement keeper = container();", "    bool filed = false;"]
    for o, k in owners:
        out += [f"    if (!keeper.isNull() && holder == detail::schema().{k.member}) {{",
                f"        if (qe::zero::handle_cast<{o.q}>(keeper)->get{k.cap}().containsKey(value))",
                "            qe::zero::reportException<qe0::messages::UniquenessConstraint>();",
                "        filed = true;", "    }"]
    out += ["    qe::zero::Transaction transaction = detail::beginTransaction(*this);",
            "    if (filed) _inverseRemoveThis(keeper, holder);", f"    notifyModifying({p.index});",
            f"    m_{p.name} = value;", "    if (filed) _inverseAddThis(keeper, holder, true);",
            "    transaction.commit();"]
    return out


def value_of(p, field):
    """A reflection value of an attribute or single element field."""
    if p.kind == "attr" or (p.kind == "derived" and p.type_kind != "class"):
        if p.type_kind == "enumeration":
            return f"detail::attributeValue({field}, detail::schema().enum_{p.type})"
        return f"detail::attributeValue({field})"
    return f"detail::elementValue({field}, detail::schema().cls_{p.type})"


def gen_reflection(s, c):
    x = c.name
    if not c.props:
        return []
    stored = c.stored
    order = ([p for p in stored if p.kind in ("attr", "attrmap")] + [p for p in stored if p.kind in ("ref", "cont", "owner")]
             + [p for p in stored if p.many_element] + c.derived)
    out = [f"bool {x}::Impl::hasPropertyValue(const qe::zero::meta::Property& property, ReflectionPrivateTag tag) const {{",
           "    const MetaPackageVelmark_data& s = detail::schema();"]
    always = [p for p in order if p.kind == "attr" or (p.kind == "derived" and not p.row["derived_has"])]
    if always:
        out.append("    if (" + " ||\n        ".join(f"property == s.{p.member}" for p in always) + ")\n        return true;")
    for p in order:
        if p.kind in ("ref", "cont", "attrmap", "refs", "conts", "map"):
            out.append(f"    if (property == s.{p.member}) return has{p.cap}();")
        elif p.kind == "owner":
            out.append(f"    if (property == s.{p.member}) return hasOwner();")
        elif p.kind == "derived" and p.row["derived_has"]:
            out.append(f"    if (property == s.{p.member}) return {p.row['derived_has']}();")
    out += [f"    return {c.base_impl}::hasPropertyValue(property, tag);", "}", ""]

    out += [f"qe::zero::Value {x}::Impl::getPropertyValue(const qe::zero::meta::Property& property, ReflectionPrivateTag tag) const {{",
            "    const MetaPackageVelmark_data& s = detail::schema();"]
    for p in order:
        f = f"m_{p.name}"
        if p.kind == "attr":
            out.append(f"    if (property == s.{p.member}) return {value_of(p, f)};")
        elif p.kind in ("ref", "cont"):
            out.append(f"    if (property == s.{p.member}) return {value_of(p, f'(detail::isRawTag(tag) ? {f} : get{p.cap}())')};")
        elif p.kind == "owner":
            out.append(f"    if (property == s.{p.member}) return detail::elementValue(getOwner(), s.cls_{p.type});")
        elif p.kind == "attrmap":
            out.append(f"    if (property == s.{p.member}) return qe::zero::Value::createCollectionValue({f});")
        elif p.many_element:
            resolve = "resolveMapProxies" if p.kind == "map" else "resolveProxies"
            out += [f"    if (property == s.{p.member}) {{", f"        if (!detail::isRawTag(tag)) {f}.{resolve}();",
                    f"        return qe::zero::Value::createCollectionValue({f});", "    }"]
        elif p.kind == "derived":
            out.append(f"    if (property == s.{p.member}) return {value_of(p, p.row['derived_getter'] + '()')};")
    out += [f"    return {c.base_impl}::getPropertyValue(property, tag);", "}", ""]

    out += [f"void {x}::Impl::setPropertyValue(const qe::zero::meta::Property& property, const qe::zero::Value& value,",
            "                                ReflectionPrivateTag tag) {",
            "    const MetaPackageVelmark_data& s = detail::schema();"]
    for p in order:
        f = f"m_{p.name}"
        read = f"detail::readValue<{p.native}>(value, property)"
        if p.kind == "attr":
            out += [f"    if (property == s.{p.member}) {{", f"        set{p.cap}({read});", "        return;", "    }"]
        elif p.kind in ("ref", "cont"):
            out += [f"    if (property == s.{p.member}) {{", f"        const {p.native} element = {read};",
                    f"        if (detail::isRawTag(tag) && detail::replacesProxy(element, {f})) {f} = {p.native}();",
                    f"        set{p.cap}(element);", "        return;", "    }"]
        elif p.kind == "owner":
            out += [f"    if (property == s.{p.member}) {{", f"        setOwner({read});", "        return;", "    }"]
        elif p.kind == "derived":
            if p.row["derived_setter"]:
                setter = [f"        {p.row['derived_setter']}({read});"]
                if p.type_kind == "enumeration":
                    setter = [f"        const {p.native} literal = {read};",
                              "    " + literal_guard(p, "literal")[0], f"        {p.row['derived_setter']}(literal);"]
                out += [f"    if (property == s.{p.member}) {{", *setter, "        return;", "    }"]
            else:
                out.append(f"    if (property == s.{p.member}) detail::refuseReadOnly(property);")
    out += [f"    {c.base_impl}::setPropertyValue(property, value, tag);", "}", ""]

    if stored:
        out += [f"qe::zero::meta::Property {x}::Impl::getPropertyByIndex(std::uint32_t index) const {{",
                "    switch (index) {"]
        for p in stored:
            out.append(f"    case {p.index}: return detail::schema().{p.member};")
        out += ["    default: break;", "    }", f"    return {c.base_impl}::getPropertyByIndex(index);", "}", ""]
    return out


def gen_inverse(s, c):
    x = c.name
    els = [p for p in c.stored if p.kind not in ("attr", "attrmap")]
    if not els:
        return []
    out = []
    for name in ("inverseAdd", "inverseRemove"):
        out += [f"void {x}::Impl::{name}(const qe::zero::ModelElement& other, const qe::zero::meta::Property& property) {{",
                "    const MetaPackageVelmark_data& s = detail::schema();"]
        for p in els:
            f = f"m_{p.name}"
            body = []
            if name == "inverseAdd":
                if p.kind == "owner":
                    body = [f"notifyModifying({p.index});", "if (!isTopLevel()) makeUncontained();",
                            f"basicSetOwner(qe::zero::handle_cast<{p.native}>(other));"]
                elif p.single_element:
                    body = [f"notifyModifying({p.index});"]
                    if p.opposite:
                        body.append(f"if (!({f} == other)) _inverseRemoveThis({f}, s.{p.opposite.member});")
                    body.append(f"{f} = qe::zero::handle_cast<{p.native}>(other);")
                else:
                    body = [f"notifyModifying({p.index});", f"_basicAdd({f}, other);"]
            else:
                if p.kind == "owner":
                    body = [f"notifyModifying({p.index});", "basicSetOwner({});"]
                elif p.single_element:
                    body = [f"notifyModifying({p.index});", f"{f} = {p.native}();"]
                else:
                    body = [f"_basicRemove({f}, other);"]
            out.append(f"    if (property == s.{p.member}) {{")
            out += [f"        {b}" for b in body] + ["        return;", "    }"]
        out += [f"    {c.base_impl}::{name}(other, property);", "}", ""]

    out += [f"void {x}::Impl::basicDisassociateAll() {{"]
    for p in els:
        f = f"m_{p.name}"
        if p.kind == "owner":
            out.append("    basicSetOwner({});")
        elif p.single_element:
            out.append(f"    {f} = {p.native}();")
        else:
            out.append(f"    _basicClear({f});")
    out += [f"    {c.base_impl}::basicDisassociateAll();", "}", ""]

    conts = c.destroy_order()
    if conts:
        out.append(f"void {x}::Impl::doDestroy(bool flag1, bool flag2) {{")
        for p in conts:
            f = f"m_{p.name}"
            if p.many_element:
                out += [f"    for (const qe::zero::ModelElement& child : {f}.snapshot())",
                        "        if (!child->isProxy()) destroyRecursively(child, flag1, false, flag2);",
                        f"    _basicClear({f});"]
            else:
                out += [f"    if ({f}) {{", f"        notifyModifying({p.index});",
                        f"        destroyRecursively({f}, flag1, false, flag2);", f"        {f} = {p.native}();", "    }"]
        out += [f"    {c.base_impl}::doDestroy(flag1, flag2);", "}", ""]

    refs = c.own_references()
    if refs:
        out += [f"bool {x}::Impl::inverseContainsProxyTo(const qe::zero::ModelElement& other, const qe::zero::meta::Property& property) {{",
                "    const MetaPackageVelmark_data& s = detail::schema();"]
        for p in refs:
            f = f"m_{p.name}"
            if p.kind == "ref":
                out += [f"    if (property == s.{p.member}) {{", f"        if ({f} == other) return true;",
                        f"        if ({f}.isNull() || !{f}->isProxy() || !getModelImpl()) return false;",
                        f"        if (!(getModelImpl()->peekResolveProxy(This(), {f}) == other)) return false;",
                        f"        {f} = qe::zero::handle_cast<{p.native}>(other);", "        return true;", "    }"]
            else:
                out.append(f"    if (property == s.{p.member}) return _basicContainsProxyTo({f}, other);")
        out += [f"    return {c.base_impl}::inverseContainsProxyTo(other, property);", "}", ""]
        out += [f"void {x}::Impl::disassociateIncoming() {{"]
        for p in refs:
            f = f"m_{p.name}"
            if p.kind == "ref":
                out.append(f"    if (!{f}.isNull()) set{p.cap}({p.native}());")
            elif p.opposite:
                out += [f"    for (const qe::zero::ModelElement& held : {f}.snapshot())",
                        f"        if (held && !held->isProxy()) _inverseRemoveThis(held, detail::schema().{p.opposite.member});",
                        f"    _basicClear({f});"]
        out += [f"    {c.base_impl}::disassociateIncoming();", "}", ""]
        out += [f"void {x}::Impl::convertReferencesToProxies(bool convert, std::optional<qe::zero::PersistentProxyId>& proxyId) {{"]
        for p in refs:
            f = f"m_{p.name}"
            if p.kind == "ref":
                out.append(f"    {f} = {p.native}();")
            elif p.opposite:
                out += [f"    if (convert) {{", f"        for (const qe::zero::ModelElement& held : {f}.snapshot()) {{",
                        "            if (!held || held->isProxy() || held->getModelImpl() == getModelImpl()) continue;",
                        "            if (!proxyId) proxyId = _getPersistentProxyId();",
                        f"            _convertToProxy(held, detail::schema().{p.opposite.member}, *proxyId);", "        }", "    }",
                        f"    _basicClear({f});"]
        out += [f"    {c.base_impl}::convertReferencesToProxies(convert, proxyId);", "}", ""]

    colls = [p for p in c.fields if p.many_element] + [p for p in c.fields if p.kind == "attrmap"]
    if colls:
        out += [f"void {x}::Impl::invalidate() {{", "    if (m_callback) {"]
        out += [f"        m_callback(*this, m_{p.name});" for p in colls]
        out += ["    }", f"    {c.base_impl}::invalidate();", "}", ""]
    return out


def gen_invalidate_only(c):
    """invalidate() for a class whose only collections are keyed values (no element properties)."""
    els = [p for p in c.stored if p.kind not in ("attr", "attrmap")]
    maps = [p for p in c.fields if p.kind == "attrmap"]
    if els or not maps:
        return []
    out = [f"void {c.name}::Impl::invalidate() {{", "    if (m_callback) {"]
    out += [f"        m_callback(*this, m_{p.name});" for p in maps]
    return out + ["    }", f"    {c.base_impl}::invalidate();", "}", ""]


def gen_storage(s, c):
    x = c.name
    if not c.stored:
        return []
    out = [f"void {x}::Impl::copyValue(qe::zero::ModelElement::Impl::Storage& storage, std::uint32_t index) const {{",
           "    Storage& record = static_cast<Storage&>(storage);", "    switch (index) {"]
    for p in c.stored:
        f = f"m_{p.name}"
        if p.kind in ("attr", "ref", "cont"):
            line = f"record.{f} = {f};"
        elif p.kind == "attrmap":
            line = f"if (!{f}.empty()) record.{f} = {f}.createDetachedCopy();"
        elif p.many_element:
            line = f"record.{f} = detail::recordCollection({f});"
        else:
            line = "record.setOldContainer(container(), containmentFeature());"
        out.append(f"    case {p.index}: {line} return;")
    out += ["    default: break;", "    }", f"    {c.base_impl}::copyValue(storage, index);", "}", ""]

    out += [f"void {x}::Impl::copyStateFromStorage(const qe::zero::ModelElement::Impl::Storage& storage) {{",
            "    const Storage& record = static_cast<const Storage&>(storage);"]
    for p in c.fields:
        f = f"m_{p.name}"
        if p.kind in ("attr", "ref", "cont"):
            act = f"{f} = record.{f};"
        elif p.kind == "attrmap":
            act = f"{f}.copyValuesFrom(record.{f}.get());"
        else:
            act = f"_basicCopyValues({f}, record.{f}.get());"
        out.append(f"    if (record.hasMark({p.index})) {act}")
    out += [f"    {c.base_impl}::copyStateFromStorage(storage);", "}", ""]

    out += [f"void {x}::Impl::Storage::revertUnchanged(const qe::zero::ModelElement::Impl& element) {{",
            "    const Impl& current = static_cast<const Impl&>(element);"]
    for p in c.stored:
        f = f"m_{p.name}"
        if p.kind in ("attr", "ref", "cont"):
            cond = f"{f} == current.{f}"
        elif p.kind == "attrmap":
            cond = f"!{f} && current.{f}.empty()"
        elif p.kind == "map":
            cond = f"detail::unchangedMap({f}.get(), current.{f})"
        elif p.many_element:
            cond = f"detail::unchangedCollection({f}.get(), current.{f})"
        else:
            cond = ("hasOldContainer() && getOldContainer() == current.container() &&\n"
                    "                             getOldContainmentProperty() == current.containmentFeature()")
        out.append(f"    if (hasMark({p.index}) && {cond}) clearMark({p.index});")
    out += [f"    {c.base_storage}::revertUnchanged(element);", "}", ""]

    out += [f"qe::zero::Value {x}::Impl::Storage::getOldValue(const qe::zero::meta::Property& property,",
            "                                            qe::zero::ModelElement::Impl::ReflectionPrivateTag tag) const {",
            "    const MetaPackageVelmark_data& s = detail::schema();"]
    for p in c.stored:
        f = f"m_{p.name}"
        head = f"    if (property == s.{p.member} && hasMark({p.index}))"
        if p.kind in ("attr", "ref", "cont"):
            out.append(f"{head} return {value_of(p, f)};")
        elif p.kind == "attrmap":
            out += [f"{head} {{", f"        if (!{f}) {f} = std::make_unique<{p.collection}>(nullptr, property,",
                    f"            []({p.native} const& value) {{ return value.get{p.key.cap}(); }});",
                    f"        return qe::zero::Value::createCollectionValue(*{f});", "    }"]
        elif p.many_element:
            if p.kind == "map":
                make = (f"std::make_unique<{p.collection}>(nullptr, property,\n"
                        f"            []({p.native}::Impl const& element) {{ return element.get{p.key.cap}(); }})")
            else:
                opp = f", s.{p.opposite.member}" if p.opposite else ""
                make = f"std::make_unique<{p.collection}>(nullptr, property, {'true' if p.row['unique'] else 'false'}{opp})"
            out += [f"{head} {{", f"        if (!{f}) {f} = {make};", f"        {f}->settle();",
                    f"        return qe::zero::Value::createCollectionValue(*{f});", "    }"]
        else:
            out += [f"{head} {{", f"        if (getOldContainmentProperty() == s.{p.opposite.member})",
                    f"            return detail::elementValue(getOldContainer(), s.cls_{p.type});",
                    f"        return qe::zero::Value::createEmptyElementValue(s.cls_{p.type});", "    }"]
    out += [f"    return {c.base_storage}::getOldValue(property, tag);", "}", ""]
    return out


def gen_builder(s, c):
    x, X = c.name, c.q
    bi = f"{x}::Impl::BuilderImpl"
    out = [f"{bi}::~BuilderImpl() = default;", ""]
    fb = "frameworkBuilder().getMask().set"
    for p in c.builder_fields:
        k, P, n, f = p.kind, p.cap, p.native, f"m_{p.name}"
        if k == "attr":
            val = "value" if p.param in BY_VALUE or p.type_kind == "enumeration" else "value"
            out += [f"void {bi}::doSet{P}({p.param} value) {{", *literal_guard(p), f"    {f} = {val};", f"    {fb}({p.index});",
                    "}", ""]
        elif k == "attrmap":
            out += [f"void {bi}::doAdd{P}(const {n}& value) {{", f"    {f}.push_back(value);", f"    {fb}({p.index});", "}", "",
                    f"void {bi}::doAdd{P}(const std::vector<{n}>& values) {{",
                    f"    {f}.insert({f}.end(), values.begin(), values.end());", f"    {fb}({p.index});", "}", ""]
        elif k == "ref":
            out += [f"void {bi}::doSet{P}(const {n}& value) {{", f"    {f} = value;", f"    {fb}({p.index});", "}", ""]
        elif k == "cont":
            out += [f"void {bi}::doSet{P}(std::unique_ptr<qe::zero::ModelElement::Builder> child) {{",
                    f"    {f} = std::move(child);", f"    {fb}({p.index});", "}", "",
                    f"{n} {bi}::get{P}() const {{", f"    if (!{f}) return {n}();",
                    f"    return qe::zero::handle_cast<{n}>(detail::createChild(frameworkBuilder(), *{f}));", "}", ""]
        elif k == "refs":
            out += [f"void {bi}::doAdd{P}(const {n}& value) {{", f"    {f}.push_back(value);", f"    {fb}({p.index});", "}", ""]
        else:
            out += [f"void {bi}::doAdd{P}(std::unique_ptr<qe::zero::ModelElement::Builder> child) {{",
                    f"    {f}.push_back(std::move(child));", f"    {fb}({p.index});", "}", ""]
    values = [p for p in c.builder_fields if p.kind in ("attr", "attrmap", "ref", "refs")]
    children = [p for p in c.builder_fields if p.kind in ("cont", "conts", "map")]
    out += [f"int {bi}::doSetOrAdd(const qe::zero::meta::Property& property, const qe::zero::Value& value) {{"]
    if values:
        out.append("    const MetaPackageVelmark_data& s = detail::schema();")
        for p in values:
            P = p.cap
            if p.kind == "attrmap":
                act = [f"value.checkCompatible(property->getType());", f"doAdd{P}(value.getDatatype<{p.native}>());"]
            elif p.kind == "refs":
                act = [f"doAdd{P}(detail::readValue<{p.native}>(value, property));"]
            else:
                act = [f"doSet{P}(detail::readValue<{p.native}>(value, property));"]
            out.append(f"    if (property == s.{p.member}) {{")
            out += [f"        {a}" for a in act] + [f"        return {p.index};", "    }"]
    out += ["    return -1;", "}", ""]
    out += [f"int {bi}::doSetOrAdd(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child) {{"]
    if children:
        out.append("    const MetaPackageVelmark_data& s = detail::schema();")
        for p in children:
            verb = "doSet" if p.kind == "cont" else "doAdd"
            out += [f"    if (property == s.{p.member} && detail::acceptsChild(child, property)) {{",
                    f"        {verb}{p.cap}(std::move(child));", f"        return {p.index};", "    }"]
    out += ["    return -1;", "}", ""]
    for arg in ("const qe::zero::Value& value", "std::unique_ptr<qe::zero::ModelElement::Builder>& child"):
        name = arg.split()[-1].lstrip("&")
        lower = f"m_base.setOrAddChain(property, {name})" if c.sup else "-1"
        out += [f"int {bi}::setOrAddChain(const qe::zero::meta::Property& property, {arg}) {{",
                f"    const int index = doSetOrAdd(property, {name});", f"    return index >= 0 ? index : {lower};", "}", ""]

    out += [f"void {bi}::resetChain() {{"]
    for p in c.builder_fields:
        f = f"m_{p.name}"
        if p.kind == "attr":
            out.append(f"    {f} = {p.default_literal()};")
        elif p.kind == "ref":
            out.append(f"    {f} = {p.native}();")
        elif p.kind == "cont":
            out.append(f"    {f}.reset();")
        else:
            out.append(f"    {f}.clear();")
    if c.sup:
        out.append("    m_base.resetChain();")
    out += ["}", ""]

    # adoptBuilderValues and cascadeCreation
    out += [f"void {x}::Impl::adoptBuilderValues(const BuilderImpl& builder) {{"]
    if c.sup:
        out.append(f"    {c.base_impl}::adoptBuilderValues(builder.base());")
    late = [p for p in c.builder_fields if p.kind in ("ref", "refs", "attrmap")]
    if late:
        out.append("    const boost::dynamic_bitset<>& mask = builder.frameworkBuilder().getMask();")
        for p in late:
            f = f"m_{p.name}"
            if p.kind == "ref":
                out.append(f"    if (mask.test({p.index})) set{p.cap}(builder.{f});")
            elif p.kind == "refs":
                out.append(f"    if (mask.test({p.index}))\n        for (const {p.native}& element : builder.{f}) {f}.add(element);")
            else:
                out.append(f"    if (mask.test({p.index}))\n        for (const {p.native}& value : builder.{f})\n"
                           f"            {f}.insert(value, qe::zero::CollisionResolution::KEEP_EXISTING);")
    out += ["}", ""]
    out += [f"void {x}::Impl::cascadeCreation(BuilderImpl& builder) {{"]
    kids = [p for p in c.builder_fields if p.kind in ("cont", "conts", "map")]
    if kids:
        out.append("    const boost::dynamic_bitset<>& mask = builder.frameworkBuilder().getMask();")
        for p in kids:
            f = f"m_{p.name}"
            if p.kind == "cont":
                out.append(f"    if (mask.test({p.index})) set{p.cap}(builder.get{p.cap}());")
            else:
                out += [f"    if (mask.test({p.index})) {{", f"        {f}.reserve({f}.size() + builder.{f}.size());",
                        f"        for (const std::unique_ptr<qe::zero::ModelElement::Builder>& child : builder.{f})",
                        f"            if (child) {f}.add(detail::createChild(builder.frameworkBuilder(), *child));", "    }"]
    if c.sup:
        out.append(f"    {c.base_impl}::cascadeCreation(builder.base());")
    out += ["}", ""]

    if not c.abstract:
        base = f"{x}::Impl::BuilderBase<{x}::Builder>"
        out += [f"{x}::Builder::Builder() : {base}({c.n + 1}) {{}}", "",
                f"{x}::Builder::Builder(const qe::zero::Model& model) : {base}(model, {c.n + 1}) {{}}", "",
                f"{x}::Builder::~Builder() = default;", "",
                f"qe::zero::meta::Class {x}::Builder::getMetaClass() const {{ return detail::schema().{c.member}; }}", ""]
        for arg in ("const qe::zero::Value& value", "std::unique_ptr<qe::zero::ModelElement::Builder>& child"):
            name = arg.split()[-1].lstrip("&")
            out += [f"int {x}::Builder::setOrAdd(const qe::zero::meta::Property& property, {arg}) {{",
                    f"    const int index = level{x}().setOrAddChain(property, {name});",
                    f"    if (index < 0) return qe::zero::ModelElement::Builder::setOrAdd(property, {name});",
                    "    getMask().set(static_cast<std::size_t>(index));", "    return index;", "}", ""]
        out += [f"bool {x}::Builder::reset() {{", f"    level{x}().resetChain();",
                "    getMask().reset();", "    return true;", "}", ""]
        out += [f"qe::zero::ModelElement {x}::Builder::doCreate(bool flag, const boost::uuids::uuid& uuid) {{",
                f"    {x}::Impl::BuilderImpl& level = level{x}();",
                "    return createFromBuilder(",
                "        flag,",
                "        [&] {",
                f"            {X} element(new {X}::Impl(level, uuid));",
                "            element.impl()->adoptBuilderValues(level);",
                "            return element;",
                "        },",
                "        [&](const qe::zero::ModelElement& element) {",
                f"            static_cast<{X}::Impl*>(element.impl())->cascadeCreation(level);",
                "        });", "}", ""]

    # Constrainables
    members = constrainable_members(c)
    inits = [f"{c.base_constrainables}(query, metaClass, mode)"] + \
            [f"{p.name}(detail::schema().{p.member}, attachment())" for p in members]
    out += [f"{x}::Constrainables::Constrainables(qe::zero::query::AbstractQuery& query, const qe::zero::meta::Class& metaClass,",
            "                                 qe::zero::query::SearchClassMatchMode mode)",
            "    : " + ",\n      ".join(inits) + " {}", "",
            f"{x}::Constrainables::Constrainables(const qe::zero::query::QueryContext& context)",
            f"    : Constrainables(*context.first, {x}::metaClass(), context.second) {{}}", ""]
    return out


def referenced_classes(s, c):
    names = set()
    for p in c.props:
        if p.type_kind == "class":
            names.add(p.type)
        if p.opposite:
            names.add(p.opposite.owner.name)
    for o in c.ops:
        if o["result_type_kind"] == "class":
            names.add(o["result_type"])
        for a in o["arguments"]:
            if a["type_kind"] == "class":
                names.add(a["type"])
    for o, _ in c.key_owners():
        names.add(o.name)
    names.discard(c.name)
    return sorted(names)


def gen_class_source(s, c):
    includes = [hdr(c.name)] + [hdr(n) for n in referenced_classes(s, c)] + \
               ["<memory>", "<utility>", "<vector>", "<boost/dynamic_bitset.hpp>", q("fl/messages.hpp"),
                q("qe0/Collections.hpp"), q("qe0/Exceptions.hpp"), q("qe0/Model.hpp"), q("qe0/Transaction.hpp"),
                q("velmark/data/ElementSupport.hpp"), hdr("MetaPackageVelmark_data")]
    body = ["namespace velmark::data {", ""]
    body += gen_impl_core(s, c)
    body += gen_setters(s, c)
    body += gen_reflection(s, c)
    body += gen_inverse(s, c)
    body += gen_invalidate_only(c)
    body += gen_storage(s, c)
    body += gen_builder(s, c)
    body += ["}  // namespace velmark::data"]
    return source(s, includes, join(body))


# ---------------------------------------------------------------------------
# The datatype serializer
# ---------------------------------------------------------------------------

def gen_serializer_header(s, d):
    cls = d.row["serializer"].split("::")[-1]
    body = ["namespace velmark::data {", "",
            f"// The framework's serializer of the datatype \"velmark.data.{d.name}\": values of the",
            "// datatype, property access by meta-object, and unmanaged collections of records.",
            f"class VELMARK_API {cls} : public qe::zero::meta::DatatypeSerializer {{", "public:",
            f"    ~{cls}() override;",
            "    qe::zero::Value getPropertyValue(const qe::zero::Value& value, const qe::zero::meta::Property& property) const override;",
            "    qe::zero::Value setPropertyValue(const qe::zero::Value& value, const qe::zero::meta::Property& property,",
            "                                     const qe::zero::Value& newValue) const override;",
            "    qe::zero::Value createEmptyOptionalValue() const override;",
            "    qe::zero::Value createDefaultValue() const override;",
            "    qe::zero::Value combineAsUnmanagedSequenceValue(const qe::zero::meta::Type& type,",
            "                                                    const std::vector<qe::zero::Value>& values) const override;",
            "    qe::zero::Value combineAsUnmanagedSetValue(const qe::zero::meta::Type& type,",
            "                                               const std::vector<qe::zero::Value>& values) const override;",
            "",
            "    // One property of a record; \"NoSuchProperty\" for a property of another type.",
            f"    static qe::zero::Value doGetPropertyValue(const {d.name}& record, const qe::zero::meta::Property& property);",
            f"    static void doSetPropertyValue({d.name}& record, const qe::zero::meta::Property& property,",
            "                                   const qe::zero::Value& newValue);",
            "};", "", "}  // namespace velmark::data"]
    return header(s, ["<vector>", q("qe0/Value.hpp"), q("qe0/meta/Serializers.hpp"), q("velmark/export.hpp"),
                      hdr(d.name)], join(body))


def gen_serializer_source(s, d):
    cls = d.row["serializer"].split("::")[-1]
    D = d.name
    dt = f"detail::schema().dt_{D}"
    body = ["namespace velmark::data {", "",
            "namespace {",
            "[[noreturn]] void noSuchProperty(const qe::zero::meta::Property& property) {",
            "    qe::zero::reportException<qe0::messages::NoSuchProperty>(property ? property->getName() : std::u16string(),",
            f"                                                              {dt}->getQualifiedName());",
            "}", "}  // namespace", "",
            f"{cls}::~{cls}() = default;", "",
            f"qe::zero::Value {cls}::doGetPropertyValue(const {D}& record, const qe::zero::meta::Property& property) {{",
            "    const MetaPackageVelmark_data& s = detail::schema();"]
    for p in d.props:
        body.append(f"    if (property == s.{p.member}) return qe::zero::Value::createPrimitiveValue(record.get{p.cap}());")
    body += ["    noSuchProperty(property);", "}", "",
             f"void {cls}::doSetPropertyValue({D}& record, const qe::zero::meta::Property& property,",
             "                                 const qe::zero::Value& newValue) {",
             "    const MetaPackageVelmark_data& s = detail::schema();"]
    for p in d.props:
        body += [f"    if (property == s.{p.member}) {{",
                 f"        record.set{p.cap}(detail::readValue<{p.native}>(newValue, property));", "        return;", "    }"]
    body += ["    noSuchProperty(property);", "}", "",
             f"qe::zero::Value {cls}::getPropertyValue(const qe::zero::Value& value, const qe::zero::meta::Property& property) const {{",
             f"    return doGetPropertyValue(value.getDatatype<{D}>(), property);", "}", "",
             f"qe::zero::Value {cls}::setPropertyValue(const qe::zero::Value& value, const qe::zero::meta::Property& property,",
             "                                       const qe::zero::Value& newValue) const {",
             f"    {D} copy = value.getDatatype<{D}>();", "    doSetPropertyValue(copy, property, newValue);",
             f"    return qe::zero::Value::createDatatypeValue({dt}, std::move(copy));", "}", "",
             f"qe::zero::Value {cls}::createEmptyOptionalValue() const {{ return qe::zero::Value::createEmptyValue({dt}); }}", "",
             f"qe::zero::Value {cls}::createDefaultValue() const {{ return qe::zero::Value::createDatatypeValue({dt}, {D}()); }}", "",
             f"qe::zero::Value {cls}::combineAsUnmanagedSequenceValue(const qe::zero::meta::Type& type,",
             "                                                        const std::vector<qe::zero::Value>& values) const {",
             "    std::vector<qe::zero::Value> records;", "    records.reserve(values.size());",
             "    for (const qe::zero::Value& v : values)",
             f"        records.push_back(qe::zero::Value::createDatatypeValue({dt}, v.getDatatype<{D}>()));",
             "    return qe::zero::Value::createSequenceValue(std::move(records), type);", "}", "",
             f"qe::zero::Value {cls}::combineAsUnmanagedSetValue(const qe::zero::meta::Type& type,",
             "                                                   const std::vector<qe::zero::Value>& values) const {",
             f"    std::set<{D}> ordered;", "    for (const qe::zero::Value& v : values)",
             f"        ordered.insert(v.getDatatype<{D}>());",
             "    std::vector<qe::zero::Value> records;", "    records.reserve(ordered.size());",
             f"    for (const {D}& record : ordered) records.push_back(qe::zero::Value::createDatatypeValue({dt}, record));",
             "    return qe::zero::Value::createSetValue(std::move(records), type);", "}", "",
             "}  // namespace velmark::data"]
    return source(s, [hdr(cls), "<set>", "<string>", "<utility>", q("fl/messages.hpp"), q("qe0/Exceptions.hpp"),
                      q("velmark/data/ElementSupport.hpp"), hdr("MetaPackageVelmark_data")], join(body))


# ---------------------------------------------------------------------------
# The schema object
# ---------------------------------------------------------------------------

def gen_schema_header(s):
    order = s.creation_order()
    members = [f"    qe::zero::meta::{t} {m};  // {pos}" for pos, t, m in order]
    body = ["namespace velmark::data {", "",
            "// The dictionary's meta-model in the framework's meta registry: built, linked and",
            "// registered on first use, then kept for the life of the process. Every element",
            "// class reaches its meta-objects through the handles below, never by name.",
            "class VELMARK_API MetaPackageVelmark_data : public qe::zero::meta::AbstractMetaPackage {", "public:",
            f"    static constexpr std::size_t kHandleCount = {len(order)};", "",
            "    // The process-wide object, built by the first call. A failed build leaves no",
            "    // object behind; the next call builds again.",
            "    static const MetaPackageVelmark_data& getInstance();", "",
            "    // Builds and registers the schema, replacing a registration of the same root",
            "    // identifier left by an earlier build; on failure nothing of it stays registered.",
            "    MetaPackageVelmark_data();",
            "    MetaPackageVelmark_data(const MetaPackageVelmark_data&) = delete;",
            "    MetaPackageVelmark_data& operator=(const MetaPackageVelmark_data&) = delete;", "",
            "    // The handle at a position of the creation order; an empty handle past the end.",
            "    const qe::zero::meta::Object& at(std::size_t position) const noexcept;", "",
            "    // The handles, in creation order."] + members + [
            "", "private:",
            "    void initialize();",
            "    void instantiate_velmark(qe::zero::meta::MetaRegistry* registry);",
            "    void instantiate_velmark_data(qe::zero::meta::MetaRegistry* registry);",
            "    void weave_velmark(qe::zero::meta::MetaRegistry* registry, qe::zero::meta::PropertySerializerRegistry* serializers);",
            "    void weave_velmark_data(qe::zero::meta::MetaRegistry* registry, qe::zero::meta::PropertySerializerRegistry* serializers);",
            "};", "", "}  // namespace velmark::data"]
    return header(s, ["<cstddef>", q("qe0/meta/Meta.hpp"), q("qe0/meta/MetaRegistry.hpp"), q("velmark/export.hpp")],
                  join(body))


def prop_flags(p):
    r = p.row
    out = []
    for key, setter in (("derived", "setIsDerived"), ("read_only", "setIsReadOnly"), ("ozal_hidden", "setIsOzalHidden"),
                        ("ordered", "setIsOrdered"), ("unique", "setIsUnique"), ("transient", "setIsTransient")):
        if r[key]:
            out.append(f"{setter}(true)")
    return out


def gen_instantiate(s):
    out = ["void MetaPackageVelmark_data::instantiate_velmark(qe::zero::meta::MetaRegistry* registry) {",
           "    std::lock_guard<std::recursive_mutex> lock(registry->getMutex());",
           "    const qe::zero::Model model = registry->getModel();",
           "    const qe::zero::Model::Thawer thawer = registry->getFreezer().thaw();",
           f"    pkg_velmark = createPackage(u\"velmark\", std::u16string(kRootUri) + {cpp_u16(s.t['PACKAGES'][1]['uri_suffix'])});",
           "}", "",
           "void MetaPackageVelmark_data::instantiate_velmark_data(qe::zero::meta::MetaRegistry* registry) {",
           "    std::lock_guard<std::recursive_mutex> lock(registry->getMutex());",
           "    const qe::zero::Model model = registry->getModel();",
           "    const qe::zero::Model::Thawer thawer = registry->getFreezer().thaw();",
           f"    pkg_data = createPackage(u\"data\", std::u16string(kRootUri) + {cpp_u16(s.t['PACKAGES'][2]['uri_suffix'])});"]
    for c in s.merged():
        is_dt = c.name in s.datatypes
        if is_dt:
            out.append(f"    dt_{c.name} = createDataType({cpp_u16(c.name)}, {cpp_str(c.row['qualified_name'])}, {cpp_str(c.row['identifier'])});")
        else:
            out.append(f"    {c.member} = createClass({cpp_u16(c.name)}, {cpp_str(c.row['qualified_name'])}, "
                       f"{'true' if c.abstract else 'false'}, {cpp_str(c.row['identifier'])});")
        if c.row["ozal_hidden"]:
            out.append(f"    {'dt_' if is_dt else 'cls_'}{c.name}->setIsOzalHidden(true);")
        for p in c.props:
            r = p.row
            out.append(f"    {p.member} = createProperty({cpp_u16(p.name)}, {VALUE_KIND[r['multiplicity']]}, "
                       f"{'true' if r['kind'] == 'containment' else 'false'}, {cpp_str(r['identifier'])});")
            for f in prop_flags(p):
                out.append(f"    {p.member}->{f};")
            if r["default_kind"] == "text":
                out.append(f"    {p.member}->setDefaultValue(std::u16string({cpp_u16(r['default'])}));")
            elif r["default_kind"] == "empty":
                out.append(f"    {p.member}->setDefaultValue(std::u16string());")
            if p.index is not None and not is_dt:
                out.append(f"    {p.member}->setPropertyIndex({p.index});")
        for o in c.ops:
            m = f"op_{c.name}_{o['name']}"
            out += [f"    {m} = createOperation({cpp_u16(o['name'])}, {uuid_bytes(o['identifier'])});",
                    f"    {m}->setIsAbstract({'true' if o['abstract'] else 'false'});",
                    f"    {m}->setIsStatic({'true' if o['static'] else 'false'});",
                    f"    {m}->setIsPublic(true);", f"    {m}->setIsEvent(false);"]
            for a in o["arguments"]:
                am = f"arg_{c.name}_{o['name']}_{a['name']}"
                out += [f"    {am} = createArgument({cpp_u16(a['name'])}, {uuid_bytes(a['identifier'])});",
                        f"    {am}->setIsInput(true);"]
    for p in s.t["PRIMITIVES"]:
        if p["handle_position"] is not None:
            n = p["name"]
            out += [f"    prim_{n} = qe::zero::meta::PrimitiveType::cast(registry->getType({cpp_str(n)}));",
                    f"    if (!prim_{n}) qe::zero::reportException<qe0::messages::NoSuchType>(std::string({cpp_str(n)}));"]
    for e in s.enums:
        out.append(f"    enum_{e['name']} = createEnum({cpp_u16(e['name'])}, {cpp_str(e['identifier'])});")
        for lit in e["literals"]:
            out.append(f"    lit_{e['name']}_{lit['name']} = createEnumLiteral({cpp_u16(lit['name'])}, {lit['value']}, "
                       f"{cpp_str(lit['identifier'])});")
    out += ["}", ""]
    return out


def type_handle(s, t, kind):
    if kind == "primitive":
        return f"prim{t}"
    if kind == "class":
        return f"cls_{t}"
    if kind == "datatype":
        return f"dt_{t}"
    return f"enum_{t}"


def gen_weave(s):
    out = ["void MetaPackageVelmark_data::weave_velmark(qe::zero::meta::MetaRegistry*, qe::zero::meta::PropertySerializerRegistry*) {",
           "    pkg_velmark->setParentPackage(pkg_root);", "}", "",
           "void MetaPackageVelmark_data::weave_velmark_data(qe::zero::meta::MetaRegistry* registry,",
           "                                                 qe::zero::meta::PropertySerializerRegistry* serializers) {",
           "    pkg_data->setParentPackage(pkg_velmark);"]
    used = sorted({p.type for c in s.merged() for p in c.props if p.type_kind == "primitive"} |
                  {o["result_type"] for c in s.class_list for o in c.ops if o["result_type_kind"] == "primitive"} |
                  {a["type"] for c in s.class_list for o in c.ops for a in o["arguments"] if a["type_kind"] == "primitive"})
    for t in used:
        out.append(f"    const qe::zero::meta::Type prim{t} = registry->getType({cpp_str(t)});")
    for c in s.merged():
        is_dt = c.name in s.datatypes
        h = ("dt_" if is_dt else "cls_") + c.name
        out.append(f"    {h}->setOwningPackage(pkg_data);")
        if not is_dt:
            sup = f"cls_{c.sup.name}" if c.sup else "qe::zero::ModelElement::metaClass()"
            out.append(f"    {h}->setSuperclass({sup});")
        for p in c.props:
            out += [f"    {p.member}->setOwningType({h});",
                    f"    {p.member}->setType({type_handle(s, p.type, p.type_kind)});"]
            if p.opposite:
                out.append(f"    {p.member}->setOpposite({p.opposite.member});")
            if p.row["qualified_by"]:
                out.append(f"    {p.member}->setQualifiedBy({p.key.member});")
            out.append(f"    {p.member}->setIsQualificationUnique(true);")
        for o in c.ops:
            m = f"op_{c.name}_{o['name']}"
            out.append(f"    {m}->setOwningType({h});")
            for a in o["arguments"]:
                am = f"arg_{c.name}_{o['name']}_{a['name']}"
                out += [f"    {am}->setType({type_handle(s, a['type'], a['type_kind'])});", f"    {am}->setOperation({m});",
                        f"    {am}->setLower({a['lower']});", f"    {am}->setUpper({a['upper']}u);"]
                if a["upper"] == UNBOUNDED:
                    out.append(f"    {am}->setIsOrdered(true);")
            if o["result_type"] is not None:
                out += [f"    {m}->setType({type_handle(s, o['result_type'], o['result_type_kind'])});",
                        f"    {m}->setLower({o['result_lower']});", f"    {m}->setUpper({o['result_upper']}u);"]
            if not o["static"]:
                inv = "ConstInvoker" if o["invoker_const"] else "Invoker"
                targs = ", ".join([s.result(o), c.q] + [s.arg_type(a) for a in o["arguments"]])
                out.append(f"    {m}->setInvoker(std::make_shared<qe::zero::meta::{inv}<{targs}>>({m}, &{c.q}::Impl::{o['name']}));")
        if is_dt:
            out += [f"    registry->registerType({h}, &detail::makeValueCollection<{c.q}>, nullptr);",
                    f"    registry->registerTypeNames({h}, {cpp_str(c.row['native_name'])}, {cpp_str(c.row['qualified_name'])}, \"\");",
                    f"    serializers->registerDatatypeSerializer({h}, std::make_unique<{c.row['serializer']}>());"]
        else:
            builder = "nullptr" if c.abstract else f"&detail::makeBuilder<{c.q}::Builder>"
            out += [f"    registry->registerType({h}, &detail::makeElementCollection<{c.q}>, {builder});",
                    f"    registry->registerTypeNames({h}, {cpp_str(c.row['native_name'])}, {cpp_str(c.row['qualified_name'])}, \"\");"]
            if not c.abstract:
                out.append(f"    {h}->setElementFactory(&detail::makeElement<{c.q}>);")
    out += ["    if (!qe::zero::meta::StandardTypes::integerMeta)",
            "        qe::zero::meta::StandardTypes::integerMeta = registry->getType(\"Integer\");"]
    for e in s.enums:
        h = f"enum_{e['name']}"
        n = NS + e["name"]
        out += [f"    {h}->setOwningPackage(pkg_data);", f"    {h}->setUnderlyingType(qe::zero::meta::StandardTypes::integerMeta);"]
        out += [f"    lit_{e['name']}_{lit['name']}->setParentEnum({h});" for lit in e["literals"]]
        out += [f"    registry->registerType({h}, &detail::makeValueCollection<{n}>, nullptr);",
                f"    registry->registerTypeNames({h}, {cpp_str(e['native_name'])}, {cpp_str(e['qualified_name'])}, \"\");"]
        for ser in s.t["ENUMERATION_SERIALIZERS"]:
            out.append(f"    serializers->registerPropertySerializer({h}, std::make_unique<{ser['serializer']}<{n}>>({h}), "
                       f"{cpp_str(ser['format_key'])});")
    out += ["}", ""]
    return out


def gen_schema_source(s):
    root = s.t["PACKAGES"][0]
    order = s.creation_order()
    body = ["namespace velmark::data {", "", "namespace {",
            f"const boost::uuids::uuid kRootIdentifier = {uuid_bytes(root['identifier'])};",
            "// Constant-initialised, so the schema object is whole even when it is first",
            "// asked for from another source file's static initialisation.",
            f"constexpr char16_t kRootUri[] = {cpp_u16(s.t['SCHEMA_HOST'] + s.t['ROOT_URI_PATH'])};",
            "}  // namespace", "",
            "const MetaPackageVelmark_data& MetaPackageVelmark_data::getInstance() {",
            "    // A throwing constructor abandons the guard, so the next call builds again.",
            "    static const MetaPackageVelmark_data* const instance = new MetaPackageVelmark_data();",
            "    return *instance;", "}", "",
            "MetaPackageVelmark_data::MetaPackageVelmark_data() { initialize(); }", "",
            "const qe::zero::meta::Object& MetaPackageVelmark_data::at(std::size_t position) const noexcept {",
            "    static const qe::zero::meta::Object none;", "    switch (position) {"]
    body += [f"    case {pos}: return {m};" for pos, _, m in order]
    body += ["    default: return none;", "    }", "}", "",
             "void MetaPackageVelmark_data::initialize() {",
             "    qe::zero::meta::MetaRegistry& registry = getRegistry();",
             "    std::lock_guard<std::recursive_mutex> lock(registry.getMutex());",
             "    const qe::zero::Model model = registry.getModel();",
             "    const qe::zero::Model::Thawer thawer = registry.getFreezer().thaw();",
             "    qe::zero::meta::PropertySerializerRegistry& serializers = qe::zero::meta::PropertySerializerRegistry::getInstance();",
             "    {",
             "        const qe::zero::meta::Package earlier = qe::zero::meta::Package::fromElement(model->findElement(kRootIdentifier, 1));",
             "        if (earlier) {",
             "            qe::zero::Transaction removal = model->beginTransaction(true);",
             "            registry.unregisterRootPackage(earlier);",
             "            earlier->destroy();",
             "            removal.commit();",
             "        }",
             "    }",
             "    qe::zero::Transaction build = model->beginTransaction(true);",
             "    pkg_root = qe::zero::meta::Package::create(model, kRootIdentifier);",
             "    pkg_root->setName(std::u16string());",
             "    pkg_root->setUri(kRootUri);",
             "    instantiate_velmark(&registry);", "    instantiate_velmark_data(&registry);",
             "    weave_velmark(&registry, &serializers);", "    weave_velmark_data(&registry, &serializers);",
             "    build.commit();", "    registry.registerRootPackage(pkg_root);", "}", ""]
    body += gen_instantiate(s)
    body += ["}  // namespace velmark::data"]
    includes = [hdr("MetaPackageVelmark_data"), "<mutex>", "<string>", "<boost/uuid/uuid.hpp>",
                q("fl/messages.hpp"), q("qe0/Exceptions.hpp"), q("qe0/Model.hpp"), q("qe0/Transaction.hpp")]
    return source(s, includes, join(body))


def gen_weave_source(s):
    """The weave step apart from the rest: it alone needs every class (invokers, factories)."""
    body = ["namespace velmark::data {", ""] + gen_weave(s) + ["}  // namespace velmark::data"]
    includes = [hdr("MetaPackageVelmark_data"), "<memory>", q("qe0/meta/Invoker.hpp"), q("qe0/meta/Serializers.hpp"),
                q("velmark/data/ElementSupport.hpp")]
    includes += [hdr(c.name) for c in s.class_list]
    includes += [hdr(d.row["serializer"].split("::")[-1]) for d in s.datatype_list]
    return source(s, includes, join(body))


# ---------------------------------------------------------------------------
# Driver
# ---------------------------------------------------------------------------

def outputs(s):
    """Every generated file: (relative path, producer)."""
    inc = "include/velmark/data/"
    out = [(inc + "Enumerations.hpp", lambda: gen_enumerations(s)),
           (inc + "Handles.hpp", lambda: gen_handles(s)),
           (inc + "MetaPackageVelmark_data.hpp", lambda: gen_schema_header(s)),
           ("src/MetaPackageVelmark_data.gen.cpp", lambda: gen_schema_source(s)),
           ("src/MetaPackageVelmark_data_weave.gen.cpp", lambda: gen_weave_source(s))]
    for c in s.class_list:
        out.append((inc + f"{c.name}.hpp", lambda c=c: gen_class_header(s, c)))
        out.append((f"src/{c.name}.gen.cpp", lambda c=c: gen_class_source(s, c)))
    for d in s.datatype_list:
        cls = d.row["serializer"].split("::")[-1]
        out.append((inc + f"{cls}.hpp", lambda d=d: gen_serializer_header(s, d)))
        out.append((f"src/{cls}.gen.cpp", lambda d=d: gen_serializer_source(s, d)))
    out += velmark_gen_binding_enums.outputs(s, header, source, q)
    out += velmark_gen_binding.outputs(s, banner(s))
    return out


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


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] != "--list"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    table_path, outdir = argv[1], argv[2]
    try:
        table = load_table(table_path)
    except (OSError, SyntaxError, TableError) as e:
        print(f"velmark_gen: {e}", file=sys.stderr)
        return 1
    errors = Checker(table).run()
    if errors:
        for e in errors:
            print(f"velmark_gen: {e}", file=sys.stderr)
        return 1
    s = Schema(table, "schema/" + os.path.basename(table_path))
    files = outputs(s)
    if len(argv) == 4:
        for rel, _ in files:
            print(os.path.join(outdir, rel))
        return 0
    changed = sum(write_if_changed(os.path.join(outdir, rel), make()) for rel, make in files)
    print(f"velmark_gen: {len(files)} files, {changed} rewritten")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
