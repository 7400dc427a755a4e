"""The builders (X::Impl::BuilderImpl, BuilderBase, X::Builder) and the change
records (X::Impl::Storage) of each element class: their declarations in X.hpp
and their definitions in X.gen.cpp."""

from velmark_gen_common import block, literal_guard, text_guard
from velmark_gen_reflection import value_of

# ---------------------------------------------------------------------------
# X::Impl::Storage
# ---------------------------------------------------------------------------

STORAGE_DECL = """\
// Values of $x's own stored properties from before the current transaction;
// a collection is kept only when it was recorded non-empty.
class ${api}$x::Impl::Storage : public $base {
public:
    using $base::Storage;
    ~Storage() override;
$overrides
$fields
};
"""

STORAGE_OVERRIDES = """\
    void revertUnchanged(const qe::zero::ModelElement::Impl& element) override;
    qe::zero::Value getOldValue(const qe::zero::meta::Property& property,
                                qe::zero::ModelElement::Impl::ReflectionPrivateTag tag) const override;
"""

STORAGE_FIELDS = """\

private:
    friend class $q::Impl;
$fields
"""

# The recorded value of an own field, by kind of property.
STORAGE_FIELD = {
    "attr": "    $n $f = $default;",
    "ref": "    $n $f;",
    "cont": "    $n $f;",
    "attrmap": "    mutable std::unique_ptr<qe::zero::AbstractPrimitiveCollection> $f;",
    "refs": "    mutable std::unique_ptr<qe::zero::AbstractElementCollection> $f;",
    "conts": "    mutable std::unique_ptr<qe::zero::AbstractElementCollection> $f;",
    "map": "    mutable std::unique_ptr<qe::zero::AbstractElementCollection> $f;",
}
STORAGE_FIELD["attrs"] = STORAGE_FIELD["attrmap"]

STORAGE_DEFS = """\
void $x::Impl::copyValue(qe::zero::ModelElement::Impl::Storage& storage, std::uint32_t index) const {
    Storage& record = static_cast<Storage&>(storage);
    switch (index) {
$copies
    default: break;
    }
    $base_impl::copyValue(storage, index);
}

void $x::Impl::copyStateFromStorage(const qe::zero::ModelElement::Impl::Storage& storage) {
    const Storage& record = static_cast<const Storage&>(storage);
$restores
    $base_impl::copyStateFromStorage(storage);
}

void $x::Impl::Storage::revertUnchanged(const qe::zero::ModelElement::Impl& element) {
    const Impl& current = static_cast<const Impl&>(element);
$reverts
    $base_storage::revertUnchanged(element);
}

qe::zero::Value $x::Impl::Storage::getOldValue(const qe::zero::meta::Property& property,
                                            qe::zero::ModelElement::Impl::ReflectionPrivateTag tag) const {
    const ${schema_cls}& s = detail::schema();
$old_values
    return $base_storage::getOldValue(property, tag);
}
"""

# copyValue: the current value into the record, by kind.
COPY_VALUE = {
    "attr": "    case $index: record.$f = $f; return;",
    "ref": "    case $index: record.$f = $f; return;",
    "cont": "    case $index: record.$f = $f; return;",
    "attrmap": "    case $index: if (!$f.empty()) record.$f = $f.createDetachedCopy(); return;",
    "refs": "    case $index: record.$f = detail::recordCollection($f); return;",
    "conts": "    case $index: record.$f = detail::recordCollection($f); return;",
    "map": "    case $index: record.$f = detail::recordCollection($f); return;",
    "owner": "    case $index: record.setOldContainer(container(), containmentFeature()); return;",
}
COPY_VALUE["attrs"] = COPY_VALUE["attrmap"]

# copyStateFromStorage: the recorded value back into the field, by kind.
RESTORE = {
    "attr": "    if (record.hasMark($index)) $f = record.$f;",
    "ref": "    if (record.hasMark($index)) $f = record.$f;",
    "cont": "    if (record.hasMark($index)) $f = record.$f;",
    "attrmap": "    if (record.hasMark($index)) $f.copyValuesFrom(record.$f.get());",
    "refs": "    if (record.hasMark($index)) _basicCopyValues($f, record.$f.get());",
    "conts": "    if (record.hasMark($index)) _basicCopyValues($f, record.$f.get());",
    "map": "    if (record.hasMark($index)) _basicCopyValues($f, record.$f.get());",
}
RESTORE["attrs"] = RESTORE["attrmap"]

