"""The element classes: Enumerations.hpp, Handles.hpp, and per class its header
X.hpp and the generated half X.gen.cpp (constructors, accessors, setters, the
inverse ends of relations, query constrainables). The builder, storage and
reflection parts of those files come from their own modules."""

from velmark_gen_builders import builder_base_decl, builder_decl, builder_impl_decl, gen_builder, gen_storage, storage_decl
from velmark_gen_common import PROFILE, block, hdr, header, join, literal_guard, q, source, text_guard
from velmark_gen_reflection import gen_reflection


ENUMERATIONS = """\
namespace $ns {

$enums

}  // namespace $ns
"""

HANDLES = """\
namespace $ns {

$forward

$handles
}  // namespace $ns
"""

HANDLE = """\
// Handle of "${qpkg}.$x"$abstract: one counted pointer to an $x::Impl.
class ${api}$x : public $base {
public:
    class Impl;
    class Constrainables;
$builder
    using BuilderWrapper = qe::zero::BuilderWrapper<$x>;

    $x() noexcept = default;
    explicit $x(Impl* impl) noexcept;
    Impl* impl() const noexcept;
    // "InvalidHandle" when empty or destroyed.
    Impl* operator->() const;
$statics
};

"""

CREATE_DECL = """\
    // A new element with the schema defaults, in one transaction of `model`.
    static $X create(const qe::zero::Model& model, const boost::uuids::uuid& uuid = {});
"""


def gen_enumerations(s):
    enums = []
    for e in s.enums:
        lits = ", ".join(f"{lit['name']} = {lit['value']}" for lit in e["literals"])
        enums.append(f"enum class {e['name']} : std::int32_t {{ {lits} }};")
    return header(s, ["<cstdint>"], join(block(ENUMERATIONS, enums=enums)))


def handle_statics(s, c):
    """The static members of handle X: metaClass, create, query accessors, Uuid, static operations."""
    out = ["    static const qe::zero::meta::Class& metaClass();"]
    if not c.abstract:
        out += block(CREATE_DECL, X=c.q)
    out += [f"    static const {constrainable_type(p)}& {p.accessor}();" for p in c.accessor_props]
    out.append("    static const qe::zero::query::ConstrainableUuid& Uuid();")
    out += [f"    static {s.op_decl(o)};" for o in c.ops if o["static"]]
    return out


def constrainable_type(p):
    if p.kind in ("attr",):
        return f"qe::zero::query::ConstrainableWithAttachment<{p.native}>"
    return f"qe::zero::query::ConstrainableRelationWithAttachment<{p.native}>"


def gen_handles(s):
    order = sorted(s.class_list, key=lambda c: (len(c.chain), c.name.encode()))
    handles = [line for c in order
               for line in block(HANDLE, x=c.name, abstract=" (abstract)" if c.abstract else "", base=c.base_handle,
                                 builder=[] if c.abstract else ["    class Builder;"], statics=handle_statics(s, c))]
    body = block(HANDLES, forward=[f"class {c.name};" for c in s.class_list], handles=handles)
    # The query accessors name the types of single datatype attributes and of other tables' classes.
    named = sorted({p.type for c in s.class_list for p in c.accessor_props
                    if p.type_kind == "datatype" or p.type in PROFILE["foreign"]})
    return header(s, ["<string>", "<vector>", "<boost/uuid/uuid.hpp>", q("qe0/ModelElement.hpp"),
                      q("qe0/query/Query.hpp"), *PROFILE["export"], hdr("Enumerations"),
                      *[class_header(t) for t in named]], join(body))


IMPL_DECL = """\
class ${api}$x::Impl : public $base {
public:
    class Storage;
    class BuilderImpl;
    template <class B>
    class BuilderBase;

    // Every own field at the schema default, every collection empty.
    Impl(const qe::zero::Model& model, const boost::uuids::uuid& uuid);
    // The attributes from the builder levels; references, values and children follow
    // in adoptBuilderValues and cascadeCreation, once the element has a handle.
    Impl(const BuilderImpl& builder, const boost::uuids::uuid& uuid);
    ~Impl() override;

    $X This() const;

$framework
$slots
$accessors
$derived

    // Builder values that need the element's handle (references, keyed values), base levels first.
    void adoptBuilderValues(const BuilderImpl& builder);
    // Children of the builder's containments, after the element was announced.
    void cascadeCreation(BuilderImpl& builder);
$hooks
$fields
};
"""

