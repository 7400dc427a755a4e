#include "velmark/data/FunctionClass.hpp"

#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/PropertyValidator.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of FunctionClass: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

void FunctionClass::Impl::aboutToSetFunctionName(const std::u16string& value) const {
    // No token is required; each allowed one may stand once.
    static const TokenSet allowed{"$C", "$M", "$N", "$R", "$U"};
    const PropertyValidator validator;
    validator.checkEmpty(value, u"FunctionName");
    validator.checkNamingRuleDecorators(value);
    validator.checkTokens(value, allowed, u"FunctionName");
    validator.checkCustomStr(value, u"FunctionName");
}

std::u16string FunctionClass::Impl::getDisplayName() const {
    return getName();
}

void FunctionClass::Impl::setDisplayName(const std::u16string& value) {
    // Through the virtual setter, so the entry-name rule applies.
    setName(value);
}

std::u16string FunctionClass::Impl::getDataSource() const {
    // Function classes are looked up among the dictionary's own only, which
    // finds this one. Without definitions there is no dictionary to name.
    const C_Definitions owner = getOwner();
    if (owner.isNull()) return {};
    CoderDataNamedEntry entry = qe::zero::handle_cast<CoderDataNamedEntry>(owner->findEntry(u"FunctionClass", getName()));
    if (entry.isNull()) entry = This();
    return getDataSourceOfDefinitions(owner, entry);
}

std::string FunctionClass::Impl::getSection() const { return "Coder_Data.FunctionClasses"; }

::velmark::data::FunctionClass FunctionClass::Impl::clone() const {
    notAvailableYet("FunctionClass::Impl::clone");
}

::velmark::data::FunctionClass FunctionClass::Impl::copyTo(const ::velmark::data::C_Definitions& dest) const {
    notAvailableYet("FunctionClass::Impl::copyTo");
}

bool FunctionClass::Impl::isEqual(const ::velmark::data::FunctionClass& other) const {
    // The memory section by identity: equal settings of two sections do not count.
    if (other.isNull()) return false;
    return getDescription() == other->getDescription() && getFunctionName() == other->getFunctionName() &&
           getMemorySection() == other->getMemorySection();
}

}  // namespace velmark::data
