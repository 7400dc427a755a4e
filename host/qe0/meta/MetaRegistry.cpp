#include "qe0/meta/MetaRegistry.hpp"

#include <algorithm>
#include <cctype>

#include <boost/uuid/string_generator.hpp>

#include "fl/i18n.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Transaction.hpp"

namespace qe::zero::meta {

Type StandardTypes::integerMeta;

namespace {

// The registry while its constructor runs on this thread: the meta-objects it creates
// ask it for their meta-classes before getInstance() can answer; other threads wait.
thread_local MetaRegistry* g_constructing = nullptr;

struct PrimitiveRow {
    const char16_t* name;
    ValueKind kind;
};
constexpr PrimitiveRow kPrimitives[] = {
    {u"String", ValueKind::String16},   {u"StdString", ValueKind::String8},       {u"Boolean", ValueKind::Boolean},
    {u"Integer", ValueKind::Int32},     {u"UnlimitedNatural", ValueKind::UInt32}, {u"UUID", ValueKind::Uuid},
    {u"UInteger16", ValueKind::UInt16}, {u"UInteger64", ValueKind::UInt64},
};

struct MetaClassRow {
    MetaKind kind;
    const char16_t* name;
    const char* nativeName;
    MetaKind superclass;  // Object names the root "qe.zero.ModelElement" for Object itself
    bool isAbstract;
};
constexpr MetaClassRow kMetaClasses[] = {
    {MetaKind::Object, u"Object", "qe::zero::meta::Object", MetaKind::Object, true},
    {MetaKind::Package, u"Package", "qe::zero::meta::Package", MetaKind::Object, false},
    {MetaKind::Type, u"Type", "qe::zero::meta::Type", MetaKind::Object, true},
    {MetaKind::PrimitiveType, u"PrimitiveType", "qe::zero::meta::PrimitiveType", MetaKind::Type, false},
    {MetaKind::Enum, u"Enum", "qe::zero::meta::Enum", MetaKind::Type, false},
    {MetaKind::StructuredType, u"StructuredType", "qe::zero::meta::StructuredType", MetaKind::Type, true},
    {MetaKind::Class, u"Class", "qe::zero::meta::Class", MetaKind::StructuredType, false},
    {MetaKind::DataType, u"DataType", "qe::zero::meta::DataType", MetaKind::StructuredType, false},
    {MetaKind::EnumLiteral, u"EnumLiteral", "qe::zero::meta::EnumLiteral", MetaKind::Object, false},
    {MetaKind::TypedElement, u"TypedElement", "qe::zero::meta::TypedElement", MetaKind::Object, true},
    {MetaKind::Property, u"Property", "qe::zero::meta::Property", MetaKind::TypedElement, false},
    {MetaKind::Operation, u"Operation", "qe::zero::meta::Operation", MetaKind::TypedElement, false},
    {MetaKind::Argument, u"Argument", "qe::zero::meta::Argument", MetaKind::TypedElement, false},
};
static_assert(std::size(kMetaClasses) == kMetaKindCount);

template <class H>
H createMeta(const Model& model, const boost::uuids::uuid& uuid, std::u16string name) {
    H handle(new typename H::Impl(model, uuid));
    handle->announceCreated();
    handle->setName(std::move(name));
    return handle;
}

}  // namespace

// ---- MetaRegistry ----

MetaRegistry& MetaRegistry::getInstance() {
    if (g_constructing) return *g_constructing;
    static MetaRegistry* instance = new MetaRegistry();
    return *instance;
}

MetaRegistry::MetaRegistry() : m_model(Model::create()) {
    g_constructing = this;
    try {
        bootstrap();
    } catch (...) {
        g_constructing = nullptr;
        throw;
    }
    g_constructing = nullptr;
    m_freezer = m_model->freeze();
}

// The framework's own schema "qe": package "qe.zero" with the primitives and
// the classes ModelElement and Model, and "qe.zero.meta" with the meta-classes
// of meta-objects.
void MetaRegistry::bootstrap() {
    Transaction t = m_model->beginTransaction(true);
    Package qe = createMeta<Package>(m_model, {}, u"qe");
    Package zero = createMeta<Package>(m_model, {}, u"zero");
    zero->setParentPackage(qe);
    Package metaPackage = createMeta<Package>(m_model, {}, u"meta");
    metaPackage->setParentPackage(zero);

    for (const PrimitiveRow& row : kPrimitives) {
        PrimitiveType p = createMeta<PrimitiveType>(m_model, {}, row.name);
        p->setValueKind(row.kind);
        p->setOwningPackage(zero);
        m_primitives.push_back(p);
    }

    m_modelElementClass = createMeta<Class>(m_model, {}, u"ModelElement");
    m_modelElementClass->setIsAbstract(true);
    m_modelElementClass->setOwningPackage(zero);
    m_modelClass = createMeta<Class>(m_model, {}, u"Model");
    m_modelClass->setOwningPackage(zero);
    m_modelClass->setSuperclass(m_modelElementClass);

    for (const MetaClassRow& row : kMetaClasses) {
        Class c = createMeta<Class>(m_model, {}, row.name);
        c->setIsAbstract(row.isAbstract);
        c->setOwningPackage(metaPackage);
        m_metaClasses[static_cast<int>(row.kind)] = c;
    }
    for (const MetaClassRow& row : kMetaClasses) {
        const Class& c = m_metaClasses[static_cast<int>(row.kind)];
        c->setSuperclass(row.kind == MetaKind::Object ? m_modelElementClass
                                                      : m_metaClasses[static_cast<int>(row.superclass)]);
        registerTypeNames(c, row.nativeName, c->getQualifiedName(), "");
    }
    registerTypeNames(m_modelElementClass, "qe::zero::ModelElement", m_modelElementClass->getQualifiedName(), "");
    registerTypeNames(m_modelClass, "qe::zero::Model", m_modelClass->getQualifiedName(), "");
    for (const PrimitiveType& p : m_primitives) addName(p->getQualifiedName(), p);
    t.commit();
    registerRootPackage(qe);
}

Type MetaRegistry::getType(std::string_view name) const {
    for (const PrimitiveType& p : m_primitives)
        if (p->getName8() == name) return p;
    return lookupName(name);
}

PrimitiveType MetaRegistry::getPrimitiveType(ValueKind kind) const noexcept {
    for (const PrimitiveType& p : m_primitives)
        if (p->getValueKind() == kind) return p;
    return {};
}

void MetaRegistry::registerRootPackage(const Package& package) {
    if (!package) return;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_rootPackages,
                  [&](const Package& p) { return !p || p == package || p->identifier() == package->identifier(); });
    m_rootPackages.push_back(package);
}