# Sections of X::Impl that are left out when empty.
IMPL_SECTION = {
    "slots": "\n    // Model operations, in the order of their virtual slots.",
    "accessors": "\n    // Stored properties.",
    "derived": "\n    // Derived properties, computed by the hand-written half.",
    "hooks": "\nprotected:\n    // Hand-written rules of the generated setters.",
    "fields": "\nprivate:",
}

# The framework's virtual functions that X::Impl overrides, each group when the class needs it.
SLOT_REFLECTION = """\
    bool hasPropertyValue(const qe::zero::meta::Property& property,
                          ReflectionPrivateTag tag = PUBLIC_ACCESS) const override;
    qe::zero::Value getPropertyValue(const qe::zero::meta::Property& property,
                                     ReflectionPrivateTag tag = PUBLIC_ACCESS) const override;
    void setPropertyValue(const qe::zero::meta::Property& property, const qe::zero::Value& value,
                          ReflectionPrivateTag tag = PUBLIC_ACCESS) override;
"""
SLOT_INVERSE = """\
    void inverseAdd(const qe::zero::ModelElement& other, const qe::zero::meta::Property& property) override;
    void inverseRemove(const qe::zero::ModelElement& other, const qe::zero::meta::Property& property) override;
    void basicDisassociateAll() override;
"""
SLOT_REFERENCES = """\
    bool inverseContainsProxyTo(const qe::zero::ModelElement& other,
                                const qe::zero::meta::Property& property) override;
    void disassociateIncoming() override;
    void convertReferencesToProxies(bool convert, std::optional<qe::zero::PersistentProxyId>& proxyId) override;
"""
SLOT_CHANGES = """\
    std::unique_ptr<Changes> createChanges() const override;
    std::unique_ptr<qe::zero::ModelElement::Impl::Storage> createStorage() const override;
"""
SLOT_STORED = """\
    void copyValue(qe::zero::ModelElement::Impl::Storage& storage, std::uint32_t index) const override;
    void copyStateFromStorage(const qe::zero::ModelElement::Impl::Storage& storage) override;
    qe::zero::meta::Property getPropertyByIndex(std::uint32_t index) const override;
"""

# X::Impl's accessors of one stored property, by kind.
ACCESSOR_DECL = {
    "attr": "    $n get$P() const { return $f; }",
    "attrmap": """\
    const $collection& get$P() const { return $f; }
    $collection& get${P}Mutable() { return $f; }
    bool has$P() const { return !$f.empty(); }""",
    "ref": """\
    $n get$P() const;
    bool has$P() const { return static_cast<bool>($f); }
    void set$P(const $n& value);
    void basicSet$P(const $n& value) { $f = value; }""",
    "refs": """\
    const $collection& get$P() const;
    $collection& get${P}Mutable();
    bool has$P() const { return !$f.empty(); }""",
    "owner": """\
    $n getOwner() const;
    bool hasOwner() const;
    void setOwner(const $n& owner);
    void basicSetOwner(const $n& owner);""",
}
ACCESSOR_DECL["cont"] = ACCESSOR_DECL["ref"]
ACCESSOR_DECL["attrs"] = ACCESSOR_DECL["attrmap"]
ACCESSOR_DECL["conts"] = ACCESSOR_DECL["map"] = ACCESSOR_DECL["refs"]
PLAIN_SETTER_DECL = "    void set$P($param value);"
KEY_FUNCTION_DECL = """\
    // The key of a value of $name, defined by the hand-written half.
    static $key $function($param value);"""
CREATE_INTO_DECL = "    $n createInto$P(const $n::BuilderWrapper& builder, const boost::uuids::uuid& uuid = {});"

