#include "velmark/data/StructuredImplementation.hpp"

#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/PropertyValidator.hpp"

// The hand-written half of StructuredImplementation: the eight naming rules
// of the structure and the self structure, each with the tokens its names may
// take, and the implementation's copy and comparison.

namespace velmark::data {

namespace {

// One check for every naming rule: it runs in every state of the model and
// the registry, and requires no token.
void checkNamingRule(const std::u16string& value, const TokenSet& allowed, const std::u16string& propertyName) {
    const PropertyValidator validator;
    validator.checkEmpty(value, propertyName);
    validator.checkNamingRuleDecorators(value);
    validator.checkTokens(value, allowed, propertyName);
    validator.checkCustomStr(value, propertyName);
}

}  // namespace

void StructuredImplementation::Impl::aboutToSetTypeNamingRule(const std::u16string& value) const {
    static const TokenSet allowed{"$R", "$N", "$G", "$U", "$M"};
    checkNamingRule(value, allowed, u"TypeNamingRule");
}

void StructuredImplementation::Impl::aboutToSetInstanceNamingRule(const std::u16string& value) const {
    static const TokenSet allowed{"$R", "$N", "$G", "$U", "$I", "$M"};
    checkNamingRule(value, allowed, u"InstanceNamingRule");
}

void StructuredImplementation::Impl::aboutToSetReferenceNamingRule(const std::u16string& value) const {
    static const TokenSet allowed{"$R", "$N", "$G", "$U", "$M"};
    checkNamingRule(value, allowed, u"ReferenceNamingRule");
}

void StructuredImplementation::Impl::aboutToSetArgumentNamingRule(const std::u16string& value) const {
    static const TokenSet allowed{"$R", "$N", "$G", "$U", "$I", "$M"};
    checkNamingRule(value, allowed, u"ArgumentNamingRule");
}

void StructuredImplementation::Impl::aboutToSetSelfReferenceNamingRule(const std::u16string& value) const {
    static const TokenSet allowed{"$R", "$N", "$G", "$U", "$M"};
    checkNamingRule(value, allowed, u"SelfReferenceNamingRule");
}

void StructuredImplementation::Impl::aboutToSetSelfInstanceNamingRule(const std::u16string& value) const {
    static const TokenSet allowed{"$R", "$N", "$G", "$U", "$M"};
    checkNamingRule(value, allowed, u"SelfInstanceNamingRule");
}

void StructuredImplementation::Impl::aboutToSetSelfArgumentNamingRule(const std::u16string& value) const {
    static const TokenSet allowed{"$R", "$I", "$G", "$U", "$M"};
    checkNamingRule(value, allowed, u"SelfArgumentNamingRule");
}

void StructuredImplementation::Impl::aboutToSetSelfTypeNamingRule(const std::u16string& value) const {
    static const TokenSet allowed{"$R", "$G", "$U", "$M"};
    checkNamingRule(value, allowed, u"SelfTypeNamingRule");
}

::velmark::data::GroupImplementation StructuredImplementation::Impl::clone() const {
    notAvailableYet("StructuredImplementation::Impl::clone");
}

bool StructuredImplementation::Impl::isEqual(const ::velmark::data::GroupImplementation& impl) const {
    notAvailableYet("StructuredImplementation::Impl::isEqual");
}

}  // namespace velmark::data
