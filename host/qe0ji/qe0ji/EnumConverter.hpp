#pragma once
// The conversion of text into an enumeration class: installed in the type
// repository from "any" to the class, it makes an enumeration input written
// as a literal's name a value of the class.

#include "ozal/Names.hpp"
#include "ozal/TypeRepository.hpp"
#include "qe0/meta/Meta.hpp"

namespace qe::zero::ji {

class FromAnyAsStringTypeConverter : public ozal::Converter {
public:
    FromAnyAsStringTypeConverter(ozal::ClassName cls, meta::Enum type) : m_class(cls), m_type(std::move(type)) {}
    // Text naming a literal exactly gives a 1x1 object of the class; any
    // other value raises "qe0:messages" "CannotCastIncompatibleTypes" (the class name).
    zy::ArrayPtr convert(const zyArray_tag& value) const override;

private:
    ozal::ClassName m_class;
    meta::Enum m_type;
};

}  // namespace qe::zero::ji
