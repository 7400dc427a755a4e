#include "velmark/data/MemorySection.hpp"

#include <optional>

#include "krdiag/diagnostics.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/EntryCopySteps.hpp"
#include "velmark/data/PropertyValidator.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of MemorySection: its rules, derived properties and model operations.
// The statement rules depend on the current StatementsSurround: "$N" names
// the variable and only makes sense when the statements surround each one.

namespace velmark::data {

namespace {

// The tokens that statements may hold under a mode; none (no check) for a
// number outside the enumeration.
std::optional<TokenSet> statementTokens(StatementsSurroundEnum mode) {
    switch (static_cast<int>(mode)) {
        case static_cast<int>(StatementsSurroundEnum::AllVariables): return TokenSet{"$R"};
        case static_cast<int>(StatementsSurroundEnum::EachVariable): return TokenSet{"$R", "$N"};
        default: return std::nullopt;
    }
}

void checkStatement(const std::u16string& value, StatementsSurroundEnum mode, const std::u16string& propertyName) {
    if (const std::optional<TokenSet> allowed = statementTokens(mode))
        PropertyValidator().checkMemSecTokens(value, *allowed, propertyName);
}

// Settings, name, allowability and built-in flag of a copy that already sits
// in its definitions. Values a rule refuses are left at the copy's defaults
// and not reported.
void finishMemorySectionCopy(const MemorySection::Impl& source, const MemorySection& copy) {
    krdiag::util::diagnostics refused = krdiag::util::diagnostics::getEmptyInstance();
    // The source's own settings, not those of a section its name resolves to elsewhere.
    copyProperties(source.This(), copy, refused);
    const C_Definitions target = copy->getOwner();
    copy->setName(getUniqueCopyName(target, u"MemorySection", source.getName()));
    copyCategoryAllowability(source, copy);
    copy_steps::clearBuiltinUnlessInitializing(*copy.impl(), target);
}

}  // namespace

void MemorySection::Impl::aboutToSetComment(const std::u16string& value) const {
    PropertyValidator().checkCStyleComment(value, u"Comment");
}

void MemorySection::Impl::aboutToSetPreStatement(const std::u16string& value) const {
    checkStatement(value, getStatementsSurround(), u"PreStatement");
}

void MemorySection::Impl::aboutToSetPostStatement(const std::u16string& value) const {
    checkStatement(value, getStatementsSurround(), u"PostStatement");
}

void MemorySection::Impl::aboutToSetStatementsSurround(::velmark::data::StatementsSurroundEnum value) const {
    // A mode change never fails: statements the new mode would refuse are
    // emptied, both of them, before the mode's own transaction opens.
    try {
        checkStatement(getPreStatement(), value, u"PreStatement");
        checkStatement(getPostStatement(), value, u"PostStatement");
    } catch (...) {
        auto& self = const_cast<MemorySection::Impl&>(*this);
        self.setPreStatement(u"");
        self.setPostStatement(u"");
    }
}

void MemorySection::Impl::aboutToSetAlignment(std::uint32_t value) const {
    PropertyValidator().checkMultipleOf8(value, u"Alignment");
}

std::u16string MemorySection::Impl::getDisplayName() const { return getName(); }

void MemorySection::Impl::setDisplayName(const std::u16string& value) {
    // Through the virtual setter, so the entry-name rule applies.
    setName(value);
}

bool MemorySection::Impl::isEqual(const ::velmark::data::AbstractMemorySection& other) const {
    // Settings only: names, flags, owner and allowability are not compared.
    const MemorySection section = qe::zero::handle_cast<MemorySection>(other);
    if (section.isNull()) return false;
    const MemorySection::Impl& o = *section.impl();
    return getDescription() == o.getDescription() && getComment() == o.getComment() &&
           getPreStatement() == o.getPreStatement() && getPostStatement() == o.getPostStatement() &&
           getAlignment() == o.getAlignment() && getStatementsSurround() == o.getStatementsSurround() &&
           getSize() == o.getSize();
}

::velmark::data::MemorySection MemorySection::Impl::clone() const {
    // The copy goes beside the original: without definitions there is no place for it.
    if (getOwner().isNull()) foundation::core::except::throwMessage(qe0::messages::InvalidValue());
    // An uncommitted transaction rolls back when an exception leaves.
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    const MemorySection copy = MemorySection::create(getModel(), boost::uuids::uuid{});
    getOwner()->getMemorySectionsMutable().insertAfter(This(), copy);
    finishMemorySectionCopy(*this, copy);
    transaction.commit();
    return copy;
}

::velmark::data::MemorySection MemorySection::Impl::copyTo(const ::velmark::data::C_Definitions& dest) const {
    if (dest.isNull()) foundation::core::except::throwMessage(qe0::messages::InvalidValue());
    qe::zero::Transaction transaction = dest->getModel()->beginTransaction(true);
    const bool nameTaken = !dest->findEntry(u"MemorySection", getName()).isNull();
    const MemorySection copy = MemorySection::create(dest->getModel(), boost::uuids::uuid{});
    dest->getMemorySectionsMutable().add(copy);
    finishMemorySectionCopy(*this, copy);
    if (nameTaken) copy_steps::reportRenamingFromElsewhere(getOwner(), dest, getName(), copy->getName());
    transaction.commit();
    return copy;
}

}  // namespace velmark::data
