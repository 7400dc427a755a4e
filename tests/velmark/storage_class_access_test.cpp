// How a storage class's data is reached (direct, pointer, functions, macros),
// the scope that goes with it, the header file a change of scope adjusts, and
// the properties read through the access method.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CaseNames.hpp"
#include "qe0/Value.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "storage_class_fixture.hpp"

namespace {

using namespace storage_class_test;
using velmark_test::expectMessage;
using Access = vd::DataAccessEnum;
using Scope = vd::ScopeEnum;
using Mode = vd::AccessModeEnum;

// Drives one storage class, sc, through its access, scope and header setters and checks the values
// that follow from each change. Setting the access may create or destroy the access method and may
// move the scope, and a scope change in turn may rewrite the header file, so one call is checked
// through several getters. Many outcomes depend on the flag set by exportedDataAccess, which has
// to be in place before the setter under test runs. Refusals go through expectRefusedUnchanged,
// which takes the call, the message key and the message arguments. Tables of cases feed the
// parameterized tests, and their names become test name suffixes.
const vd::MetaPackageVelmark_data& schema() { return vd::MetaPackageVelmark_data::getInstance(); }

// The result is used as a test name suffix, so it has to be unique within a table and made of
// letters, digits or underscores. Pointer shares the default branch, so a value without a literal
// would also be named "Pointer".
std::string accessName(Access access) {
    switch (access) {
        case Access::Direct: return "Direct";
        case Access::Function: return "Function";
        case Access::Macro: return "Macro";
        default: return "Pointer";
    }
}

// Gives the suites below one common base, so plain and parameterized tests share the same fixture
// members.
class DataAccess : public StorageClassTest {};

// ---- reading the data access ----

struct ReadCase {
    const char* name;
    // When false, no access method is attached and isMacro is not looked at.
    bool accessMethod;
    bool isMacro;
    // The stored type, which decides the expected access only in the rows without a method.
    vd::DataAccessTypeEnum type;
    Access expected;
};

// Mixes the fixture with a parameter source. The same pattern is repeated for each table in this
// file.
class DataAccessRead : public DataAccess, public ::testing::WithParamInterface<ReadCase> {};

// Sets the stored type and the access method independently and reads the combination. For example,
// type Pointer with a macro method reads as Macro, while the same type without a method reads as
// Pointer.
TEST_P(DataAccessRead, access_method_decides_before_access_type) {
    const ReadCase& c = GetParam();
    sc->setDataAccessType(c.type);
    if (c.accessMethod) {
        const vd::AccessMethod accessMethod = vd::AccessMethod::create(model);
        accessMethod->setIsMacro(c.isMacro);
        // The method is attached directly and not through setDataAccess, because that setter would
        // choose the type and the method itself and some of these combinations could not be built.
        sc->setAccessMethod(accessMethod);
    }
    EXPECT_EQ(sc->getDataAccess(), c.expected);
}

// Both method kinds are paired with both types to show that the type has no say once a method
// exists. The last two rows show the type deciding alone.
INSTANTIATE_TEST_SUITE_P(
    Table, DataAccessRead,
    ::testing::Values(
        ReadCase{"macro_method_direct_type", true, true, vd::DataAccessTypeEnum::Direct, Access::Macro},
        ReadCase{"macro_method_pointer_type", true, true, vd::DataAccessTypeEnum::Pointer, Access::Macro},
        ReadCase{"function_method_direct_type", true, false, vd::DataAccessTypeEnum::Direct, Access::Function},
        ReadCase{"function_method_pointer_type", true, false, vd::DataAccessTypeEnum::Pointer, Access::Function},
        ReadCase{"no_method_pointer_type", false, false, vd::DataAccessTypeEnum::Pointer, Access::Pointer},
        ReadCase{"no_method_direct_type", false, false, vd::DataAccessTypeEnum::Direct, Access::Direct}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

// ---- changing the data access ----

TEST_F(DataAccess, function_access_creates_default_access_method_and_imports_while_flag_off) {
    // With the flag off, function access cannot stay exported, so the access change also has to
    // move the scope. The returned object is held in a local for the rest of the test.
    auto flag = exportedDataAccess(false);
    sc->setDataAccess(Access::Function);
    const vd::AccessMethod accessMethod = sc->getAccessMethod();
    // An assertion that stops the test, since the lines below dereference the handle.
    ASSERT_TRUE(accessMethod);
    EXPECT_EQ(accessMethod->getGet()->getNamingRule(), u"get_$N$M");
    EXPECT_EQ(accessMethod->getSet()->getNamingRule(), u"set_$N$M");
    EXPECT_FALSE(accessMethod->getIsMacro());
    // The new method is contained in the storage class and not merely referenced by it.
    EXPECT_EQ(accessMethod->getOwner(), sc);
    EXPECT_EQ(sc->getDataAccess(), Access::Function);
    EXPECT_EQ(sc->getAccessMode(), Mode::Value);
    EXPECT_EQ(sc->getDataScope(), Scope::Imported);
    // The header started as "$N.h". It became "$G.h" because the access change imports by the same
    // rule as an explicit change of scope.
    EXPECT_EQ(sc->getHeaderFile(), u"$G.h");
}

// The counterpart with the flag on: function access is then allowed while exported, so neither the
// scope nor the "$N.h" header is touched.
TEST_F(DataAccess, function_access_keeps_exported_scope_while_flag_on) {
    auto flag = exportedDataAccess(true);
    sc->setDataAccess(Access::Function);
    EXPECT_EQ(sc->getDataAccess(), Access::Function);
    EXPECT_EQ(sc->getDataScope(), Scope::Exported);
    EXPECT_EQ(sc->getHeaderFile(), u"$N.h");
}

// The parameter is the flag value handed to exportedDataAccess.
class MacroAccess : public DataAccess, public ::testing::WithParamInterface<bool> {};

// Macro access cannot be exported under either flag value, so both runs expect the same imported
// scope and "$G.h" header. Function access differs here, as it stays exported while the flag is
// on.
TEST_P(MacroAccess, macro_access_imports_whatever_the_flag) {
    auto flag = exportedDataAccess(GetParam());
    sc->setDataAccess(Access::Macro);
    ASSERT_TRUE(sc->getAccessMethod());
    EXPECT_TRUE(sc->getAccessMethod()->getIsMacro());
    EXPECT_EQ(sc->getAccessMode(), Mode::Value);
    EXPECT_EQ(sc->getDataAccess(), Access::Macro);
    EXPECT_EQ(sc->getDataScope(), Scope::Imported);
    EXPECT_EQ(sc->getHeaderFile(), u"$G.h");
}

// Bool() yields false and true, and the name generator turns them into readable suffixes.
INSTANTIATE_TEST_SUITE_P(FlagOffAndOn, MacroAccess, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& param) {
    return std::string(param.param ? "flag_on" : "flag_off");
});

// Going from functions to macros does not just flip isMacro on the existing method. The customized
// rule "read_$N" is given up and the new method starts with "get_$N$M" again.
TEST_F(DataAccess, change_between_function_and_macro_starts_from_a_fresh_access_method) {
    sc->setDataAccess(Access::Function);
    const vd::AccessMethod first = sc->getAccessMethod();
    // A rule that differs from the default, so that a reused method would be noticed below.
    first->getGet()->setNamingRule(u"read_$N");
    sc->setDataAccess(Access::Macro);
    const vd::AccessMethod second = sc->getAccessMethod();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getGet()->getNamingRule(), u"get_$N$M");
    EXPECT_TRUE(second->getIsMacro());
    // The replaced method has lost its owner, so a handle kept from before the change no longer
    // leads back to sc.
    EXPECT_FALSE(first->getOwner());
}

// Pointer access moves the scope to Imported even while the flag is on. Exporting is still
// possible afterwards, but it has to be asked for separately.
TEST_F(DataAccess, pointer_access_destroys_access_method_and_imports) {
    auto flag = exportedDataAccess(true);
    sc->setDataAccess(Access::Function);
    // Taken before the change, because this handle is what shows whether the object itself is
    // gone.
    const vd::AccessMethod accessMethod = sc->getAccessMethod();
    sc->setDataAccess(Access::Pointer);
    // The old handle turns false, which tells destruction apart from a method that was only
    // detached from sc.
    EXPECT_FALSE(accessMethod);
    EXPECT_FALSE(sc->getAccessMethod());
    EXPECT_EQ(sc->getDataAccessType(), vd::DataAccessTypeEnum::Pointer);
    EXPECT_EQ(sc->getDataAccess(), Access::Pointer);
    EXPECT_EQ(sc->getDataScope(), Scope::Imported);

    // Going back to direct access changes the stored type but does not undo the import. A caller
    // who wants the exported scope again has to set it.
    sc->setDataAccess(Access::Direct);
    EXPECT_EQ(sc->getDataAccessType(), vd::DataAccessTypeEnum::Direct);
    EXPECT_EQ(sc->getDataAccess(), Access::Direct);
    EXPECT_EQ(sc->getDataScope(), Scope::Imported) << "a return to direct access keeps the scope";
}

// Leaving macro access for direct access also ends the life of the method, so handles to it must
// not be used after the change.
TEST_F(DataAccess, direct_access_destroys_access_method) {
    sc->setDataAccess(Access::Macro);
    const vd::AccessMethod accessMethod = sc->getAccessMethod();
    sc->setDataAccess(Access::Direct);
    EXPECT_FALSE(accessMethod);
    EXPECT_EQ(sc->getDataAccess(), Access::Direct);
}

// The second call asks for the access already in force. It has to return without building a fresh
// method, so the states before and after it compare equal.
TEST_F(DataAccess, setting_the_current_access_keeps_the_access_method) {
    sc->setDataAccess(Access::Function);
    const StorageClassState before = stateOf(sc);
    sc->setDataAccess(Access::Function);
    EXPECT_TRUE(stateOf(sc) == before);
}

// The parameter is the access to change to, and the table holds the three that are not direct.
class LeavingDirectAccess : public DataAccess, public ::testing::WithParamInterface<Access> {};

// PreserveDimensions may be true only with direct access, so leaving direct access has to clear it
// or the storage class would hold a forbidden combination. The old value is not remembered for the
// way back.
TEST_P(LeavingDirectAccess, clears_preserve_dimensions) {
    sc->setPreserveDimensions(true);
    sc->setDataAccess(GetParam());
    EXPECT_FALSE(sc->getPreserveDimensions());
    sc->setDataAccess(Access::Direct);
    EXPECT_FALSE(sc->getPreserveDimensions()) << "a return to direct access does not restore it";
}

// A later step that fails (here the scopes disagree, so setting the scope is
// refused) takes back everything the change had done before it.
TEST_P(LeavingDirectAccess, refusal_in_a_later_step_rolls_back_the_whole_change) {
    // The flag is off so that each of the three accesses has to import. With it on, function
    // access would leave the scope alone and never reach the step that fails.
    auto flag = exportedDataAccess(false);
    sc->setPreserveDimensions(true);
    // One implementation is now Imported and the others are Exported, so the storage class has no
    // single scope that could be read or changed.
    slot(SMI)->setScope(Scope::Imported);
    expectRefusedUnchanged(sc, [&] { sc->setDataAccess(GetParam()); }, "InvalidStorageClassConfiguration",
                           {u"SC", u"DataScope"});
    // The access reads Direct again, so a new access method or a changed type from the earlier
    // steps has not survived.
    EXPECT_EQ(sc->getDataAccess(), Access::Direct);
}

// Direct is left out because it is the starting access and setting it would change nothing.
INSTANTIATE_TEST_SUITE_P(EachOtherAccess, LeavingDirectAccess,
                         ::testing::Values(Access::Function, Access::Macro, Access::Pointer),
                         [](const ::testing::TestParamInfo<Access>& param) { return accessName(param.param); });

// Shows that the rollback also covers destruction. The pointer change destroys the access method
// first and only then fails on the scope, so undoing it has to bring the same object back.
TEST_F(DataAccess, refused_pointer_access_restores_the_destroyed_access_method) {
    // With the flag on, function access stays exported, which leaves the import to the pointer
    // change below.
    auto flag = exportedDataAccess(true);
    sc->setDataAccess(Access::Function);
    const vd::AccessMethod accessMethod = sc->getAccessMethod();
    // Done after the change to function access, so that only the pointer change meets the
    // disagreement.
    slot(SMI)->setScope(Scope::Imported);
    expectRefusedUnchanged(sc, [&] { sc->setDataAccess(Access::Pointer); }, "InvalidStorageClassConfiguration",
                           {u"SC", u"DataScope"});
    // The handle from before the refused call is valid again and equals the current method, so
    // callers may keep handles across a refused change.
    EXPECT_TRUE(accessMethod);
    EXPECT_EQ(sc->getAccessMethod(), accessMethod);
    EXPECT_EQ(sc->getDataAccess(), Access::Function);
}

// No literal carries 7, so the value is refused before any access rule applies. The message
// belongs to "qe0:messages", which is named explicitly here.
TEST_F(DataAccess, unknown_access_value_is_refused) {
    expectRefusedUnchanged(
        sc, [&] { sc->setDataAccess(static_cast<Access>(7)); }, "InvalidValue", {}, "qe0:messages");
}

// Each computed enumeration setter refuses a value that no literal carries
// before it maps it onto the access method or the implementations.
TEST_F(DataAccess, computed_enumeration_setters_refuse_values_without_a_literal) {
    // Several of these setters need an access method. With function access in place, a missing
    // method cannot be the reason for the refusal.
    sc->setDataAccess(Access::Function);
    // The lambdas capture by reference and run only within this test, while sc is alive.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"AccessFunctionSignatures",
         [&] { sc->setAccessFunctionSignatures(static_cast<vd::AccessFunctionSignaturesEnum>(7)); }},
        {"AllowedAccess", [&] { sc->setAllowedAccess(static_cast<vd::AllowedAccessEnum>(7)); }},
        {"AccessMode", [&] { sc->setAccessMode(static_cast<Mode>(7)); }},
        {"DataInit", [&] { sc->setDataInit(static_cast<vd::DataInitEnum>(7)); }},
        {"DataInstantiation", [&] { sc->setDataInstantiation(static_cast<vd::DataInstantiationEnum>(7)); }},
        {"Scope", [&] { sc->setScope(static_cast<Scope>(7)); }},
    };
    for (const auto& [property, set] : cases) {
        // Adds the property name to a failure, since the loop runs the same check for each setter.
        SCOPED_TRACE(property);
        expectRefusedUnchanged(sc, set, "InvalidValue", {}, "qe0:messages");
    }
}