# X::Impl's field of one stored property, by kind.
FIELD_DECL = {"attr": "    $n $f = $default;", "ref": "    mutable $n $f;", "cont": "    mutable $n $f;"}
COLLECTION_FIELD_DECL = "    mutable $collection $f;"


def section(name, lines):
    return IMPL_SECTION[name].split("\n") + lines if lines else []


def impl_decl(s, c):
    setters, ops = s.new_slots(c)
    slots = [f"    virtual void set{p.cap}({p.param} value);" for p in setters]
    slots += [f"    virtual {s.op_decl(o)}{' = 0' if o['abstract'] else ''};" for o in ops]
    slots += [f"    {s.op_decl(o)} override;" for o in s.overrides(c)]
    return block(IMPL_DECL, x=c.name, X=c.q, base=c.base_impl, framework=framework_slot_decls(c),
                 slots=section("slots", slots), accessors=section("accessors", accessor_decls(s, c)),
                 derived=section("derived", derived_decls(c)), hooks=section("hooks", hook_decls(c)),
                 fields=section("fields", [field_decl(p) for p in c.fields]))


def framework_slot_decls(c):
    out = ["    qe::zero::meta::Class getMetaClass() const override;",
           "    const void* metaClassIdentity() const override;"]
    if any(p.many_element or p.kind in ("attrmap", "attrs") for p in c.stored):
        out.append("    void invalidate() override;")
    if c.props:
        out += block(SLOT_REFLECTION)
    if any(p.containment for p in c.stored):
        out.append("    void doDestroy(bool flag1, bool flag2) override;")
    if any(p.kind not in ("attr", "attrmap", "attrs") for p in c.stored):
        out += block(SLOT_INVERSE)
    if c.own_references():
        out += block(SLOT_REFERENCES)
    out += block(SLOT_CHANGES)
    if c.stored:
        out += block(SLOT_STORED)
    if c.row["did_create"]:
        out.append("    void didCreate() override;  // hand-written")
    return out


def accessor_decls(s, c):
    out = []
    for p in c.stored:
        v = p.values(collection=p.collection if p.kind in ("attrmap", "attrs", "refs", "conts", "map") else None)
        out += block(ACCESSOR_DECL[p.kind], **v)
        if p.kind == "attr" and not p.hooked:
            out += block(PLAIN_SETTER_DECL, **v)
        if p.key_function:
            out += block(KEY_FUNCTION_DECL, key=p.key_native, function=p.key_function, **v)
        if p.kind in ("cont", "conts", "map"):
            out += block(CREATE_INTO_DECL, **v)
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
    if p.kind in FIELD_DECL:
        return block(FIELD_DECL[p.kind], **p.values())[0]
    return block(COLLECTION_FIELD_DECL, collection=p.collection, **p.values())[0]


def constrainable_members(c):
    attrs = [p for p in c.stored if p.kind == "attr"]
    singles = [p for p in c.stored if p.kind in ("ref", "cont", "owner")]
    many = [p for p in c.stored if p.many_element]
    return attrs + singles + many


CONSTRAINABLES_DECL = """\
// Query support: one constrainable per own stored property, attached to the query.
class ${api}$x::Constrainables : public $base {
public:
    Constrainables(qe::zero::query::AbstractQuery& query, const qe::zero::meta::Class& metaClass,
                   qe::zero::query::SearchClassMatchMode mode);
    // With $x::metaClass().
    explicit Constrainables(const qe::zero::query::QueryContext& context);
$members
};
"""

CONSTRAINABLES_DEFS = """\
$x::Constrainables::Constrainables(qe::zero::query::AbstractQuery& query, const qe::zero::meta::Class& metaClass,
                                 qe::zero::query::SearchClassMatchMode mode)
    : $inits {}

$x::Constrainables::Constrainables(const qe::zero::query::QueryContext& context)
    : Constrainables(*context.first, $x::metaClass(), context.second) {}

"""