# revertUnchanged: a mark is dropped when the value came back to the recorded one.
REVERT = {
    "attr": "    if (hasMark($index) && $f == current.$f) clearMark($index);",
    "ref": "    if (hasMark($index) && $f == current.$f) clearMark($index);",
    "cont": "    if (hasMark($index) && $f == current.$f) clearMark($index);",
    "attrmap": "    if (hasMark($index) && !$f && current.$f.empty()) clearMark($index);",
    "refs": "    if (hasMark($index) && detail::unchangedCollection($f.get(), current.$f)) clearMark($index);",
    "conts": "    if (hasMark($index) && detail::unchangedCollection($f.get(), current.$f)) clearMark($index);",
    "map": "    if (hasMark($index) && detail::unchangedMap($f.get(), current.$f)) clearMark($index);",
    "owner": """\
    if (hasMark($index) && hasOldContainer() && getOldContainer() == current.container() &&
                             getOldContainmentProperty() == current.containmentFeature()) clearMark($index);""",
}
REVERT["attrs"] = REVERT["attrmap"]

OLD_SINGLE = "    if (property == s.$member && hasMark($index)) return $value;"

OLD_KEYED_VALUES = """\
    if (property == s.$member && hasMark($index)) {
        if (!$f) $f = std::make_unique<$collection>(nullptr, property,
            []($n const& value) { return value.get$key(); });
        return qe::zero::Value::createCollectionValue(*$f);
    }"""

OLD_VALUES = """\
    if (property == s.$member && hasMark($index)) {
        if (!$f) $f = $make;
        return qe::zero::Value::createCollectionValue(*$f);
    }"""

OLD_COLLECTION = """\
    if (property == s.$member && hasMark($index)) {
        if (!$f) $f = $make;
        $f->settle();
        return qe::zero::Value::createCollectionValue(*$f);
    }"""

OLD_OWNER = """\
    if (property == s.$member && hasMark($index)) {
        if (getOldContainmentProperty() == s.$opposite)
            return detail::elementValue(getOldContainer(), s.cls_$type);
        return qe::zero::Value::createEmptyElementValue(s.cls_$type);
    }"""


def storage_decl(c):
    return block(STORAGE_DECL, x=c.name, base=c.base_storage,
                 overrides=block(STORAGE_OVERRIDES) if c.fields or c.owner_prop else [],
                 fields=block(STORAGE_FIELDS, q=c.q, fields=per_property(STORAGE_FIELD, c.fields)) if c.fields else [])


def old_value(p):
    """getOldValue's answer for one property: the recorded value, else a collection made empty."""
    v = p.values()
    if p.kind in ("attr", "ref", "cont"):
        return block(OLD_SINGLE, value=value_of(p, v["f"]), **v)
    if p.kind == "attrs":
        return block(OLD_VALUES, make=f"std::make_unique<{p.collection}>(nullptr, property)", **v)
    if p.key_function:
        return block(OLD_VALUES, make=f"std::make_unique<{p.collection}>(nullptr, property, &Impl::{p.key_function})", **v)
    if p.kind == "attrmap":
        return block(OLD_KEYED_VALUES, collection=p.collection, key=p.key.cap, **v)
    if p.kind == "map":
        make = (f"std::make_unique<{p.collection}>(nullptr, property,\n"
                f"            []({p.native}::Impl const& element) {{ return element.get{p.key.cap}(); }})")
        return block(OLD_COLLECTION, make=make, **v)
    if p.many_element:
        opp = f", s.{p.opposite.member}" if p.opposite else ""
        make = f"std::make_unique<{p.collection}>(nullptr, property, {'true' if p.row['unique'] else 'false'}{opp})"
        return block(OLD_COLLECTION, make=make, **v)
    return block(OLD_OWNER, opposite=p.opposite.member, type=p.type, **v)


def per_property(table, props):
    """One line (or lines) per property from a table of templates by kind."""
    return [line for p in props for line in block(table[p.kind], **p.values())]


