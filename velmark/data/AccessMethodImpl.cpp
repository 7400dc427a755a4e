#include "velmark/data/AccessMethod.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of AccessMethod: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

void AccessMethod::Impl::aboutToSetAccessMode(::velmark::data::AccessModeEnum value) const {}

void AccessMethod::Impl::didSetAccessMode(::velmark::data::AccessModeEnum oldValue) {}

::velmark::data::AllowedAccessEnum AccessMethod::Impl::getAllowedAccess() const {
    notAvailableYet("AccessMethod::Impl::getAllowedAccess");
}

void AccessMethod::Impl::setAllowedAccess(::velmark::data::AllowedAccessEnum value) {
    notAvailableYet("AccessMethod::Impl::setAllowedAccess");
}

bool AccessMethod::Impl::getHasGetFunction() const {
    notAvailableYet("AccessMethod::Impl::getHasGetFunction");
}

void AccessMethod::Impl::setHasGetFunction(bool value) {
    notAvailableYet("AccessMethod::Impl::setHasGetFunction");
}

std::u16string AccessMethod::Impl::getGetFunctionName() const {
    notAvailableYet("AccessMethod::Impl::getGetFunctionName");
}

void AccessMethod::Impl::setGetFunctionName(const std::u16string& value) {
    notAvailableYet("AccessMethod::Impl::setGetFunctionName");
}

bool AccessMethod::Impl::getHasSetFunction() const {
    notAvailableYet("AccessMethod::Impl::getHasSetFunction");
}

void AccessMethod::Impl::setHasSetFunction(bool value) {
    notAvailableYet("AccessMethod::Impl::setHasSetFunction");
}

std::u16string AccessMethod::Impl::getSetFunctionName() const {
    notAvailableYet("AccessMethod::Impl::getSetFunctionName");
}

void AccessMethod::Impl::setSetFunctionName(const std::u16string& value) {
    notAvailableYet("AccessMethod::Impl::setSetFunctionName");
}

std::string AccessMethod::Impl::getSection() const { return "Coder_Data.AccessMethods"; }

::velmark::data::AccessMethod AccessMethod::Impl::clone() const {
    notAvailableYet("AccessMethod::Impl::clone");
}

::velmark::data::AccessMethod AccessMethod::Impl::copyTo(const ::velmark::data::C_Definitions& dest) const {
    notAvailableYet("AccessMethod::Impl::copyTo");
}

bool AccessMethod::Impl::isEqual(const ::velmark::data::AccessMethod& other) const {
    notAvailableYet("AccessMethod::Impl::isEqual");
}

}  // namespace velmark::data
