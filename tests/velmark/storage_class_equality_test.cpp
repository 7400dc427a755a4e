// A storage class as a whole: content equality, the per-property
// instance-specificity records, the attribute schema the numeric environment
// builds from them, and where the storage class comes from.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "krsv/feval.hpp"
#include "ozal/Binding.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/Value.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/MetaPropertyInfo.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "storage_class_fixture.hpp"

namespace {

using namespace storage_class_test;
using velmark_test::expectMessage;

// Gives the property descriptors that tests need to read or write through the generic
// getPropertyValue and setPropertyValue instead of the named accessors.
const vd::MetaPackageVelmark_data& schema() { return vd::MetaPackageVelmark_data::getInstance(); }

// The second storage class comes from the same factory and dictionary as sc, so the two start out
// differing in name alone. Each test then changes one side and knows that the change is what
// decides the result. The initializer calls make, which relies on the base constructor having
// initialised the container.
class Equality : public StorageClassTest {
protected:
    vd::StorageClass other = make(u"Other");
};

TEST_F(Equality, equal_implementations_and_descriptions_make_equal_storage_classes_whatever_their_names) {
    EXPECT_TRUE(sc->isEqual(other));
    EXPECT_TRUE(other->isEqual(sc));
    EXPECT_TRUE(sc->isEqual(sc));
}

// What does not take part in the comparison.
struct Ignored {
    // Also becomes the test's name in the parameter table, so it has to be unique there and made
    // of letters, digits or underscores.
    const char* name;
    std::function<void(const vd::StorageClass&, const qe::zero::Model&)> change;
};

class EqualityIgnores : public Equality, public ::testing::WithParamInterface<Ignored> {};

TEST_P(EqualityIgnores, difference_outside_the_compared_content_keeps_equality) {
    // Changes one side only and leaves sc at its defaults; if the property were compared, both
    // directions below would fail.
    GetParam().change(other, model);
    EXPECT_TRUE(sc->isEqual(other));
    EXPECT_TRUE(other->isEqual(sc));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EqualityIgnores,
    ::testing::Values(
        Ignored{"MemorySection", [](const vd::StorageClass& s,
                                    const qe::zero::Model& m) { s->setMemorySection(vd::MemorySection::create(m)); }},
        Ignored{"PreserveDimensions",
                [](const vd::StorageClass& s, const qe::zero::Model&) { s->setPreserveDimensions(true); }},
        Ignored{"isBuiltin", [](const vd::StorageClass& s, const qe::zero::Model&) { s->setIsBuiltin(true); }},
        Ignored{"propInfo", [](const vd::StorageClass& s,
                               const qe::zero::Model&) { s->setPropertyInstanceSpecificity("HeaderFile", true); }},
        Ignored{"configuration",
                [](const vd::StorageClass& s, const qe::zero::Model&) { s->setAccessibleBySignals(false); }}),
    [](const ::testing::TestParamInfo<Ignored>& param) { return std::string(param.param.name); });

class EqualityImplementation : public Equality, public ::testing::WithParamInterface<Slot> {};

TEST_P(EqualityImplementation, one_differing_implementation_makes_them_differ) {
    // Written straight to the implementation, so the other three slots stay alike. A comparison
    // that skipped this slot would still report equality and fail the test for that slot.
    slotOf(other, GetParam())->setIsVolatile(true);
    EXPECT_FALSE(sc->isEqual(other));
    EXPECT_FALSE(other->isEqual(sc));
}

TEST_P(EqualityImplementation, empty_slot_equals_only_an_empty_slot) {
    // First only one side is empty, which must differ in both directions, so neither an empty
    // receiver slot nor an empty argument slot may be skipped. Then sc is emptied as well and the
    // two are equal again.
    setSlot(other, GetParam(), vd::GroupImplementation());
    EXPECT_FALSE(sc->isEqual(other));
    EXPECT_FALSE(other->isEqual(sc));
    setSlot(sc, GetParam(), vd::GroupImplementation());
    EXPECT_TRUE(sc->isEqual(other));
}

INSTANTIATE_TEST_SUITE_P(EachSlot, EqualityImplementation, ::testing::ValuesIn(kSlots),
                         [](const ::testing::TestParamInfo<Slot>& param) {
                             return std::string(slotName(param.param));
                         });

TEST_F(Equality, descriptions_compare_exactly) {
    // The two near misses differ in letter case and in a trailing space: neither Data against data
    // nor Data against "Data " counts as equal.
    sc->setDescription(u"Data");
    other->setDescription(u"data");
    EXPECT_FALSE(sc->isEqual(other));
    other->setDescription(u"Data ");
    EXPECT_FALSE(sc->isEqual(other));
    other->setDescription(u"Data");
    EXPECT_TRUE(sc->isEqual(other));
}

TEST_F(Equality, access_method_on_one_side_only_makes_them_differ) {
    sc->setDataAccess(vd::DataAccessEnum::Function);
    other->setDataScope(vd::ScopeEnum::Imported);
    // Asked both ways because the missing access method is once on the argument's side and once on
    // the receiver's.
    EXPECT_FALSE(sc->isEqual(other));
    EXPECT_FALSE(other->isEqual(sc));
}

TEST_F(Equality, access_methods_compare_by_content) {
    // Each call gives its storage class an access method of its own, so equality here cannot come
    // from a shared handle.
    sc->setDataAccess(vd::DataAccessEnum::Function);
    other->setDataAccess(vd::DataAccessEnum::Function);
    EXPECT_TRUE(sc->isEqual(other)) << "two default access methods are alike";
    // Only the get function name changes, which shows that the comparison reaches into the access
    // method.
    other->setGetFunctionName(u"read_$N");
    EXPECT_FALSE(sc->isEqual(other));
    EXPECT_FALSE(other->isEqual(sc));
}

TEST_F(Equality, legacy_storage_class_equals_no_storage_class) {
    const auto legacy = qe::zero::handle_cast<vd::LegacyStorageClass>(defs()->create(u"LegacyStorageClass", u"L"));
    ASSERT_TRUE(legacy);
    // isEqual also takes the abstract base type, so a legacy entry or an empty handle is a valid
    // argument and is answered with false, not with an error.
    EXPECT_FALSE(sc->isEqual(legacy));
    EXPECT_FALSE(sc->isEqual(vd::AbstractStorageClass()));
}

// ---- instance-specific properties ----

class InstanceSpecificity : public StorageClassTest {};

TEST_F(InstanceSpecificity, first_setting_adds_a_record_and_later_ones_change_it) {
    // A property without a record reads as false, the same as one whose record says false; only
    // the record count tells them apart.
    EXPECT_FALSE(sc->getPropertyInstanceSpecificity("HeaderFile"));
    sc->setPropertyInstanceSpecificity("HeaderFile", true);
    EXPECT_TRUE(sc->getPropertyInstanceSpecificity("HeaderFile"));
    ASSERT_EQ(sc->getPropInfo().size(), 1u);
    const vd::MetaPropertyInfo record = sc->getPropInfo().lookup("HeaderFile");
    // Setting false keeps the record, so the count stays at one and does not drop back to zero.
    sc->setPropertyInstanceSpecificity("HeaderFile", false);
    EXPECT_FALSE(sc->getPropertyInstanceSpecificity("HeaderFile"));
    EXPECT_EQ(sc->getPropInfo().size(), 1u);
    EXPECT_EQ(sc->getPropInfo().lookup("HeaderFile"), record) << "the record is changed, not replaced";
}

TEST_F(InstanceSpecificity, names_are_taken_as_they_are) {
    // Names are neither checked against the schema nor folded in case: headerfile gets a record of
    // its own, HeaderFile still reads false, and the count is two.
    sc->setPropertyInstanceSpecificity("NoSuchProperty", true);
    sc->setPropertyInstanceSpecificity("headerfile", true);
    EXPECT_TRUE(sc->getPropertyInstanceSpecificity("NoSuchProperty"));
    EXPECT_FALSE(sc->getPropertyInstanceSpecificity("HeaderFile"));
    EXPECT_EQ(sc->getPropInfo().size(), 2u);
}

TEST_F(InstanceSpecificity, record_is_undone_with_the_enclosing_transaction) {
    qe::zero::Transaction transaction = model->beginTransaction();
    // This is the first setting, so the rollback has to remove the record itself and not merely
    // restore an older value.
    sc->setPropertyInstanceSpecificity("HeaderFile", true);
    transaction.rollBack();
    EXPECT_FALSE(sc->getPropertyInstanceSpecificity("HeaderFile"));
    EXPECT_TRUE(sc->getPropInfo().empty());
}

TEST_F(InstanceSpecificity, removing_the_storage_class_destroys_its_parts_but_not_its_memory_section) {
    sc->setPropertyInstanceSpecificity("HeaderFile", true);
    sc->setDataAccess(vd::DataAccessEnum::Function);
    const vd::MemorySection section = vd::MemorySection::create(model);
    sc->setMemorySection(section);
    // The handles must be collected before the removal, because the parts are reached through the
    // storage class. A handle turns false once its element is destroyed, which is what the checks
    // below read.
    const StorageClassState parts = stateOf(sc);
    const vd::MetaPropertyInfo record = sc->getPropInfo().lookup("HeaderFile");
    defs()->remove(u"StorageClass", u"SC");
    EXPECT_FALSE(record);
    EXPECT_FALSE(parts.accessMethod);
    for (Slot s : kSlots) EXPECT_FALSE(parts.implementations[s].element) << slotName(s);
    // The memory section was created on its own and is only referred to, so it outlives the
    // storage class.
    EXPECT_TRUE(section);
}

// ---- the attribute schema ----

const char* const kSchemaFunction = "coder.internal.CoderDataStaticAPI.constructCSCAttributesSchema";

class AttributesSchema : public StorageClassTest {
protected:
    // Counts how often the environment is asked, which tells a result that was never requested
    // from one that came back unusable.
    int calls = 0;
    vd::StorageClass given;

