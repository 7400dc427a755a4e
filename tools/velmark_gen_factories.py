"""The datatype serializers, and the weave step of the schema object: it links
the meta-objects and registers each type's factories, invokers and
serializers, in parts of its own, each of which needs the classes it weaves."""

from velmark_gen_common import PROFILE, UNBOUNDED, block, cpp_str, hdr, header, join, q, runs, source


SERIALIZER_HEADER = """\
namespace $ns {

// The framework's serializer of the datatype "${qpkg}.$D": values of the
// datatype, property access by meta-object, and unmanaged collections of records.
class ${api}$cls : public qe::zero::meta::DatatypeSerializer {
public:
    ~$cls() override;
    qe::zero::Value getPropertyValue(const qe::zero::Value& value, const qe::zero::meta::Property& property) const override;
    qe::zero::Value setPropertyValue(const qe::zero::Value& value, const qe::zero::meta::Property& property,
                                     const qe::zero::Value& newValue) const override;
    qe::zero::Value createEmptyOptionalValue() const override;
    qe::zero::Value createDefaultValue() const override;
    qe::zero::Value combineAsUnmanagedSequenceValue(const qe::zero::meta::Type& type,
                                                    const std::vector<qe::zero::Value>& values) const override;
    qe::zero::Value combineAsUnmanagedSetValue(const qe::zero::meta::Type& type,
                                               const std::vector<qe::zero::Value>& values) const override;

    // One property of a record; "NoSuchProperty" for a property of another type.
    static qe::zero::Value doGetPropertyValue(const $D& record, const qe::zero::meta::Property& property);
    static void doSetPropertyValue($D& record, const qe::zero::meta::Property& property,
                                   const qe::zero::Value& newValue);
};

}  // namespace $ns
"""

SERIALIZER_GET = """\
    if (property == s.$member) return qe::zero::Value::createPrimitiveValue(record.get$P());
"""

SERIALIZER_SET = """\
    if (property == s.$member) {
        record.set$P(detail::readValue<$native>(newValue, property));
        return;
    }
"""

SERIALIZER_SOURCE = """\
namespace $ns {

namespace {
[[noreturn]] void noSuchProperty(const qe::zero::meta::Property& property) {
    qe::zero::reportException<qe0::messages::NoSuchProperty>(property ? property->getName() : std::u16string(),
                                                              $dt->getQualifiedName());
}
}  // namespace

$cls::~$cls() = default;

qe::zero::Value $cls::doGetPropertyValue(const $D& record, const qe::zero::meta::Property& property) {
    const ${schema_cls}& s = detail::schema();
$gets
    noSuchProperty(property);
}

void $cls::doSetPropertyValue($D& record, const qe::zero::meta::Property& property,
                                 const qe::zero::Value& newValue) {
    const ${schema_cls}& s = detail::schema();
$sets
    noSuchProperty(property);
}

qe::zero::Value $cls::getPropertyValue(const qe::zero::Value& value, const qe::zero::meta::Property& property) const {
    return doGetPropertyValue(value.getDatatype<$D>(), property);
}

qe::zero::Value $cls::setPropertyValue(const qe::zero::Value& value, const qe::zero::meta::Property& property,
                                       const qe::zero::Value& newValue) const {
    $D copy = value.getDatatype<$D>();
    doSetPropertyValue(copy, property, newValue);
    return qe::zero::Value::createDatatypeValue($dt, std::move(copy));
}

qe::zero::Value $cls::createEmptyOptionalValue() const { return qe::zero::Value::createEmptyValue($dt); }

qe::zero::Value $cls::createDefaultValue() const { return qe::zero::Value::createDatatypeValue($dt, $D()); }

qe::zero::Value $cls::combineAsUnmanagedSequenceValue(const qe::zero::meta::Type& type,
                                                        const std::vector<qe::zero::Value>& values) const {
    std::vector<qe::zero::Value> records;
    records.reserve(values.size());
    for (const qe::zero::Value& v : values)
        records.push_back(qe::zero::Value::createDatatypeValue($dt, v.getDatatype<$D>()));
    return qe::zero::Value::createSequenceValue(std::move(records), type);
}

qe::zero::Value $cls::combineAsUnmanagedSetValue(const qe::zero::meta::Type& type,
                                                   const std::vector<qe::zero::Value>& values) const {
    std::set<$D> ordered;
    for (const qe::zero::Value& v : values)
        ordered.insert(v.getDatatype<$D>());
    std::vector<qe::zero::Value> records;
    records.reserve(ordered.size());
    for (const $D& record : ordered) records.push_back(qe::zero::Value::createDatatypeValue($dt, record));
    return qe::zero::Value::createSetValue(std::move(records), type);
}

}  // namespace $ns
"""


def serializer_class(d):
    """The serializer's class name, which also names its files."""
    return d.row["serializer"].split("::")[-1]


