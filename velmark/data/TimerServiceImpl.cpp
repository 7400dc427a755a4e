#include "velmark/data/TimerService.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of TimerService: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

std::u16string TimerService::Impl::getDataSource() const {
    notAvailableYet("TimerService::Impl::getDataSource");
}

std::u16string TimerService::Impl::getDisplayName() const {
    return getName();
}

void TimerService::Impl::setDisplayName(const std::u16string& value) {
    // Through the virtual setter, so the entry-name rule applies.
    setName(value);
}

std::string TimerService::Impl::getSection() const { return "Coder_Data.RTEDefinitions"; }

void TimerService::Impl::init() {
    // A new timer service already holds its defaults from construction.
}

bool TimerService::Impl::isEqual(const ::velmark::data::TimerService& other) const {
    notAvailableYet("TimerService::Impl::isEqual");
}

::velmark::data::TimerService TimerService::Impl::copyTo(const ::velmark::data::RuntimeEnvironment& rte) const {
    notAvailableYet("TimerService::Impl::copyTo");
}

}  // namespace velmark::data