def gen_storage(s, c):
    if not c.stored:
        return []
    return block(STORAGE_DEFS, x=c.name, base_impl=c.base_impl, base_storage=c.base_storage,
                 copies=per_property(COPY_VALUE, c.stored), restores=per_property(RESTORE, c.fields),
                 reverts=per_property(REVERT, c.stored),
                 old_values=[line for p in c.stored for line in old_value(p)]) + [""]


# ---------------------------------------------------------------------------
# X::Impl::BuilderImpl, X::Impl::BuilderBase<B>, X::Builder: declarations
# ---------------------------------------------------------------------------

BUILDER_IMPL_DECL = """\
// $x's level of a builder: the values and nested builders given for its own properties.
class ${api}$x::Impl::BuilderImpl {
public:
$ctor
    BuilderImpl(const BuilderImpl&) = delete;
    BuilderImpl& operator=(const BuilderImpl&) = delete;
    ~BuilderImpl();

$access
    // This level's answer: the stored index of an own property taken, else -1.
    int doSetOrAdd(const qe::zero::meta::Property& property, const qe::zero::Value& value);
    int doSetOrAdd(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child);
    // This level, then the levels below it.
    int setOrAddChain(const qe::zero::meta::Property& property, const qe::zero::Value& value);
    int setOrAddChain(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child);
    // This level and the levels below it back to their defaults (texts keep their room).
    void resetChain();
$ops

private:
    friend class $q::Impl;
$link
$fields
};
"""

BUILDER_OPS = """\

    // Each doSet and doAdd marks the property's stored index in the builder.
$ops
"""

BUILDER_ROOT_LEVEL = {
    "ctor": "    explicit BuilderImpl(qe::zero::ModelElement::Builder& builder) noexcept : m_builder(builder) {}",
    "access": "    qe::zero::ModelElement::Builder& frameworkBuilder() const noexcept { return m_builder; }",
    "link": "    qe::zero::ModelElement::Builder& m_builder;",
}

BUILDER_DERIVED_LEVEL = {
    "ctor": "    explicit BuilderImpl($base_impl::BuilderImpl& base) noexcept : m_base(base) {}",
    "access": """\
    $base_impl::BuilderImpl& base() const noexcept { return m_base; }
    qe::zero::ModelElement::Builder& frameworkBuilder() const noexcept { return m_base.frameworkBuilder(); }""",
    "link": "    $base_impl::BuilderImpl& m_base;",
}

# A builder level's operations on one property, by kind.
BUILDER_OP_DECL = {
    "attr": """\
    void doSet$P($param value);
    $n get$P() const { return $f; }""",
    "attrmap": """\
    void doAdd$P(const $n& value);
    void doAdd$P(const std::vector<$n>& values);
    void doClear$P() { $f.clear(); }
    const std::vector<$n>& get$P() const { return $f; }""",
    "ref": """\
    void doSet$P(const $n& value);
    $n get$P() const { return $f; }""",
    "cont": """\
    void doSet$P(std::unique_ptr<qe::zero::ModelElement::Builder> child);
    // The child created from the nested builder within this builder's creation; empty without one.
    $n get$P() const;""",
    "refs": """\
    void doAdd$P(const $n& value);
    void doClear$P() { $f.clear(); }
    const std::vector<$n>& get$P() const { return $f; }""",
    "conts": """\
    void doAdd$P(std::unique_ptr<qe::zero::ModelElement::Builder> child);
    void doClear$P() { $f.clear(); }""",
    "map": """\
    void doAdd$P(std::unique_ptr<qe::zero::ModelElement::Builder> child);
    void doClear$P() { $f.clear(); }""",
}
BUILDER_OP_DECL["attrs"] = BUILDER_OP_DECL["attrmap"]

# The names of those operations that BuilderBase<B> makes public.
BUILDER_OP_NAMES = {
    "attr": ("doSet", "get"), "ref": ("doSet", "get"), "cont": ("doSet", "get"),
    "attrmap": ("doAdd", "doClear", "get"), "refs": ("doAdd", "doClear", "get"),
    "conts": ("doAdd", "doClear"), "map": ("doAdd", "doClear"),
}
BUILDER_OP_NAMES["attrs"] = BUILDER_OP_NAMES["attrmap"]

