#include "velmark/data/FunctionClass.hpp"

#include "krdiag/diagnostics.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/EntryCopySteps.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/PropertyValidator.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of FunctionClass: its rules, derived properties and model operations.

namespace velmark::data {

namespace {

// The memory section a copy in `target` refers to: the source's own within its
// dictionary; else an equal one the target resolves the name to; else a copy.
// Only a plain memory section can be referred to, so a legacy one of that
// name is never reused.
MemorySection sectionForCopy(const FunctionClass::Impl& source, const C_Definitions& target) {
    const MemorySection section = source.getMemorySection();
    if (section.isNull() || target == source.getOwner()) return section;
    const CoderDataEntry found = target->findEntry(u"MemorySection", section->getName());
    const MemorySection reusable = qe::zero::handle_cast<MemorySection>(found);
    if (!reusable.isNull() && haveSameChecksum(found, section)) return reusable;
    return section->copyTo(target);
}

// Settings, memory section, name and built-in flag of a copy that already
// sits in its definitions. A FunctionName the rule refuses leaves "$R$N" and
// is not reported.
void finishFunctionClassCopy(const FunctionClass::Impl& source, const FunctionClass& copy) {
    const C_Definitions target = copy->getOwner();
    krdiag::util::diagnostics refused = krdiag::util::diagnostics::getEmptyInstance();
    copyProperties(source.This(), copy, refused);
    copy->setMemorySection(sectionForCopy(source, target));
    copy->setName(getUniqueCopyName(target, u"FunctionClass", source.getName()));
    copy_steps::clearBuiltinUnlessInitializing(*copy.impl(), target);
}

}  // namespace

void FunctionClass::Impl::aboutToSetFunctionName(const std::u16string& value) const {
    // No token is required; each allowed one may stand once.
    static const TokenSet allowed{"$C", "$M", "$N", "$R", "$U"};
    const PropertyValidator validator;
    validator.checkRuleText(value, u"FunctionName");
    validator.checkEmpty(value, u"FunctionName");
    validator.checkNamingRuleDecorators(value);
    validator.checkTokens(value, allowed, u"FunctionName");
    validator.checkCustomStr(value, u"FunctionName");
}

std::u16string FunctionClass::Impl::getDisplayName() const { return getName(); }

void FunctionClass::Impl::setDisplayName(const std::u16string& value) {
    // Through the virtual setter, so the entry-name rule applies.
    setName(value);
}

std::u16string FunctionClass::Impl::getDataSource() const {
    // Function classes are looked up among the dictionary's own only, which
    // finds this one.
    return copy_steps::dataSourceOfResolvedName(*this, u"FunctionClass");
}

std::string FunctionClass::Impl::getSection() const { return "Coder_Data.FunctionClasses"; }

::velmark::data::FunctionClass FunctionClass::Impl::clone() const {
    // The copy goes beside the original: without definitions there is no place for it.
    if (getOwner().isNull()) foundation::core::except::throwMessage(qe0::messages::InvalidValue());
    // An uncommitted transaction rolls back when an exception leaves.
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    const FunctionClass copy = FunctionClass::create(getModel(), boost::uuids::uuid{});
    getOwner()->getFunctionClassesMutable().insertAfter(This(), copy);
    finishFunctionClassCopy(*this, copy);
    transaction.commit();
    return copy;
}

::velmark::data::FunctionClass FunctionClass::Impl::copyTo(const ::velmark::data::C_Definitions& dest) const {
    if (dest.isNull()) foundation::core::except::throwMessage(qe0::messages::InvalidValue());
    qe::zero::Transaction transaction = dest->getModel()->beginTransaction(true);
    const bool nameTaken = !dest->findEntry(u"FunctionClass", getName()).isNull();
    const FunctionClass copy = FunctionClass::create(dest->getModel(), boost::uuids::uuid{});
    dest->getFunctionClassesMutable().add(copy);
    finishFunctionClassCopy(*this, copy);
    if (nameTaken) copy_steps::reportRenamingFromElsewhere(getOwner(), dest, getName(), copy->getName());
    transaction.commit();
    return copy;
}

bool FunctionClass::Impl::isEqual(const ::velmark::data::FunctionClass& other) const {
    // The memory section by identity: equal settings of two sections do not count.
    if (other.isNull()) return false;
    return getDescription() == other->getDescription() && getFunctionName() == other->getFunctionName() &&
           getMemorySection() == other->getMemorySection();
}

}  // namespace velmark::data
