// The hand-written half of Item: the rules of its Label setter, kept per item
// by identity (elements are made on several threads, so behind a lock).

#include <map>
#include <mutex>

#include "LabelRules.hpp"

namespace qe0test::core {

namespace {

struct RuleTable {
    std::mutex mutex;
    std::map<boost::uuids::uuid, LabelRules> rules;
};

RuleTable& table() {
    static RuleTable t;
    return t;
}

LabelRules rulesOf(const Item::Impl& item) {
    RuleTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.rules.find(item.identifier());
    return it == t.rules.end() ? LabelRules() : it->second;
}

}  // namespace

LabelRules& labelRules(const Item& item) {
    RuleTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.rules[item->identifier()];
}

void Item::Impl::aboutToSetLabel(const std::u16string& value) const {
    if (const LabelRules rules = rulesOf(*this); rules.aboutToSet) rules.aboutToSet(value);
}

void Item::Impl::didSetLabel(const std::u16string& oldValue) {
    if (const LabelRules rules = rulesOf(*this); rules.didSet) rules.didSet(oldValue);
}

}  // namespace qe0test::core
