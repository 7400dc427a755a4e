// Copying a legacy storage class into definitions: an equal one of the name
// is answered, a clash gets a free name and a warning, and a copy carries
// the values, new records and allowability of its source in one step.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "krsv/warnings.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;

// The storage class that the tests copy, in a dictionary of its own, with a value in each place a
// copy has to carry: package, class name, description, attribute schema, two records and one
// category. The template is created first because front() needs at least one element. The
// "DataUsage" record of "Signal" is also what makes the class, and later its copy, accessible by
// signals.
struct Source {
    Dictionary d;
    vd::LegacyStorageClass legacy;
    Source() {
        d.defs()->create(u"SoftwareComponentTemplate", u"Main");
        legacy = d.addLegacy<vd::LegacyStorageClass>(u"Pkg_Global", u"Pkg", u"Global");
        legacy->setDescription(u"shared data");
        legacy->setCSCAttributesSchema(u"<attributes/>");
        legacy->addNonInstanceSpecificProp("DataUsage", u"Signal");
        legacy->addNonInstanceSpecificProp("Alias", u"G");
        // The class is allowed in a single category, so a copy that ends up allowed everywhere can
        // be told from one that carries the source's own setting.
        vd::getCategoryConfiguration(d.defs()->getSoftwareComponentTemplates().front(), "Outports")
            ->getAllowableStorageClassesMutable()
            .add(legacy);
    }
};

TEST(LegacyStorageClassCopyTo, free_name_gives_a_full_copy_and_no_warning) {
    Source s;
    Dictionary target;
    krsv::WarningRecorder warnings;
    const vd::LegacyStorageClass copy = s.legacy->copyTo(target.defs());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, s.legacy);
    // The copy belongs to the target's model. Source and target are separate dictionaries, so no
    // element can simply be moved or shared between them.
    EXPECT_EQ(copy->getModel(), target.model);
    // The name is free in the target, so it is kept as it is, and the copy is appended behind the
    // storage classes already there.
    EXPECT_EQ(storageClassNamesOf(target.defs()).back(), u"Pkg_Global");
    EXPECT_EQ(copy->getOwner(), target.defs());
    EXPECT_EQ(copy->getPackage(), u"Pkg");
    EXPECT_EQ(copy->getClassName(), u"Global");
    EXPECT_EQ(copy->getDescription(), u"shared data");
    EXPECT_EQ(copy->getCSCAttributesSchema(), u"<attributes/>");
    EXPECT_EQ(recordsOf(copy), recordsOf(s.legacy));
    // The records match by name and value but are different elements. Sharing them would let an
    // edit on one side show on the other.
    EXPECT_NE(copy->getLegacyProps().lookup("DataUsage"), s.legacy->getLegacyProps().lookup("DataUsage"));
    // This answer is derived from the "DataUsage" record, so it holds because "Signal" was carried
    // over, not because a flag was copied.
    EXPECT_TRUE(copy->getAccessibleBySignals());
    const vd::SoftwareComponentTemplate tmpl = target.defs()->getSoftwareComponentTemplates().front();
    // All category names are walked, not just "Outports". The copy must be listed there and
    // missing from the rest; the category is printed on failure, as the loop would otherwise not
    // tell which one broke.
    for (const std::string& category : vd::getAllCategoryNames())
        EXPECT_EQ(vd::getCategoryConfiguration(tmpl, category)->getAllowableStorageClasses().contains(copy),
                  category == "Outports")
            << category;
    EXPECT_TRUE(warnings.warnings().empty());
}

TEST(LegacyStorageClassCopyTo, own_definitions_answer_the_source_itself) {
    Source s;
    const std::vector<std::u16string> before = storageClassNamesOf(s.d.defs());
    krsv::WarningRecorder warnings;
    // The name is already held here by the source itself. That must count as finding an equal
    // entry and not as a clash, or the source would gain a needless "_copy" beside it.
    EXPECT_EQ(s.legacy->copyTo(s.d.defs()), s.legacy);
    EXPECT_EQ(storageClassNamesOf(s.d.defs()), before);
    EXPECT_TRUE(warnings.warnings().empty());
}

