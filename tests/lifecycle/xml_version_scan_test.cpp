// The compatibility test looks at every mention of the schema family, not
// only the first, and copes with a mention at the very end of the text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fl/i18n.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"

namespace {

using velmark::data::XMLSerializationHelper;

std::u16string prefix() { return XMLSerializationHelper::getSchemaNamespacePrefix(); }

TEST(XmlVersionScan, any_mention_of_a_known_version_makes_the_text_compatible) {
    struct Case {
        std::u16string xml;
        bool compatible;
    };
    const std::vector<Case> cases = {
        {u"<Container xmlns=\"" + prefix() + u"R2099a\"><Note>" + prefix() + u"R2019b</Note></Container>", true},
        {u"<Container xmlns=\"" + prefix() + u"R2099a\"><Note>" + prefix() + u"R2098b</Note></Container>", false},
        {u"<Container xmlns=\"" + prefix() + u"R2099a\"/>" + prefix(), false},
        {prefix(), false},
        {prefix() + prefix() + u"R2018a", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XMLSerializationHelper::isVelmarkCompatible(c.xml), c.compatible) << fl::i18n::to_string(c.xml);
        EXPECT_EQ(XMLSerializationHelper::isVelmarkCompatible(fl::i18n::to_string(c.xml)), c.compatible)
            << fl::i18n::to_string(c.xml);
    }
}

}  // namespace