// A write through the generic property interface follows the same rules as the typed setter: with
// the flag off, choosing Function also imports.
TEST_F(DataAccess, reflection_reaches_the_access_rules) {
    auto flag = exportedDataAccess(false);
    const qe::zero::meta::Property& dataAccess = schema().prop_StorageClass_DataAccess;
    sc->setPropertyValue(dataAccess, qe::zero::Value::createEnumValue(schema().lit_DataAccessEnum_Function));
    EXPECT_EQ(sc->getDataAccess(), Access::Function);
    // The generic read returns the number of the literal, which is 1 for Function.
    EXPECT_EQ(sc->getPropertyValue(dataAccess).getEnumValue(), 1);
    EXPECT_EQ(sc->getDataScope(), Scope::Imported);
}

// ---- PreserveDimensions ----

struct PreserveCase {
    Access access;
    // Tells whether setting PreserveDimensions to true is refused under this access. Setting it to
    // false is accepted in each row.
    bool refused;
};

class PreserveDimensions : public DataAccess, public ::testing::WithParamInterface<PreserveCase> {};

// Puts the access in place first, then tries both values. Under a nondirect access, true is
// refused and the property stays false, while false is still accepted.
TEST_P(PreserveDimensions, true_needs_direct_access_and_false_is_always_accepted) {
    const PreserveCase& c = GetParam();
    sc->setDataAccess(c.access);
    if (c.refused) {
        expectRefusedUnchanged(
            sc, [&] { sc->setPreserveDimensions(true); }, "PreserveDimensionsRequiresDirectAccess");
        // The generic write is tried as well, because it must not offer a way around the rule of
        // the typed setter.
        const qe::zero::meta::Property& property = schema().prop_StorageClass_PreserveDimensions;
        expectRefusedUnchanged(
            sc, [&] { sc->setPropertyValue(property, qe::zero::Value::createPrimitiveValue(true)); },
            "PreserveDimensionsRequiresDirectAccess");
    } else {
        sc->setPreserveDimensions(true);
        EXPECT_TRUE(sc->getPreserveDimensions());
    }
    // Runs after both branches. After direct access it clears a true value, and after a refusal it
    // writes the false that is already there.
    sc->setPreserveDimensions(false);
    EXPECT_FALSE(sc->getPreserveDimensions());
}

