// The library's handler of the data dictionary's package events, as the
// host's manager calls it when a reference between two packages is added.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LifecycleTestSupport.hpp"

namespace {

using namespace lifecycle_test;

// Turns the collected entries into their message keys, in order, so that a test can compare count,
// order and keys in one go.
std::vector<std::string> keys(const krdiag::util::diagnostics& diag) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < diag.count(); ++i) {
        // The pointer form of dynamic_cast gives null for an entry that is not a message. It then
        // appears as a placeholder in the result, and the comparison fails with readable output
        // instead of an exception.
        const auto* m = dynamic_cast<const foundation::core::except::IMsgIDException*>(&diag.item(i));
        out.push_back(m ? m->getMessageId().toString() : "<not a message>");
    }
    return out;
}

class KrddEvents : public RegistryTest {
protected:
    // Must stay declared before the two connections: members are initialised in declaration order,
    // and both initialisers call package on this folder.
    TempFolder folder;
    krdd::DDConnection a = folder.package("a.krdd");
    krdd::DDConnection b = folder.package("b.krdd");

    std::vector<std::u16string> referencesOfA() {
        krdiag::util::diagnostics diag;
        return a.references(diag);
    }
};

TEST_F(KrddEvents, a_reference_joining_two_dictionaries_is_refused_naming_both_files) {
    // Set before the reference is added, because the handler asks for the closure rule while
    // addReference runs.
    collaborators.parts->oneDictionaryPerClosure = false;
    krdiag::util::diagnostics diag;
    a.addReference(b.filespec(), diag);
    // ASSERT, because the next statement rethrows item 0 and needs it to exist. The key is
    // compared here as one string and below as its two parts, together with the file names.
    ASSERT_EQ(keys(diag), std::vector<std::string>{"CorvennaCoderApp:data:OneDictionaryPerClosure"});
    expectMessage([&] { diag.item(0).rethrow(); }, "CorvennaCoderApp:data", "OneDictionaryPerClosure",
                  {a.filespec(), b.filespec()});
    // The refusal has to keep the reference out of the package as well as report it.
    EXPECT_TRUE(referencesOfA().empty());
}

TEST_F(KrddEvents, the_library_handler_is_asked_once_per_reference) {
    krdiag::util::diagnostics diag;
    a.addReference(b.filespec(), diag);
    EXPECT_FALSE(diag.hasAny());
    using Pair = std::pair<std::u16string, std::u16string>;
    // Comparing with a one-element list checks the count too, since a second question would make
    // the list longer. The referencing file comes first in the pair, the referenced one second.
    EXPECT_EQ(collaborators.parts->checked, std::vector<Pair>{Pair(a.filespec(), b.filespec())});
    EXPECT_EQ(referencesOfA(), std::vector<std::u16string>{b.filespec()});
}

TEST_F(KrddEvents, a_referenced_closure_without_a_dictionary_opens_nothing) {
    // Has to exist before the reference is added, or an opening during addReference would go
    // unrecorded and the empty log would prove nothing.
    AddedEventLog events(&log);
    krdiag::util::diagnostics diag;
    a.addReference(b.filespec(), diag);
    EXPECT_FALSE(diag.hasAny());
    EXPECT_TRUE(registry.isEmpty());
    EXPECT_TRUE(log.empty());
}

TEST_F(KrddEvents, a_referenced_closure_with_a_dictionary_opens_the_dictionary_of_the_referencing_file) {
    // The part is reported for b, yet the check below looks for a dictionary registered under a,
    // the file that holds the reference.
    collaborators.parts->hasPart[b.filespec()] = true;
    krdiag::util::diagnostics diag;
    a.addReference(b.filespec(), diag);
    EXPECT_FALSE(diag.hasAny());
    EXPECT_TRUE(registry.hasModelInstance(a.filespec()));
}

}  // namespace
