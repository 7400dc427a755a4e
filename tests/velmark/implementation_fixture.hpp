#pragma once
// What the tests of group implementations, access methods and legacy storage
// classes share beyond the entry fixtures: a dictionary registered under an ID
// for the time of a test, so that its business-rule switch can be read and set;
// group values off their defaults; an access method's functions as two texts.

#include <ostream>
#include <string>
#include <utility>

#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/AccessMethodContext.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "entries_fixture.hpp"

namespace impls_test {

namespace vd = velmark::data;

// A Dictionary registered under `id` while this lives; closed at the end.
struct RegisteredDictionary : entries_test::Dictionary {
    std::u16string id;
    explicit RegisteredDictionary(std::u16string registeredId) : id(std::move(registeredId)) {
        vd::ModelRegistry::getInstance()->setupContainerStruct(model, container, id);
    }
    ~RegisteredDictionary() { vd::ModelRegistry::getInstance()->deleteModelInstance(id); }
    RegisteredDictionary(const RegisteredDictionary&) = delete;
    RegisteredDictionary& operator=(const RegisteredDictionary&) = delete;

    bool rulesIgnored() const { return vd::ModelRegistry::getInstance()->getIgnoreBusinessRule(id); }
    void ignoreRules(bool on) const { vd::ModelRegistry::getInstance()->setIgnoreBusinessRule(id, on); }
};

// Every GroupImplementation value off its default, through a builder (so no
// rule runs): imported, with a definition file of its own, const and static.
template <class B>
void fillGroupValues(B& builder) {
    builder.doSetHeaderFile(u"data_$N.h");
    builder.doSetDefinitionFile(u"data_$N.cpp");
    builder.doSetIsConst(true);
    builder.doSetIsVolatile(true);
    builder.doSetQualifier(u"far");
    builder.doSetScope(vd::ScopeEnum::Imported);
    builder.doSetDataInit(vd::DataInitEnum::Static);
    builder.doSetDataInstantiation(vd::DataInstantiationEnum::Shared);
}

// The naming rules of an access method's contexts ("" for a missing one).
struct Functions {
    std::u16string get;
    std::u16string set;
    bool operator==(const Functions&) const = default;
    friend void PrintTo(const Functions& f, std::ostream* os) {
        *os << "{get '" << std::string(f.get.begin(), f.get.end()) << "', set '"
            << std::string(f.set.begin(), f.set.end()) << "'}";
    }
};

inline Functions functionsOf(const vd::AccessMethod& am) {
    return {am->getGet() ? am->getGet()->getNamingRule() : u"", am->getSet() ? am->getSet()->getNamingRule() : u""};
}

}  // namespace impls_test