// Direct is the only row that is not refused.
INSTANTIATE_TEST_SUITE_P(EachAccess, PreserveDimensions,
                         ::testing::Values(PreserveCase{Access::Direct, false}, PreserveCase{Access::Pointer, true},
                                           PreserveCase{Access::Function, true}, PreserveCase{Access::Macro, true}),
                         [](const ::testing::TestParamInfo<PreserveCase>& param) {
                             return accessName(param.param.access);
                         });

// ---- the scope ----

struct ExportRefusal {
    Access access;
    // The flag while exporting is attempted, not while the access is set.
    bool flag;
    // Macro access has its own message, which does not depend on the flag. The other two share one
    // message and are refused only while the flag is off.
    const char* key;
};

class ExportRefused : public DataAccess, public ::testing::WithParamInterface<ExportRefusal> {};

// Both scope setters, setDataScope and setScope, have to refuse with the same key and leave the
// storage class as it was.
TEST_P(ExportRefused, exported_scope_needs_direct_access_or_the_flag) {
    const ExportRefusal& c = GetParam();
    {
        // The access is set with the flag off so that each row ends up imported. Asking for
        // Exported is then a real change and not a repeat of the current scope. The block ends
        // before the flag under test is set.
        auto off = exportedDataAccess(false);
        sc->setDataAccess(c.access);
    }
    auto flag = exportedDataAccess(c.flag);
    expectRefusedUnchanged(
        sc, [&] { sc->setDataScope(Scope::Exported); }, c.key);
    expectRefusedUnchanged(
        sc, [&] { sc->setScope(Scope::Exported); }, c.key);
}

