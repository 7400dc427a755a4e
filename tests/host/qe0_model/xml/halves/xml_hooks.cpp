#include "xml_hooks.hpp"

namespace xmltest {

Hooks& hooks() {
    static Hooks h;
    return h;
}

void noteCreated(qe::zero::ModelElement::Impl& element) {
    if (hooks().onConstructed) hooks().onConstructed(element);
}

void noteAttributeSet(const qe::zero::ModelElement::Impl& element, const qe::zero::meta::Property& property) {
    // The setter that calls this is about to change the element.
    if (hooks().onAttributeSet) hooks().onAttributeSet(const_cast<qe::zero::ModelElement::Impl&>(element), property);
}

}  // namespace xmltest
