"""The schema object MetaPackageVelmark_data: its header (the handle table in
creation order), the source that builds and registers it, and the parts of its
instantiate step, each in a source of its own, that create the meta-objects of
the table."""

from velmark_gen_common import PROFILE, VALUE_KIND, block, cpp_str, cpp_u16, hdr, header, join, q, runs, source, uuid_bytes
from velmark_gen_factories import weave_runs, weave_steps


SCHEMA_HEADER = """\
namespace $ns {

// The dictionary's meta-model in the framework's meta registry: built, linked and
// registered on first use, then kept for the life of the process. Every element
// class reaches its meta-objects through the handles below, never by name.
class ${api}${schema_cls} : public qe::zero::meta::AbstractMetaPackage {
public:
    static constexpr std::size_t kHandleCount = $count;

    // The process-wide object, built by the first call. A failed build leaves no
    // object behind; the next call builds again.
    static const ${schema_cls}& getInstance();

    // Builds and registers the schema, replacing a registration of the same root
    // identifier left by an earlier build; on failure nothing of it stays registered.
    ${schema_cls}();
    ${schema_cls}(const ${schema_cls}&) = delete;
    ${schema_cls}& operator=(const ${schema_cls}&) = delete;

    // The handle at a position of the creation order; an empty handle past the end.
    const qe::zero::meta::Object& at(std::size_t position) const noexcept;

    // The handles, in creation order.
$members

private:
    void initialize();
$instantiate_outer_decl
    void instantiate_${data_step}(qe::zero::meta::MetaRegistry* registry);
$instantiate_part_decls
$weave_outer_decl
    void weave_${data_step}(qe::zero::meta::MetaRegistry* registry, qe::zero::meta::PropertySerializerRegistry* serializers);
$weave_part_decls
};

}  // namespace $ns
"""

SCHEMA_SOURCE = """\
namespace $ns {

namespace {
const boost::uuids::uuid kRootIdentifier = $root_identifier;
// Constant-initialised, so the schema object is whole even when it is first
// asked for from another source file's static initialisation.
constexpr char16_t kRootUri[] = $root_uri;
}  // namespace

const ${schema_cls}& ${schema_cls}::getInstance() {
    // A throwing constructor abandons the guard, so the next call builds again.
    static const ${schema_cls}* const instance = new ${schema_cls}();
    return *instance;
}

${schema_cls}::${schema_cls}() { initialize(); }

const qe::zero::meta::Object& ${schema_cls}::at(std::size_t position) const noexcept {
    static const qe::zero::meta::Object none;
    switch (position) {
$cases
    default: return none;
    }
}

void ${schema_cls}::initialize() {
$foreign_schemas
    qe::zero::meta::MetaRegistry& registry = getRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.getMutex());
    const qe::zero::Model model = registry.getModel();
    const qe::zero::Model::Thawer thawer = registry.getFreezer().thaw();
    qe::zero::meta::PropertySerializerRegistry& serializers = qe::zero::meta::PropertySerializerRegistry::getInstance();
    {
        const qe::zero::meta::Package earlier = qe::zero::meta::Package::fromElement(model->findElement(kRootIdentifier, 1));
        if (earlier) {
            qe::zero::Transaction removal = model->beginTransaction(true);
            registry.unregisterRootPackage(earlier);
            earlier->destroy();
            removal.commit();
        }
    }
    qe::zero::Transaction build = model->beginTransaction(true);
    pkg_root = qe::zero::meta::Package::create(model, kRootIdentifier);
    pkg_root->setName(std::u16string());
    pkg_root->setUri(kRootUri);
$instantiate_outer_call
    instantiate_${data_step}(&registry);
$weave_outer_call
    weave_${data_step}(&registry, &serializers);
    build.commit();
    registry.registerRootPackage(pkg_root);
}

$instantiate_outer_def
void ${schema_cls}::instantiate_${data_step}(qe::zero::meta::MetaRegistry* registry) {
    std::lock_guard<std::recursive_mutex> lock(registry->getMutex());
    const qe::zero::Model model = registry->getModel();
    const qe::zero::Model::Thawer thawer = registry->getFreezer().thaw();
    pkg_${inner} = createPackage($data_name, std::u16string(kRootUri) + $data_suffix);
$part_calls
}

$weave_steps
}  // namespace $ns
"""

# The parts of the data package's steps: the meta-objects are created, and later
# woven, in their order a run at a time, each run in a source of its own.
INSTANTIATE_PART_DECL = "    void instantiate_${data_step}_$part(qe::zero::meta::MetaRegistry* registry);"
WEAVE_PART_DECL = ("    void weave_${data_step}_$part(qe::zero::meta::MetaRegistry* registry, "
                   "qe::zero::meta::PropertySerializerRegistry* serializers);")
