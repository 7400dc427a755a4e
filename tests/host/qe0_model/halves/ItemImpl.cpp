// The hand-written half of Item: the rules of its Label setter.

#include "LabelRules.hpp"

namespace qe0test::model {

LabelRules& labelRules() {
    static LabelRules rules;
    return rules;
}

void Item::Impl::aboutToSetLabel(const std::u16string& value) const {
    if (labelRules().aboutToSet) labelRules().aboutToSet(*this, value);
}

void Item::Impl::didSetLabel(const std::u16string& oldValue) {
    if (labelRules().didSet) labelRules().didSet(*this, oldValue);
}

}  // namespace qe0test::model
