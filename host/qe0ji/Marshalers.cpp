#include "qe0ji/Marshalers.hpp"

#include <algorithm>

#include "ozal/ObjectManager.hpp"
#include "zy/Text.hpp"

namespace qe::zero::ji {

Value ValueMarshaler::toSequenceValue(const zyArray_tag& array) const {
    return Value::createSequenceValue(toValueVector(array), getType());
}

Value ValueMarshaler::toSetValue(const zyArray_tag& array) const {
    return Value::createSetValue(toValueVector(array), getType());
}

zy::ArrayPtr makeEmptyValue(ozal::ClassName typeWord) {
    if (typeWord.text() == "OzalFactoryString scalar") return zy::adopt(zyCreateString(""));
    return zy::adopt(omCreateOZALEmpty(typeWord));
}

}  // namespace qe::zero::ji