INSTANTIATE_PART_CALL = "    instantiate_${data_step}_$part(registry);"

INSTANTIATE_PART = """\
namespace $ns {

void ${schema_cls}::instantiate_${data_step}_$part(qe::zero::meta::MetaRegistry* registry) {
$creations
}

}  // namespace $ns
"""
# Generated lines of creations a part holds, about: each part compiles in well
# under the memory of the largest element class's source.
INSTANTIATE_BUDGET = 450

# The steps of the middle package, in a table with one.
INSTANTIATE_OUTER_DECL = "    void instantiate_${outer}(qe::zero::meta::MetaRegistry* registry);"
WEAVE_OUTER_DECL = ("    void weave_${outer}(qe::zero::meta::MetaRegistry* registry, "
                    "qe::zero::meta::PropertySerializerRegistry* serializers);")
INSTANTIATE_OUTER_DEF = """\
void ${schema_cls}::instantiate_${outer}(qe::zero::meta::MetaRegistry* registry) {
    std::lock_guard<std::recursive_mutex> lock(registry->getMutex());
    const qe::zero::Model model = registry->getModel();
    const qe::zero::Model::Thawer thawer = registry->getFreezer().thaw();
    pkg_${outer} = createPackage($outer_name, std::u16string(kRootUri) + $velmark_suffix);
}

"""
INSTANTIATE_OUTER_CALL = "    instantiate_${outer}(&registry);"
WEAVE_OUTER_CALL = "    weave_${outer}(&registry, &serializers);"
# A schema whose classes name classes of other schemas builds those first, outside its own transaction.
FOREIGN_SCHEMA = "    $schema::getInstance();"

CREATE_CLASS = "    $member = createClass($name, $qualified, $abstract, $identifier);\n"
CREATE_DATATYPE = "    $member = createDataType($name, $qualified, $identifier);\n"
CREATE_PROPERTY = "    $member = createProperty($name, $value_kind, $containment, $identifier);\n"
CREATE_OPERATION = """\
    $member = createOperation($name, $identifier);
    $member->setIsAbstract($abstract);
    $member->setIsStatic($static);
    $member->setIsPublic(true);
    $member->setIsEvent(false);
"""
CREATE_ARGUMENT = """\
    $member = createArgument($name, $identifier);
    $member->setIsInput(true);
"""
FETCH_PRIMITIVE = """\
    prim_$name = qe::zero::meta::PrimitiveType::cast(registry->getType($text));
    if (!prim_$name) qe::zero::reportException<qe0::messages::NoSuchType>(std::string($text));
"""
CREATE_ENUM = "    enum_$name = createEnum($text, $identifier);\n"
CREATE_LITERAL = "    lit_${enum}_$name = createEnumLiteral($text, $value, $identifier);\n"

PROPERTY_FLAGS = (("derived", "setIsDerived"), ("read_only", "setIsReadOnly"), ("ozal_hidden", "setIsOzalHidden"),
                  ("ordered", "setIsOrdered"), ("unique", "setIsUnique"), ("transient", "setIsTransient"))


def cpp_bool(value):
    return "true" if value else "false"


def gen_schema_header(s):
    members = [f"    qe::zero::meta::{t} {m};  // {pos}" for pos, t, m in s.creation_order()]
    outer = PROFILE["outer"] is not None
    body = block(SCHEMA_HEADER, count=len(members), members=members,
                 instantiate_outer_decl=block(INSTANTIATE_OUTER_DECL) if outer else [],
                 instantiate_part_decls=[line for part in range(1, len(instantiate_runs(s)) + 1)
                                         for line in block(INSTANTIATE_PART_DECL, part=part)],
                 weave_outer_decl=block(WEAVE_OUTER_DECL) if outer else [],
                 weave_part_decls=[line for part in range(1, len(weave_runs(s)) + 1)
                                   for line in block(WEAVE_PART_DECL, part=part)])
    return header(s, ["<cstddef>", q("qe0/meta/Meta.hpp"), q("qe0/meta/MetaRegistry.hpp"), *PROFILE["export"]],
                  join(body))


def property_creation(p, in_class):
    """A property's meta-object: created, flagged, given its default and its stored index."""
    r = p.row
    out = block(CREATE_PROPERTY, member=p.member, name=cpp_u16(p.name), value_kind=VALUE_KIND[r["multiplicity"]],
                containment=cpp_bool(r["kind"] == "containment"), identifier=cpp_str(r["identifier"]))
    out += [f"    {p.member}->{setter}(true);" for key, setter in PROPERTY_FLAGS if r[key]]
    if r["default_kind"] == "text":
        out.append(f"    {p.member}->setDefaultValue(std::u16string({cpp_u16(r['default'])}));")
    elif r["default_kind"] == "empty":
        out.append(f"    {p.member}->setDefaultValue(std::u16string());")
    if p.index is not None and in_class:
        out.append(f"    {p.member}->setPropertyIndex({p.index});")
    return out


