#include "velmark/data/StructuredImplementation.hpp"

#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/PropertyValidator.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of StructuredImplementation: the eight naming rules
// of the structure and the self structure, each with the tokens its names may
// take, and the implementation's copy and comparison.

namespace velmark::data {

namespace {

// The tokens each rule may take: "$I" only in the rules that name an
// instance or an argument, "$N" in neither self type nor self argument.
const TokenSet kTypeTokens{"$R", "$N", "$G", "$U", "$M"};
const TokenSet kInstanceTokens{"$R", "$N", "$G", "$U", "$I", "$M"};
const TokenSet kReferenceTokens{"$R", "$N", "$G", "$U", "$M"};
const TokenSet kArgumentTokens{"$R", "$N", "$G", "$U", "$I", "$M"};
const TokenSet kSelfReferenceTokens{"$R", "$N", "$G", "$U", "$M"};
const TokenSet kSelfInstanceTokens{"$R", "$N", "$G", "$U", "$M"};
const TokenSet kSelfArgumentTokens{"$R", "$I", "$G", "$U", "$M"};
const TokenSet kSelfTypeTokens{"$R", "$G", "$U", "$M"};

// One check for every naming rule: it runs in every state of the model and
// the registry, and requires no token.
void checkNamingRule(const std::u16string& value, const TokenSet& allowed, const std::u16string& propertyName) {
    const PropertyValidator validator;
    validator.checkRuleText(value, propertyName);
    validator.checkEmpty(value, propertyName);
    validator.checkNamingRuleDecorators(value);
    validator.checkTokens(value, allowed, propertyName);
    validator.checkCustomStr(value, propertyName);
}

}  // namespace

void StructuredImplementation::Impl::aboutToSetTypeNamingRule(const std::u16string& value) const {
    checkNamingRule(value, kTypeTokens, u"TypeNamingRule");
}

void StructuredImplementation::Impl::aboutToSetInstanceNamingRule(const std::u16string& value) const {
    checkNamingRule(value, kInstanceTokens, u"InstanceNamingRule");
}

void StructuredImplementation::Impl::aboutToSetReferenceNamingRule(const std::u16string& value) const {
    checkNamingRule(value, kReferenceTokens, u"ReferenceNamingRule");
}

void StructuredImplementation::Impl::aboutToSetArgumentNamingRule(const std::u16string& value) const {
    checkNamingRule(value, kArgumentTokens, u"ArgumentNamingRule");
}

void StructuredImplementation::Impl::aboutToSetSelfReferenceNamingRule(const std::u16string& value) const {
    checkNamingRule(value, kSelfReferenceTokens, u"SelfReferenceNamingRule");
}

void StructuredImplementation::Impl::aboutToSetSelfInstanceNamingRule(const std::u16string& value) const {
    checkNamingRule(value, kSelfInstanceTokens, u"SelfInstanceNamingRule");
}

void StructuredImplementation::Impl::aboutToSetSelfArgumentNamingRule(const std::u16string& value) const {
    checkNamingRule(value, kSelfArgumentTokens, u"SelfArgumentNamingRule");
}

void StructuredImplementation::Impl::aboutToSetSelfTypeNamingRule(const std::u16string& value) const {
    checkNamingRule(value, kSelfTypeTokens, u"SelfTypeNamingRule");
}

// The inherited values first, then this class's own; the copy runs with the
// dictionary's business rules off, which spares only the header-file rule.
// One transaction: a refused value leaves no half-made clone behind.
::velmark::data::GroupImplementation StructuredImplementation::Impl::clone() const {
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    const StructuredImplementation copy = cloneStructuredImplementation(*this);
    copyImplementationProperties(This(), copy);
    transaction.commit();
    return copy;
}

// All seventeen values, placement and qualifier included.
bool StructuredImplementation::Impl::isEqual(const ::velmark::data::GroupImplementation& impl) const {
    if (!impl || !qe::zero::elementConformsTo(impl, StructuredImplementation::metaClass())) return false;
    return haveSameImplementationProperties(*this, impl, true);
}

}  // namespace velmark::data