def constrainables_decl(c):
    return block(CONSTRAINABLES_DECL, x=c.name, base=c.base_constrainables,
                 members=[f"    {constrainable_type(p)} {p.name};" for p in constrainable_members(c)])


def gen_constrainables(c):
    """The constructors of X::Constrainables: one constrainable per own stored property."""
    inits = [f"{c.base_constrainables}(query, metaClass, mode)"] + \
            [f"{p.name}(detail::schema().{p.member}, attachment())" for p in constrainable_members(c)]
    return block(CONSTRAINABLES_DEFS, x=c.name, inits=",\n      ".join(inits))


CLASS_HEADER = """\
namespace $ns {

$impl

$storage

$builder_impl

$builder_base
$builder

$constrainables

inline $x::$x(Impl* impl) noexcept : $base(impl) {}
inline $x::Impl* $x::impl() const noexcept { return static_cast<Impl*>(m_impl); }
inline $x::Impl* $x::operator->() const { return static_cast<Impl*>(usableImpl("${qpkg}.$x")); }

}  // namespace $ns
"""


def gen_class_header(s, c):
    includes = ["<cstdint>", "<memory>", "<optional>", "<string>", "<vector>", "<boost/uuid/uuid.hpp>",
                q("qe0/Collections.hpp"), q("qe0/Model.hpp"), q("qe0/ModelElement.hpp"), q("qe0/Value.hpp"),
                q("qe0/query/Query.hpp"), *PROFILE["export"], hdr("Handles")]
    includes += [hdr(t) for t in sorted({p.type for p in c.props if p.type_kind == "datatype"})]
    includes += [class_header(t) for t in sorted({p.type for p in c.props if p.type in PROFILE["foreign"]})]
    if c.sup:
        includes.append(hdr(c.sup.name))
    body = block(CLASS_HEADER, x=c.name, base=c.base_handle, impl=impl_decl(s, c), storage=storage_decl(c),
                 builder_impl=builder_impl_decl(s, c), builder_base=builder_base_decl(c),
                 builder=[] if c.abstract else [""] + builder_decl(c), constrainables=constrainables_decl(c))
    return header(s, includes, join(body))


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
        elif p.kind == "attrs":
            out.append(f"m_{p.name}(this, detail::schema().{p.member})")
        elif p.key_function:
            out.append(f"m_{p.name}(this, detail::schema().{p.member}, &{p.key_function})")
        elif p.kind == "attrmap":
            out.append(f"m_{p.name}(this, detail::schema().{p.member},\n"
                       f"          []({p.native} const& value) {{ return value.get{p.key.cap}(); }})")
    return out


IMPL_CORE = """\
$x::Impl::Impl(const qe::zero::Model& model, const boost::uuids::uuid& uuid)
    : $model_inits {}

$x::Impl::Impl(const BuilderImpl& builder, const boost::uuids::uuid& uuid)
    : $builder_inits {}

$x::Impl::~Impl() { m_refCount.store(REFCOUNT_DELETING, std::memory_order_relaxed); }

$X $x::Impl::This() const { return $X(const_cast<Impl*>(this)); }

qe::zero::meta::Class $x::Impl::getMetaClass() const { return detail::schema().$member; }

const void* $x::Impl::metaClassIdentity() const { return detail::schema().$member.impl(); }

std::unique_ptr<qe::zero::ModelElement::Impl::Changes> $x::Impl::createChanges() const {
    return std::make_unique<Changes>(identifier(), getModel(), getMetaClass(), $n);
}

std::unique_ptr<qe::zero::ModelElement::Impl::Storage> $x::Impl::createStorage() const {
    return std::make_unique<Storage>(identifier(), getModel(), getMetaClass(), $marks);
}

$x::Impl::Storage::~Storage() = default;

const qe::zero::meta::Class& $x::metaClass() { return detail::schema().$member; }

$create
$accessors
const qe::zero::query::ConstrainableUuid& $x::Uuid() {
    static const qe::zero::query::ConstrainableUuid accessor;
    return accessor;
}

"""

