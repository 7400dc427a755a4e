/*
 * Fills the slots of dictionaryAccess() during static initialisation with calls into the registry
 * and BuiltinMgr, so users of the slots need neither class. Each slot fetches the registry when it
 * is called, not when it is installed.
 */
#include "velmark/data/DictionaryAccess.hpp"

#include <memory>

#include "fl/i18n.hpp"
#include "velmark/data/BuiltinMgr.hpp"
#include "velmark/data/DataSources.hpp"
#include "velmark/data/ModelRegistry.hpp"

namespace velmark::data {
namespace {

[[maybe_unused]] const bool kInstalled = [] {
    DictionaryAccess& access = dictionaryAccess();
    access.clipboard = [] { return ModelRegistry::getInstance()->getClipboard(); };
    access.findNamedContainer = [](const std::u16string& name) {
        return ModelRegistry::getInstance()->findNamedContainer(name);
    };
    access.findReferencedContainer = [](const std::u16string& name) {
        return BuiltinMgr().findReferencedContainer(name);
    };
    // Goes through getInstanceNoInit, so asking for the switch does not load the shipping
    // dictionaries; rulesOff below may do so.
    access.rulesOffLookup = [](const std::u16string& id) {
        return ModelRegistry::getInstanceNoInit()->getIgnoreBusinessRule(id);
    };
    access.rulesOff = [](const std::u16string& id) { return ModelRegistry::getInstance()->getIgnoreBusinessRule(id); };
    access.setRulesOff = [](const std::u16string& id, bool off) {
        ModelRegistry::getInstance()->setIgnoreBusinessRule(id, off);
    };
    access.dataSourceName = [](const Container& container) {
        const std::shared_ptr<DataSourceInterface> source = ModelRegistry::getInstance()->getDataSource(container);
        // An empty container has no source either, so this return also keeps getID from being
        // called on an empty handle.
        if (!source) return std::u16string();
        return source->getDataSourceNameFromID(fl::i18n::to_string(container->getID()));
    };
    return true;
}();

}  // namespace
}  // namespace velmark::data