// Macro appears with both flag values since the flag does not help it. Function and Pointer appear
// only with the flag off, because with it on they may be exported.
INSTANTIATE_TEST_SUITE_P(Table, ExportRefused,
                         ::testing::Values(ExportRefusal{Access::Macro, false, "MacroRequiresImported"},
                                           ExportRefusal{Access::Macro, true, "MacroRequiresImported"},
                                           ExportRefusal{Access::Function, false, "NondirectAccessRequiresImported"},
                                           ExportRefusal{Access::Pointer, false, "NondirectAccessRequiresImported"}),
                         [](const ::testing::TestParamInfo<ExportRefusal>& param) {
                             return accessName(param.param.access) + (param.param.flag ? "_flag_on" : "_flag_off");
                         });

// The flag permits the exported scope for pointer access but does not choose it: the scope still
// has to be set explicitly.
TEST_F(DataAccess, pointer_access_may_be_exported_while_flag_on) {
    sc->setDataAccess(Access::Pointer);
    auto flag = exportedDataAccess(true);
    sc->setDataScope(Scope::Exported);
    EXPECT_EQ(sc->getDataScope(), Scope::Exported);
    // The scope is stored in the implementations, so the change has to reach each of them.
    for (Slot s : kSlots) EXPECT_EQ(slot(s)->getScope(), Scope::Exported) << slotName(s);
}

