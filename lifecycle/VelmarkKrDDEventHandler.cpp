#include "lifecycle/VelmarkKrDDEventHandler.hpp"

#include <memory>
#include <mutex>

#include "fl/messages.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/api.hpp"

namespace velmark::data {

namespace {

// A connection to the file, or an empty one when the host reports anything.
krdd::DDConnection connectQuietly(const std::u16string& fileSpec) {
    krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
    krdd::DDConnection connection = krdd::KrDataDictionaryMgr::m_KRDDMgrSingleton->connectToDD(fileSpec, 0, diag);
    return diag.hasAny() ? krdd::DDConnection() : connection;
}

// The one handler, deleted at exit through its virtual destructor (which
// takes it out of the host's manager, which outlives it).
struct HandlerHolder {
    std::unique_ptr<krdd::DDMgrEventHandler> handler;
};

HandlerHolder gHolder{std::make_unique<VelmarkKrDDEventHandler>()};
std::once_flag gAdded;

[[maybe_unused]] const bool kAddedAtLoad = [] {
    std::call_once(gAdded, [] { krdd::theKRDDMgr()->addEventHandler(gHolder.handler.get()); });
    return true;
}();

}  // namespace

VelmarkKrDDEventHandler::~VelmarkKrDDEventHandler() = default;

void VelmarkKrDDEventHandler::checkOneDictionaryPerClosure(const std::u16string& first, const std::u16string& second) {
    const krdd::DDConnection a = connectQuietly(first);
    if (!a) return;
    const krdd::DDConnection b = connectQuietly(second);
    if (!b) return;
    if (!lifecycle::packageParts().isOneDictionaryPerClosure(a, b))
        foundation::core::except::throwMessage(CorvennaCoderApp::data::OneDictionaryPerClosure(first, second));
}

void VelmarkKrDDEventHandler::loadDictionaryOfFile(const std::u16string& first, const std::u16string& second) {
    const krdd::DDConnection b = connectQuietly(second);
    if (!b) return;
    if (lifecycle::packageParts().closureHasPart(b)) api::getDictionary(first);
}

}  // namespace velmark::data
