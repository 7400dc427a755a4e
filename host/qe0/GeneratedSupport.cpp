#include "qe0/GeneratedSupport.hpp"

#include <string>

#include <boost/uuid/uuid_io.hpp>

#include "fl/i18n.hpp"

namespace qe::zero::generated {

void refuseReadOnly(const qe::zero::meta::Property& property) {
    qe::zero::reportException<qe0::messages::CannotSetReadOnlyProperty>(property->getQualifiedName16());
}

namespace {

// The text of the element's "Name", empty when its class has none.
std::u16string nameOf(const qe::zero::ModelElement::Impl& element) {
    const qe::zero::meta::Class type = element.getMetaClass();
    const qe::zero::meta::Property name = type ? type->getProperty(u"Name") : qe::zero::meta::Property();
    if (!name) return {};
    const qe::zero::Value value = element.getPropertyValue(name, qe::zero::ModelElement::Impl::NO_PROXY_RESOLVE);
    return value.kind() == qe::zero::ValueKind::String16 ? value.getText16() : std::u16string();
}

[[noreturn]] void reportTooLarge(std::u16string entry, const qe::zero::meta::Property& property) {
    // A name may itself be all but too large: the message shows its start.
    constexpr std::size_t kShown = 64;
    if (entry.size() > kShown) {
        const std::size_t cut = entry[kShown - 1] >= 0xD800 && entry[kShown - 1] <= 0xDBFF ? kShown - 1 : kShown;
        entry.replace(cut, std::u16string::npos, u"\u2026");
    }
    qe::zero::reportException<qe0::messages::ValueTooLarge>(entry, property->getQualifiedName16(),
                                                            std::to_string(qe::zero::io::kMaxValueBytes));
}

}  // namespace

void refuseTooLarge(const qe::zero::ModelElement::Impl& element, const qe::zero::meta::Property& property) {
    for (const qe::zero::ModelElement::Impl* at = &element; at; at = at->container().impl()) {
        const std::u16string name = nameOf(*at);
        if (!name.empty()) reportTooLarge(name, property);
    }
    reportTooLarge(fl::i18n::to_ustring(boost::uuids::to_string(element.identifier())), property);
}

void refuseTooLarge(const qe::zero::meta::Class& type, const qe::zero::meta::Property& property) {
    reportTooLarge(type ? type->getQualifiedName16() : std::u16string(), property);
}

qe::zero::Transaction beginTransaction(const qe::zero::ModelElement::Impl& element) {
    qe::zero::Model::Impl* model = element.getModelImpl();
    if (!model) qe::zero::reportException<qe0::messages::ModelDestroyed>();
    return model->beginTransaction(false);
}

bool isLoading(const qe::zero::ModelElement::Impl& element) {
    const qe::zero::Model::Impl* model = element.getModelImpl();
    return model && model->getLoadCounter() >= 1;
}

qe::zero::Value elementValue(const qe::zero::ModelElement& element, const qe::zero::meta::Class& type) {
    if (element.isNull()) return qe::zero::Value::createEmptyElementValue(type);
    return qe::zero::Value::createElementValue(element);
}

bool unchangedCollection(const qe::zero::AbstractElementCollection* recorded,
                         const qe::zero::AbstractElementCollection& current) {
    if (!recorded) return current.empty();
    if (recorded->recordedSize() != 1 || current.size() != 1) return false;
    recorded->settle();
    return recorded->rawAt(0) == current.rawAt(0);
}

qe::zero::ModelElement createChild(qe::zero::ModelElement::Builder& enclosing, qe::zero::ModelElement::Builder& child) {
    if (qe::zero::ModelElement::Builder::Orchestrator* orchestrator = enclosing.getOrchestrator())
        orchestrator->addBuilder(child);
    else if (!child.getModel()) child.setModel(enclosing.getModel());
    return child.create();
}

bool acceptsChild(const std::unique_ptr<qe::zero::ModelElement::Builder>& child,
                  const qe::zero::meta::Property& property) {
    if (!child) return false;
    const qe::zero::meta::Class type = child->getMetaClass();
    return type && type->conformsTo(property->getType());
}

}  // namespace qe::zero::generated