// A header file before a change of scope and the one expected after it. Both header tables use
// this type, one for importing and one for exporting.
struct ImportCase {
    const char* header;
    const char* after;
};

class ImportedHeader : public DataAccess, public ::testing::WithParamInterface<ImportCase> {};

// Importing replaces the header only when it is exactly "$N.h". A longer name that merely contains
// it, such as "x_$N.h", is kept.
TEST_P(ImportedHeader, only_the_generated_header_becomes_global) {
    // Widens the text character by character, which is right only for ASCII. The end pointer comes
    // from the string length, so the terminating zero is not copied.
    const std::u16string header(GetParam().header,
                                GetParam().header + std::char_traits<char>::length(GetParam().header));
    const std::u16string after(GetParam().after, GetParam().after + std::char_traits<char>::length(GetParam().after));
    // Set while still exported, because an imported implementation refuses "$N.h" as its header
    // file.
    sc->setHeaderFile(header);
    sc->setDataScope(Scope::Imported);
    EXPECT_EQ(sc->getDataScope(), Scope::Imported);
    EXPECT_EQ(sc->getHeaderFile(), after);
    for (Slot s : kSlots) EXPECT_EQ(slot(s)->getScope(), Scope::Imported) << slotName(s);
}

// Only the first row changes. "$N$G.h" holds the same token but is a different name and stays.
INSTANTIATE_TEST_SUITE_P(Table, ImportedHeader,
                         ::testing::Values(ImportCase{"$N.h", "$G.h"}, ImportCase{"$N$G.h", "$N$G.h"},
                                           ImportCase{"x_$N.h", "x_$N.h"}, ImportCase{"$R_$N.h", "$R_$N.h"}),
                         velmark_test::NamedBy<&ImportCase::header>());

// An implementation becomes exported only while its header file holds "$R"
// or "$N": other header files pass through "$N$G.h" and end on "$N.h".
class ExportedHeader : public DataAccess, public ::testing::WithParamInterface<ImportCase> {};

// Exporting needs "$R" or "$N" in the header. "plain.h" has neither and becomes "$N.h", while
// "$R_x.h" has one and is kept.
TEST_P(ExportedHeader, header_without_required_token_becomes_the_generated_header) {
    const std::u16string header(GetParam().header,
                                GetParam().header + std::char_traits<char>::length(GetParam().header));
    const std::u16string after(GetParam().after, GetParam().after + std::char_traits<char>::length(GetParam().after));
    // Importing comes before setting the header, so that the import cannot rewrite it and the
    // later export is a real change.
    sc->setDataScope(Scope::Imported);
    sc->setHeaderFile(header);
    sc->setDataScope(Scope::Exported);
    EXPECT_EQ(sc->getDataScope(), Scope::Exported);
    EXPECT_EQ(sc->getHeaderFile(), after);
}

// "$N$G.h" already holds "$N", so it stays as it is and does not move on to "$N.h".
INSTANTIATE_TEST_SUITE_P(Table, ExportedHeader,
                         ::testing::Values(ImportCase{"$G.h", "$N.h"}, ImportCase{"plain.h", "$N.h"},
                                           ImportCase{"$N$G.h", "$N$G.h"}, ImportCase{"x_$N.h", "x_$N.h"},
                                           ImportCase{"$R_x.h", "$R_x.h"}),
                         velmark_test::NamedBy<&ImportCase::header>());