def gen_serializer_header(s, d):
    body = block(SERIALIZER_HEADER, cls=serializer_class(d), D=d.name)
    return header(s, ["<vector>", q("qe0/Value.hpp"), q("qe0/meta/Serializers.hpp"), *PROFILE["export"],
                      hdr(d.name)], join(body))


def gen_serializer_source(s, d):
    gets = [line for p in d.props for line in block(SERIALIZER_GET, member=p.member, P=p.cap)]
    sets = [line for p in d.props for line in block(SERIALIZER_SET, member=p.member, P=p.cap, native=p.native)]
    body = block(SERIALIZER_SOURCE, cls=serializer_class(d), D=d.name, dt=f"detail::schema().dt_{d.name}",
                 gets=gets, sets=sets)
    return source(s, [hdr(serializer_class(d)), "<set>", "<string>", "<utility>", q("fl/messages.hpp"),
                      q("qe0/Exceptions.hpp"), PROFILE["support"], hdr(PROFILE["schema_cls"])],
                  join(body))


def type_handle(s, t, kind):
    if kind == "primitive":
        return f"prim{t}"
    if kind == "class" and t in PROFILE["foreign"]:
        return f"{PROFILE['foreign'][t]['schema']}::getInstance().cls_{t}"
    if kind == "class":
        return f"cls_{t}"
    if kind == "datatype":
        return f"dt_{t}"
    return f"enum_{t}"


WEAVE_OUTER = """\
void ${schema_cls}::weave_${outer}(qe::zero::meta::MetaRegistry*, qe::zero::meta::PropertySerializerRegistry*) {
    pkg_${outer}->setParentPackage(pkg_root);
}

"""

WEAVE_STEP = """\
$weave_outer
void ${schema_cls}::weave_${data_step}(qe::zero::meta::MetaRegistry* registry,
                                                 qe::zero::meta::PropertySerializerRegistry* serializers) {
    pkg_${inner}->setParentPackage(pkg_${data_parent});
$part_calls
}

"""

WEAVE_PART_CALL = "    weave_${data_step}_$part(registry, serializers);"

WEAVE_PART = """\
namespace $ns {

void ${schema_cls}::weave_${data_step}_$part(qe::zero::meta::MetaRegistry* registry,
                                                 qe::zero::meta::PropertySerializerRegistry* serializers) {
$primitives
$lines
}

}  // namespace $ns
"""

INTEGER_META = """\
    if (!qe::zero::meta::StandardTypes::integerMeta)
        qe::zero::meta::StandardTypes::integerMeta = registry->getType("Integer");
"""

# What a part of the weave step holds, about, in lines of the types' weaving
# (their invokers and factories are template instances, so a line costs more
# than one of creations). An enumeration instantiates two collections and three
# serializers: it costs as much as that many lines, far more than its own.
WEAVE_BUDGET = 300
WEAVE_ENUM_COST = 60

LINK_ARGUMENT = """\
    $member->setType($type);
    $member->setOperation($operation);
    $member->setLower($lower);
    $member->setUpper(${upper}u);
"""

REGISTER_DATATYPE = """\
    registry->registerType($handle, &detail::makeValueCollection<$native>, nullptr);
    registry->registerTypeNames($handle, $native_name, $qualified, "");
    serializers->registerDatatypeSerializer($handle, std::make_unique<$serializer>());
"""

REGISTER_CLASS = """\
    registry->registerType($handle, &detail::makeElementCollection<$native>, $builder);
    registry->registerTypeNames($handle, $native_name, $qualified, "");
"""

WEAVE_ENUM = """\
    $handle->setOwningPackage(pkg_${inner});
    $handle->setUnderlyingType(qe::zero::meta::StandardTypes::integerMeta);
$literals
    registry->registerType($handle, &detail::makeValueCollection<$native>, nullptr);
    registry->registerTypeNames($handle, $native_name, $qualified, "");
$serializers
"""


def weave_operation(s, c, o, h):
    """An operation linked to its class, its arguments and result typed, its invoker set."""
    m = f"op_{c.name}_{o['name']}"
    out = [f"    {m}->setOwningType({h});"]
    for a in o["arguments"]:
        am = f"arg_{c.name}_{o['name']}_{a['name']}"
        out += block(LINK_ARGUMENT, member=am, type=type_handle(s, a["type"], a["type_kind"]), operation=m,
                     lower=a["lower"], upper=a["upper"])
        if a["upper"] == UNBOUNDED:
            out.append(f"    {am}->setIsOrdered(true);")
    if o["result_type"] is not None:
        out += [f"    {m}->setType({type_handle(s, o['result_type'], o['result_type_kind'])});",
                f"    {m}->setLower({o['result_lower']});", f"    {m}->setUpper({o['result_upper']}u);"]
    if not o["static"]:
        inv = "ConstInvoker" if o["invoker_const"] else "Invoker"
        targs = ", ".join([s.result(o), c.q] + [s.arg_type(a) for a in o["arguments"]])
        out.append(f"    {m}->setInvoker(std::make_shared<qe::zero::meta::{inv}<{targs}>>({m}, &{c.q}::Impl::{o['name']}));")
    return out


