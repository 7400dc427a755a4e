// An access method inside its storage class: exported data must stay
// readable and writable, and the owner's scope is read from its four
// implementations at each change.

#include <gtest/gtest.h>

#include "velmark/data/AccessMethod.hpp"
#include "entries_fixture.hpp"
#include "implementation_fixture.hpp"
#include "storage_class_fixture.hpp"

namespace {

using namespace storage_class_test;
using entries_test::data;
using entries_test::refusalOf;
using impls_test::Functions;
using impls_test::functionsOf;
using Allowed = vd::AllowedAccessEnum;

// A function storage class that may be exported.
class OwnedAccessMethod : public StorageClassTest {
protected:
    // The feature value is scoped and a member, so it is in place before the constructor body sets
    // the Exported scope and lasts until the fixture is destroyed.
    krfeature::ScopedFeatureValue flag = exportedDataAccess(true);
    vd::AccessMethod method;
    OwnedAccessMethod() {
        // Data access and scope are settled before the method is fetched, so each test starts with
        // an exported owner and the access method that belongs to this state.
        sc->setDataAccess(vd::DataAccessEnum::Function);
        sc->setDataScope(vd::ScopeEnum::Exported);
        method = sc->getAccessMethod();
    }
};

TEST_F(OwnedAccessMethod, exported_owner_keeps_both_functions) {
    ASSERT_TRUE(method);
    EXPECT_EQ(method->getOwner(), sc);
    ASSERT_EQ(sc->getDataScope(), vd::ScopeEnum::Exported);
    // Either value would drop one of the two functions. The refusal has to come before any change,
    // so both rules are still there and nothing is committed.
    for (const Allowed value : {Allowed::ReadOnly, Allowed::WriteOnly}) {
        const auto commits = entries_test::countCommits(model);
        EXPECT_EQ(refusalOf([&] { method->setAllowedAccess(value); }), data("ExportedScopeMustAllowReadWrite"));
        EXPECT_EQ(functionsOf(method), (Functions{u"get_$N$M", u"set_$N$M"}));
        EXPECT_EQ(commits->commits, 0);
    }
}

TEST_F(OwnedAccessMethod, imported_owner_allows_one_function) {
    sc->setDataScope(vd::ScopeEnum::Imported);
    // The same value is refused while the owner is Exported; with Imported it goes through and
    // removes the get context.
    method->setAllowedAccess(Allowed::WriteOnly);
    EXPECT_EQ(functionsOf(method), (Functions{u"", u"set_$N$M"}));
    // Back to both functions needs no check.
    method->setAllowedAccess(Allowed::ReadWrite);
    EXPECT_EQ(functionsOf(method), (Functions{u"get_$N$M", u"set_$N$M"}));
}

TEST_F(OwnedAccessMethod, pointer_check_comes_before_the_scope) {
    // The owner is still Exported, so ReadOnly breaks two rules at once. The message shows that
    // the pointer rule is the one reported.
    method->setAccessMode(vd::AccessModeEnum::Pointer);
    EXPECT_EQ(refusalOf([&] { method->setAllowedAccess(Allowed::ReadOnly); }), data("PointerMustAllowReadWrite"));
}

TEST_F(OwnedAccessMethod, disagreeing_implementations_pass_their_refusal_on) {
    sc->setDataScope(vd::ScopeEnum::Imported);
    slot(CMI)->setHeaderFile(u"cmi_$N.h");
    // CMI now says Exported while the others stay Imported, so the owner has no single scope to
    // answer with. setAllowedAccess needs that scope, and the owner's refusal comes out of it with
    // its arguments, before any context is touched.
    slot(CMI)->setScope(vd::ScopeEnum::Exported);
    EXPECT_EQ(refusalOf([&] { method->setAllowedAccess(Allowed::ReadOnly); }),
              data("InvalidStorageClassConfiguration", {u"SC", u"DataScope"}));
    EXPECT_EQ(functionsOf(method), (Functions{u"get_$N$M", u"set_$N$M"}));
}

TEST_F(OwnedAccessMethod, switching_a_function_off_directly_is_not_checked_by_scope) {
    // setAllowedAccess(ReadOnly) would be refused for this exported owner, yet the switch reaches
    // the same state.
    method->setHasSetFunction(false);
    EXPECT_EQ(method->getAllowedAccess(), Allowed::ReadOnly);
}

}  // namespace
