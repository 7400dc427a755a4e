#pragma once
// The entry factory: a class name and an entry name become a new entry of one
// dictionary, with the defaults every entry of that kind starts with.
//
// The factory opens no transaction: every change of one creation (the entry,
// its children, a "VELMARK" template or "DefaultRTE" made on the way, the
// allowability and the name) falls into the caller's transaction, which
// C_Definitions::Impl::create opens, so a refused name leaves nothing behind.

#include <string>

#include "velmark/export.hpp"
#include "velmark/data/C_Definitions.hpp"

namespace velmark::data {

class VELMARK_API CoderDataFactory {
public:
    // Creates into `definitions`, which must outlive the factory.
    explicit CoderDataFactory(C_Definitions::Impl& definitions) noexcept : m_definitions(definitions) {}
    virtual ~CoderDataFactory();
    CoderDataFactory(const CoderDataFactory&) = delete;
    CoderDataFactory& operator=(const CoderDataFactory&) = delete;

    // The new entry, named last through its name rule; the empty handle for a
    // class name outside the factory's own table (exact, case-sensitive), and
    // for a runtime environment or timer service while the definitions have no
    // container to hold it. Throws what the setters throw, the name rule above all.
    virtual CoderDataEntry operator()(const std::u16string& className, const std::u16string& name);

private:
    C_Definitions::Impl& m_definitions;
};

// A new access method with the get rule "get_$N$M" and the set rule
// "set_$N$M", set as the storage class's AccessMethod in place of the one it
// held. Opens no transaction of its own.
VELMARK_API AccessMethod createDefaultAccessMethod(const StorageClass& storageClass);

// Appends the storage class to the AllowableStorageClasses of the template's
// eleven data configurations (each at most once); a configuration the
// template lacks is passed over.
VELMARK_API void makeAllowableInDefaultCategories(const SoftwareComponentTemplate& componentTemplate,
                                                  const AbstractStorageClass& storageClass);

}  // namespace velmark::data