# A builder level's field of one property, by kind.
BUILDER_FIELD = {
    "attr": "    $n $f = $default;",
    "attrmap": "    std::vector<$n> $f;",
    "ref": "    $n $f;",
    "cont": "    std::unique_ptr<qe::zero::ModelElement::Builder> $f;",
    "refs": "    std::vector<$n> $f;",
    "conts": "    std::vector<std::unique_ptr<qe::zero::ModelElement::Builder>> $f;",
    "map": "    std::vector<std::unique_ptr<qe::zero::ModelElement::Builder>> $f;",
}
BUILDER_FIELD["attrs"] = BUILDER_FIELD["attrmap"]

BUILDER_BASE_DECL = """\
// The $x level of the concrete builder B.
template <class B>
class $x::Impl::BuilderBase : public $base, private $bi {
$using

protected:
$ctor
    $bi& level$x() noexcept { return *this; }
};
"""

BUILDER_BASE_ROOT_CTOR = """\
    explicit BuilderBase(std::size_t markCount) : $base(markCount), $bi(static_cast<$base&>(*this)) {}
    BuilderBase(const qe::zero::Model& model, std::size_t markCount)
        : $base(model, markCount), $bi(static_cast<$base&>(*this)) {}
"""

BUILDER_BASE_DERIVED_CTOR = """\
    template <class... A>
    explicit BuilderBase(A&&... args) : $base(std::forward<A>(args)...), $bi(this->level$sup()) {}
"""

BUILDER_DECL = """\
// Builder of "${qpkg}.$x": $marks marks, one per stored index.
class ${api}$x::Builder : public $x::Impl::BuilderBase<$x::Builder> {
public:
    Builder();
    explicit Builder(const qe::zero::Model& model);
    ~Builder() override;
    qe::zero::meta::Class getMetaClass() const override;
    int setOrAdd(const qe::zero::meta::Property& property, const qe::zero::Value& value) override;
    int setOrAdd(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child) override;
    bool reset() override;

protected:
    qe::zero::ModelElement doCreate(bool flag, const boost::uuids::uuid& uuid) override;
};
"""


def builder_impl_decl(s, c):
    level = {k: block(t, base_impl=c.base_impl) for k, t in (BUILDER_DERIVED_LEVEL if c.sup else BUILDER_ROOT_LEVEL).items()}
    ops = per_property(BUILDER_OP_DECL, c.builder_fields)
    return block(BUILDER_IMPL_DECL, x=c.name, q=c.q, ops=block(BUILDER_OPS, ops=ops) if ops else [],
                 fields=per_property(BUILDER_FIELD, c.builder_fields), **level)


def builder_base_decl(c):
    bi = f"{c.q}::Impl::BuilderImpl"
    names = [f"{verb}{p.cap}" for p in c.builder_fields for verb in BUILDER_OP_NAMES[p.kind]]
    using = ["public:"] + [f"    using {bi}::{n};" for n in names] if names else []
    if c.sup:
        base = f"{c.base_impl}::BuilderBase<B>"
        ctor = block(BUILDER_BASE_DERIVED_CTOR, base=base, bi=bi, sup=c.sup.name)
    else:
        base = "qe::zero::ModelElement::Builder"
        ctor = block(BUILDER_BASE_ROOT_CTOR, base=base, bi=bi)
    return block(BUILDER_BASE_DECL, x=c.name, base=base, bi=bi, using=using, ctor=ctor)


def builder_decl(c):
    return block(BUILDER_DECL, x=c.name, marks=c.n + 1)


# ---------------------------------------------------------------------------
# Builder definitions
# ---------------------------------------------------------------------------

