#pragma once
// Observers that the XML tests install on the element classes of their
// schemas, process-wide; empty unless a test sets them. The classes'
// hand-written halves call them when an element is created in its model and
// when a hooked attribute is about to take a new value.

#include <functional>

#include "qe0/ModelElement.hpp"
#include "qe0/meta/Meta.hpp"

namespace xmltest {

struct Hooks {
    std::function<void(qe::zero::ModelElement::Impl&)> onConstructed;
    std::function<void(qe::zero::ModelElement::Impl&, const qe::zero::meta::Property&)> onAttributeSet;
    void clear() { *this = Hooks(); }
};
Hooks& hooks();

// What the halves call.
void noteCreated(qe::zero::ModelElement::Impl& element);
void noteAttributeSet(const qe::zero::ModelElement::Impl& element, const qe::zero::meta::Property& property);

}  // namespace xmltest
