// A text read into a model along as it grows on another thread gives the
// model the whole parse gives; where it cannot be read so (values after
// nested content, a buffer that moves, a failed reading) the whole parse
// reads it, and a model read along is never taken for another text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml_fixture.hpp"

namespace xmltest {
namespace {

boost::uuids::uuid id(unsigned n) {
    boost::uuids::uuid u{};
    u.data[0] = 0x5a;
    u.data[12] = static_cast<std::uint8_t>(n >> 24);
    u.data[13] = static_cast<std::uint8_t>(n >> 16);
    u.data[14] = static_cast<std::uint8_t>(n >> 8);
    u.data[15] = static_cast<std::uint8_t>(n);
    return u;
}

// The full library with some hundred shelves of books more, each book the
// sequel of the one before: large enough that its elements are cut by the
// text's growth everywhere.
std::string largeLibrary() {
    S();
    Model model = Model::create();
    const Node lib = fullLibrary(model);
    Transaction t = model->beginTransaction(true);
    Node previous;
    for (unsigned s = 0; s < 300; ++s) {
        const Node shelf = make(model, S().shelf, id(1000 + s));
        add(lib, u"Shelves", shelf);
        shelf.set(u"Name", Value::createPrimitiveValue(std::u16string(u"shelf ") + char16_t(u'a' + s % 26)));
        for (unsigned b = 0; b < 4; ++b) {
            const Node book = make(model, S().book, id(100000 + s * 10 + b));
            add(shelf, u"Books", book);
            book.set(u"Pages", Value::createPrimitiveValue(std::uint32_t{s + b}));
            if (previous) book.set(u"Sequel", Value::createElementValue(previous));
            previous = book;
        }
    }
    t.commit();
    const std::string text = write8(lib);
    model->destroy();
    return text;
}

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::vector<std::string> described(const Model& model) {
    const std::vector<ModelElement> top = model->getTopLevelElements();
    return top.empty() ? std::vector<std::string>() : describe(top.front());
}

std::vector<std::string> parsedWhole(std::string text) {
    io::XmlParser parser;
    parser.parseStringInPlace(text);
    const std::vector<std::string> d = described(parser.getResultingModel());
    parser.getResultingModel()->destroy();
    return d;
}

TEST(XmlGrowing, a_text_read_along_as_it_grows_gives_the_model_the_whole_parse_gives) {
    S();
    Model small = Model::create();
    const std::string full = write8(fullLibrary(small));
    small->destroy();
    const std::string large = largeLibrary();
    const struct {
        const char* what;
        std::string text;
    } docs[] = {
        {"full library", full},
        {"large library", large},
        {"large library with CR LF line ends", replacedAll(large, "\n", "\r\n")},
    };
    for (const auto& doc : docs) {
        const std::vector<std::string> whole = parsedWhole(doc.text);
        ASSERT_FALSE(whole.empty()) << doc.what;
        for (const std::size_t maxStep : {std::size_t{3}, std::size_t{61}, std::size_t{4096}}) {
            for (const unsigned seed : {1u, 7u}) {
                SCOPED_TRACE(std::string(doc.what) + " step " + std::to_string(maxStep) + " seed " +
                             std::to_string(seed));
                io::XmlParser parser;
                EXPECT_TRUE(parseGrowing(parser, doc.text, seed, maxStep));
                EXPECT_EQ(described(parser.getResultingModel()), whole);
                parser.getResultingModel()->destroy();
            }
        }
    }
}

TEST(XmlGrowing, what_cannot_be_read_along_is_parsed_whole_with_the_same_result) {
    const std::string large = largeLibrary();
    // The library's first tag moved behind everything nested in it.
    const std::size_t tag = large.find("<Tags>");
    const std::size_t tagEnd = large.find("</Tags>", tag) + 7;
    std::string late = large;
    late.erase(tag, tagEnd - tag);
    late.insert(late.rfind("</Library>"), large.substr(tag, tagEnd - tag));
    const struct {
        const char* what;
        std::string text;
        std::size_t moveAt;
        bool letGo;  // surely: a text that grew whole before the reading along began is read whole there
    } cases[] = {
        {"a value after nested content", late, std::string::npos, false},
        {"the buffer moving half way", large, large.size() / 2, true},
        {"the buffer moving early", large, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> whole = parsedWhole(c.text);
        ASSERT_FALSE(whole.empty());
        io::XmlParser parser;
        const bool readAlong = parseGrowing(parser, c.text, 3, 997, c.moveAt);
        if (c.letGo) {
            EXPECT_FALSE(readAlong);
        }
        EXPECT_EQ(described(parser.getResultingModel()), whole);
        parser.getResultingModel()->destroy();
    }
}

TEST(XmlGrowing, a_model_read_along_is_taken_for_its_own_text_only_and_destroyed_when_left) {
    const std::string large = largeLibrary();
    std::vector<Model> models;
    hooks().onConstructed = [&](ModelElement::Impl& e) {
        if (models.empty() || !(models.back() == e.getModel())) models.push_back(e.getModel());
    };
    struct Clear {
        ~Clear() { hooks().clear(); }
    } clear;
    const auto readAlong = [&](io::TextCheckAhead& checked, const std::string& text) {
        checked.grown(text);
        checked.ended(text);
        io::XmlParser along;
        along.readWhileGrowing(checked, text.size());
        EXPECT_TRUE(checked.holdsModelReadAlong());
    };
    {
        // Another buffer holding the same bytes is parsed for itself.
        std::string text = large;
        io::TextCheckAhead checked;
        readAlong(checked, text);
        std::string copy = text;
        io::XmlParser parser;
        parser.parseStringInPlace(copy, checked);
        ASSERT_EQ(models.size(), 2u);
        EXPECT_FALSE(models[0]) << "the model read along outlived its parse";
        EXPECT_TRUE(parser.getResultingModel() == models[1]);
        EXPECT_FALSE(checked.holdsModelReadAlong());
        parser.getResultingModel()->destroy();
    }
    models.clear();
    {
        std::string text = large;
        io::TextCheckAhead checked;
        readAlong(checked, text);
    }
    ASSERT_EQ(models.size(), 1u);
    EXPECT_FALSE(models[0]) << "a model read along and never taken outlived its text";

    // A reading that failed leaves nothing read along.
    models.clear();
    io::TextCheckAhead failed;
    failed.grown(std::string_view(large).substr(0, large.size() / 2));
    failed.ended(std::string_view());
    io::XmlParser along;
    along.readWhileGrowing(failed, large.size());
    EXPECT_FALSE(failed.holdsModelReadAlong());
    for (const Model& m : models) EXPECT_FALSE(m) << "a failed reading left a model";
}

}  // namespace
}  // namespace xmltest