# A builder level's operation definitions for one property, by kind; each marks the stored index.
BUILDER_OP_DEF = {
    "attr": """\
void $bi::doSet$P($param value) {
$guard
    $f = value;
    frameworkBuilder().getMask().set($index);
}
""",
    "attrmap": """\
void $bi::doAdd$P(const $n& value) {
    $f.push_back(value);
    frameworkBuilder().getMask().set($index);
}

void $bi::doAdd$P(const std::vector<$n>& values) {
    $f.insert($f.end(), values.begin(), values.end());
    frameworkBuilder().getMask().set($index);
}
""",
    "ref": """\
void $bi::doSet$P(const $n& value) {
    $f = value;
    frameworkBuilder().getMask().set($index);
}
""",
    "cont": """\
void $bi::doSet$P(std::unique_ptr<qe::zero::ModelElement::Builder> child) {
    $f = std::move(child);
    frameworkBuilder().getMask().set($index);
}

$n $bi::get$P() const {
    if (!$f) return $n();
    return qe::zero::handle_cast<$n>(detail::createChild(frameworkBuilder(), *$f));
}
""",
    "refs": """\
void $bi::doAdd$P(const $n& value) {
    $f.push_back(value);
    frameworkBuilder().getMask().set($index);
}
""",
    "conts": """\
void $bi::doAdd$P(std::unique_ptr<qe::zero::ModelElement::Builder> child) {
    $f.push_back(std::move(child));
    frameworkBuilder().getMask().set($index);
}
""",
}
BUILDER_OP_DEF["map"] = BUILDER_OP_DEF["conts"]
BUILDER_OP_DEF["attrs"] = BUILDER_OP_DEF["attrmap"]

# doSetOrAdd with a value: the operation that takes it, by kind.
TAKE_VALUE = {
    "attr": """\
    if (property == s.$member) {
        doSet$P(detail::readValue<$n>(value, property));
        return $index;
    }""",
    "ref": """\
    if (property == s.$member) {
        doSet$P(detail::readValue<$n>(value, property));
        return $index;
    }""",
    "refs": """\
    if (property == s.$member) {
        doAdd$P(detail::readValue<$n>(value, property));
        return $index;
    }""",
    "attrmap": """\
    if (property == s.$member) {
        value.checkCompatible(property->getType());
        doAdd$P(value.getDatatype<$n>());
        return $index;
    }""",
}
# Plain values, in a sequence or keyed by a key function, are read as single attributes are.
TAKE_VALUE["attrs"] = TAKE_VALUE["refs"]

TAKE_CHILD = """\
    if (property == s.$member && detail::acceptsChild(child, property)) {
        $verb$P(std::move(child));
        return $index;
    }"""

# resetChain: a builder field back to its default, by kind.
RESET = {
    "attr": "    $f = $default;",
    "ref": "    $f = $n();",
    "cont": "    $f.reset();",
    "attrmap": "    $f.clear();",
    "attrs": "    $f.clear();",
    "refs": "    $f.clear();",
    "conts": "    $f.clear();",
    "map": "    $f.clear();",
}

# adoptBuilderValues: values that need the element's handle, by kind.
ADOPT = {
    "ref": "    if (mask.test($index)) set$P(builder.$f);",
    "refs": """\
    if (mask.test($index))
        for (const $n& element : builder.$f) $f.add(element);""",
    "attrmap": """\
    if (mask.test($index))
        for (const $n& value : builder.$f)
            $f.insert(value, qe::zero::CollisionResolution::KEEP_EXISTING);""",
    "attrs": """\
    if (mask.test($index))
        for (const $n& value : builder.$f) $f.add(value);""",
}

# cascadeCreation: children made from nested builders, by kind.
CASCADE = {
    "cont": "    if (mask.test($index)) set$P(builder.get$P());",
    "conts": """\
    if (mask.test($index)) {
        $f.reserve($f.size() + builder.$f.size());
        for (const std::unique_ptr<qe::zero::ModelElement::Builder>& child : builder.$f)
            if (child) $f.add(detail::createChild(builder.frameworkBuilder(), *child));
    }""",
}
CASCADE["map"] = CASCADE["conts"]

BUILDER_LEVEL_DEFS = """\
$bi::~BuilderImpl() = default;

$ops
int $bi::doSetOrAdd(const qe::zero::meta::Property& property, const qe::zero::Value& value) {
$values
    return -1;
}

int $bi::doSetOrAdd(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child) {
$children
    return -1;
}

int $bi::setOrAddChain(const qe::zero::meta::Property& property, const qe::zero::Value& value) {
    const int index = doSetOrAdd(property, value);
    return index >= 0 ? index : $lower_value;
}

int $bi::setOrAddChain(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child) {
    const int index = doSetOrAdd(property, child);
    return index >= 0 ? index : $lower_child;
}

void $bi::resetChain() {
$resets
}

void $x::Impl::adoptBuilderValues(const BuilderImpl& builder) {
$adopt
}

void $x::Impl::cascadeCreation(BuilderImpl& builder) {
$cascade
}
"""

