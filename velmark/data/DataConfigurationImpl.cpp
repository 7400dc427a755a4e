#include "velmark/data/DataConfiguration.hpp"

#include "velmark/data/AbstractMemorySection.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/UnorderedEquality.hpp"

// The hand-written half of DataConfiguration: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

std::string DataConfiguration::Impl::getSection() const { return "Coder_Data.SoftwareComponentTemplates"; }

namespace {

// Both empty is equal, exactly one empty is not; else the first one's own comparison.
template <class T>
bool sameInitial(const T& mine, const T& theirs) {
    if (!mine || !theirs) return !mine && !theirs;
    return mine->isEqual(theirs);
}

}  // namespace

// Compares from this side: each allowable list needs a partner for each of its
// own members only. The category and the calculated lists do not count. An
// empty handle equals no configuration.
bool DataConfiguration::Impl::isEqual(const ::velmark::data::DataConfiguration& other) const {
    if (!other) return false;
    // All four element comparisons run, in this order, before the text is compared.
    const bool storageClasses = isEqualUnordered(getAllowableStorageClasses(), other->getAllowableStorageClasses());
    const bool memorySections = isEqualUnordered(getAllowableMemorySections(), other->getAllowableMemorySections());
    const bool initialStorageClass = sameInitial(getInitialStorageClass(), other->getInitialStorageClass());
    const bool initialMemorySection = sameInitial(getInitialMemorySection(), other->getInitialMemorySection());
    return storageClasses && memorySections && initialStorageClass && initialMemorySection &&
           getInitialCSCAttributesSchema() == other->getInitialCSCAttributesSchema();
}

void DataConfiguration::Impl::updateCalculatedStorageClasses(const std::u16string& category) {
    notAvailableYet("DataConfiguration::Impl::updateCalculatedStorageClasses");
}

}  // namespace velmark::data
