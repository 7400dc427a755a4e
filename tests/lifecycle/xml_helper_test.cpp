// The helper's version tests, the container of a parsed model and the
// warning before an export that allows a single legacy package.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "krsv/warnings.hpp"
#include "LifecycleTestSupport.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/VelmarkVersions.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"

namespace {

using velmark::data::XMLSerializationHelper;
namespace vd = velmark::data;

// Exercises the static functions of XMLSerializationHelper on short texts and small models. The
// version tests put a version behind the prefix returned here and ask whether the text is
// compatible and current. The other tests take a container out of a model, pass malformed text to
// the loaders and record the warnings for dictionaries with legacy packages. A dictionary for the
// warning test is filled and committed before the check runs, and the recorder is created before
// the check too.
std::u16string prefix() { return XMLSerializationHelper::getSchemaNamespacePrefix(); }

TEST(XmlVersionTests, compatibility_and_currency_follow_the_namespace_version) {
    const std::u16string current = vd::VelmarkVersions::getInstance()->getCurrentVersion();
    // The expectations below are written for this version, so another one stops the test here
    // instead of failing case by case.
    ASSERT_EQ(current, u"R2021b");
    struct Case {
        std::u16string xml;
        bool compatible;
        bool isCurrent;
    };
    // A text without the prefix, even an empty one, is compatible but not current. Behind the
    // prefix the version decides: R2018a has a row in the version table and passes, while R2099a
    // and a missing version are refused.
    const std::vector<Case> cases = {
        {u"<Container xmlns=\"http://elsewhere.invalid/x/R2021b\"/>", true, false},
        {u"", true, false},
        {u"<Container xmlns=\"" + prefix() + u"R2019b\"/>", true, false},
        {u"<Container xmlns=\"" + prefix() + u"R2018a\"/>", true, false},
        {u"<Container xmlns=\"" + prefix() + current + u"\"/>", true, true},
        {u"<Container xmlns=\"" + prefix() + u"R2099a\"/>", false, false},
        {u"<Container xmlns=\"" + prefix() + u"\"/>", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XMLSerializationHelper::isVelmarkCompatible(c.xml), c.compatible) << fl::i18n::to_string(c.xml);
        // The same text in UTF-8 goes to the narrow overload, which must give the same answer.
        EXPECT_EQ(XMLSerializationHelper::isVelmarkCompatible(fl::i18n::to_string(c.xml)), c.compatible)
            << fl::i18n::to_string(c.xml);
        EXPECT_EQ(XMLSerializationHelper::isVelmarkCurrent(c.xml), c.isCurrent) << fl::i18n::to_string(c.xml);
    }
}

TEST(XmlVersionTests, prefix_is_the_schema_family_on_its_host) {
    EXPECT_EQ(prefix(), u"http://schema.velmark.invalid/qe0/velmark_data/");
}

TEST(XmlVersionTests, written_dictionary_names_the_current_version) {
    lifecycle_test::Dictionary d;
    std::u16string wide;
    XMLSerializationHelper::serializeContainerAsUTF16String(d.container, wide);
    EXPECT_TRUE(XMLSerializationHelper::isVelmarkCurrent(wide));
    EXPECT_TRUE(XMLSerializationHelper::isVelmarkCompatible(wide));
    std::string narrow;
    XMLSerializationHelper::serializeContainerAsUTF8String(d.container, narrow);
    // Searches for the literal version, so the test does not depend on the helper's own version
    // check alone.
    EXPECT_NE(narrow.find(fl::i18n::to_string(prefix() + u"R2021b")), std::string::npos);
}

TEST(XmlContainerOfModel, first_container_among_top_level_elements_is_returned) {
    qe::zero::Model model = qe::zero::Model::create();
    // Comes first in the model, so taking simply the first element would be wrong. Of the two
    // containers after it, the earlier one wins.
    const vd::StorageClass first = vd::StorageClass::create(model);
    const vd::Container second = vd::Container::create(model);
    const vd::Container third = vd::Container::create(model);
    EXPECT_EQ(XMLSerializationHelper::getContainerFromModel(model), second);
}

TEST(XmlContainerOfModel, model_without_container_gives_a_null_handle) {
    qe::zero::Model model = qe::zero::Model::create();
    const vd::StorageClass only = vd::StorageClass::create(model);
    EXPECT_TRUE(XMLSerializationHelper::getContainerFromModel(model).isNull());
    // A handle made without create(), unlike the model above, which exists but holds no container.
    // Both give null.
    qe::zero::Model none;
    EXPECT_TRUE(XMLSerializationHelper::getContainerFromModel(none).isNull());
}

TEST(XmlParsing, malformed_text_throws_and_leaves_no_model) {
    // An unclosed tag and a text without any element: both must end in an exception rather than in
    // a returned empty model.
    EXPECT_THROW(XMLSerializationHelper::loadModelFromUTF16String(u"<Container", true),
                 foundation::core::except::IMsgIDException);
    EXPECT_THROW(XMLSerializationHelper::loadModelFromUTF8String("not xml", false),
                 foundation::core::except::IMsgIDException);
}

// A dictionary holding legacy storage classes of the given packages.
void addLegacyPackages(lifecycle_test::Dictionary& d, const std::vector<std::u16string>& packages) {
    qe::zero::Transaction t = d.model->beginTransaction(true);
    int n = 0;
    for (const std::u16string& package : packages) {
        const vd::LegacyStorageClass legacy = vd::LegacyStorageClass::create(d.model);
        // create() alone leaves the class at the top level of the model; adding it here makes it
        // part of the dictionary that is checked.
        d.definitions->getStorageClassesMutable().add(legacy);
        // Counting up gives Legacy1, Legacy2 and so on, so names stay distinct even if a package
        // is repeated.
        legacy->setName(u"Legacy" + fl::i18n::to_ustring(std::to_string(++n)));
        legacy->setPackage(package);
    }
    t.commit();
}

TEST(XmlSinglePackageWarning, warns_only_for_two_or_more_non_builtin_packages) {
    struct Case {
        std::vector<std::u16string> packages;
        bool warns;
    };
    // The built-in package does not count: PkgA with CorvennaBuiltin is one package and stays
    // silent, PkgB with PkgA is two and warns.
    const std::vector<Case> cases = {
        {{}, false},
        {{u"PkgA"}, false},
        {{u"PkgA", u"CorvennaBuiltin"}, false},
        {{u"PkgB", u"PkgA"}, true},
        {{u"PkgC", u"CorvennaBuiltin", u"PkgA", u"PkgB"}, true},
    };
    for (const Case& c : cases) {
        lifecycle_test::Dictionary d;
        addLegacyPackages(d, c.packages);
        // One recorder for each case, so a warning from an earlier case cannot satisfy or spoil a
        // later one.
        krsv::WarningRecorder recorder;
        XMLSerializationHelper::checkMultiNonBuiltinPackages(d.container);
        if (!c.warns) {
            EXPECT_TRUE(recorder.warnings().empty()) << c.packages.size();
            continue;
        }
        ASSERT_EQ(recorder.warnings().size(), 1u);
        const krsv::Warning& w = recorder.warnings().front();
        EXPECT_EQ(w.id.catalog, "CorvennaCoderApp:data");
        EXPECT_EQ(w.id.key, "SinglePackageBefore19a");
        const std::vector<std::u16string> names = d.definitions->getNonBuiltinLegacyPackageNames();
        ASSERT_EQ(w.arguments.size(), 1u);
        // The warning names one package, the first in the list from the definitions. Taking the
        // expected name from that list leaves the order of PkgB and PkgA to the definitions.
        EXPECT_EQ(std::get<std::u16string>(w.arguments.front()), names.front());
    }
}

}  // namespace
