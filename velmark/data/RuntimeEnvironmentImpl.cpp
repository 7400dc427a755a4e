#include "velmark/data/RuntimeEnvironment.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of RuntimeEnvironment: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

::velmark::data::TimerService RuntimeEnvironment::Impl::getTimerService() const {
    notAvailableYet("RuntimeEnvironment::Impl::getTimerService");
}

void RuntimeEnvironment::Impl::setTimerService(const ::velmark::data::TimerService& value) {
    notAvailableYet("RuntimeEnvironment::Impl::setTimerService");
}

bool RuntimeEnvironment::Impl::hasTimerService() const {
    notAvailableYet("RuntimeEnvironment::Impl::hasTimerService");
}

std::u16string RuntimeEnvironment::Impl::getDataSource() const {
    notAvailableYet("RuntimeEnvironment::Impl::getDataSource");
}

std::u16string RuntimeEnvironment::Impl::getDisplayName() const {
    return getName();
}

void RuntimeEnvironment::Impl::setDisplayName(const std::u16string& value) {
    // Through the virtual setter, so the entry-name rule applies.
    setName(value);
}

std::string RuntimeEnvironment::Impl::getSection() const { return "Coder_Data.RTEDefinitions"; }

void RuntimeEnvironment::Impl::init() {
    notAvailableYet("RuntimeEnvironment::Impl::init");
}

::velmark::data::RuntimeEnvironment RuntimeEnvironment::Impl::copyTo(const ::velmark::data::Container& c) const {
    notAvailableYet("RuntimeEnvironment::Impl::copyTo");
}

bool RuntimeEnvironment::Impl::isEqual(const ::velmark::data::RuntimeEnvironment& other) const {
    notAvailableYet("RuntimeEnvironment::Impl::isEqual");
}

}  // namespace velmark::data
