"""The schema object MetaPackageVelmark_data: its header (the handle table in
creation order) and the source that builds the meta-objects of the table."""

from velmark_gen_common import VALUE_KIND, cpp_str, cpp_u16, hdr, header, join, q, source, uuid_bytes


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
           f"    pkg_velmark = createPackage(u\"velmark\", kRootUri + std::u16string({cpp_u16(s.t['PACKAGES'][1]['uri_suffix'])}));",
           "}", "",
           "void MetaPackageVelmark_data::instantiate_velmark_data(qe::zero::meta::MetaRegistry* registry) {",
           "    std::lock_guard<std::recursive_mutex> lock(registry->getMutex());",
           "    const qe::zero::Model model = registry->getModel();",
           "    const qe::zero::Model::Thawer thawer = registry->getFreezer().thaw();",
           f"    pkg_data = createPackage(u\"data\", kRootUri + std::u16string({cpp_u16(s.t['PACKAGES'][2]['uri_suffix'])}));"]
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


def gen_schema_source(s):
    root = s.t["PACKAGES"][0]
    order = s.creation_order()
    body = ["namespace velmark::data {", "", "namespace {",
            f"const boost::uuids::uuid kRootIdentifier = {uuid_bytes(root['identifier'])};",
            f"const std::u16string kRootUri = {cpp_u16(s.t['SCHEMA_HOST'] + s.t['ROOT_URI_PATH'])};",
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