def weave_type(s, c):
    """A class or the datatype: linked into the package, its properties typed, its factories registered."""
    is_dt = c.name in s.datatypes
    h = ("dt_" if is_dt else "cls_") + c.name
    out = [f"    {h}->setOwningPackage(pkg_{PROFILE['inner']});"]
    if not is_dt:
        sup = f"cls_{c.sup.name}" if c.sup else "qe::zero::ModelElement::metaClass()"
        out.append(f"    {h}->setSuperclass({sup});")
    for p in c.props:
        out += [f"    {p.member}->setOwningType({h});",
                f"    {p.member}->setType({type_handle(s, p.type, p.type_kind)});"]
        if p.opposite:
            out.append(f"    {p.member}->setOpposite({p.opposite.member});")
        if p.row["qualified_by"] and not p.key_function:
            out.append(f"    {p.member}->setQualifiedBy({p.key.member});")
        out.append(f"    {p.member}->setIsQualificationUnique(true);")
    for o in c.ops:
        out += weave_operation(s, c, o, h)
    names = dict(handle=h, native=c.q, native_name=cpp_str(c.row["native_name"]),
                 qualified=cpp_str(c.row["qualified_name"]))
    if is_dt:
        return out + block(REGISTER_DATATYPE, serializer=c.row["serializer"], **names)
    builder = "nullptr" if c.abstract or not c.row["builder_factory"] else f"&detail::makeBuilder<{c.q}::Builder>"
    out += block(REGISTER_CLASS, builder=builder, **names)
    if not c.abstract:
        out.append(f"    {h}->setElementFactory(&detail::makeElement<{c.q}>);")
    return out


def weave_enum(s, e):
    h, n = f"enum_{e['name']}", PROFILE["nsq"] + e["name"]
    return block(WEAVE_ENUM, handle=h, native=n, native_name=cpp_str(e["native_name"]),
                 qualified=cpp_str(e["qualified_name"]),
                 literals=[f"    lit_{e['name']}_{lit['name']}->setParentEnum({h});" for lit in e["literals"]],
                 serializers=[f"    serializers->registerPropertySerializer({h}, std::make_unique<{ser['serializer']}<{n}>>({h}), "
                              f"{cpp_str(ser['format_key'])});" for ser in s.t["ENUMERATION_SERIALIZERS"]])


def weave_runs(s):
    """The weave step's parts: runs of its statements in their order, a chunk (the class or datatype
    woven or None, lines, cost) for each type, then the framework's integer type, then each enumeration."""
    chunks = [(c, weave_type(s, c)) for c in s.merged()] + [(None, block(INTEGER_META))]
    chunks = [(c, lines, len(lines)) for c, lines in chunks] + [(None, weave_enum(s, e), WEAVE_ENUM_COST) for e in s.enums]
    return runs(chunks, WEAVE_BUDGET, size=lambda chunk: chunk[2])


def weave_steps(s):
    """The weave steps of the packages, for the schema object's source: the data package's calls its parts."""
    return block(WEAVE_STEP, weave_outer=block(WEAVE_OUTER) if PROFILE["outer"] else [],
                 part_calls=[line for part in range(1, len(weave_runs(s)) + 1)
                             for line in block(WEAVE_PART_CALL, part=part)])


def gen_weave_part(s, part, run):
    """One part of the weave step: it needs only the classes it weaves (invokers, factories)."""
    types = [c for c, _, _ in run if c is not None]
    used = sorted({p.type for c in types for p in c.props if p.type_kind == "primitive"} |
                  {o["result_type"] for c in types for o in c.ops if o["result_type_kind"] == "primitive"} |
                  {a["type"] for c in types for o in c.ops for a in o["arguments"] if a["type_kind"] == "primitive"})
    body = block(WEAVE_PART, part=part, lines=[line for _, lines, _ in run for line in lines],
                 primitives=[f"    const qe::zero::meta::Type prim{t} = registry->getType({cpp_str(t)});" for t in used])
    includes = [hdr(PROFILE["schema_cls"]), "<memory>", q("qe0/meta/Invoker.hpp"), q("qe0/meta/Serializers.hpp"),
                PROFILE["support"], hdr("Enumerations")]
    # An invoker needs the classes its operation takes and returns as well as its own.
    named = {c.name for c in types if c.name not in s.datatypes}
    named |= {o["result_type"] for c in types for o in c.ops if o["result_type_kind"] == "class"}
    named |= {a["type"] for c in types for o in c.ops for a in o["arguments"] if a["type_kind"] == "class"}
    includes += [hdr(c.name) for c in s.class_list if c.name in named]
    includes += [hdr(serializer_class(c)) for c in types if c.name in s.datatypes]
    includes += [q(f) for f in sorted({f["schema_header"] for f in PROFILE["foreign"].values()})]
    return source(s, includes, join(body))
