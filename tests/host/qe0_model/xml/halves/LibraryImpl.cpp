// The hand-written halves of the library schema's classes: the derived
// Summary, and the hooks the XML tests observe (xml_hooks.hpp).

#include "xml_hooks.hpp"
#include "xmltest/library/Book.hpp"
#include "xmltest/library/Entry.hpp"
#include "xmltest/library/Label.hpp"
#include "xmltest/library/Library.hpp"
#include "xmltest/library/MetaPackageLib.hpp"
#include "xmltest/library/Part.hpp"
#include "xmltest/library/Shelf.hpp"
#include "xmltest/library/Store.hpp"

namespace xmltest::library {

namespace {
const MetaPackageLib& schema() { return MetaPackageLib::getInstance(); }
}  // namespace

// The name, "#" and one "s" per shelf.
std::u16string Library::Impl::getSummary() const {
    return getName() + u"#" + std::u16string(getShelves().size(), u's');
}

void Entry::Impl::aboutToSetName(const std::u16string&) const { noteAttributeSet(*this, schema().prop_Entry_Name); }
void Entry::Impl::aboutToSetNote(const std::string&) const { noteAttributeSet(*this, schema().prop_Entry_Note); }
void Label::Impl::aboutToSetKey(const std::string&) const { noteAttributeSet(*this, schema().prop_Label_Key); }
void Label::Impl::aboutToSetText(const std::u16string&) const { noteAttributeSet(*this, schema().prop_Label_Text); }

void Library::Impl::didCreate() { noteCreated(*this); }
void Shelf::Impl::didCreate() { noteCreated(*this); }
void Book::Impl::didCreate() { noteCreated(*this); }
void Label::Impl::didCreate() { noteCreated(*this); }
void Store::Impl::didCreate() { noteCreated(*this); }
void Part::Impl::didCreate() { noteCreated(*this); }

}  // namespace xmltest::library