CREATE_DEF = """\
$X $x::create(const qe::zero::Model& model, const boost::uuids::uuid& uuid) {
    return qe::zero::createElement<$X>(model, uuid);
}

"""

ACCESSOR_DEF = """\
const $t& $x::$accessor() {
    static const $t accessor(detail::schema().$member, qe::zero::query::MetaclassAttachment<$x>());
    return accessor;
}

"""


def gen_impl_core(s, c):
    x = c.name
    base_from_builder = f"{c.base_impl}(builder.base(), uuid)" if c.sup else f"{c.base_impl}(builder.frameworkBuilder(), uuid)"
    accessors = [line for p in c.accessor_props
                 for line in block(ACCESSOR_DEF, t=constrainable_type(p), x=x, accessor=p.accessor, member=p.member)]
    return block(IMPL_CORE, x=x, X=c.q, member=c.member, n=c.n, marks=c.n + 1,
                 model_inits=",\n      ".join([f"{c.base_impl}(model, uuid)"] + ctor_inits(c, False)),
                 builder_inits=",\n      ".join([base_from_builder] + ctor_inits(c, True)),
                 create=[] if c.abstract else block(CREATE_DEF, x=x, X=c.q), accessors=accessors)


ATTRIBUTE_SETTER = """\
void $x::Impl::set$P($param value) {
    detail::refuseProxy(*this);
$guard
    if ($f == value) return;
$about_to_set
$body
}

"""

ATTRIBUTE_STORE = """\
    qe::zero::Transaction transaction = detail::beginTransaction(*this);
    notifyModifying($index);
$keep_old
    $f = value;
$did_set
    transaction.commit();"""

SINGLE_ELEMENT_ACCESS = """\
$n $x::Impl::get$P() const {
    if (detail::holdsProxy(*this, $f)) {
        const qe::zero::ModelElement resolved = getModelImpl()->resolveProxy(This(), $f);
        if ($resolved) $f = qe::zero::handle_cast<$n>(resolved);
    }
    return $f;
}

void $x::Impl::set$P(const $n& value) {
    detail::refuseProxy(*this);
    if (get$P() == value) return;
    checkCompatibleModel(value, detail::schema().$member);
    qe::zero::Transaction transaction = detail::beginTransaction(*this);
    notifyModifying($index);
$store
    transaction.commit();
}

"""

# How set of a single element stores it: a reference, a child with an opposite, a child.
STORE_REFERENCE = "    $f = value;"
STORE_CHILD_WITH_OPPOSITE = """\
    const $n previous = $f;
    _inverseRemoveThis(previous, detail::schema().$opposite);
    basicSet$P(value);
    _inverseAddThis(value, detail::schema().$opposite, true);"""
STORE_CHILD = """\
    if (!$f.isNull()) _basicSetUncontained($f);
    $f = value;
    if (!value.isNull()) _setContainedByThis(value, detail::schema().$member);"""

COLLECTION_ACCESS = """\
const $collection& $x::Impl::get$P() const {
    detail::refuseProxy(*this);
$resolve
    return $f;
}

$collection& $x::Impl::get${P}Mutable() {
    detail::refuseProxy(*this);
$resolve
    return $f;
}

"""

OWNER_ACCESS = """\
$n $x::Impl::getOwner() const {
    if (!hasOwner()) return {};
    const qe::zero::ModelElement holder = container();
    if (!holder) return {};
    return qe::zero::handle_cast<$n>(holder);
}

bool $x::Impl::hasOwner() const { return !isTopLevel() && containmentFeature() == $holder; }

void $x::Impl::setOwner(const $n& owner) {
    detail::refuseProxy(*this);
    if (getOwner() == owner) return;
    checkCompatibleModel(owner, detail::schema().$member);
    checkCircularContainment(owner);
    qe::zero::Transaction transaction = detail::beginTransaction(*this);
    notifyModifying($index);
    if (!isTopLevel()) makeUncontained();
    basicSetOwner(owner);
    _inverseAddThis(owner, $holder, true);
    transaction.commit();
}

void $x::Impl::basicSetOwner(const $n& owner) {
    const qe::zero::meta::Property& holder = $holder;
    basicSetContainer(*this, owner.impl(), holder, holder->getIndex());
}

"""