TEST_F(DataAccess, exported_header_refusal_on_a_later_implementation_is_not_retried) {
    // Only the first implementation's refusal is answered by the header
    // adjustment; when a later one refuses, the whole change is taken back.
    sc->setDataScope(Scope::Imported);
    sc->setHeaderFile(u"$G.h");
    // This implementation now holds "$N" and can be exported, while the others still hold "$G.h"
    // and cannot. The refusal therefore comes from one that is written after it.
    slot(CSI)->setHeaderFile(u"x_$N.h");
    expectRefusedUnchanged(sc, [&] { sc->setDataScope(Scope::Exported); }, "MissingRequiredToken",
                           {u"$N, $R", u"HeaderFile"});
}

// Exporting a function storage class does not keep a read-only restriction: ReadOnly, set while
// imported, turns into ReadWrite as a side effect of the scope change.
TEST_F(DataAccess, exporting_a_function_storage_class_restores_read_write_access) {
    auto flag = exportedDataAccess(true);
    sc->setDataAccess(vd::DataAccessEnum::Function);
    // With the flag on, function access stayed exported, so the import has to be made explicitly
    // before the export below can change anything.
    sc->setDataScope(Scope::Imported);
    sc->setAllowedAccess(vd::AllowedAccessEnum::ReadOnly);
    // Confirms that ReadOnly was really stored. Otherwise the ReadWrite expected below could
    // simply be the untouched default.
    ASSERT_EQ(sc->getAllowedAccess(), vd::AllowedAccessEnum::ReadOnly);
    sc->setDataScope(Scope::Exported);
    EXPECT_EQ(sc->getAllowedAccess(), vd::AllowedAccessEnum::ReadWrite);
    EXPECT_EQ(sc->getDataScope(), Scope::Exported);
}

// An unchanged scope returns before the header step. That is visible only with "$N.h" under an
// imported scope, which a real import would have turned into "$G.h".
TEST_F(DataAccess, setting_the_current_scope_changes_nothing_even_with_generated_header_under_imported) {
    // Writes the scope into the implementations directly, which skips the header adjustment and
    // leaves "$N.h" in place.
    setScopeOfEach(Scope::Imported);
    ASSERT_EQ(sc->getHeaderFile(), u"$N.h");
    const StorageClassState before = stateOf(sc);
    sc->setDataScope(Scope::Imported);
    EXPECT_TRUE(stateOf(sc) == before);
}

// Both getters read the same four scopes. On disagreement both name DataScope in the message, even
// when getScope was called.
TEST_F(DataAccess, scope_and_data_scope_read_alike_and_fail_alike) {
    EXPECT_EQ(sc->getScope(), Scope::Exported);
    setScopeOfEach(Scope::Imported);
    EXPECT_EQ(sc->getScope(), sc->getDataScope());
    // One exported implementation among imported ones is enough to make the scope unreadable.
    slot(CMI)->setScope(Scope::Exported);
    expectMessage([&] { sc->getDataScope(); }, kData, "InvalidStorageClassConfiguration", {u"SC", u"DataScope"});
    expectMessage([&] { sc->getScope(); }, kData, "InvalidStorageClassConfiguration", {u"SC", u"DataScope"});
}

// Each requested scope is already held by some implementation, Imported by SSI and Exported by the
// others, yet both are refused. The scope setters do not realign the four as the header setter
// does.
TEST_F(DataAccess, disagreeing_scopes_refuse_a_scope_change) {
    slot(SSI)->setScope(Scope::Imported);
    expectRefusedUnchanged(sc, [&] { sc->setDataScope(Scope::Imported); }, "InvalidStorageClassConfiguration",
                           {u"SC", u"DataScope"});
    expectRefusedUnchanged(sc, [&] { sc->setScope(Scope::Exported); }, "InvalidStorageClassConfiguration",
                           {u"SC", u"DataScope"});
}

// ---- the header file ----

class HeaderFileAgreement : public DataAccess, public ::testing::WithParamInterface<Slot> {};

// The header setter needs no earlier agreement. It overwrites all four values, which makes it the
// way back from a disagreement.
TEST_P(HeaderFileAgreement, one_differing_implementation_makes_header_file_unreadable_until_set_again) {
    slot(GetParam())->setHeaderFile(u"x_$N.h");
    expectMessage([&] { sc->getHeaderFile(); }, kData, "InvalidStorageClassConfiguration", {u"SC", u"HeaderFile"});
    EXPECT_EQ(sc->getDataScope(), Scope::Exported) << "the other properties stay readable";
    sc->setHeaderFile(u"y_$N.h");
    EXPECT_EQ(sc->getHeaderFile(), u"y_$N.h");
    for (Slot s : kSlots) EXPECT_EQ(slot(s)->getHeaderFile(), u"y_$N.h") << slotName(s);
}

