#include "zy/Literals.hpp"

#include <stdexcept>

#include "ArrayData.hpp"
#include "fl/i18n.hpp"

namespace zy {

namespace {

ArrayPtr created(zyArray_tag* array) {
    if (!array) throw std::invalid_argument("value not representable in its class");
    return ArrayPtr(array);
}

std::vector<std::string> namesOf(std::initializer_list<Field> fields) {
    std::vector<std::string> names;
    for (const Field& f : fields) names.push_back(f.name);
    return names;
}

}  // namespace

ArrayPtr text(std::u16string_view utf16) { return ArrayPtr(detail::makeText(std::u16string(utf16))); }

ArrayPtr utf8(std::string_view utf8) { return ArrayPtr(detail::makeText(fl::i18n::to_ustring(utf8))); }

ArrayPtr logical(bool value) { return ArrayPtr(zyCreateLogicalScalar(value)); }

ArrayPtr number(double value) { return ArrayPtr(zyCreateDoubleScalar(value)); }

ArrayPtr int32(std::int32_t value) { return created(zyCreateNumericScalar(ClassId::Int32, value)); }

ArrayPtr uint32(std::uint32_t value) { return created(zyCreateNumericScalar(ClassId::UInt32, value)); }

ArrayPtr emptyDouble() { return ArrayPtr(zyCreateNumericMatrix(0, 0, ClassId::Double)); }

ArrayPtr cell(std::initializer_list<Member> members) {
    const std::size_t dims[] = {1, members.size()};
    ArrayPtr c(zyCreateCellArray(2, dims));
    std::size_t i = 0;
    for (const Member& m : members) zySetCell(c.get(), i++, m.value.release());
    return c;
}

ArrayPtr structure(std::initializer_list<Field> fields) { return structures(1, fields); }

ArrayPtr structures(std::size_t n, std::initializer_list<Field> fields) {
    ArrayPtr s(zyCreateStructMatrix(1, n, namesOf(fields)));
    for (const Field& f : fields) {
        for (std::size_t i = 0; i < n; ++i)
            zySetField(s.get(), i, f.name.c_str(), i + 1 == n ? f.value.release() : zyDuplicateArray(f.value.get()));
    }
    return s;
}

std::optional<std::u16string> readUtf16(const zyArray_tag& array) { return textOf(array); }

std::optional<std::string> readUtf8(const zyArray_tag& array) { return zyArrayToStdString(&array); }

std::vector<std::size_t> dims(const zyArray_tag& array) { return array.dims; }

const ObjectElement* objectAt(const zyArray_tag& array, std::size_t index) noexcept {
    const ObjectPayload* p = objectPayload(&array);
    return p && index < p->elements.size() ? p->elements[index].get() : nullptr;
}

}  // namespace zy
