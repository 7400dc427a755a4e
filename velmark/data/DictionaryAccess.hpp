#pragma once
// What the data model's rules ask of the dictionaries' registry and of the
// shipping dictionaries, which belong to the lifecycle layer above. The
// lifecycle installs the answers at load time (lifecycle/DictionaryAccess.cpp);
// no rule runs before that.

#include <functional>
#include <string>

#include "qe0/Model.hpp"
#include "velmark/data/Container.hpp"

namespace velmark::data {

struct DictionaryAccess {
    // The registry's clipboard container, the registry initialised first.
    std::function<Container()> clipboard;
    // The registered dictionary of that name; a null handle for none.
    std::function<Container(const std::u16string& name)> findNamedContainer;
    // A dictionary a definitions names as referenced, among the shipping ones first.
    std::function<Container(const std::u16string& name)> findReferencedContainer;
    // The dictionary's switch that turns its rules off. The lookup does not
    // load the shipping dictionaries; the setter and its reader initialise the
    // registry first.
    std::function<bool(const std::u16string& id)> rulesOffLookup;
    std::function<bool(const std::u16string& id)> rulesOff;
    std::function<void(const std::u16string& id, bool off)> setRulesOff;
    // The name of the data source the registry holds for the container; empty
    // when it holds none.
    std::function<std::u16string(const Container& container)> dataSourceName;
};

// The process-wide set the lifecycle fills.
DictionaryAccess& dictionaryAccess();

// The first top-level element of the model that is a Container (or derives
// from one); a null handle when there is none or the model is null.
Container containerOfModel(qe::zero::Model& model);

}  // namespace velmark::data