TEST(LegacyStorageClassCopyTo, equal_legacy_storage_class_of_the_name_is_answered) {
    struct Case {
        const char* title;
        std::function<vd::LegacyStorageClass(Dictionary& target, Dictionary& shipped)> equal;
    };
    const std::vector<Case> cases = {
        {"in the target",
         [](Dictionary& t, Dictionary&) {
             return t.addLegacy<vd::LegacyStorageClass>(u"Pkg_Global", u"Pkg", u"Global");
         }},
        {"in a dictionary the target references",
         [](Dictionary&, Dictionary& r) {
             return r.addLegacy<vd::LegacyStorageClass>(u"Pkg_Global", u"Pkg", u"Global");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Source s;
        ShippingStandIn registry;
        Dictionary target, shipped;
        // The reference is set up in both cases, but in the first one the shipped dictionary has
        // no entry of the name, so the answer has to come from the target itself.
        target.container->addReferencedContainer(u"LegacyCopyShipped");
        registry.add(u"LegacyCopyShipped", shipped);
        const vd::LegacyStorageClass equal = c.equal(target, shipped);
        // The new entry is brought in line with the source: same records, description and schema.
        // The schema is the one that matters for equality, since an entry without it would be
        // taken for a clash.
        for (auto& [name, value] : recordsOf(s.legacy)) equal->addNonInstanceSpecificProp(name, value);
        equal->setDescription(u"shared data");
        equal->setCSCAttributesSchema(u"<attributes/>");
        // The names are listed after the equal entry was added, so an unchanged list means that
        // the copy added nothing.
        const std::vector<std::u16string> before = storageClassNamesOf(target.defs());
        krsv::WarningRecorder warnings;
        // In the second case the answer is an entry of the referenced dictionary. The handle
        // returned by copyTo therefore need not belong to the definitions that were passed in.
        EXPECT_EQ(s.legacy->copyTo(target.defs()), equal);
        EXPECT_EQ(storageClassNamesOf(target.defs()), before);
        EXPECT_TRUE(warnings.warnings().empty());
    }
}

// The source's dictionary references one holding another "Pkg_Global": an
// entry of the target equal to that one is no equal of the source.
TEST(LegacyStorageClassCopyTo, an_equal_of_a_same_named_referenced_entry_is_no_equal_of_the_source) {
    Source s;
    ShippingStandIn registry;
    Dictionary shipped, target;
    s.d.container->addReferencedContainer(u"LegacyCopyShipped");
    registry.add(u"LegacyCopyShipped", shipped);
    // Both of another package than the source's.
    shipped.addLegacy<vd::LegacyStorageClass>(u"Pkg_Global", u"Other", u"Global");
    target.addLegacy<vd::LegacyStorageClass>(u"Pkg_Global", u"Other", u"Global");
    const vd::LegacyStorageClass copy = s.legacy->copyTo(target.defs());
    // The target holds the name with package "Other" while the source has "Pkg", so they differ
    // and a new name is needed. Had the source's name been looked up through its references and
    // the shipped entry compared instead, the target's entry would have been answered and the
    // wrong package handed to the caller.
    EXPECT_EQ(copy->getName(), u"Pkg_Global_copy");
    EXPECT_EQ(copy->getPackage(), u"Pkg");
}

TEST(LegacyStorageClassCopyTo, clash_gives_copies_under_free_names_and_a_warning_each) {
    Source s;
    Dictionary target;
    target.addLegacy<vd::LegacyStorageClass>(u"Pkg_Global", u"Other", u"Global");
    krsv::WarningRecorder warnings;
    // Copying again is not idempotent after a clash. The earlier copy is called "Pkg_Global_copy",
    // and as the name takes part in equality it is no equal of the source, so each call adds one
    // more entry. The first suffix has no number; counting starts with "_copy1".
    const vd::LegacyStorageClass first = s.legacy->copyTo(target.defs());
    const vd::LegacyStorageClass second = s.legacy->copyTo(target.defs());
    const vd::LegacyStorageClass third = s.legacy->copyTo(target.defs());
    EXPECT_EQ(first->getName(), u"Pkg_Global_copy");
    EXPECT_EQ(second->getName(), u"Pkg_Global_copy1");
    EXPECT_EQ(third->getName(), u"Pkg_Global_copy2");
    ASSERT_EQ(warnings.warnings().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(warnings.warnings()[i].id.key, "DuplicateNameRenaming");
        // The first argument is the name that was wanted, the same in all three warnings; the
        // second is the name that was given instead.
        EXPECT_EQ(velmark_test::argumentText(warnings.warnings()[i].arguments.at(0)), u"Pkg_Global");
    }
    EXPECT_EQ(velmark_test::argumentText(warnings.warnings()[2].arguments.at(1)), u"Pkg_Global_copy2");
}

TEST(LegacyStorageClassCopyTo, ordinary_storage_class_of_the_name_is_no_equal) {
    Source s;
    Dictionary target;
    // An ordinary storage class occupies the name but is of another kind, so it cannot be answered
    // in place of the legacy one. It counts as a clash, with a renamed copy and one warning.
    target.add<vd::StorageClass>(u"Pkg_Global");
    krsv::WarningRecorder warnings;
    const vd::LegacyStorageClass copy = s.legacy->copyTo(target.defs());
    EXPECT_EQ(copy->getName(), u"Pkg_Global_copy");
    EXPECT_EQ(warnings.warnings().size(), 1u);
}

TEST(LegacyStorageClassCopyTo, builtin_source_gives_a_builtin_copy_only_while_the_target_initialises) {
    for (const vd::StatusEnum status : {vd::StatusEnum::Ready, vd::StatusEnum::Initializing}) {
        SCOPED_TRACE(static_cast<int>(status));
        Source s;
        s.legacy->setIsBuiltin(true);
        Dictionary target;
        // The status is set before the copy because copyTo decides by the target's state at that
        // moment. With Ready the copy loses the source's built-in mark, with Initializing it keeps
        // it.
        target.container->setStatus(status);
        const vd::LegacyStorageClass copy = s.legacy->copyTo(target.defs());
        EXPECT_EQ(copy->getIsBuiltin(), status == vd::StatusEnum::Initializing);
    }
}

TEST(LegacyStorageClassCopyTo, failure_after_the_copy_was_placed_leaves_the_target_as_it_was) {
    // A name from a builder that the name rule refuses fails the copy's naming,
    // the last step of the copy.
    Dictionary source;
    // The name starts with a digit and contains a space. It gets into the source only because the
    // entry is built without the name check that the copy runs into later.
    const auto legacy = source.addLegacy<vd::LegacyStorageClass>(u"1st Global", u"Pkg", u"Global");
    legacy->addNonInstanceSpecificProp("DataUsage", u"Signal");
    Dictionary target;
    const std::vector<std::u16string> before = storageClassNamesOf(target.defs());
    // The element count is compared besides the list of names, because a leftover copy or record
    // that no list shows would still be counted.
    const std::size_t elements = target.model->elementCount();
    krsv::WarningRecorder warnings;
    EXPECT_EQ(refusalOf([&] { legacy->copyTo(target.defs()); }), data("InvalidVarName", {u"1st Global"}));
    EXPECT_EQ(storageClassNamesOf(target.defs()), before);
    EXPECT_EQ(target.model->elementCount(), elements);
    // No warning may remain either, as it would report a copy that does not exist.
    EXPECT_TRUE(warnings.warnings().empty());
}

TEST(LegacyStorageClassCopyTo, copy_into_no_definitions_is_refused) {
    Source s;
    // A default-constructed handle stands for no definitions. The extra parentheses around the
    // expected value are needed: the preprocessor would otherwise split the macro's arguments at
    // the comma inside the braces.
    EXPECT_EQ(refusalOf([&] { s.legacy->copyTo(vd::C_Definitions()); }), (Refusal{"qe0:messages:InvalidValue", {}}));
}

TEST(LegacyStorageClassCopyTo, schema_operations_reach_the_record_and_the_copy) {
    const auto& schema = vd::MetaPackageVelmark_data::getInstance();
    Source s;
    // The record's name is passed as a narrow string and its value as a UTF-16 one, matching the
    // two types in which a record holds them. The call overwrites the "Signal" set by Source, so
    // the class turns from signals to parameters.
    s.legacy->invoke(schema.op_LegacyStorageClass_addNonInstanceSpecificProp,
                     {qe::zero::Value::createPrimitiveValue(std::string("DataUsage")),
                      qe::zero::Value::createPrimitiveValue(std::u16string(u"Parameter"))});
    EXPECT_TRUE(s.legacy->getAccessibleByParameters());
    Dictionary target;
    // Reflection returns a generic element, so it is cast back to the storage class before its own
    // methods can be used.
    const auto copy = qe::zero::handle_cast<vd::LegacyStorageClass>(
        s.legacy->invoke(schema.op_LegacyStorageClass_copyTo, {qe::zero::Value::createElementValue(target.defs())})
            .getElement());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getOwner(), target.defs());
    // The copy answers for parameters, which shows that it took the record's current value and not
    // the one the source was first given.
    EXPECT_TRUE(copy->getAccessibleByParameters());
}

}  // namespace
