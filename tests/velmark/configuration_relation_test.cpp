// A data configuration's allowable lists and the configuration sets of the
// entries they hold form one relation; the calculated lists have no other side.

#include <gtest/gtest.h>

#include <string>

#include "qe0/Model.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "MessageExpectations.hpp"

namespace {

namespace vd = velmark::data;
using qe::zero::Model;

const vd::MetaPackageVelmark_data& schema() { return vd::MetaPackageVelmark_data::getInstance(); }

class ConfigurationRelation : public ::testing::Test {
protected:
    // Declared before the configuration, which is created in it.
    Model model = Model::create();
    vd::DataConfiguration configuration = vd::DataConfiguration::create(model);
};

TEST_F(ConfigurationRelation, a_new_configuration_has_texts_and_no_references) {
    const vd::MetaPackageVelmark_data& s = schema();
    // A text property counts as having a value from the start, even though the category still
    // reads as an empty string.
    EXPECT_TRUE(configuration->hasPropertyValue(s.prop_DataConfiguration_category));
    EXPECT_TRUE(configuration->hasPropertyValue(s.prop_DataConfiguration_InitialCSCAttributesSchema));
    for (const qe::zero::meta::Property& p :
         {s.prop_DataConfiguration_AllowableStorageClasses,
          s.prop_DataConfiguration_CalculatedAllowableStorageClassesForModelLevel,
          s.prop_DataConfiguration_CalculatedAllowableStorageClassesForIndividualLevel,
          s.prop_DataConfiguration_InitialStorageClass, s.prop_DataConfiguration_AllowableMemorySections,
          s.prop_DataConfiguration_InitialMemorySection}) {
        SCOPED_TRACE(p->getName8());
        // Empty lists and unset references count as having no value, in contrast to the empty
        // texts above.
        EXPECT_FALSE(configuration->hasPropertyValue(p));
    }
    EXPECT_EQ(configuration->getCategory(), u"");
    EXPECT_EQ(configuration->getSection(), "Coder_Data.SoftwareComponentTemplates");
}

TEST_F(ConfigurationRelation, an_allowable_storage_class_is_held_once_on_both_sides) {
    const vd::LegacyStorageClass sc = vd::LegacyStorageClass::create(model);
    configuration->getAllowableStorageClassesMutable().add(sc);
    // The second add changes nothing: the allowable list holds an element once, so the size stays
    // 1 and the class lists the configuration once.
    configuration->getAllowableStorageClassesMutable().add(sc);
    EXPECT_EQ(configuration->getAllowableStorageClasses().size(), 1u);
    // Asserted because the next line reads the first entry.
    ASSERT_EQ(sc->getConfiguration().size(), 1u);
    EXPECT_EQ(sc->getConfiguration()[0], configuration);
    // One removal is enough after two adds, and it also takes the configuration out of the class's
    // own set.
    configuration->getAllowableStorageClassesMutable().remove(sc);
    EXPECT_TRUE(sc->getConfiguration().empty());
}

TEST_F(ConfigurationRelation, an_allowable_memory_section_keeps_both_sides_in_step) {
    const vd::MemorySection section = vd::MemorySection::create(model);
    configuration->getAllowableMemorySectionsMutable().add(section);
    ASSERT_EQ(section->getConfiguration().size(), 1u);
    // Emptying the whole list must detach each section, just as removing a single entry does.
    configuration->getAllowableMemorySectionsMutable().clear();
    EXPECT_TRUE(section->getConfiguration().empty());
}

TEST_F(ConfigurationRelation, the_calculated_lists_keep_repeats_and_no_other_side) {
    const vd::LegacyStorageClass sc = vd::LegacyStorageClass::create(model);
    configuration->getCalculatedAllowableStorageClassesForModelLevelMutable().add(sc);
    // Unlike in the allowable list, the repeat is kept and the size becomes 2.
    configuration->getCalculatedAllowableStorageClassesForModelLevelMutable().add(sc);
    EXPECT_EQ(configuration->getCalculatedAllowableStorageClassesForModelLevel().size(), 2u);
    // Being in a calculated list leaves no trace on the class, so its set of configurations tells
    // where it is allowed and not where it is merely offered.
    EXPECT_TRUE(sc->getConfiguration().empty());
}

TEST_F(ConfigurationRelation, a_proxy_configuration_refuses_its_lists_and_setters) {
    // Carries the identifier of an existing configuration, but the element returned is still a
    // proxy and is treated as one.
    const auto proxy = qe::zero::handle_cast<vd::DataConfiguration>(
        model->createProxy(vd::DataConfiguration::metaClass(), configuration->identifier()));
    ASSERT_TRUE(proxy->isProxy());
    // The refusal comes when the list is requested for changing, before anything is added.
    velmark_test::expectFramework([&] { proxy->getAllowableStorageClassesMutable(); }, "CannotModifyProxy");
    velmark_test::expectFramework([&] { proxy->setCategory(u"Inports"); }, "CannotModifyProxy");
    // Reading a proxy is allowed and gives the empty default, which also shows that the refused
    // setter stored nothing.
    EXPECT_EQ(proxy->getCategory(), u"");
}

}  // namespace
