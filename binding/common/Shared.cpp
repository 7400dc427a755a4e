// The helpers every element wrapper shares: names, errors, the reading of
// the constructor's and createInto's optional inputs, "StaticMetaClass".

#include <algorithm>
#include <optional>

#include "binding/common/Accessors.hpp"
#include "binding/common/Invokers.hpp"
#include "fl/messages.hpp"
#include "ozal/Names.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0ji/FrameworkClasses.hpp"
#include "qe0ji/StructBuilder.hpp"
#include "zy/Containers.hpp"
#include "zy/Errors.hpp"
#include "zy/Text.hpp"

namespace ozal::factory {

// Builds a 1xN cell with one char row per text, in the order of the list: three texts give a 1x3
// cell, and an empty list gives a 1x0 cell as the loop does not run.
zy::ArrayPtr Marshal<std::vector<std::u16string>>::toArray(const std::vector<std::u16string>& values) {
    const std::size_t dims[2] = {1, values.size()};
    zy::ArrayPtr cell = zy::adopt(zyCreateCellArray(2, dims));
    // release() gives the text up, so its temporary handle does not free it once the cell holds
    // it.
    for (std::size_t i = 0; i < values.size(); ++i) zySetCell(cell.get(), i, zy::takeText(values[i]).release());
    return cell;
}

}  // namespace ozal::factory

namespace velmark::data::ji {

namespace {

namespace jd = qe::zero::ji::detail;
using qe::zero::meta::Class;

// Structures and object arrays carry initial values (class ids 2 and 18).
bool carriesValues(const zyArray_tag& value) {
    const zy::ClassId id = zyGetClassID(&value);
    return id == zy::ClassId::Struct || id == zy::ClassId::Object;
}

// The result can be null; both callers test the builder before they use it.
std::unique_ptr<qe::zero::ModelElement::Builder> defaultBuilder(const Class& cls, const qe::zero::Model& model) {
    return cls->instantiateBuilder(model);
}

// Turns "no UUID could be read" into an error, so a bad text is never replaced by the nil UUID.
boost::uuids::uuid uuidOrRaise(const zyArray_tag& value) {
    const std::optional<boost::uuids::uuid> uuid = jd::extractUuid(value);
    if (!uuid) raiseInvalidValue();
    return *uuid;
}

}  // namespace

ozal::ClassName makeInternedName(const char* text) {
    return text == nullptr || *text == '\0' ? ozal::ClassName() : ozal::internal::makeInterned(text);
}

void raiseInvalidHandle() { ozal::factory::impl::raiseInvalidHandle(); }

void raiseMissingModel() { qe::zero::reportException<::qe0::messages::CannotCreateWithoutModel>(); }

// Must not return: uuidOrRaise and inputAt dereference right after their test and rely on it.
void raiseInvalidValue() { zyErrMsgId<::qe0::messages::InvalidValue>(); }

// Only null is tested here, not the range: callers compare index with nIn before they ask.
const zyArray_tag& inputAt(const zyArray_tag* const* ins, int index) {
    const zyArray_tag* input = ins[index];
    if (input == nullptr) raiseInvalidValue();
    return *input;
}

void invokeStaticMetaClass(const Class& (*const& body)(), ozal::Client&, int& nOut, zy::ArrayPtr* outs, int,
                           const zyArray_tag* const*) {
    outs[0] = qe::zero::ji::toArray(body());
    // Slot 0 is filled even when the caller asked for no output, so a count of 0 becomes 1; a
    // larger count stays.
    nOut = std::max(nOut, 1);
}

namespace detail {

// Takes ownership of both accessors and passes them on to the new property.
void addProperty(ozal::ClassBuilder& builder, const char* name, std::uint32_t word,
                 std::unique_ptr<ozal::factory::impl::Getter> getter,
                 std::unique_ptr<ozal::factory::impl::Setter> setter) {
    builder.addProperty(
        std::make_unique<ozal::factory::impl::PropertyImpl>(name, word, "", std::move(getter), std::move(setter)));
}

Creation constructorInputs(const Class& cls, const qe::zero::Model& model, int nIn, const zyArray_tag* const* ins) {
    Creation creation;
    bool haveUuid = false;
    for (int i = 1; i < nIn; ++i) {
        const zyArray_tag& value = inputAt(ins, i);
        // Only the first 1x1 structure or object becomes the builder. A second one, or an array of
        // another size, falls through to the UUID branch and is refused there if no UUID can be
        // read from it.
        if (!creation.builder && carriesValues(value) && zyGetNumberOfElements(&value) == 1) {
            // A structure gives a builder or raises; it never falls back to the defaults.
            creation.builder = jd::createBuilderFromStruct(value, 0, model, cls);
            if (!creation.builder) raiseInvalidValue();
        } else if (!haveUuid) {
            creation.uuid = uuidOrRaise(value);
            haveUuid = true;
        } else {
            // Reached when the UUID is already set and this value cannot serve as initial values,
            // as with the second of two UUID texts.
            raiseInvalidValue();
        }
    }
    if (!creation.builder) creation.builder = defaultBuilder(cls, model);
    if (!creation.builder) raiseInvalidValue();
    return creation;
}

Creation createIntoInputs(const Class& declared, const qe::zero::Model& model, int nIn, const zyArray_tag* const* ins) {
    Creation creation;
    std::optional<boost::uuids::uuid> uuid;
    // nIn counts self, so 1 means no further input, 2 means one and 3 means both. Unlike the
    // constructor, the order is fixed: initial values come before the UUID.
    if (nIn >= 2 && carriesValues(inputAt(ins, 1))) {
        // ins[1] can be dereferenced directly because inputAt in the condition has already refused
        // a null.
        creation.builder = jd::createBuilderFromStructFirst(*ins[1], 0, model, declared);
        if (nIn >= 3) uuid = jd::extractUuid(inputAt(ins, 2));
        else uuid = qe::zero::ElementImpl::generateNewUuid();
    } else if (nIn >= 3) {
        raiseInvalidValue();  // two further inputs: the first must carry the initial values
    } else {
        creation.builder = defaultBuilder(declared, model);
        // With nIn 2 the single input carries no values, so it must be the UUID; with nIn 1 a
        // fresh one is generated.
        uuid = nIn >= 2 ? jd::extractUuid(inputAt(ins, 1)) : qe::zero::ElementImpl::generateNewUuid();
    }
    // One test covers every branch above: a missing builder or an unreadable UUID. CreateInto
    // calls this before it opens its transaction, so a refusal here has nothing to roll back.
    if (!creation.builder || !uuid) raiseInvalidValue();
    creation.uuid = *uuid;
    return creation;
}

void constructInto(const Class& cls, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) {
    // A null first input is no model, as any other value that is none.
    const qe::zero::Model model =
        nIn > 0 && ins[0] != nullptr ? qe::zero::ji::extractModel(*ins[0]) : qe::zero::Model();
    // Tested before the inputs are read, since every builder is made for this model.
    if (!model) raiseMissingModel();
    Creation creation = constructorInputs(cls, model, nIn, ins);
    // The constructor of a class makes an element of that class, not of a subclass a structure names.
    if (creation.builder->getMetaClass() != cls) raiseInvalidValue();
    // Comes after all the checks, so refused inputs leave no element in the model.
    const qe::zero::ModelElement element = creation.builder->create(creation.uuid);
    // outs[0] already holds the object under construction; it is bound in place, not replaced.
    qe::zero::ji::bindConstructed(element, *outs[0]);
    nOut = 1;
}

}  // namespace detail

}  // namespace velmark::data::ji
