#pragma once
// Fixtures of the copy tests of memory sections, legacy memory sections and
// function classes: a target dictionary that references a shipping stand-in,
// the names of a definitions' memory sections, and the keys of warnings.

#include <string>
#include <vector>

#include "krsv/warnings.hpp"
#include "entries_fixture.hpp"

namespace copy_test {

using namespace entries_test;

// The target references "Shipped", served by `shipped`.
struct Targets {
    ShippingStandIn registry;
    Dictionary target;
    Dictionary shipped;
    Targets() {
        target.container->addReferencedContainer(u"Shipped");
        registry.add(u"Shipped", shipped);
    }
};

inline std::vector<std::u16string> sectionNamesOf(const vd::C_Definitions& defs) {
    return namesIn(defs->getMemorySections());
}

inline std::vector<std::string> warningKeys(const krsv::WarningRecorder& recorder) {
    std::vector<std::string> keys;
    for (const krsv::Warning& w : recorder.warnings()) keys.push_back(w.id.key);
    return keys;
}

// The old and the new name of each warning, in order.
inline std::vector<std::pair<std::u16string, std::u16string>> renamings(const krsv::WarningRecorder& recorder) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (const krsv::Warning& w : recorder.warnings())
        out.emplace_back(velmark_test::argumentText(w.arguments.at(0)), velmark_test::argumentText(w.arguments.at(1)));
    return out;
}

}  // namespace copy_test
