// Dictionaries written in an older data-model version open: the text is read
// with evolution on and upgraded to the current version.

#include <gtest/gtest.h>

#include <string>

#include "qe0/Transaction.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "fl/except.hpp"

namespace {

namespace vd = velmark::data;

// The XML of a container with definitions and one storage class, its
// namespace naming `version` instead of the current one.
std::u16string xmlInVersion(const std::u16string& version, boost::uuids::uuid& classId) {
    static_cast<void>(vd::ModelRegistry::getInstance());  // creates the versioning manager
    const qe::zero::Model model = qe::zero::Model::create();
    qe::zero::Transaction t = model->beginTransaction(true);
    const vd::Container container = vd::Container::create(model);
    const vd::C_Definitions definitions = vd::C_Definitions::create(model);
    container->setCDefinitions(definitions);
    const vd::StorageClass sc = vd::StorageClass::create(model);
    sc->setName(u"Kept");
    definitions->getStorageClassesMutable().add(sc);
    t.commit();
    // Copied out before the model is destroyed below, so that callers can compare identities with
    // a different, newly loaded model.
    classId = sc->identifier();
    std::u16string xml;
    vd::XMLSerializationHelper::serializeContainerAsUTF16String(container, xml);
    // The closing quote is part of the search text, so the match is the complete version name at
    // the end of the namespace value.
    const std::u16string current = vd::XMLSerializationHelper::getSchemaNamespacePrefix() + u"R2021b\"";
    const auto at = xml.find(current);
    // The function returns a value, so a fatal assertion can't be used here. The failure is
    // recorded and the test below keeps the replacement from running with an invalid position.
    EXPECT_NE(at, std::u16string::npos);
    if (at != std::u16string::npos)
        xml.replace(at, current.size(), vd::XMLSerializationHelper::getSchemaNamespacePrefix() + version + u"\"");
    // The text now stands alone, and whatever a test finds later must come from loading it, not
    // from this model.
    model->destroy();
    return xml;
}

TEST(EvolutionOnLoad, every_older_version_opens_with_its_entries_and_identities) {
    for (const std::u16string version : {u"R2018a", u"R2018b", u"R2019a", u"R2019b", u"R2020a", u"R2020b", u"R2021a"}) {
        boost::uuids::uuid classId{};
        const std::u16string xml = xmlInVersion(version, classId);
        qe::zero::Model model = vd::XMLSerializationHelper::loadModelFromUTF16String(xml, true);
        const vd::Container c = vd::XMLSerializationHelper::getContainerFromModel(model);
        // Copying character by character into a narrow string works because the version names are
        // plain ASCII.
        ASSERT_TRUE(c) << std::string(version.begin(), version.end());
        const auto& classes = c->getCDefinitions()->getStorageClasses();
        ASSERT_EQ(classes.size(), 1u);
        EXPECT_EQ(classes.front()->getName(), u"Kept");
        // The identifier must survive the upgrade as well as the name, since references to the
        // entry depend on it.
        EXPECT_EQ(classes.front()->identifier(), classId);
        std::u16string upgraded;
        vd::XMLSerializationHelper::serializeContainerAsUTF16String(c, upgraded);
        // The text named an older version when it was loaded. Written out again it must name the
        // current one.
        EXPECT_TRUE(vd::XMLSerializationHelper::isVelmarkCurrent(upgraded));
        model->destroy();
    }
}

TEST(EvolutionOnLoad, without_evolution_an_older_version_is_refused) {
    boost::uuids::uuid classId{};
    // The first test opens the same kind of text with evolution on, so the flag is the one thing
    // that causes the refusal here.
    const std::u16string xml = xmlInVersion(u"R2019a", classId);
    EXPECT_THROW(vd::XMLSerializationHelper::loadModelFromUTF16String(xml, false),
                 foundation::core::except::IMsgIDException);
}

TEST(EvolutionOnLoad, a_version_of_no_known_family_is_refused_also_with_evolution) {
    boost::uuids::uuid classId{};
    std::u16string xml = xmlInVersion(u"R2019a", classId);
    const std::u16string prefix = vd::XMLSerializationHelper::getSchemaNamespacePrefix();
    // Swaps the namespace prefix and leaves the version behind it. R2019a is a known version, so
    // the refusal has to come from the unknown prefix.
    xml.replace(xml.find(prefix), prefix.size(), u"http://other.invalid/qe0/elsewhere/");
    EXPECT_THROW(vd::XMLSerializationHelper::loadModelFromUTF16String(xml, true),
                 foundation::core::except::IMsgIDException);
}

}  // namespace