// An empty slot cannot be repaired by writing, unlike a differing value, because there is no
// implementation to take it.
TEST_P(HeaderFileAgreement, empty_slot_refuses_reading_and_writing) {
    setSlot(sc, GetParam(), vd::GroupImplementation());
    expectMessage([&] { sc->getHeaderFile(); }, kData, "InvalidStorageClassConfiguration", {u"SC", u"HeaderFile"});
    expectRefusedUnchanged(sc, [&] { sc->setHeaderFile(u"y_$N.h"); }, "InvalidStorageClassConfiguration",
                           {u"SC", u"HeaderFile"});
    // The message names the property being set, so the same empty slot is now reported under
    // DataScope.
    expectRefusedUnchanged(sc, [&] { sc->setDataScope(Scope::Imported); }, "InvalidStorageClassConfiguration",
                           {u"SC", u"DataScope"});
}

INSTANTIATE_TEST_SUITE_P(EachSlot, HeaderFileAgreement, ::testing::ValuesIn(kSlots),
                         [](const ::testing::TestParamInfo<Slot>& param) {
                             return std::string(slotName(param.param));
                         });

TEST_F(DataAccess, header_file_reads_the_implementation_default) {
    EXPECT_EQ(sc->getHeaderFile(), u"$N.h");
    const qe::zero::meta::Property& property = schema().prop_StorageClass_HeaderFile;
    // The value is built from a std::u16string so that it has the type which the read on the next
    // line asks for.
    sc->setPropertyValue(property, qe::zero::Value::createPrimitiveValue(std::u16string(u"z_$N.h")));
    EXPECT_EQ(sc->getPropertyValue(property).getValue<std::u16string>(), u"z_$N.h");
}

// ---- properties read through the access method ----

TEST_F(DataAccess, without_access_method_the_method_properties_read_their_defaults) {
    // Neither access has a method. The loop begins with the access already in force and then
    // changes to Pointer, so the defaults are checked under both stored types.
    for (Access access : {Access::Direct, Access::Pointer}) {
        sc->setDataAccess(access);
        EXPECT_EQ(sc->getAccessMode(), Mode::Value) << accessName(access);
        EXPECT_EQ(sc->getAllowedAccess(), vd::AllowedAccessEnum::ReadWrite);
        // Without a method there are no naming rules to read, so the names are empty and do not
        // fall back to "get_$N$M".
        EXPECT_EQ(sc->getGetFunctionName(), u"");
        EXPECT_EQ(sc->getSetFunctionName(), u"");
        EXPECT_FALSE(sc->getDirectlyAccessExternalData());
        EXPECT_EQ(sc->getAccessFunctionSignatures(), vd::AccessFunctionSignaturesEnum::Value);
    }
}

struct NoMethodCase {
    const char* name;
    std::function<void(const vd::StorageClass&)> set;
    // The property named in the refusal. It can differ from the setter called: two of the setters
    // work by writing the access mode and are reported as AccessMode.
    const char16_t* property;
};

class WithoutAccessMethod : public DataAccess, public ::testing::WithParamInterface<NoMethodCase> {};

// sc starts with direct access and so without a method. Reading then gives defaults, but writing
// is refused because there is no object to hold the value.
TEST_P(WithoutAccessMethod, method_setters_are_refused) {
    expectRefusedUnchanged(sc, [&] { GetParam().set(sc); }, "InvalidStorageClassConfiguration",
                           {u"SC", GetParam().property});
}

INSTANTIATE_TEST_SUITE_P(
    Table, WithoutAccessMethod,
    ::testing::Values(
        NoMethodCase{"AccessMode", [](const vd::StorageClass& s) { s->setAccessMode(Mode::Pointer); }, u"AccessMode"},
        NoMethodCase{"AllowedAccess",
                     [](const vd::StorageClass& s) { s->setAllowedAccess(vd::AllowedAccessEnum::ReadOnly); },
                     u"AllowedAccess"},
        NoMethodCase{"GetFunctionName", [](const vd::StorageClass& s) { s->setGetFunctionName(u"g_$N"); },
                     u"GetFunctionName"},
        NoMethodCase{"SetFunctionName", [](const vd::StorageClass& s) { s->setSetFunctionName(u"s_$N"); },
                     u"SetFunctionName"},
        NoMethodCase{"DirectlyAccessExternalData",
                     [](const vd::StorageClass& s) { s->setDirectlyAccessExternalData(true); }, u"AccessMode"},
        NoMethodCase{"AccessFunctionSignatures",
                     [](const vd::StorageClass& s) {
                         s->setAccessFunctionSignatures(vd::AccessFunctionSignaturesEnum::Pointer);
                     },
                     u"AccessMode"}),
    [](const ::testing::TestParamInfo<NoMethodCase>& param) { return std::string(param.param.name); });

// Relates one access mode to the two properties derived from it, which have no storage of their
// own.
struct ModeCase {
    Mode mode;
    bool directlyAccessExternalData;
    vd::AccessFunctionSignaturesEnum signatures;
};

class AccessModeRead : public DataAccess, public ::testing::WithParamInterface<ModeCase> {};

