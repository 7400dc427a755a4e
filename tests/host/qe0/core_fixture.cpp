/*
 * Turns the framework's diagnostic events into a count of live elements and into injected
 * exceptions, and renders whole models as text for comparison. The hook is installed during static
 * initialisation; creation and release events move the counter, and the remaining events count
 * down the number a test has put into failCountdown(). Schema::get() gathers the generated
 * meta-objects once, and dump() walks a model and prints its properties without resolving proxies,
 * so that taking a dump leaves the model as it is.
 */
#include "core_fixture.hpp"

#include <atomic>
#include <sstream>

#include <boost/uuid/uuid_io.hpp>

#include "fl/i18n.hpp"
#include "qe0test/core/MetaPackageQe0test_core.hpp"

namespace qe0test {

namespace {

// Elements are made on several threads too.
std::atomic<int> g_live{0};

// Made and Freed return before the countdown, so they are not steps and cannot throw.
void onFrameworkEvent(ElementImpl::Event event) {
    switch (event) {
        case ElementImpl::Event::Made: ++g_live; return;
        case ElementImpl::Event::Freed: --g_live; return;
        default: break;
    }
    int& n = failCountdown();
    // Armed with 2, the first step lowers it to 1 and the second reaches 0 and throws. It then
    // stays at 0, so the roll-back that follows is not interrupted.
    if (n > 0 && --n == 0) throw InjectedFailure();
}

// Installed before any test makes an element.
const bool g_hookInstalled = (ElementImpl::m_diagnosticHook = &onFrameworkEvent, true);

}  // namespace

int& failCountdown() {
    static int n = 0;
    return n;
}

int liveElements() {
    (void)g_hookInstalled;
    // Builds the schema before reading the counter; otherwise meta-objects made between two
    // readings would look like leaked elements.
    S();
    return g_live.load();
}

const Schema& Schema::get() {
    // Initialised on the first call, once even with several threads calling; later calls return
    // the same handles.
    static const Schema schema = [] {
        const core::MetaPackageQe0test_core& m = core::MetaPackageQe0test_core::getInstance();
        Schema s;
        s.package = m.pkg_core;
        s.root = m.cls_Root;
        s.item = m.cls_Item;
        s.record = m.cls_Record;
        s.color = m.enum_Color;
        s.red = m.lit_Color_Red;
        s.green = m.lit_Color_Green;
        s.info = m.dt_Info;
        s.rName = m.prop_Root_Name;
        s.rCount = m.prop_Root_Count;
        s.rChild = m.prop_Root_Child;
        s.rItems = m.prop_Root_Items;
        s.rRecords = m.prop_Root_Records;
        s.rFavorites = m.prop_Root_Favorites;
        s.rNotes = m.prop_Root_Notes;
        s.rLabels = m.prop_Root_Labels;
        s.rSummary = m.prop_Root_Summary;
        s.iLabel = m.prop_Item_Label;
        s.iOwner = m.prop_Item_owner;
        s.iFans = m.prop_Item_fans;
        s.iBuddy = m.prop_Item_Buddy;
        s.cKey = m.prop_Record_Key;
        s.cText = m.prop_Record_Text;
        s.cOwner = m.prop_Record_owner;
        return s;
    }();
    return schema;
}

// ---- dump ----

namespace {
std::string text(const boost::uuids::uuid& u) { return boost::uuids::to_string(u); }

std::string valueText(const Value& v) {
    std::ostringstream out;
    switch (v.kind()) {
        case ValueKind::String16: out << '"' << fl::i18n::to_string(v.getValue<std::u16string>()) << '"'; break;
        case ValueKind::String8: out << '\'' << v.getValue<std::string>() << '\''; break;
        case ValueKind::Int32: out << v.getValue<std::int32_t>(); break;
        case ValueKind::Boolean: out << v.getValue<bool>(); break;
        case ValueKind::Element: {
            ModelElement e = v.getElement();
            // A handle can be non-null and still test false, so a reference to an invalid element
            // prints differently from an empty one.
            out << (e.isNull() ? std::string("-") : text(e->identifier()) + (e ? "" : "(dead)"));
            break;
        }
        case ValueKind::Collection: {
            out << '[';
            // Entries are printed in the order the collection yields them, so a mere reordering
            // shows in the dump.
            for (const Value& item : v.getCollection()->getValues()) out << valueText(item) << ' ';
            out << ']';
            break;
        }
        default: out << "?";
    }
    return out.str();
}
}  // namespace

std::string dump(const Model& model) {
    std::ostringstream out;
    for (const ModelElement& e : model->getAllElements()) {
        out << fl::i18n::to_string(e->getMetaClass()->getName()) << ' ' << text(e->identifier())
            << (e ? "" : " invalid") << " in "
            << (e->container().isNull() ? std::string("-") : text(e->container()->identifier())) << '/'
            << e->containmentIndex() << ':';
        const std::uint32_t n = e->createChanges()->propertyCount();
        // Property indexes start at 1: for a Root, Name is 1 and Labels is 8.
        for (std::uint32_t i = 1; i <= n; ++i) {
            meta::Property p = e->getPropertyByIndex(i);
            out << ' ' << fl::i18n::to_string(p->getName()) << '='
                << valueText(e->getPropertyValue(p, ModelElement::Impl::IN_MEMORY_ONLY));
        }
        out << '\n';
    }
    return out.str();
}

}  // namespace qe0test
