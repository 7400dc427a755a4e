// Listeners and change reports.

#include "qe0/Listener.hpp"

#include <algorithm>
#include <span>

#include "qe0/meta/Meta.hpp"

namespace qe::zero {

Listener::~Listener() = default;
void Listener::listenerRemoved() {}

AbstractListenerHolder::~AbstractListenerHolder() = default;

ReportData::ReportData() = default;
ReportData::ReportData(const ReportData&) = default;
ReportData& ReportData::operator=(const ReportData&) = default;
ReportData::~ReportData() = default;

std::pair<const std::uint32_t*, const std::uint32_t*> ReportData::findChanges(const ModelElement& element) const {
    if (!m_changed || element.isNull()) return {nullptr, nullptr};
    const std::vector<Entry>& entries = m_changed->entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), element.impl(),
                               [](const Entry& e, const ModelElement::Impl* p) { return e.element < p; });
    if (it == entries.end() || it->element != element.impl()) return {nullptr, nullptr};
    const std::uint32_t* first = m_changed->indices.data() + it->first;
    return {first, first + it->count};
}

std::vector<meta::Property> ReportData::getChangedPropertyObjects(const ModelElement& element) const {
    std::vector<meta::Property> out;
    const auto [first, last] = findChanges(element);
    if (first == last) return out;
    out.reserve(static_cast<std::size_t>(last - first));
    for (std::uint32_t i : std::span(first, last)) {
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