CREATE_INTO = """\
$n $x::Impl::createInto$P(const $n::BuilderWrapper& builder, const boost::uuids::uuid& uuid) {
    detail::refuseProxy(*this);
    builder.builder().setModel(getModel());
    qe::zero::Transaction transaction = detail::beginTransaction(*this);
    const $n element = qe::zero::handle_cast<$n>(builder.builder().create(uuid));
    $place
    transaction.commit();
    return element;
}

"""

# Where createInto puts the new child, by kind.
PLACE_CHILD = {"cont": "set$P(element);", "conts": "$f.add(element);", "map": "$f.insert(element);"}


def attribute_setter(c, p, owners):
    v = p.values(x=c.name)
    about, did = p.row["about_to_set"], p.row["did_set"]
    if owners:
        body = rekey_body(c, p, owners)
    else:
        body = block(ATTRIBUTE_STORE, keep_old=[f"    const {p.native} oldValue = {v['f']};"] if did else [],
                     did_set=[f"    {did}(oldValue);"] if did else [], **v)
    return block(ATTRIBUTE_SETTER, guard=literal_guard(p) + text_guard(p), about_to_set=[f"    {about}(value);"] if about else [],
                 body=body, **v)


def single_element_access(c, p):
    v = p.values(x=c.name)
    resolved = "detail::isResolved(resolved)"
    if p.opposite:
        resolved += f" && _inverseContainsThis(resolved, detail::schema().{p.opposite.member})"
        v["opposite"] = p.opposite.member
    if p.kind == "ref":
        store = STORE_REFERENCE
    else:
        store = STORE_CHILD_WITH_OPPOSITE if p.opposite else STORE_CHILD
    return block(SINGLE_ELEMENT_ACCESS, resolved=resolved, store=block(store, **v), **v)


def gen_setters(s, c):
    out = []
    rekey = {p.name: owners for p in c.props for owners in [key_owners_of(c, p)] if owners}
    for p in c.stored:
        k = p.kind
        if k == "attr":
            out += attribute_setter(c, p, rekey.get(p.name))
        elif k in ("ref", "cont"):
            out += single_element_access(c, p)
        elif k in ("refs", "conts", "map"):
            resolve = [f"    if (!detail::isLoading(*this)) m_{p.name}.resolveMapProxies();"] if k == "map" else []
            out += block(COLLECTION_ACCESS, x=c.name, collection=p.collection, resolve=resolve, **p.values())
        elif k == "owner":
            out += block(OWNER_ACCESS, x=c.name, holder=f"detail::schema().{p.opposite.member}", **p.values())
        if k in PLACE_CHILD:
            v = p.values(x=c.name)
            out += block(CREATE_INTO, place=block(PLACE_CHILD[k], **v)[0], **v)
    return out


def key_owners_of(c, p):
    return [(o, k) for (o, k) in c.key_owners() if k.row["qualified_by"] == p.name]


REKEY = """\
    const qe::zero::meta::Property holder = containmentFeature();
    const qe::zero::ModelElement keeper = container();
    bool filed = false;
$owners
    qe::zero::Transaction transaction = detail::beginTransaction(*this);
    if (filed) _inverseRemoveThis(keeper, holder);
    notifyModifying($index);
    $f = value;
    if (filed) _inverseAddThis(keeper, holder, true);
    transaction.commit();"""

REKEY_OWNER = """\
    if (!keeper.isNull() && holder == detail::schema().$member) {
        if (qe::zero::handle_cast<$owner>(keeper)->get$P().containsKey(value))
            qe::zero::reportException<qe0::messages::UniquenessConstraint>();
        filed = true;
    }"""


def rekey_body(c, p, owners):
    """Setter of a key property: the element leaves its map and comes back under the new key."""
    return block(REKEY, owners=[line for o, k in owners for line in block(REKEY_OWNER, member=k.member, owner=o.q, P=k.cap)],
                 **p.values())


