#pragma once
// The rules of Item.Label, which the hand-written half of Item runs around the
// generated setter; a test installs them to refuse a value or to watch a change.

#include <functional>
#include <string>

#include "qe0test/model/Item.hpp"

namespace qe0test::model {

struct LabelRules {
    // Before the setter's transaction: refuses by throwing.
    std::function<void(const Item::Impl&, const std::u16string&)> aboutToSet;
    // Inside the transaction, once the new value is stored, with the old one.
    std::function<void(const Item::Impl&, const std::u16string&)> didSet;
};

// The rules in force (none by default), process-wide.
LabelRules& labelRules();

}  // namespace qe0test::model
