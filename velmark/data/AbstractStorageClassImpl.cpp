#include "velmark/data/AbstractStorageClass.hpp"

#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of AbstractStorageClass: its section, its data source
// and the default equality that both kinds of storage class replace.

namespace velmark::data {

std::u16string AbstractStorageClass::Impl::getDataSource() const {
    // A storage class no definitions own comes from nowhere. The storage class
    // itself is asked, not an entry found under its name: a referenced
    // dictionary may hold one of the same name with another source.
    const C_Definitions owner = getOwner();
    if (!owner) return {};
    return getDataSourceOfDefinitions(owner, This());
}

std::string AbstractStorageClass::Impl::getSection() const { return "Coder_Data.StorageClasses"; }

bool AbstractStorageClass::Impl::isEqual(const ::velmark::data::AbstractStorageClass& other) const {
    // The two concrete kinds replace it; a storage class of neither kind equals nothing.
    return false;
}

}  // namespace velmark::data
