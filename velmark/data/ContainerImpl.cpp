#include "velmark/data/Container.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of Container: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

std::string Container::Impl::getSection() const { return "Coder_Data"; }

bool Container::Impl::isShippingDictionary() const {
    notAvailableYet("Container::Impl::isShippingDictionary");
}

void Container::Impl::init() {
    notAvailableYet("Container::Impl::init");
}

bool Container::Impl::isEmpty() const {
    notAvailableYet("Container::Impl::isEmpty");
}

void Container::Impl::replaceReferencedContainers() {
    notAvailableYet("Container::Impl::replaceReferencedContainers");
}

::velmark::data::AbstractDefinitions Container::Impl::getDefinitionByType(const std::string& typeName) const {
    notAvailableYet("Container::Impl::getDefinitionByType");
}

bool Container::Impl::hasReferencedContainer(const std::u16string& containerName) const {
    notAvailableYet("Container::Impl::hasReferencedContainer");
}

void Container::Impl::addReferencedContainer(const std::u16string& containerName) {
    notAvailableYet("Container::Impl::addReferencedContainer");
}

void Container::Impl::removeReferencedContainer(const std::u16string& containerName) {
    notAvailableYet("Container::Impl::removeReferencedContainer");
}

}  // namespace velmark::data
