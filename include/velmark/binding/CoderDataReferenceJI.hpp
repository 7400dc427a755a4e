#pragma once
// The entry reference of the code-generation queries as the class-system
// handle class "velmark.data.CoderDataReference": an object holds one
// reference and answers its questions and property access as methods.

#include <string>
#include <vector>

#include "ozal/Binding.hpp"
#include "ozal/Class.hpp"
#include "ozal/ClassInfo.hpp"
#include "ozal/Property.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/CoderDataEntry.hpp"
#include "velmark/export.hpp"
#include "zy/Array.hpp"

namespace velmark::data::ji {

class CoderDataReferenceJIClass;

class VELMARK_API CoderDataReferenceJI : public ozal::factory::full::Wrappable {
public:
    static constexpr const char* kClassName = "velmark.data.CoderDataReference";

    // A null reference.
    CoderDataReferenceJI() = default;
    explicit CoderDataReferenceJI(const velmark::CoderDataReference& reference) : reference(reference) {}
    ~CoderDataReferenceJI() override;

    std::string getFullyQualifiedOzalTypeName() const override;

    bool isEmpty() const;
    // The entry's short class name; the empty text for a null reference.
    std::string getCoderDataReferenceClass() const;
    // These three raise "CoderDataEntryIsNull" for a null reference.
    bool hasProperty(const std::string& name) const;
    std::string toString() const;
    // The entry's checksum as decimal text; with `trace`, the entry's texts go
    // to standard output as they are fed.
    std::string getChecksum(bool trace) const;
    // The entry itself; an empty handle for a null reference.
    velmark::data::CoderDataEntry getCoderDataEntry() const;
    // The value as a class-system array; an empty char array for a null
    // reference or a value kind without a class-system form.
    zy::ArrayPtr getProperty(const std::string& name) const;
    // Char, logical and double arrays are written as text, bool and number;
    // an array of handles as one reference when it holds exactly one, else
    // as a list. Any other value is refused with "CannotCastIncompatibleTypes"
    // (the property's type) and a null reference with "CoderDataEntryIsNull";
    // a refusal writes nothing.
    void setProperty(const std::string& name, const ozal::factory::zyArrayProxy& value);

    // A count x 1 array of objects of the class, one new handle per reference in
    // order, as getProperty gives many-valued associations.
    static zy::ArrayPtr toArray(const std::vector<velmark::CoderDataReference>& references);
    static std::vector<CoderDataReferenceJI> convertToJIList(
        const std::vector<velmark::CoderDataReference>& references);
    // The process-wide class description, made on first use.
    static CoderDataReferenceJIClass& getOzalClass();

    velmark::CoderDataReference reference;

private:
    // Refuses a value kind that setProperty does not write.
    [[noreturn]] void refuseKind(const std::string& name);
};

class VELMARK_API CoderDataReferenceJIClass : public ozal::factory::HandleClassInfo<CoderDataReferenceJI, true> {
public:
    CoderDataReferenceJIClass() : HandleClassInfo("CoderDataReference", "") {}
    void define(ozal::ClassBuilder& builder, ozal::Client& client) override;
    bool isHidden() const override { return false; }
};

}  // namespace velmark::data::ji
