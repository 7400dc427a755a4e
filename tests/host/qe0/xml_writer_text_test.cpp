// The writer's text: documents far larger than its first buffer, and values
// that turn out to need the escaped form only after much was written.

#include <gtest/gtest.h>

#include <string>

#include "fl/i18n.hpp"
#include "xml_fixture.hpp"

namespace xmltest {
namespace {

// Texts of every kind of character, repeated so that the document grows well
// past any first buffer; the last Name character needs the escaped form.
Node largeLibrary(const Model& model) {
    const std::u16string kinds[] = {
        u"plain words",
        u"<&>\"' markup",
        u"tab\tline\nfeed\rreturn",
        u"\u00e9t\u00e9 \u4e2d\u6587 \U0001F600",
        u"control \u0001 here",
        std::u16string(u"lone \xD800 surrogate"),
        u"back\\slash",
    };
    Transaction t = model->beginTransaction(true);
    const Node lib = make(model, S().library);
    for (int i = 0; i < 3000; ++i)
        lib.collection(u"Tags").addValue(
            Value::createPrimitiveValue(kinds[i % 7] + fl::i18n::to_ustring(std::to_string(i))));
    lib.set(u"Name", Value::createPrimitiveValue(std::u16string(50000, u'n') + u"\u0002"));
    lib.set(u"Note", Value::createPrimitiveValue(std::string(40000, 'b') + "\xFF"));
    t.commit();
    return lib;
}

TEST(XmlWriterText, large_documents_read_back_equal_in_both_encodings) {
    Model model = Model::create();
    const Node lib = largeLibrary(model);
    const std::vector<std::string> expected = describe(lib);
    // Written twice: the second document is sized from the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::string xml = write8(lib);
        const std::u16string xml16 = write16(lib);
        EXPECT_GT(xml.size(), std::size_t{200000});
        EXPECT_EQ(describe(read(xml)), expected);
        EXPECT_EQ(describe(read(xml16)), expected);
        std::string relabelled = xml;
        const std::string decl8 = "encoding=\"UTF-8\"";
        relabelled.replace(relabelled.find(decl8), decl8.size(), "encoding=\"UTF-16\"");
        EXPECT_TRUE(fl::i18n::to_ustring(relabelled) == xml16);
        EXPECT_NE(xml.find("<Name qe:escaped=\"true\">nnn"), std::string::npos);
        EXPECT_NE(xml.find("<Note qe:escaped=\"true\">bbb"), std::string::npos);
    }
}

TEST(XmlWriterText, a_small_document_after_a_large_one_holds_only_itself) {
    Model big = Model::create();
    EXPECT_GT(write8(largeLibrary(big)).size(), std::size_t{200000});
    Model small = Model::create();
    Transaction t = small->beginTransaction(true);
    const Node lib = make(small, S().library);
    lib.set(u"Name", Value::createPrimitiveValue(u"small"));
    t.commit();
    const std::string xml = write8(lib);
    EXPECT_LT(xml.size(), std::size_t{2000});
    EXPECT_EQ(xml.back(), '\n');
    EXPECT_EQ(describe(read(xml)), describe(lib));
    EXPECT_EQ(describe(read(write16(lib))), describe(lib));
}

}  // namespace
}  // namespace xmltest
