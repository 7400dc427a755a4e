#include "velmark/data/AccessMethod.hpp"

#include "velmark/data/AccessMethodContext.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/PropertyValidator.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of AccessMethod: which access functions exist
// (AllowedAccess and the Has*Function answers follow from its two contexts),
// their names, and the rules that tie them to AccessMode and to the owning
// storage class's scope.

namespace velmark::data {

namespace {

const char16_t* const kDefaultGetRule = u"get_$N$M";
const char16_t* const kDefaultSetRule = u"set_$N$M";

// A get and a set function of one name clash unless "$M" tells them apart.
// While the framework fills the model, stored names are taken as they are.
bool lacksRequiredGetSetToken(const qe::zero::ModelElement::Impl& element, const std::u16string& name) {
    if (detail::isLoading(element)) return false;
    return !PropertyValidator().hasRequiredTokens(name, {"$M"});
}

[[noreturn]] void refuseSameGetSet() {
    foundation::core::except::throwMessage(CorvennaCoderApp::data::GetSetCannotBeSame());
}

// Contexts compare equal when both are absent or both are present and equal.
bool sameContext(const AccessMethodContext& a, const AccessMethodContext& b) {
    if (!a || !b) return !a && !b;
    return a->isEqual(b);
}

}  // namespace

// ---- AccessMode ----

void AccessMethod::Impl::aboutToSetAccessMode(::velmark::data::AccessModeEnum value) const {
    // A macro expands to the data itself; there is no address to hand out.
    if (value == AccessModeEnum::Pointer && m_IsMacro)
        foundation::core::except::throwMessage(CorvennaCoderApp::data::MacroRequiresByValue());
}

// Inside the setter's transaction: the new mode and any context it needs
// commit or roll back together.
void AccessMethod::Impl::didSetAccessMode(::velmark::data::AccessModeEnum) {
    if (m_AccessMode == AccessModeEnum::Pointer || m_AccessMode == AccessModeEnum::PointerPass)
        setAllowedAccess(AllowedAccessEnum::ReadWrite);
}

// ---- AllowedAccess and the two functions ----

::velmark::data::AllowedAccessEnum AccessMethod::Impl::getAllowedAccess() const {
    const bool hasGetContext = static_cast<bool>(getGet());
    const bool hasSetContext = static_cast<bool>(getSet());
    if (hasGetContext && !hasSetContext) return AllowedAccessEnum::ReadOnly;
    if (hasGetContext || !hasSetContext) return AllowedAccessEnum::ReadWrite;
    return AllowedAccessEnum::WriteOnly;
}

// A value other than ReadWrite is refused before anything changes; the
// context switches run in one transaction, so a failure in the second undoes
// the first.
void AccessMethod::Impl::setAllowedAccess(::velmark::data::AllowedAccessEnum value) {
    detail::refuseNonLiteral(value, detail::schema().enum_AllowedAccessEnum);
    if (value == getAllowedAccess()) return;
    if (value != AllowedAccessEnum::ReadWrite) {
        if (m_AccessMode == AccessModeEnum::Pointer)
            foundation::core::except::throwMessage(CorvennaCoderApp::data::PointerMustAllowReadWrite());
        // Without an owner there is no scope that needs both functions.
        const StorageClass owner = getOwner();
        if (owner && owner->getDataScope() == ScopeEnum::Exported)
            foundation::core::except::throwMessage(CorvennaCoderApp::data::ExportedScopeMustAllowReadWrite());
    }
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    switch (value) {
        case AllowedAccessEnum::ReadWrite:
            setHasGetFunction(true);
            setHasSetFunction(true);
            break;
        case AllowedAccessEnum::ReadOnly:
            setHasGetFunction(true);
            setHasSetFunction(false);
            break;
        case AllowedAccessEnum::WriteOnly:
            setHasSetFunction(true);
            setHasGetFunction(false);
            break;
    }
    transaction.commit();
}

bool AccessMethod::Impl::getHasGetFunction() const {
    return getGet() && getAllowedAccess() != AllowedAccessEnum::WriteOnly;
}

bool AccessMethod::Impl::getHasSetFunction() const {
    return getSet() && getAllowedAccess() != AllowedAccessEnum::ReadOnly;
}

namespace {

// Creating a context takes three framework steps (create, name, attach); one
// transaction keeps a refusal of the last from leaving a stray context.
void switchFunction(AccessMethod::Impl& self, const AccessMethodContext& current, bool on, const char16_t* rule,
                    void (AccessMethod::Impl::*attach)(const AccessMethodContext&)) {
    if (on == static_cast<bool>(current)) return;
    if (!on) {
        current->destroy();
        return;
    }
    qe::zero::Transaction transaction = self.getModel()->beginTransaction(true);
    const AccessMethodContext context = AccessMethodContext::create(self.getModel());
    context->setNamingRule(rule);
    (self.*attach)(context);
    transaction.commit();
}

}  // namespace

void AccessMethod::Impl::setHasGetFunction(bool value) {
    switchFunction(*this, getGet(), value, kDefaultGetRule, &AccessMethod::Impl::setGet);
}

void AccessMethod::Impl::setHasSetFunction(bool value) {
    switchFunction(*this, getSet(), value, kDefaultSetRule, &AccessMethod::Impl::setSet);
}

// ---- function names ----

std::u16string AccessMethod::Impl::getGetFunctionName() const {
    const AccessMethodContext context = getGet();
    return context ? context->getNamingRule() : std::u16string();
}

std::u16string AccessMethod::Impl::getSetFunctionName() const {
    const AccessMethodContext context = getSet();
    return context ? context->getNamingRule() : std::u16string();
}

// A text no rule can hold is refused even where the name is not stored.
void AccessMethod::Impl::setGetFunctionName(const std::u16string& value) {
    PropertyValidator().checkRuleText(value, u"GetFunctionName");
    if (!getHasGetFunction()) return;
    if (getHasSetFunction() && m_AccessMode != AccessModeEnum::Pointer) {
        if (value == getSet()->getNamingRule() && lacksRequiredGetSetToken(*this, value)) refuseSameGetSet();
    }
    getGet()->setNamingRule(value);
}

// Data passed by pointer is written through the pointer: its set function
// keeps the name it has.
void AccessMethod::Impl::setSetFunctionName(const std::u16string& value) {
    PropertyValidator().checkRuleText(value, u"SetFunctionName");
    if (!getHasSetFunction() || m_AccessMode == AccessModeEnum::Pointer) return;
    if (getHasGetFunction()) {
        if (value == getGet()->getNamingRule() && lacksRequiredGetSetToken(*this, value)) refuseSameGetSet();
    }
    getSet()->setNamingRule(value);
}

std::string AccessMethod::Impl::getSection() const { return "Coder_Data.AccessMethods"; }

// ---- copy and comparison ----

namespace {

// Contexts, mode, macro flag and the very memory section of the source. The
// mode is set while the target is no macro yet, and setting a pointer mode
// gives the target both functions. The transient interface settings keep
// their defaults.
void copyAccessMethodSettings(const AccessMethod::Impl& source, const AccessMethod& target) {
    if (const AccessMethodContext get = source.getGet()) target->setGet(cloneAccessMethodContext(get, target));
    if (const AccessMethodContext set = source.getSet()) target->setSet(cloneAccessMethodContext(set, target));
    target->setAccessMode(source.getAccessMode());
    target->setIsMacro(source.getIsMacro());
    target->setMemorySection(source.getMemorySection());
}

// A new access method of `model` without owner; the caller places it.
AccessMethod copyInto(const AccessMethod::Impl& source, const qe::zero::Model& model) {
    qe::zero::Transaction transaction = model->beginTransaction(true);
    const AccessMethod copy = AccessMethod::create(model);
    copyAccessMethodSettings(source, copy);
    transaction.commit();
    return copy;
}

}  // namespace

::velmark::data::AccessMethod AccessMethod::Impl::clone() const { return copyInto(*this, getModel()); }

// Without definitions there is no model to copy into.
::velmark::data::AccessMethod AccessMethod::Impl::copyTo(const ::velmark::data::C_Definitions& dest) const {
    if (!dest) qe::zero::reportException<qe0::messages::InvalidValue>();
    return copyInto(*this, dest->getModel());
}

// Only the functions count; mode, macro flag and memory section do not.
bool AccessMethod::Impl::isEqual(const ::velmark::data::AccessMethod& other) const {
    if (!other) return false;
    return sameContext(getGet(), other->getGet()) && sameContext(getSet(), other->getSet());
}

}  // namespace velmark::data
