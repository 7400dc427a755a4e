#pragma once
// The rules of Item.Label, which the hand-written half of Item runs around the
// generated setter; a test installs them on one item to refuse a value or to
// watch a change.

#include <functional>
#include <string>

#include "qe0test/core/Item.hpp"

namespace qe0test::core {

struct LabelRules {
    // Before the setter's transaction: refuses by throwing.
    std::function<void(const std::u16string&)> aboutToSet;
    // Inside the transaction, once the new value is stored, with the old one.
    std::function<void(const std::u16string&)> didSet;
};

// The rules of `item` (none until set); they stay for the item's identity.
LabelRules& labelRules(const Item& item);

}  // namespace qe0test::core
