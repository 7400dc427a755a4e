#include "velmark/data/api.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of api: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

::velmark::data::Container api::getDictionary(const std::u16string& dictionaryPath) {
    notAvailableYet("api::getDictionary");
}

::velmark::data::Container api::loadDictionaryFromDisk(const std::u16string& dictionaryPath) {
    notAvailableYet("api::loadDictionaryFromDisk");
}

void api::loadBuiltin() {
    notAvailableYet("api::loadBuiltin");
}

void api::saveDictionaryToDisk(const std::u16string& dictionaryPath) {
    notAvailableYet("api::saveDictionaryToDisk");
}

bool api::hasDictionary(const std::u16string& dictionaryPath) {
    notAvailableYet("api::hasDictionary");
}

void api::remove(const ::velmark::data::Container& cdict) {
    notAvailableYet("api::remove");
}

void api::removeSharedVelmark(const std::u16string& dictionaryPath) {
    notAvailableYet("api::removeSharedVelmark");
}

std::vector<std::u16string> api::getNonBuiltinPackageNames(const ::velmark::data::Container& c) {
    notAvailableYet("api::getNonBuiltinPackageNames");
}

bool api::hasNonLegacyCoderData(const ::velmark::data::Container& c) {
    notAvailableYet("api::hasNonLegacyCoderData");
}

void api::initializeTransients(const ::velmark::data::Container& c) {
    notAvailableYet("api::initializeTransients");
}

void api::updateCalculatedCoderData(const ::velmark::data::Container& c) {
    notAvailableYet("api::updateCalculatedCoderData");
}

void api::startChangeTracking(const ::velmark::data::Container& c) {
    notAvailableYet("api::startChangeTracking");
}

void api::stopChangeTracking(const ::velmark::data::Container& c) {
    notAvailableYet("api::stopChangeTracking");
}

void api::undo(const ::velmark::data::Container& c) {
    notAvailableYet("api::undo");
}

void api::redo(const ::velmark::data::Container& c) {
    notAvailableYet("api::redo");
}

void api::cacheInstance(const std::u16string& containerID, const ::velmark::data::Container& c) {
    notAvailableYet("api::cacheInstance");
}

::velmark::data::Container api::getCachedInstance(const std::u16string& containerID) {
    notAvailableYet("api::getCachedInstance");
}

void api::clearCache() {
    notAvailableYet("api::clearCache");
}

void api::clearPackageInCache(const std::u16string& packageName) {
    notAvailableYet("api::clearPackageInCache");
}

void api::clearBuiltin() {
    notAvailableYet("api::clearBuiltin");
}

std::u16string api::getMetaModelVersion(const std::u16string& targetReleaseVersion) {
    notAvailableYet("api::getMetaModelVersion");
}

std::u16string api::getSharedVelmarkChecksum(const std::u16string& dictionaryPath) {
    notAvailableYet("api::getSharedVelmarkChecksum");
}

void api::clearClipboard() {
    notAvailableYet("api::clearClipboard");
}

void api::cut(const std::vector<::velmark::data::CoderDataNamedEntry>& elementVec) {
    notAvailableYet("api::cut");
}

void api::copy(const std::vector<::velmark::data::CoderDataNamedEntry>& elementVec) {
    notAvailableYet("api::copy");
}

void api::paste(const ::velmark::data::Container& dest) {
    notAvailableYet("api::paste");
}

void api::freeze(const ::velmark::data::Container& c) {
    notAvailableYet("api::freeze");
}

void api::thaw(const ::velmark::data::Container& c) {
    notAvailableYet("api::thaw");
}

bool api::isFrozen(const ::velmark::data::Container& c) {
    notAvailableYet("api::isFrozen");
}

void api::enableDisplayNameCacheDuringCodegen(const ::velmark::data::Container& c) {
    notAvailableYet("api::enableDisplayNameCacheDuringCodegen");
}

void api::disableDisplayNameCacheDuringCodegen(const ::velmark::data::Container& c) {
    notAvailableYet("api::disableDisplayNameCacheDuringCodegen");
}

void api::enableBuiltinMultiInstance() {
    notAvailableYet("api::enableBuiltinMultiInstance");
}

void api::disableBuiltinMultiInstance() {
    notAvailableYet("api::disableBuiltinMultiInstance");
}

void api::enableKRRTPageSwitchingForExternalParameters() {
    notAvailableYet("api::enableKRRTPageSwitchingForExternalParameters");
}

void api::disableKRRTPageSwitchingForExternalParameters() {
    notAvailableYet("api::disableKRRTPageSwitchingForExternalParameters");
}

}  // namespace velmark::data
