// Listeners and change reports.

#include "qe0/Listener.hpp"

#include <algorithm>

#include "qe0/meta/Meta.hpp"

namespace qe::zero {

Listener::~Listener() = default;
void Listener::listenerRemoved() {}

AbstractListenerHolder::~AbstractListenerHolder() = default;

ReportData::ReportData() = default;
ReportData::ReportData(const ReportData&) = default;
ReportData& ReportData::operator=(const ReportData&) = default;
ReportData::~ReportData() = default;

void ReportData::indexChanged() {
    std::sort(m_changed.begin(), m_changed.end(),
              [](const Entry& a, const Entry& b) { return a.element.impl() < b.element.impl(); });
}

const ModelElement::Impl::Changes* ReportData::findChanges(const ModelElement& element) const {
    auto it = std::lower_bound(m_changed.begin(), m_changed.end(), element.impl(),
                               [](const Entry& e, const ModelElement::Impl* p) { return e.element.impl() < p; });
    if (it == m_changed.end() || it->element.impl() != element.impl()) return nullptr;
    return it->changes.get();
}

std::vector<meta::Property> ReportData::getChangedPropertyObjects(const ModelElement& element) const {
    std::vector<meta::Property> out;
    const ModelElement::Impl::Changes* c = findChanges(element);
    if (!c || element.isNull()) return out;
    for (std::uint32_t i : c->changedIndices()) {
        meta::Property p = element->getPropertyByIndex(i);
        if (p) out.push_back(p);
    }
    return out;
}

std::vector<std::u16string> ReportData::getChangedProperties(const ModelElement& element) const {
    std::vector<std::u16string> out;
    for (const meta::Property& p : getChangedPropertyObjects(element)) out.push_back(p->getName());
    return out;
}

}  // namespace qe::zero
