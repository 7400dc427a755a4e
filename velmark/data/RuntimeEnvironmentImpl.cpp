#include "velmark/data/RuntimeEnvironment.hpp"

#include <stdexcept>

#include "krdiag/diagnostics.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DataTransferService.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/EntryCopySteps.hpp"
#include "velmark/data/RootIOService.hpp"
#include "velmark/data/TimerService.hpp"
#include "velmark/data/EntryEquality.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of RuntimeEnvironment: its rules, derived properties and model operations.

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

// Empty for a runtime environment that no container holds, or whose container
// has no definitions.
std::u16string RuntimeEnvironment::Impl::getDataSource() const {
    const Container owner = getOwner();
    if (!owner) return {};
    const C_Definitions definitions = owner->getCDefinitions();
    if (!definitions) return {};
    return getDataSourceText(owner, copy_steps::entryResolvedByName<CoderDataNamedEntry>(
                                        definitions, u"RuntimeEnvironment", getName(), This()));
}

std::u16string RuntimeEnvironment::Impl::getDisplayName() const { return getName(); }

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
        if (timer->isProxy()) timers.remove(timer);
        else timer->destroy();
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

// The copy replaces c's runtime environment and carries the plain values only:
// no timer services and no services. A failure rolls back, leaving c with its
// previous runtime environment.
::velmark::data::RuntimeEnvironment RuntimeEnvironment::Impl::copyTo(const ::velmark::data::Container& c) const {
    if (!c) throw std::invalid_argument("RuntimeEnvironment::copyTo: no target container");
    qe::zero::Transaction transaction = c->getModel()->beginTransaction(true);
    const RuntimeEnvironment copy = RuntimeEnvironment::create(c->getModel());
    c->setRTEDefinition(copy);
    krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
    copyProperties(This(), copy, diag);
    // c's runtime environment is the unnamed copy by now, so the source's name is free
    // unless it is empty.
    copy->setName(getUniqueCopyName(c->getCDefinitions(), u"RuntimeEnvironment", getName()));
    if (c->getStatus() != StatusEnum::Initializing) copy->setIsBuiltin(false);
    transaction.commit();
    return copy;
}

// Timer lists from this side only, then the two services (a missing service
// equals only a missing one); names, descriptions and file names do not count.
// An empty handle equals no runtime environment.
bool RuntimeEnvironment::Impl::isEqual(const ::velmark::data::RuntimeEnvironment& other) const {
    if (!other) return false;
    return isEqualUnordered(getTimerServices(), other->getTimerServices()) &&
           isEqualOrBothMissing(getDataTransferService(), other->getDataTransferService()) &&
           isEqualOrBothMissing(getRootIOService(), other->getRootIOService());
}

}  // namespace velmark::data
