#pragma once
// Fixtures of the clipboard tests: entries made by their builders, and a
// dictionary whose runtime environment holds one timer.

#include <string>

#include "entries_fixture.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/TimerService.hpp"

namespace clipboard_test {

namespace vd = velmark::data;

// An unowned entry of `model` with its name set by the builder.
template <class T>
T namedIn(const qe::zero::Model& model, const std::u16string& name) {
    typename T::Builder builder(model);
    builder.doSetName(name);
    return qe::zero::handle_cast<T>(builder.create());
}

struct TimedDictionary : entries_test::Dictionary {
    vd::RuntimeEnvironment runtime = namedIn<vd::RuntimeEnvironment>(model, u"RTE");
    vd::TimerService timer = namedIn<vd::TimerService>(model, u"Tick");
    TimedDictionary() {
        container->setRTEDefinition(runtime);
        runtime->getTimerServicesMutable().add(timer);
    }
    bool holdsTimer() const { return runtime->getTimerServices().contains(timer); }
};

}  // namespace clipboard_test