void MetaRegistry::unregisterRootPackage(const Package& package) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_rootPackages, [&](const Package& p) { return p == package; });
}

std::vector<Package> MetaRegistry::getRootPackages() const {
    std::lock_guard lock(m_mutex);
    std::vector<Package> valid;
    for (const Package& p : m_rootPackages)
        if (p) valid.push_back(p);
    return valid;
}

bool MetaRegistry::isRootPackage(const Package& package) const {
    std::lock_guard lock(m_mutex);
    return package && std::find(m_rootPackages.begin(), m_rootPackages.end(), package) != m_rootPackages.end();
}

void MetaRegistry::registerType(const Type& type, CollectionFactory collectionFactory, BuilderFactory builderFactory) {
    if (!type) reportException<qe0::messages::NoSuchType>(std::u16string());
    type->setFactories(collectionFactory, builderFactory);
}

void MetaRegistry::registerTypeNames(const Type& type, std::string nativeName, std::string qualifiedName,
                                     std::string thirdName) {
    if (!type) reportException<qe0::messages::NoSuchType>(fl::i18n::to_ustring(qualifiedName));
    std::lock_guard lock(m_mutex);
    type->setNames(nativeName, qualifiedName, std::move(thirdName));
    if (!nativeName.empty()) addName(nativeName, type);
    if (!qualifiedName.empty() && qualifiedName != nativeName) addName(qualifiedName, type);
}

void MetaRegistry::addName(const std::string& name, const Type& type) {
    std::vector<Type>& holders = m_names[name];
    std::erase_if(holders, [&](const Type& t) { return !t || t == type; });
    holders.push_back(type);
}

Type MetaRegistry::lookupName(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    auto it = m_names.find(name);
    if (it == m_names.end()) return {};
    for (auto t = it->second.rbegin(); t != it->second.rend(); ++t)
        if (*t) return *t;
    return {};
}

std::pair<std::u16string, std::u16string> MetaRegistry::parseUri(std::u16string_view uri) {
    while (!uri.empty() && uri.back() == u'/') uri.remove_suffix(1);
    const std::size_t slash = uri.rfind(u'/');
    if (slash == std::u16string_view::npos) return {std::u16string(), std::u16string(uri)};
    return {std::u16string(uri.substr(slash + 1)), std::u16string(uri.substr(0, slash))};
}

// ---- PropertySerializerRegistry ----

PropertySerializerRegistry& PropertySerializerRegistry::getInstance() {
    static PropertySerializerRegistry* instance = new PropertySerializerRegistry();
    return *instance;
}

PropertySerializerRegistry::Entry* PropertySerializerRegistry::find(const Type& type) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.type == type; });
    return it == m_entries.end() || !it->type ? nullptr : &*it;
}

const PropertySerializerRegistry::Entry* PropertySerializerRegistry::find(const Type& type) const {
    return const_cast<PropertySerializerRegistry*>(this)->find(type);
}