// The mode is written on the access method itself, so the getters are checked without relying on
// the setters of the storage class.
TEST_P(AccessModeRead, access_mode_tells_external_access_and_signatures) {
    sc->setDataAccess(Access::Function);
    sc->getAccessMethod()->setAccessMode(GetParam().mode);
    EXPECT_EQ(sc->getAccessMode(), GetParam().mode);
    EXPECT_EQ(sc->getDirectlyAccessExternalData(), GetParam().directlyAccessExternalData);
    EXPECT_EQ(sc->getAccessFunctionSignatures(), GetParam().signatures);
}

// The signatures alone do not identify the mode: Pointer and PointerPass both give pointer
// signatures, and only external access tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Table, AccessModeRead,
    ::testing::Values(ModeCase{Mode::Value, false, vd::AccessFunctionSignaturesEnum::Value},
                      ModeCase{Mode::Pointer, true, vd::AccessFunctionSignaturesEnum::Pointer},
                      ModeCase{Mode::PointerPass, false, vd::AccessFunctionSignaturesEnum::Pointer}),
    [](const ::testing::TestParamInfo<ModeCase>& param) {
        const Mode mode = param.param.mode;
        return std::string(mode == Mode::Value ? "Value" : mode == Mode::Pointer ? "Pointer" : "PointerPass");
    });

// Follows the mode through a series of writes: Value, PointerPass, Pointer, PointerPass and Value
// again. Each step starts from the mode left by the one before, so the order matters.
TEST_F(DataAccess, signatures_and_external_access_write_the_access_mode) {
    sc->setDataAccess(Access::Function);
    sc->setAccessFunctionSignatures(vd::AccessFunctionSignaturesEnum::Pointer);
    EXPECT_EQ(sc->getAccessMode(), Mode::PointerPass);
    EXPECT_FALSE(sc->getDirectlyAccessExternalData());
    EXPECT_EQ(sc->getAccessFunctionSignatures(), vd::AccessFunctionSignaturesEnum::Pointer);

    // Turning external access on moves PointerPass to Pointer. Asking for pointer signatures
    // afterwards must not fall back to PointerPass, since that would silently turn external access
    // off.
    sc->setDirectlyAccessExternalData(true);
    EXPECT_EQ(sc->getAccessMode(), Mode::Pointer);
    sc->setAccessFunctionSignatures(vd::AccessFunctionSignaturesEnum::Pointer);
    EXPECT_EQ(sc->getAccessMode(), Mode::Pointer) << "pointer signatures keep direct external access";
    // No mode combines external access with value signatures, so the request is refused instead of
    // dropping the external access.
    expectRefusedUnchanged(
        sc, [&] { sc->setAccessFunctionSignatures(vd::AccessFunctionSignaturesEnum::Value); },
        "CannotSetAccessSignatures");

    // External access has to be turned off first. Only then are value signatures accepted and the
    // mode returns to Value.
    sc->setDirectlyAccessExternalData(false);
    EXPECT_EQ(sc->getAccessMode(), Mode::PointerPass) << "off keeps passing a pointer";
    sc->setAccessFunctionSignatures(vd::AccessFunctionSignaturesEnum::Value);
    EXPECT_EQ(sc->getAccessMode(), Mode::Value);
}

// The names are kept on the access method, so both objects report the same ones and a write
// through sc is seen by the next read.
TEST_F(DataAccess, function_names_are_read_and_written_through_the_access_method) {
    sc->setDataAccess(Access::Function);
    EXPECT_EQ(sc->getGetFunctionName(), sc->getAccessMethod()->getGetFunctionName());
    EXPECT_EQ(sc->getSetFunctionName(), sc->getAccessMethod()->getSetFunctionName());
    sc->setGetFunctionName(u"read_$N");
    sc->setSetFunctionName(u"write_$N");
    EXPECT_EQ(sc->getGetFunctionName(), u"read_$N");
    EXPECT_EQ(sc->getSetFunctionName(), u"write_$N");
    // Read-only access takes the set function away, so its name reads empty although "write_$N"
    // was set just before.
    sc->setAllowedAccess(vd::AllowedAccessEnum::ReadOnly);
    EXPECT_EQ(sc->getAllowedAccess(), vd::AllowedAccessEnum::ReadOnly);
    EXPECT_EQ(sc->getSetFunctionName(), u"") << "without a set function there is no set function name";
}

// Checks the mode on the access method and not through sc, which shows where the value is stored.
TEST_F(DataAccess, access_mode_setter_writes_the_access_method) {
    sc->setDataAccess(Access::Function);
    sc->setAccessMode(Mode::PointerPass);
    EXPECT_EQ(sc->getAccessMethod()->getAccessMode(), Mode::PointerPass);
}

}  // namespace
