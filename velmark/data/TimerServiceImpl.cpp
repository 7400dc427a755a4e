#include "velmark/data/TimerService.hpp"

#include <stdexcept>

#include "krdiag/diagnostics.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/EntryCopySteps.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of TimerService: its rules, derived properties and model operations.

namespace velmark::data {

// Empty without the chain runtime environment, container, definitions.
std::u16string TimerService::Impl::getDataSource() const {
    const RuntimeEnvironment rte = getOwner();
    if (!rte) return {};
    const Container owner = rte->getOwner();
    if (!owner) return {};
    const C_Definitions definitions = owner->getCDefinitions();
    if (!definitions) return {};
    // The first timer of this name, which is this one unless an earlier one shares it.
    return getDataSourceText(
        owner, copy_steps::entryResolvedByName<CoderDataNamedEntry>(definitions, u"Timer", getName(), This()));
}

std::u16string TimerService::Impl::getDisplayName() const { return getName(); }

void TimerService::Impl::setDisplayName(const std::u16string& value) {
    // Through the virtual setter, so the entry-name rule applies.
    setName(value);
}

std::string TimerService::Impl::getSection() const { return "Coder_Data.RTEDefinitions"; }

void TimerService::Impl::init() {
    // A new timer service already holds its defaults from construction.
}

// The five function names decide; name, isBuiltin and owner do not. An empty
// handle equals no timer service.
bool TimerService::Impl::isEqual(const ::velmark::data::TimerService& other) const {
    if (!other) return false;
    // The fields themselves: the getters return copies.
    const Impl& o = *other.impl();
    return m_TimeResolutionFunctionName == o.m_TimeResolutionFunctionName &&
           m_TimeFunctionName == o.m_TimeFunctionName && m_TimeTickFunctionName == o.m_TimeTickFunctionName &&
           m_DeltaTimeFunctionName == o.m_DeltaTimeFunctionName &&
           m_DeltaTimeTickFunctionName == o.m_DeltaTimeTickFunctionName;
}

// Appends the copy to rte under a name free in rte's dictionary. A copy into
// another runtime environment whose dictionary already has the name warns with
// "DuplicateNameRenaming"; a copy beside its source renames silently. A failure
// rolls back, leaving rte's timer services as they were.
::velmark::data::TimerService TimerService::Impl::copyTo(const ::velmark::data::RuntimeEnvironment& rte) const {
    // Without a dictionary there is no name to keep unique: refused before anything changes.
    if (!rte) throw std::invalid_argument("TimerService::copyTo: no target runtime environment");
    const Container container = rte->getOwner();
    if (!container || !container->getCDefinitions())
        throw std::invalid_argument("TimerService::copyTo: the target runtime environment belongs to no dictionary");
    const C_Definitions definitions = container->getCDefinitions();

    qe::zero::Transaction transaction = rte->getModel()->beginTransaction(true);
    const bool nameTaken = static_cast<bool>(definitions->findEntry(u"Timer", getName()));
    const TimerService copy = TimerService::create(rte->getModel());
    rte->getTimerServicesMutable().add(copy);

    krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
    copyProperties(This(), copy, diag);
    copy->setName(getUniqueCopyName(definitions, u"TimerService", getName()));
    copy_steps::clearBuiltinUnlessInitializing(*copy.impl(), definitions);

    const RuntimeEnvironment source = getOwner();
    if (nameTaken && (!source || source->identifier() != rte->identifier()))
        copy_steps::reportRenaming(getName(), copy->getName());
    transaction.commit();
    return copy;
}

}  // namespace velmark::data