PropertySerializerRegistry::Entry& PropertySerializerRegistry::entryFor(const Type& type) {
    if (!type) reportException<qe0::messages::NoSuchType>(std::u16string());
    // Serializers of destroyed types (an earlier registration of a schema) go.
    std::erase_if(m_entries, [](const Entry& e) { return !e.type; });
    if (Entry* e = find(type)) return *e;
    m_entries.push_back(Entry{type, nullptr, {}});
    return m_entries.back();
}

void PropertySerializerRegistry::registerDatatypeSerializer(const DataType& type,
                                                            std::unique_ptr<DatatypeSerializer> serializer) {
    std::lock_guard lock(m_mutex);
    entryFor(type).datatype = std::move(serializer);
}

void PropertySerializerRegistry::registerPropertySerializer(const Type& type,
                                                            std::unique_ptr<PropertySerializer> serializer,
                                                            std::string_view formatKey) {
    std::lock_guard lock(m_mutex);
    auto& byKey = entryFor(type).byKey;
    auto it = std::find_if(byKey.begin(), byKey.end(), [&](const auto& k) { return k.first == formatKey; });
    if (it != byKey.end()) it->second = std::move(serializer);
    else byKey.emplace_back(std::string(formatKey), std::move(serializer));
}

const DatatypeSerializer* PropertySerializerRegistry::getDatatypeSerializer(const Type& type) const {
    std::lock_guard lock(m_mutex);
    const Entry* e = find(type);
    return e ? e->datatype.get() : nullptr;
}

const PropertySerializer* PropertySerializerRegistry::getPropertySerializer(const Type& type,
                                                                            std::string_view formatKey) const {
    std::lock_guard lock(m_mutex);
    const Entry* e = find(type);
    if (!e) return nullptr;
    for (const auto& [key, serializer] : e->byKey)
        if (key == formatKey) return serializer.get();
    return nullptr;
}

std::vector<std::string> PropertySerializerRegistry::getFormatKeys(const Type& type) const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> keys;
    if (const Entry* e = find(type))
        for (const auto& k : e->byKey) keys.push_back(k.first);
    return keys;
}

// ---- AbstractMetaPackage ----

boost::uuids::uuid AbstractMetaPackage::parseIdentifier(std::string_view idText) {
    if (idText.empty()) return {};
    bool wellFormed = idText.size() == 36;
    for (std::size_t i = 0; wellFormed && i < idText.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        wellFormed = dash ? idText[i] == '-' : std::isxdigit(static_cast<unsigned char>(idText[i])) != 0;
    }
    if (!wellFormed) reportException<qe0::messages::InvalidIdentifier>(std::string(idText));
    return boost::uuids::string_generator()(idText.begin(), idText.end());
}

Package AbstractMetaPackage::createPackage(std::u16string name, std::u16string uri) const {
    Package p = createMeta<Package>(m_registry.getModel(), {}, std::move(name));
    p->setUri(std::move(uri));
    return p;
}

Class AbstractMetaPackage::createClass(std::u16string name, std::string qualifiedName, bool isAbstract,
                                       std::string_view idText) const {
    Class c = createMeta<Class>(m_registry.getModel(), parseIdentifier(idText), std::move(name));
    c->setQualifiedName(std::move(qualifiedName));
    c->setIsAbstract(isAbstract);
    return c;
}

DataType AbstractMetaPackage::createDataType(std::u16string name, std::string qualifiedName,
                                             std::string_view idText) const {
    DataType d = createMeta<DataType>(m_registry.getModel(), parseIdentifier(idText), std::move(name));
    d->setQualifiedName(std::move(qualifiedName));
    return d;
}

Property AbstractMetaPackage::createProperty(std::u16string name, std::uint32_t valueKind, bool containment,
                                             std::string_view idText) const {
    Property p = createMeta<Property>(m_registry.getModel(), parseIdentifier(idText), std::move(name));
    p->initKind(valueKind, containment);
    return p;
}

Operation AbstractMetaPackage::createOperation(std::u16string name, const boost::uuids::uuid& uuid) const {
    return createMeta<Operation>(m_registry.getModel(), uuid, std::move(name));
}

Argument AbstractMetaPackage::createArgument(std::u16string name, const boost::uuids::uuid& uuid) const {
    return createMeta<Argument>(m_registry.getModel(), uuid, std::move(name));
}

Enum AbstractMetaPackage::createEnum(std::u16string name, std::string_view idText) const {
    return createMeta<Enum>(m_registry.getModel(), parseIdentifier(idText), std::move(name));
}

EnumLiteral AbstractMetaPackage::createEnumLiteral(std::u16string name, std::int32_t value,
                                                   std::string_view idText) const {
    EnumLiteral l = createMeta<EnumLiteral>(m_registry.getModel(), parseIdentifier(idText), std::move(name));
    l->setValue(value);
    return l;
}

}  // namespace qe::zero::meta
