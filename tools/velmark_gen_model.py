"""The schema table read as classes, properties and operations, with the facts
the templates share (superclass chain, stored count, field groups, kinds of
properties, creation order) computed once."""

import functools

from velmark_gen_common import BY_VALUE, PROFILE, UNBOUNDED, cap, cpp_str, cpp_u16, low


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
    def key(self):
        """The key property of a keyed property (on the element or value type)."""
        t = self.s.classes.get(self.type) or self.s.datatypes[self.type]
        return next(p for p in t.props if p.name == self.row["qualified_by"])

    @property
    def key_function(self):
        """A keyed primitive value's key: the hand-written static X::Impl function that
        qualified_by names, from the value to its StdString key; None for other properties."""
        if self.kind == "attrmap" and self.type_kind == "primitive":
            return self.row["qualified_by"]
        return None

    @property
    def key_native(self):
        return self.s.native("StdString", "primitive") if self.key_function else self.key.native

    @property
    def collection(self):
        n = self.native
        if self.kind in ("refs", "conts"):
            assert self.row["ordered"], f"{self.member}: unordered collections are not generated"
            return f"qe::zero::ElementSequence<{n}>"
        if self.kind == "map":
            return f"qe::zero::ElementMap<{self.key.native}, {n}>"
        if self.kind == "attrmap":
            return f"qe::zero::PrimitiveMap<{self.key_native}, {n}>"
        if self.kind == "attrs":
            return f"qe::zero::Primitive{'Sequence' if self.row['ordered'] and not self.row['unique'] else 'Set'}<{n}>"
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

    def values(self, **more):
        """The property's names for a template: $P, $name, $f (its field), $n (native type),
        $param, $member, $index, $default."""
        return dict(P=self.cap, name=self.name, f=f"m_{self.name}", n=self.native, param=self.param,
                    member=self.member, index=self.index, default=self.default_literal(), **more)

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

    @functools.cached_property
    def accessor_props(self):
        """Stored properties of the chain, root first, that have a static query accessor on the handle."""
        return [p for k in self.chain for p in k.stored if p.kind not in ("attrmap", "attrs")]

    @property
    def base_handle(self):
        return PROFILE["nsq"] + self.sup.name if self.sup else "qe::zero::ModelElement"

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
        return PROFILE["nsq"] + self.name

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
            return {"single": "attr", "many": "attrs"}.get(r["multiplicity"], "attrmap")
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
                if p.kind in ("ref", "cont", "refs", "conts", "map", "owner", "attrmap", "attrs"):
                    assert not p.hooked, f"{p.member}: hooks on element properties are not generated"
                if p.kind == "ref":
                    assert p.opposite is None, f"{p.member}: single references with an opposite are not generated"
                if p.kind == "derived":
                    assert p.row["multiplicity"] == "single", f"{p.member}: many-valued derived properties"

    # ---- types ----

    def native(self, t, kind):
        if kind == "primitive":
            return self.prims[t]["native"]
        if kind == "class" and t in PROFILE["foreign"]:
            return PROFILE["foreign"][t]["native"]
        return PROFILE["nsq"] + t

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
        out = [(0, "Package", "pkg_root")] + ([(1, "Package", f"pkg_{PROFILE['outer']}")] if PROFILE["outer"] else [])
        out.append((len(out), "Package", f"pkg_{PROFILE['inner']}"))
        pos = len(out)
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