def creations(s):
    """The instantiate step's body: every meta-object of the package "data", in creation order,
    a chunk of lines for each class or datatype (with its members), the primitives and each enumeration."""
    chunks = []
    for c in s.merged():
        out = []
        is_dt = c.name in s.datatypes
        handle = ("dt_" if is_dt else "cls_") + c.name
        names = dict(member=handle, name=cpp_u16(c.name), qualified=cpp_str(c.row["qualified_name"]),
                     identifier=cpp_str(c.row["identifier"]))
        out += block(CREATE_DATATYPE, **names) if is_dt else block(CREATE_CLASS, abstract=cpp_bool(c.abstract), **names)
        if c.row["ozal_hidden"]:
            out.append(f"    {handle}->setIsOzalHidden(true);")
        for p in c.props:
            out += property_creation(p, not is_dt)
        for o in c.ops:
            out += block(CREATE_OPERATION, member=f"op_{c.name}_{o['name']}", name=cpp_u16(o["name"]),
                         identifier=uuid_bytes(o["identifier"]), abstract=cpp_bool(o["abstract"]),
                         static=cpp_bool(o["static"]))
            for a in o["arguments"]:
                out += block(CREATE_ARGUMENT, member=f"arg_{c.name}_{o['name']}_{a['name']}", name=cpp_u16(a["name"]),
                             identifier=uuid_bytes(a["identifier"]))
        chunks.append(out)
    chunks.append([line for p in s.t["PRIMITIVES"] if p["handle_position"] is not None
                   for line in block(FETCH_PRIMITIVE, name=p["name"], text=cpp_str(p["name"]))])
    for e in s.enums:
        out = block(CREATE_ENUM, name=e["name"], text=cpp_u16(e["name"]), identifier=cpp_str(e["identifier"]))
        for lit in e["literals"]:
            out += block(CREATE_LITERAL, enum=e["name"], name=lit["name"], text=cpp_u16(lit["name"]),
                         value=lit["value"], identifier=cpp_str(lit["identifier"]))
        chunks.append(out)
    return chunks


def instantiate_runs(s):
    """The instantiate step's parts: runs of creations, in creation order."""
    return runs(creations(s), INSTANTIATE_BUDGET)


def gen_schema_source(s):
    packages = s.t["PACKAGES"]
    outer = PROFILE["outer"] is not None
    body = block(SCHEMA_SOURCE, root_identifier=uuid_bytes(packages[0]["identifier"]),
                 root_uri=cpp_u16(s.t["SCHEMA_HOST"] + s.t["ROOT_URI_PATH"]),
                 cases=[f"    case {pos}: return {m};" for pos, _, m in s.creation_order()],
                 data_suffix=cpp_u16(packages[-1]["uri_suffix"]), data_name=cpp_u16(packages[-1]["name"]),
                 instantiate_outer_def=block(INSTANTIATE_OUTER_DEF, outer_name=cpp_u16(packages[1]["name"]),
                                             velmark_suffix=cpp_u16(packages[1]["uri_suffix"])) if outer else [],
                 instantiate_outer_call=block(INSTANTIATE_OUTER_CALL) if outer else [],
                 weave_outer_call=block(WEAVE_OUTER_CALL) if outer else [],
                 foreign_schemas=[line for f in sorted({f["schema"] for f in PROFILE["foreign"].values()})
                                  for line in block(FOREIGN_SCHEMA, schema=f)],
                 part_calls=[line for part in range(1, len(instantiate_runs(s)) + 1)
                             for line in block(INSTANTIATE_PART_CALL, part=part)],
                 weave_steps=weave_steps(s))
    includes = [hdr(PROFILE["schema_cls"]), "<mutex>", "<string>", "<boost/uuid/uuid.hpp>",
                q("fl/messages.hpp"), q("qe0/Exceptions.hpp"), q("qe0/Model.hpp"), q("qe0/Transaction.hpp")]
    includes += [q(f) for f in sorted({f["schema_header"] for f in PROFILE["foreign"].values()})]
    return source(s, includes, join(body))


def gen_instantiate_part(s, part, run):
    """One part of the instantiate step: a run of creations."""
    body = block(INSTANTIATE_PART, part=part, creations=[line for chunk in run for line in chunk])
    includes = [hdr(PROFILE["schema_cls"]), "<string>", "<boost/uuid/uuid.hpp>", q("fl/messages.hpp"),
                q("qe0/Exceptions.hpp")]
    return source(s, includes, join(body))