INVERSE = """\
void $x::Impl::$name(const qe::zero::ModelElement& other, const qe::zero::meta::Property& property) {
    const ${schema_cls}& s = detail::schema();
$cases
    $base::$name(other, property);
}

"""

INVERSE_CASE = """\
    if (property == s.$member) {
$body
        return;
    }"""

# inverseAdd: the other end of a relation was set to this element, by kind (single, many or owner).
INVERSE_ADD = {
    "owner": """\
        notifyModifying($index);
        if (!isTopLevel()) makeUncontained();
        basicSetOwner(qe::zero::handle_cast<$n>(other));""",
    "single": """\
        notifyModifying($index);
$unlink
        $f = qe::zero::handle_cast<$n>(other);""",
    "many": """\
        notifyModifying($index);
        _basicAdd($f, other);""",
}

# inverseRemove: the other end let go of this element.
INVERSE_REMOVE = {
    "owner": """\
        notifyModifying($index);
        basicSetOwner({});""",
    "single": """\
        notifyModifying($index);
        $f = $n();""",
    "many": "        _basicRemove($f, other);",
}

# basicDisassociateAll: every relation dropped without notifying the other ends.
DISASSOCIATE = {"owner": "    basicSetOwner({});", "single": "    $f = $n();", "many": "    _basicClear($f);"}

BODY = """\
void $x::Impl::$signature {
$lines
    $base::$call;
}

"""

DESTROY_CHILD = {
    "single": """\
    if ($f) {
        notifyModifying($index);
        destroyRecursively($f, flag1, false, flag2);
        $f = $n();
    }""",
    "many": """\
    for (const qe::zero::ModelElement& child : $f.snapshot())
        if (!child->isProxy()) destroyRecursively(child, flag1, false, flag2);
    _basicClear($f);""",
}

CONTAINS_PROXY = {
    "ref": """\
    if (property == s.$member) {
        if ($f == other) return true;
        if ($f.isNull() || !$f.impl()->isProxy() || !getModelImpl()) return false;
        if (!(getModelImpl()->peekResolveProxy(This(), $f) == other)) return false;
        $f = qe::zero::handle_cast<$n>(other);
        return true;
    }""",
    "refs": "    if (property == s.$member) return _basicContainsProxyTo($f, other);",
}

CONTAINS_PROXY_DEF = """\
bool $x::Impl::inverseContainsProxyTo(const qe::zero::ModelElement& other, const qe::zero::meta::Property& property) {
    const ${schema_cls}& s = detail::schema();
$cases
    return $base::inverseContainsProxyTo(other, property);
}

"""

DISASSOCIATE_INCOMING_WITH_OPPOSITE = """\
    for (const qe::zero::ModelElement& held : $f.snapshot())
        if (held && !held->isProxy()) _inverseRemoveThis(held, detail::schema().$opposite);
    _basicClear($f);"""

CONVERT_WITH_OPPOSITE = """\
    if (convert) {
        for (const qe::zero::ModelElement& held : $f.snapshot()) {
            if (!held || held->isProxy() || held->getModelImpl() == getModelImpl()) continue;
            if (!proxyId) proxyId = _getPersistentProxyId();
            _convertToProxy(held, detail::schema().$opposite, *proxyId);
        }
    }
    _basicClear($f);"""


def arity(p):
    return "owner" if p.kind == "owner" else "single" if p.single_element else "many"


def inverse_case(table, p):
    v = p.values()
    unlink = [f"        if (!({v['f']} == other)) _inverseRemoveThis({v['f']}, s.{p.opposite.member});"] if p.opposite else []
    return block(INVERSE_CASE, member=p.member, body=block(table[arity(p)], unlink=unlink, **v))


def body_def(c, signature, call, lines):
    return block(BODY, x=c.name, base=c.base_impl, signature=signature, call=call, lines=lines)


