#pragma once
// What the framework's core tests share: the element classes generated from
// tests/host/qe0_model/core/core_schema.py (Root, Item, Record, the Color
// enumeration and the Info datatype), their meta-objects under short names,
// failure injection and a count of live elements, both through the
// framework's diagnostic hook, and a dump of a whole model.
//
//   Root   1 Name (String)   2 Count (Integer)   3 Child (single containment
//          of Item, no opposite)   4 Items (ordered containment of Item,
//          opposite Item.owner)   5 Records (map of Record keyed by Key,
//          containment, opposite Record.owner)   6 Favorites (unique
//          references to Item, opposite Item.fans)   7 Notes (sequence of
//          String values)   8 Labels (String values keyed by their first
//          letter); derived read-only Summary.
//   Item   1 Label (String)   2 owner (container: Root.Items)   3 fans
//          (references to Root, opposite Root.Favorites)   4 Buddy (single
//          reference to Item, no opposite).
//   Record 1 Key (StdString)   2 Text (String)   3 owner (container: Root.Records).

#include <functional>
#include <stdexcept>
#include <string>

#include "LabelRules.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "qe0test/core/Item.hpp"
#include "qe0test/core/Record.hpp"
#include "qe0test/core/Root.hpp"

namespace qe0test {

using namespace qe::zero;
using namespace qe0test::core;
using Tag = ModelElement::Impl::ReflectionPrivateTag;

// Failure injection: when armed with n, the n-th step of a change that can
// fail midway (recording a property, an opposite call-back, constructing from
// a builder) throws.
struct InjectedFailure : std::runtime_error {
    InjectedFailure() : std::runtime_error("injected failure") {}
};
int& failCountdown();

// The element objects alive (the schema's meta-objects made first), to prove
// that nothing is kept past its end.
int liveElements();

// The meta-objects of the generated schema under the tests' names.
struct Schema {
    meta::Package package;
    meta::Class root, item, record;
    meta::Enum color;
    meta::EnumLiteral red, green;
    meta::DataType info;
    meta::Property rName, rCount, rChild, rItems, rRecords, rFavorites, rNotes, rLabels, rSummary;
    meta::Property iLabel, iOwner, iFans, iBuddy;
    meta::Property cKey, cText, cOwner;
    static const Schema& get();
};
inline const Schema& S() { return Schema::get(); }

// The key of the message exception that f throws; empty when it throws none.
inline std::string refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageId().key;
    }
    return "";
}

// A full, deterministic text dump of a model: every element in walk order
// with its container and every stored property.
std::string dump(const Model& model);

}  // namespace qe0test
