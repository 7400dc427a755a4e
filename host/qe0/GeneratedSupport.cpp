#include "qe0/GeneratedSupport.hpp"

namespace qe::zero::generated {

void refuseReadOnly(const qe::zero::meta::Property& property) {
    qe::zero::reportException<qe0::messages::CannotSetReadOnlyProperty>(property->getQualifiedName16());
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