def reference_defs(c, refs):
    """Proxy support of own references: probing, dropping incoming ends, converting to proxies."""
    out = block(CONTAINS_PROXY_DEF, x=c.name, base=c.base_impl,
                cases=[line for p in refs for line in block(CONTAINS_PROXY[p.kind], **p.values())])
    incoming, convert = [], []
    for p in refs:
        v = p.values(opposite=p.opposite.member if p.opposite else None)
        if p.kind == "ref":
            incoming.append(f"    if (!{v['f']}.isNull()) set{p.cap}({p.native}());")
            convert.append(f"    {v['f']} = {p.native}();")
        elif p.opposite:
            incoming += block(DISASSOCIATE_INCOMING_WITH_OPPOSITE, **v)
            convert += block(CONVERT_WITH_OPPOSITE, **v)
    out += body_def(c, "disassociateIncoming()", "disassociateIncoming()", incoming)
    out += body_def(c, "convertReferencesToProxies(bool convert, std::optional<qe::zero::PersistentProxyId>& proxyId)",
                    "convertReferencesToProxies(convert, proxyId)", convert)
    return out


def gen_inverse(s, c):
    els = [p for p in c.stored if p.kind not in ("attr", "attrmap", "attrs")]
    if not els:
        return []
    out = []
    for name, table in (("inverseAdd", INVERSE_ADD), ("inverseRemove", INVERSE_REMOVE)):
        out += block(INVERSE, x=c.name, base=c.base_impl, name=name,
                     cases=[line for p in els for line in inverse_case(table, p)])
    out += body_def(c, "basicDisassociateAll()", "basicDisassociateAll()",
                    [line for p in els for line in block(DISASSOCIATE[arity(p)], **p.values())])
    conts = c.destroy_order()
    if conts:
        out += body_def(c, "doDestroy(bool flag1, bool flag2)", "doDestroy(flag1, flag2)",
                        [line for p in conts for line in block(DESTROY_CHILD[arity(p)], **p.values())])
    refs = c.own_references()
    if refs:
        out += reference_defs(c, refs)
    return out


INVALIDATE = """\
void $x::Impl::invalidate() {
    if (m_callback) {
$calls
    }
    $base::invalidate();
}

"""


def gen_invalidate(c):
    """invalidate(): the collections of the element's own fields hear that it is gone."""
    colls = [p for p in c.fields if p.many_element] + [p for p in c.fields if p.kind in ("attrmap", "attrs")]
    if not colls:
        return []
    return block(INVALIDATE, x=c.name, base=c.base_impl, calls=[f"        m_callback(*this, m_{p.name});" for p in colls])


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


CLASS_SOURCE = """\
namespace $ns {

$parts
}  // namespace $ns
"""


def class_header(name):
    """The header of a class of this table or of another one."""
    foreign = PROFILE["foreign"].get(name)
    return q(foreign["header"]) if foreign else hdr(name)


def gen_class_source(s, c):
    includes = [hdr(c.name)] + [class_header(n) for n in referenced_classes(s, c)] + \
               ["<memory>", "<utility>", "<vector>", "<boost/dynamic_bitset.hpp>", q("fl/messages.hpp"),
                q("qe0/Collections.hpp"), q("qe0/Exceptions.hpp"), q("qe0/Model.hpp"), q("qe0/Transaction.hpp"),
                PROFILE["support"], hdr(PROFILE["schema_cls"])]
    parts = (gen_impl_core(s, c) + gen_setters(s, c) + gen_reflection(s, c) + gen_inverse(s, c) + gen_invalidate(c)
             + gen_storage(s, c) + gen_builder(s, c) + gen_constrainables(c))
    body = block(CLASS_SOURCE, parts=parts)
    return source(s, includes, join(body))


SUPPORT = """\
namespace $ns::detail {

inline const ${schema_cls}& schema() { return ${schema_cls}::getInstance(); }

using namespace qe::zero::generated;

}  // namespace $ns::detail
"""


def gen_support(s):
    """The framework form's support header: the schema object and the framework's support of generated classes."""
    return header(s, [q("qe0/GeneratedSupport.hpp"), hdr(PROFILE["schema_cls"])], join(block(SUPPORT)))
