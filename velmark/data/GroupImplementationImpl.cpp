#include "velmark/data/GroupImplementation.hpp"

#include "velmark/data/Container.hpp"
#include "velmark/data/DictionaryAccess.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/PropertyValidator.hpp"

// The hand-written half of GroupImplementation: the rules that keep header
// file, definition file, scope, constness and initialisation consistent. Each
// rule reads the element's current values of the other properties, so which
// combinations are reachable depends on the order of the writes.

namespace velmark::data {

namespace {

const TokenSet kFileTokens{"$R", "$N", "$G", "$U"};
// An exported implementation must name its header after the element or the root.
const TokenSet kExportedHeaderTokens{"$R", "$N"};

// The header-file rule stands aside while the framework fills the model and
// while the dictionary copies values as they are (clone, undo, redo).
bool headerRuleSuspended(const qe::zero::ModelElement::Impl& element) {
    if (detail::isLoading(element)) return true;
    qe::zero::Model model = element.getModel();
    if (!model) return false;
    // A free-standing model has no dictionary whose switch could be on.
    const Container root = containerOfModel(model);
    if (!root) return false;
    // A pure lookup: a switch is on only in a record already registered, so the
    // hook need not load the shipping dictionaries on the registry's first use.
    return dictionaryAccess().rulesOffLookup(root->getID());
}

}  // namespace

void GroupImplementation::Impl::aboutToSetHeaderFile(const std::u16string& value) const {
    if (headerRuleSuspended(*this)) return;
    const PropertyValidator validator;
    validator.checkHeader(value);
    validator.checkTokens(value, kFileTokens, u"HeaderFile");
    if (value == u"$R.h")
        foundation::core::except::throwMessage(CorvennaCoderApp::data::InvalidHeaderFileNameRdotH(value));
    if (m_Scope == ScopeEnum::Exported) {
        validator.checkRequiredTokens(value, kExportedHeaderTokens, u"HeaderFile");
    } else if (value == u"$N.h") {
        foundation::core::except::throwMessage(CorvennaCoderApp::data::InvalidHeaderFileNameWhenImported(value));
    }
}

void GroupImplementation::Impl::aboutToSetDefinitionFile(const std::u16string& value) const {
    // Imported data is defined elsewhere: no definition file of ours applies.
    if (m_Scope == ScopeEnum::Imported)
        foundation::core::except::throwMessage(CorvennaCoderApp::data::CannotSetDefinitionFileWhenImported());
    const PropertyValidator validator;
    validator.checkSource(value);
    validator.checkTokens(value, kFileTokens, u"DefinitionFile");
}

void GroupImplementation::Impl::aboutToSetIsConst(bool value) const {
    if (!m_IsConst && value && m_DataInit == DataInitEnum::Dynamic)
        foundation::core::except::throwMessage(CorvennaCoderApp::data::CannotSetIsConst());
}

void GroupImplementation::Impl::aboutToSetScope(::velmark::data::ScopeEnum value) const {
    if (value == m_Scope || value != ScopeEnum::Exported) return;
    PropertyValidator().checkRequiredTokens(m_HeaderFile, kExportedHeaderTokens, u"HeaderFile");
}

void GroupImplementation::Impl::aboutToSetDataInit(::velmark::data::DataInitEnum value) const {
    if (m_DataInit != DataInitEnum::Dynamic && value == DataInitEnum::Dynamic && m_IsConst)
        foundation::core::except::throwMessage(CorvennaCoderApp::data::CannotSetDataInit());
}

std::string GroupImplementation::Impl::getSection() const { return "Coder_Data.StorageClasses"; }

}  // namespace velmark::data
