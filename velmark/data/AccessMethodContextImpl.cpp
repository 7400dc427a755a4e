#include "velmark/data/AccessMethodContext.hpp"

#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/PropertyValidator.hpp"

// The hand-written half of AccessMethodContext: the rule on the naming rule
// of one access function, and the context's copy and comparison.

namespace velmark::data {

namespace {

// A function is always named after its data; the other tokens are those a
// function name can take.
const TokenSet kAllowedTokens{"$N", "$R", "$M", "$U"};
const TokenSet kRequiredTokens{"$N"};

}  // namespace

// Runs in every state of the model and the registry; the empty property name
// selects the messages that name no property.
void AccessMethodContext::Impl::aboutToSetNamingRule(const std::u16string& value) const {
    const PropertyValidator validator;
    validator.checkRuleText(value, u"NamingRule");
    validator.checkEmpty(value, u"");
    validator.checkNamingRuleDecorators(value);
    validator.checkRequiredTokens(value, kRequiredTokens, u"");
    validator.checkTokens(value, kAllowedTokens, u"");
    validator.checkCustomStr(value, u"");
}

std::string AccessMethodContext::Impl::getSection() const { return "Coder_Data.AccessMethods"; }

// Each step is its own transaction unless the caller holds one, so a refused
// rule leaves the new context behind only outside a caller's transaction.
::velmark::data::AccessMethodContext AccessMethodContext::Impl::clone() const {
    const AccessMethodContext copy = AccessMethodContext::create(getModel());
    copy->setNamingRule(m_NamingRule);
    copy->setLatchingMode(m_LatchingMode);
    return copy;
}

bool AccessMethodContext::Impl::isEqual(const ::velmark::data::AccessMethodContext& other) const {
    if (!other) return false;
    return m_NamingRule == other->getNamingRule() && m_LatchingMode == other->getLatchingMode();
}

}  // namespace velmark::data
