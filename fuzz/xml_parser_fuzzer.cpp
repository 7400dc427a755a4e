// libFuzzer target for the framework's XML reader: arbitrary bytes are read
// as UTF-8 or as UTF-16 text against the XML tests' schema. Refusals are
// message exceptions; anything else, a crash, a sanitizer report, or a model
// that does not read back as it writes, is a finding. UTF-8 text the
// document check lets through is also outlined as the XML library the
// reader was built on sees it.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fl/except.hpp"
#include "io/XmlText.hpp"
#include "xml_fixture.hpp"
#include "xml_outline_views.hpp"

namespace {

using namespace xmltest;

// What the writer gives for the first top-level element of a read model.
std::string rewrite(const Model& model) {
    const std::vector<ModelElement> top = model->getTopLevelElements();
    if (top.empty()) return {};
    return write8(top.front());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    S();  // the schemas are registered
    // The first byte chooses the text width and the evolve switch.
    const bool utf16 = (data[0] & 1) != 0;
    const bool evolve = (data[0] & 2) != 0;
    ++data;
    --size;
    io::XmlParser parser;
    parser.getCustomizer().setEvolveIfNeeded(evolve);
    try {
        if (utf16) {
            std::u16string text(size / 2, u'\0');
            std::memcpy(text.data(), data, text.size() * 2);
            parser.parseString(text);
        } else {
            const std::string text(reinterpret_cast<const char*>(data), size);
            if (!qe::zero::io::text::checkDocument(text) &&
                xmloutline::outlineView(text) != xmloutline::libraryView(text))
                std::abort();
            parser.parseString(text);
        }
    } catch (const foundation::core::except::IMsgIDException&) {
        if (parser.getResultingModel()) std::abort();  // a refusal leaves no model
        return 0;
    }
    // What was read is written (the writer refuses nothing the reader
    // accepts) and reads back as it is written.
    const std::string first = rewrite(parser.getResultingModel());
    if (first.empty()) std::abort();
    io::XmlParser again;
    again.parseString(first);
    if (rewrite(again.getResultingModel()) != first) std::abort();
    return 0;
}