    // Builds the replacement for the environment function: it counts the call, unwraps the storage
    // class it was given, then returns or throws what the answer does. The lambda captures this,
    // so the function must be uninstalled before the fixture goes; a ScopedFunction local to the
    // test body sees to that.
    krsv::Function answering(std::function<std::vector<krsv::Value>()> answer) {
        return [this, answer](const std::vector<krsv::Value>& inputs, int) {
            ++calls;
            // The handle is recorded only when there is exactly one input and it is an object
            // wrapping a native model element. Anything else leaves it empty, and the comparison
            // with sc then fails.
            if (inputs.size() == 1)
                if (const auto* object = inputs[0].objectAs<ozal::ObjectRef>())
                    if (const auto* native = (*object)->nativeAs<qe::zero::ModelElement>())
                        given = qe::zero::handle_cast<vd::StorageClass>(*native);
            return answer();
        };
    }
};

TEST_F(AttributesSchema, without_records_is_empty_and_asks_nothing) {
    // The installed function would answer with a non-empty text, so an empty result together with
    // zero calls proves that it was not consulted.
    krsv::ScopedFunction function(
        kSchemaFunction, answering([] { return std::vector<krsv::Value>{krsv::Value(std::string("schema"))}; }));
    EXPECT_EQ(sc->getCSCAttributesSchema(), u"");
    EXPECT_EQ(calls, 0);
}

TEST_F(AttributesSchema, with_records_is_what_the_environment_builds_from_the_storage_class) {
    sc->setPropertyInstanceSpecificity("HeaderFile", true);
    krsv::ScopedFunction function(kSchemaFunction, answering([] {
                                      return std::vector<krsv::Value>{krsv::Value(std::string("{\"HeaderFile\":1}"))};
                                  }));
    EXPECT_EQ(sc->getCSCAttributesSchema(), u"{\"HeaderFile\":1}");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(given, sc);
    const qe::zero::meta::Property& property = schema().prop_StorageClass_CSCAttributesSchema;
    // The generic read goes through to the environment again, which takes the count from one to
    // two.
    EXPECT_EQ(sc->getPropertyValue(property).getValue<std::u16string>(), u"{\"HeaderFile\":1}");
    EXPECT_EQ(calls, 2) << "nothing is cached";
}

// The ways an answer can be unusable: an exception, an empty output list, one empty value, and a
// value that is not text.
struct FailingCase {
    const char* name;
    std::function<std::vector<krsv::Value>()> answer;
};

class AttributesSchemaFailure : public AttributesSchema, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(AttributesSchemaFailure, reads_empty_when_the_environment_cannot_deliver) {
    // Needed for the test to mean anything: without a record the schema is empty before the
    // environment is asked. The exception of the first case must not reach the caller.
    sc->setPropertyInstanceSpecificity("HeaderFile", true);
    krsv::ScopedFunction function(kSchemaFunction, answering(GetParam().answer));
    EXPECT_EQ(sc->getCSCAttributesSchema(), u"");
}

INSTANTIATE_TEST_SUITE_P(
    Table, AttributesSchemaFailure,
    ::testing::Values(FailingCase{"throws",
                                  []() -> std::vector<krsv::Value> { throw std::runtime_error("no schema"); }},
                      FailingCase{"no_output", [] { return std::vector<krsv::Value>{}; }},
                      FailingCase{"empty_output", [] { return std::vector<krsv::Value>{krsv::Value()}; }},
                      FailingCase{"number", [] { return std::vector<krsv::Value>{krsv::Value(1.0)}; }}),
    [](const ::testing::TestParamInfo<FailingCase>& param) { return std::string(param.param.name); });

TEST_F(AttributesSchema, reads_empty_without_the_environment_function) {
    sc->setPropertyInstanceSpecificity("HeaderFile", true);
    // A function left installed by another test would make this one check something else, so it
    // stops here in that case.
    ASSERT_FALSE(krsv::isFunctionInstalled(kSchemaFunction));
    EXPECT_EQ(sc->getCSCAttributesSchema(), u"");
}

TEST_F(AttributesSchema, is_read_only) {
    const qe::zero::meta::Property& property = schema().prop_StorageClass_CSCAttributesSchema;
    // The refusal comes from the model layer, hence the other catalog in place of the helper's
    // default one.
    expectRefusedUnchanged(
        sc, [&] { sc->setPropertyValue(property, qe::zero::Value::createPrimitiveValue(std::u16string(u"x"))); },
        "CannotSetReadOnlyProperty", {u"velmark.data.StorageClass.CSCAttributesSchema"}, "qe0:messages");
}

// ---- data source ----

class DataSource : public StorageClassTest {};

TEST_F(DataSource, storage_class_without_definitions_or_container_comes_from_nowhere) {
    const vd::StorageClass loose = vd::StorageClass::create(model);
    EXPECT_EQ(loose->getDataSource(), u"");
    const vd::C_Definitions definitions = vd::C_Definitions::create(model);
    // Now there is an owner, but the definitions belong to no container, so the way to a source
    // breaks one step later and still ends in an empty text.
    definitions->getStorageClassesMutable().add(loose);
    EXPECT_EQ(loose->getDataSource(), u"");
}

TEST_F(DataSource, container_of_no_known_context_gives_no_source) {
    // A container the registry never prepared has no dictionary context.
    ASSERT_EQ(container->getContext(), "none");
    EXPECT_EQ(sc->getDataSource(), u"");
    const qe::zero::meta::Property& property = schema().prop_AbstractStorageClass_DataSource;
    // The generic read must agree with the named getter, and a write through the same descriptor
    // is refused.
    EXPECT_EQ(sc->getPropertyValue(property).getValue<std::u16string>(), u"");
    expectRefusedUnchanged(
        sc, [&] { sc->setPropertyValue(property, qe::zero::Value::createPrimitiveValue(std::u16string(u"x"))); },
        "CannotSetReadOnlyProperty", {u"velmark.data.AbstractStorageClass.DataSource"}, "qe0:messages");
}

TEST_F(DataSource, section_is_the_storage_classes_one) {
    EXPECT_EQ(sc->getSection(), "Coder_Data.StorageClasses");
    // A legacy entry is a different type but reports the same section as a storage class.
    const auto legacy = qe::zero::handle_cast<vd::LegacyStorageClass>(defs()->create(u"LegacyStorageClass", u"L"));
    EXPECT_EQ(legacy->getSection(), "Coder_Data.StorageClasses");
}

}  // namespace