SCHEMA_LOCAL = "    const ${schema_cls}& s = detail::schema();"
MASK_LOCAL = "    const boost::dynamic_bitset<>& mask = builder.frameworkBuilder().getMask();"

CONCRETE_BUILDER_DEFS = """\
$x::Builder::Builder() : $x::Impl::BuilderBase<$x::Builder>($marks) {}

$x::Builder::Builder(const qe::zero::Model& model) : $x::Impl::BuilderBase<$x::Builder>(model, $marks) {}

$x::Builder::~Builder() = default;

qe::zero::meta::Class $x::Builder::getMetaClass() const { return detail::schema().$member; }

int $x::Builder::setOrAdd(const qe::zero::meta::Property& property, const qe::zero::Value& value) {
    const int index = level$x().setOrAddChain(property, value);
    if (index < 0) return qe::zero::ModelElement::Builder::setOrAdd(property, value);
    getMask().set(static_cast<std::size_t>(index));
    return index;
}

int $x::Builder::setOrAdd(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child) {
    const int index = level$x().setOrAddChain(property, child);
    if (index < 0) return qe::zero::ModelElement::Builder::setOrAdd(property, child);
    getMask().set(static_cast<std::size_t>(index));
    return index;
}

bool $x::Builder::reset() {
    level$x().resetChain();
    getMask().reset();
    return true;
}

qe::zero::ModelElement $x::Builder::doCreate(bool flag, const boost::uuids::uuid& uuid) {
    $x::Impl::BuilderImpl& level = level$x();
    return createFromBuilder(
        flag,
        [&] {
            $X element(new $X::Impl(level, uuid));
            element.impl()->adoptBuilderValues(level);
            return element;
        },
        [&](const qe::zero::ModelElement& element) {
            static_cast<$X::Impl*>(element.impl())->cascadeCreation(level);
        });
}
"""


def with_local(local, lines):
    """A body's lines behind the local they use, or nothing when there are none."""
    return [local] + lines if lines else []


def gen_builder(s, c):
    bi = f"{c.name}::Impl::BuilderImpl"
    fields = c.builder_fields
    ops = [line for p in fields
           for line in block(BUILDER_OP_DEF[p.kind], bi=bi,
                             guard=literal_guard(p) + text_guard(p, "frameworkBuilder().getMetaClass()"),
                             **p.values()) + [""]]
    values = [line for p in fields if p.kind in TAKE_VALUE
              for line in block(TAKE_VALUE["attrs" if p.key_function else p.kind], **p.values())]
    children = [line for p in fields if p.kind in CASCADE
                for line in block(TAKE_CHILD, verb="doSet" if p.kind == "cont" else "doAdd", **p.values())]
    resets = per_property(RESET, fields) + (["    m_base.resetChain();"] if c.sup else [])
    adopt = [f"    {c.base_impl}::adoptBuilderValues(builder.base());"] if c.sup else []
    adopt += with_local(MASK_LOCAL, per_property(ADOPT, [p for p in fields if p.kind in ADOPT]))
    cascade = with_local(MASK_LOCAL, per_property(CASCADE, [p for p in fields if p.kind in CASCADE]))
    cascade += [f"    {c.base_impl}::cascadeCreation(builder.base());"] if c.sup else []
    out = block(BUILDER_LEVEL_DEFS, x=c.name, bi=bi, ops=ops, values=with_local(block(SCHEMA_LOCAL)[0], values),
                children=with_local(block(SCHEMA_LOCAL)[0], children),
                lower_value="m_base.setOrAddChain(property, value)" if c.sup else "-1",
                lower_child="m_base.setOrAddChain(property, child)" if c.sup else "-1",
                resets=resets, adopt=adopt, cascade=cascade) + [""]
    if not c.abstract:
        out += block(CONCRETE_BUILDER_DEFS, x=c.name, X=c.q, marks=c.n + 1, member=c.member) + [""]
    return out
