#include "binding_package.hpp"

#include <memory>
#include <mutex>

#include "binding/EnumTraits.gen.hpp"
#include "qe0ji/Packages.hpp"

namespace binding_test {

namespace {

namespace dj = velmark::data::ji;

// The enumeration classes alone, registered through their own functions in
// the package's order.
class EnumerationsPackage : public qe::zero::ji::EmptyParentPackage {
public:
    EnumerationsPackage() : EmptyParentPackage("velmark.data") {}
    void initializePackage(ozal::COSPackage* package) override {
        for (void (*add)(ozal::COSPackage*) :
             {&dj::registerAccessFunctionSignaturesEnumWrapper, &dj::registerAccessInterfaceEnumWrapper,
              &dj::registerAccessModeEnumWrapper, &dj::registerAllowedAccessEnumWrapper,
              &dj::registerDataAccessEnumWrapper, &dj::registerDataAccessTypeEnumWrapper,
              &dj::registerDataInitEnumWrapper, &dj::registerDataInstantiationEnumWrapper,
              &dj::registerLatchingModeEnumWrapper, &dj::registerPlacementEnumWrapper,
              &dj::registerRTEWhenToCallRuleWrapper, &dj::registerScopeEnumWrapper,
              &dj::registerStatementsSurroundEnumWrapper, &dj::registerStatusEnumWrapper})
            add(package);
    }
};

}  // namespace

void ensurePackage() {
    static std::once_flag once;
    std::call_once(once, [] { qe::zero::ji::registerPackage(std::make_unique<EnumerationsPackage>()); });
}

}  // namespace binding_test
