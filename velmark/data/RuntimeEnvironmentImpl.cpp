#include "velmark/data/RuntimeEnvironment.hpp"

#include "velmark/data/DataTransferService.hpp"
#include "velmark/data/RootIOService.hpp"
#include "velmark/data/TimerService.hpp"
#include "velmark/data/ElementSupport.hpp"

// The hand-written half of RuntimeEnvironment: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

::velmark::data::TimerService RuntimeEnvironment::Impl::getTimerService() const {
    const qe::zero::ElementSequence<TimerService>& timers = getTimerServices();
    if (timers.empty()) return {};
    return timers.front();
}

void RuntimeEnvironment::Impl::setTimerService(const ::velmark::data::TimerService& value) {
    qe::zero::ElementSequence<TimerService>& timers = getTimerServicesMutable();
    if (timers.empty()) {
        if (value) timers.insertFront(value);
        return;
    }
    // The first timer service is replaced, not destroyed: it leaves the list.
    if (timers.front() == value) return;
    timers.replace(0, value);
}

bool RuntimeEnvironment::Impl::hasTimerService() const {
    // The first timer service is always there to ask for, even in an empty list.
    return true;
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
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    setHeaderFileName("");
    setSourceFileName("");

    qe::zero::ElementSequence<TimerService>& timers = getTimerServicesMutable();
    timers.resolveProxies();
    for (const qe::zero::ModelElement& timer : timers.snapshot()) {
        if (timer->isProxy())
            timers.remove(timer);
        else
            timer->destroy();
    }
    const TimerService first = TimerService::create(getModel());
    first->init();
    first->setName(u"TimerService1");
    setTimerService(first);

    if (const DataTransferService old = getDataTransferService(); old && !old->isProxy()) old->destroy();
    const DataTransferService transfer = DataTransferService::create(getModel());
    transfer->init();
    setDataTransferService(transfer);

    if (const RootIOService old = getRootIOService(); old && !old->isProxy()) old->destroy();
    const RootIOService rootIO = RootIOService::create(getModel());
    rootIO->init();
    setRootIOService(rootIO);
    transaction.commit();
}

::velmark::data::RuntimeEnvironment RuntimeEnvironment::Impl::copyTo(const ::velmark::data::Container& c) const {
    notAvailableYet("RuntimeEnvironment::Impl::copyTo");
}

bool RuntimeEnvironment::Impl::isEqual(const ::velmark::data::RuntimeEnvironment& other) const {
    notAvailableYet("RuntimeEnvironment::Impl::isEqual");
}

}  // namespace velmark::data
