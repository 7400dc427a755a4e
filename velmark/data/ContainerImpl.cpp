#include "velmark/data/Container.hpp"

#include "velmark/data/AbstractDefinitions.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/SequenceEdits.hpp"

// The hand-written half of Container: what kind of dictionary it is, whether
// it holds anything, its reset, its definition sets by class name, and the
// records of the dictionaries it references.

namespace velmark::data {

std::string Container::Impl::getSection() const { return "Coder_Data"; }

bool Container::Impl::isShippingDictionary() const {
    return m_context == "shipping_dictionary";
}

void Container::Impl::init() {
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    if (const C_Definitions old = getCDefinitions()) {
        old->removeAll();
        old->destroy();
    }
    setCDefinitions(C_Definitions::create(getModel()));
    detail::destroyAll(getReferencedContainersMutable());
    if (const RuntimeEnvironment runtime = getRTEDefinition()) runtime->destroy();
    transaction.commit();
}

bool Container::Impl::isEmpty() const {
    const C_Definitions definitions = getCDefinitions();
    return (!definitions || definitions->isEmpty()) && !hasRTEDefinition();
}

void Container::Impl::replaceReferencedContainers() {
    notAvailableYet("Container::Impl::replaceReferencedContainers");
}

::velmark::data::AbstractDefinitions Container::Impl::getDefinitionByType(const std::string& typeName) const {
    if (typeName == "C_Definitions") return getCDefinitions();
    for (const AbstractDefinitions definitions : getDefinitions())
        if (!definitions.isNull() && definitions->getMetaClass()->getName8() == typeName) return definitions;
    foundation::core::except::throwMessage(CorvennaCoderApp::data::InvalidDefinitionType(typeName));
}

bool Container::Impl::hasReferencedContainer(const std::u16string& containerName) const {
    return !detail::findByName<ReferenceContainerInfo>(getReferencedContainers(), containerName).isNull();
}

void Container::Impl::addReferencedContainer(const std::u16string& containerName) {
    if (hasReferencedContainer(containerName)) return;
    const ReferenceContainerInfo record = ReferenceContainerInfo::create(getModel());
    record->setName(containerName);
    getReferencedContainersMutable().add(record);
}

void Container::Impl::removeReferencedContainer(const std::u16string& containerName) {
    detail::removeByName(getReferencedContainersMutable(), containerName);
}

}  // namespace velmark::data
