// The query client: the single instance, connections, searches over a
// dictionary and the dictionaries it references, display names, writing
// through the client, model-element-type queries and name conflicts.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "coderdata_fixture.hpp"
#include "package_fixture.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krsv/feval.hpp"
#include "velmark/data/LegacyStorageClassConstraintChecker.hpp"
#include "velmark/data/ModelServices.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"

namespace coderdata_test {
namespace {

using velmark::CoderDataClient;
namespace cs = CoderKinds;

// Asks for the instance on each call and keeps no reference. ClientInstance replaces the instance
// partway through the process, and a reference stored before that would still point at the
// replaced object. The pointer is dereferenced unchecked, so these tests rely on getInstance()
// being non-null.
CoderDataClient& client() { return *CoderDataClient::getInstance(); }

TEST(ClientInstance, is_single_until_init_replaces_it) {
    CoderDataClient* first = CoderDataClient::getInstance();
    EXPECT_EQ(CoderDataClient::getInstance(), first);
    // Held here so that the replacement cannot reuse its address.
    const std::shared_ptr<CoderDataClient> old = CoderDataClient::instance;
    // init() puts a new object into the static shared pointer and getInstance() returns whatever
    // that pointer holds, so a raw pointer taken earlier no longer names the current client. Tests
    // that run later in the same process continue with the new object.
    CoderDataClient::init();
    EXPECT_NE(CoderDataClient::getInstance(), nullptr);
    EXPECT_NE(CoderDataClient::getInstance(), old.get());
    EXPECT_EQ(CoderDataClient::getInstance(), CoderDataClient::instance.get());
}

TEST(ClientConnection, a_held_container_is_used_directly) {
    Dictionary d;
    // The path does not exist. A connection that holds a container answers from the container
    // itself, and the data source is simply its identifier, so no file is opened and nothing is
    // reported.
    setId(d, u"/nowhere/own.krdd");
    auto conn = d.connection();
    krdiag::util::diagnostics diag;
    EXPECT_EQ(client().getDataModelConnnectionContext(conn, diag), "none");
    EXPECT_EQ(client().getCoderDataSourceFromDataModelConnection(conn, diag), u"/nowhere/own.krdd");
    EXPECT_FALSE(diag.hasAny());
}

TEST(ClientConnection, without_a_dictionary_every_answer_is_empty) {
    velmark::DataModelConnection conn;  // an empty package connection
    krdiag::util::diagnostics diag;
    EXPECT_EQ(client().getDataModelConnnectionContext(conn, diag), "");
    EXPECT_EQ(client().getCoderDataSourceFromDataModelConnection(conn, diag), u"");
    EXPECT_TRUE(client().isCoderDataEmpty(conn, diag));
    // Undo and redo have no result to check. The test only needs them to return, since an
    // exception leaving either call would end it as a failure.
    client().performUndo(conn);
    client().performRedo(conn);
    std::vector<CoderDataReference> out;
    client().getAllCoderDataReferencesOfType(conn, "StorageClasses", out, diag);
    EXPECT_TRUE(out.empty());
    // The reference starts out null, so the check below shows that a lookup without a dictionary
    // puts no entry into the output. It also does not throw or add a report.
    CoderDataReference keep{vd::CoderDataEntry()};
    client().getCoderDataReference(conn, "StorageClasses", "X", keep, diag);
    EXPECT_TRUE(keep.isNull());
    EXPECT_FALSE(diag.hasAny());
}

TEST(ClientRead, aliases_map_exactly) {
    Dictionary d;
    d.add<vd::MemorySection>(u"MS");
    CoderDataReference ms(d.defs()->getMemorySections().front());
    krdiag::util::diagnostics diag;
    // The client translates property names before reading and the match is case-sensitive: "NAME"
    // and "Name" both reach the name, while "name" is refused with an exception. getProperty hands
    // the value back as UTF-16 text, getStringProperty as a std::string.
    EXPECT_EQ(as<std::u16string>(client().getProperty(ms, "NAME", diag)), u"MS");
    EXPECT_EQ(refusalKey([&] { client().getProperty(ms, "name", diag); }), data("CoderDataEntryPropertyDoesNotExist"));
    EXPECT_EQ(client().getObjectClassName(ms, diag), "MemorySection");
    EXPECT_EQ(client().getStringProperty(ms, "Name", diag), "MS");
    const std::string uuid = client().getCoderDataReferenceUUID(ms, diag);
    // The UUID travels as the plain text form of the entry's identifier, with hyphens and without
    // braces. That is the form the lookup by UUID further down accepts.
    EXPECT_EQ(uuid, boost::uuids::to_string(as<vd::CoderDataEntry>(ms.getCoderDataEntry())->identifier()));
}

TEST(ClientSearch, referenced_dictionaries_come_first_and_unregistered_names_are_dropped) {
    Dictionary own;
    Referenced b(u"qB");
    b.shared.add<vd::MemorySection>(u"InB");
    own.add<vd::MemorySection>(u"InOwn");
    reference(own, u"qB");
    // No dictionary is registered under this name. The search passes over it without an exception
    // and goes on with the remaining names.
    reference(own, u"qUnregistered");
    reference(own, u"qB");  // named twice, searched once
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    // The output starts with one null reference, so the expected size is 1 already there + 1 from
    // the referenced dictionary + 1 from the own one = 3. Searching "qB" twice would give 4, and
    // clearing the output first would give 2.
    std::vector<CoderDataReference> out{CoderDataReference()};
    client().getAllCoderDataReferencesOfType(conn, "MemorySections", out, diag);
    ASSERT_EQ(out.size(), 3u);  // appended after what was there
    EXPECT_EQ(out[1].getUnresolvedName(), u"InB");
    EXPECT_EQ(out[2].getUnresolvedName(), u"InOwn");
}

// A lookup of a single name prefers the own dictionary, although the listing of a whole kind puts
// referenced dictionaries first. Both entries are called "Same", so the result is compared by
// entry, because a name could not tell them apart.
TEST(ClientSearch, the_own_dictionarys_entry_wins_and_no_match_keeps_the_output) {
    Dictionary own;
    Referenced b(u"qB2");
    const vd::MemorySection theirs = b.shared.add<vd::MemorySection>(u"Same");
    const vd::MemorySection mine = own.add<vd::MemorySection>(u"Same");
    reference(own, u"qB2");
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    CoderDataReference found;
    client().getCoderDataReference(conn, "MemorySections", "Same", found, diag);
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(as<vd::CoderDataEntry>(found.getCoderDataEntry()), vd::CoderDataEntry(mine));
    // Starts from a real entry, not a null one. If a lookup without a match wrote a null
    // reference, the check below would notice, so callers can preset a default and keep it.
    CoderDataReference untouched(theirs);
    client().getCoderDataReference(conn, "MemorySections", "Nothing", untouched, diag);
    EXPECT_EQ(as<vd::CoderDataEntry>(untouched.getCoderDataEntry()), vd::CoderDataEntry(theirs));
}

// Only names that occur more than once across the searched dictionaries get a suffix. "X" exists
// in both and is shown twice with its file name, "/work/own.krdd" giving "own.krdd", while
// "OnlyThere" is unique and stays bare.
TEST(ClientNames, duplicates_get_the_file_name_of_their_dictionary) {
    Dictionary own;
    setId(own, u"/work/own.krdd");
    Referenced b(u"qShared");
    b.shared.add<vd::MemorySection>(u"X");
    b.shared.add<vd::MemorySection>(u"OnlyThere");
    own.add<vd::MemorySection>(u"X");
    reference(own, u"qShared");
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> out;
    client().getAllElementsOfCoderDataType(conn, cs::MemorySection, out, diag);
    // A registered dictionary's identifier has no path: it is its own file name, without the first "!".
    std::u16string sharedId = b.shared.container->getID();
    ASSERT_EQ(sharedId.front(), u'!');
    // Removes exactly one character. Whatever follows the first "!" belongs to the expected file
    // name and has to stay.
    sharedId.erase(0, 1);
    EXPECT_EQ(namesOf(out), (std::vector<std::u16string>{u"X (" + sharedId + u")", u"OnlyThere", u"X (own.krdd)"}));
}

TEST(ClientNames, legacy_duplicates_get_their_package_except_the_built_in_one) {
    Dictionary own;
    // The arguments are entry name, package and class name. The three entry names differ and only
    // the class name "C" is shared, so it is the class name that makes these entries duplicates.
    // All three are in one dictionary, where a file name would not separate them, so the package
    // is used as the suffix.
    own.addLegacy<vd::LegacyStorageClass>(u"P1_C", u"P1", u"C");
    own.addLegacy<vd::LegacyStorageClass>(u"P2_C", u"P2", u"C");
    own.addLegacy<vd::LegacyStorageClass>(u"C", u"CorvennaBuiltin", u"C");
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> out;
    client().getAllElementsOfCoderDataType(conn, cs::LegacyStorageClass, out, diag);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(namesOf(out)[0], u"C (P1)");
    EXPECT_EQ(namesOf(out)[1], u"C (P2)");
    // The built-in one keeps its own display name: no resolved name is set.
    EXPECT_EQ(
        namesOf(out)[2],
        as<std::u16string>(
            CoderDataReference(as<vd::CoderDataEntry>(out[2].getCoderDataEntry())).getProperty("DisplayName", diag)));
}

TEST(ClientNames, the_cache_is_filled_once_and_then_answers) {
    Dictionary own;
    own.add<vd::MemorySection>(u"A");
    own.add<vd::MemorySection>(u"B");
    // The flag must be set before the first listing, because that listing fills the cache with one
    // name per entry, two here. The second listing then still says "A" for the entry renamed in
    // between, so a rename does not show while the cache is in use.
    change(own.model, [&] { own.container->setUseDisplayNameCacheDuringCodegen(true); });
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> out;
    client().getAllElementsOfCoderDataType(conn, cs::MemorySection, out, diag);
    EXPECT_EQ(own.container->getDisplayNameCache().size(), 2u);
    // A cached name answers even when the entry's name has changed since.
    change(own.model, [&] { own.defs()->getMemorySections().front()->setName(u"Renamed"); });
    std::vector<CoderDataReference> again;
    client().getAllElementsOfCoderDataType(conn, cs::MemorySection, again, diag);
    EXPECT_EQ(namesOf(again), (std::vector<std::u16string>{u"A", u"B"}));
}

TEST(ClientSearch, by_class_name_only_for_legacy_entries_with_the_flag) {
    Dictionary own;
    own.addLegacy<vd::LegacyStorageClass>(u"P_C", u"P", u"Cls");
    own.add<vd::StorageClass>(u"SC");
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    // Each search gets its own vector, so the two sizes can be checked independently of one
    // another.
    std::vector<CoderDataReference> withFlag, byName;
    // The kind "StorageClasses" covers legacy and plain storage classes alike. "Cls" is the class
    // name of the legacy entry, whose own name is "P_C", and with the flag set it is found by that
    // class name.
    client().getCoderDataReferences(conn, "StorageClasses", "Cls", withFlag, true, diag);
    // A storage class has no "ClassName": reading it would be refused, so it is never tested.
    client().getCoderDataReferences(conn, "StorageClasses", "SC", byName, true, diag);
    EXPECT_EQ(withFlag.size(), 1u);
    EXPECT_EQ(byName.size(), 1u);  // display name and name both match, listed once
}

TEST(ClientSearch, by_uuid_in_either_case_of_any_kind_and_refuses_other_forms) {
    Dictionary own;
    const vd::MemorySection ms = own.add<vd::MemorySection>(u"MS");
    auto conn = own.connection();
    const std::string text = boost::uuids::to_string(ms->identifier());
    // The diagnostics are a parameter, not a capture, because the last case passes an object that
    // already holds a report. The others share an empty one.
    const auto find = [&](const std::string& t, krdiag::util::diagnostics& diag) {
        CoderDataReference found;
        // The kind asked for is StorageClass although the entry is a memory section: the kind does
        // not narrow a search by UUID. Widening the text character by character is enough because
        // a UUID consists of ASCII characters only.
        client().getElementByUUIDOfCoderDataType(conn, cs::StorageClass, std::u16string(t.begin(), t.end()), found,
                                                 diag);
        return found;
    };
    krdiag::util::diagnostics diag;
    EXPECT_FALSE(find(text, diag).isNull());
    EXPECT_FALSE(find(boost::algorithm::to_upper_copy(text), diag).isNull());
    // Text that does not parse as a plain UUID, such as one with braces or a trailing blank,
    // leaves the client as boost::bad_lexical_cast and not as a message. Empty text is treated
    // differently: it gives a null reference and no exception.
    EXPECT_THROW(find("{" + text + "}", diag), boost::bad_lexical_cast);
    EXPECT_THROW(find(text + " ", diag), boost::bad_lexical_cast);
    EXPECT_TRUE(find("", diag).isNull());
    // A caller whose diagnostics already hold a report gets no result.
    krdiag::util::diagnostics reported;
    reported.add(foundation::core::except::MsgIDException(CorvennaCoderApp::data::CoderDataEntryIsNull()));
    // This is the same text that found the entry above, so the null result can only come from the
    // report already in the diagnostics.
    EXPECT_TRUE(find(text, reported).isNull());
}

// "Base (Pkg)" is split into class name "Base" and package "Pkg", and finds the legacy entry
// although its entry name is "Pkg_Base". The split applies only when the package is known: with
// "Pkg" known but no class "Nothing" in it, the result is empty.
TEST(ClientSearch, by_name_with_a_package_in_parentheses) {
    Dictionary own;
    const vd::LegacyStorageClass legacy = own.addLegacy<vd::LegacyStorageClass>(u"Pkg_Base", u"Pkg", u"Base");
    own.add<vd::StorageClass>(u"Whole (Other)");
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    const auto find = [&](const std::string& text) {
        std::vector<CoderDataReference> out;
        client().getElementByNameOfCoderDataType(conn, cs::StorageClass, text, out, diag);
        return out;
    };
    const std::vector<CoderDataReference> byPackage = find("Base (Pkg)");
    ASSERT_EQ(byPackage.size(), 1u);
    EXPECT_EQ(as<vd::CoderDataEntry>(byPackage[0].getCoderDataEntry()), vd::CoderDataEntry(legacy));
    EXPECT_EQ(find("Whole (Other)").size(), 1u);  // no such package: looked up as a whole
    EXPECT_TRUE(find("Nothing (Pkg)").empty());
}

// Kinds are compared with the exact class of an entry, not with its base classes. So StorageClass
// counts only "SC" and not the legacy entries, and the abstract kind counts none. The three legacy
// storage classes come from init(), as the test adds none itself.
TEST(ClientSearch, kinds_select_exact_classes) {
    Dictionary own;
    own.defs()->init();
    own.add<vd::StorageClass>(u"SC");
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    const auto count = [&](cs::CoderDataType type) {
        std::vector<CoderDataReference> out;
        client().getAllElementsOfCoderDataType(conn, type, out, diag);
        return out.size();
    };
    EXPECT_EQ(count(cs::StorageClass), 1u);
    EXPECT_EQ(count(cs::LegacyStorageClass), 3u);
    EXPECT_EQ(count(cs::AbstractStorageClass), 0u);
    // A kind that cannot be listed is refused with a message, not answered with an empty list. The
    // message carries the plural name "DataConfigurations", not the name of the enumerator.
    velmark_test::expectMessage([&] { count(cs::DataConfiguration); }, "CorvennaCoderApp:data",
                                "CoderDataTypeDoesNotExist", {u"DataConfigurations"});
}

TEST(ClientWrite, names_and_boolean_texts) {
    Dictionary own;
    own.defs()->init();
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    CoderDataReference sc(own.defs()->create(u"StorageClass", u"SC"));
    boost::any name = std::string("Renamed");
    client().setProperty(conn, sc, "NAME", name, diag);
    EXPECT_EQ(as<std::u16string>(sc.getProperty("Name", diag)), u"Renamed");
    CoderDataReference ms(own.add<vd::MemorySection>(u"MS"));
    boost::any yes = true;
    client().setProperty(conn, ms, "isBuiltin", yes, diag);
    // The flag was just set to true, so reading false below proves that the text was converted and
    // written and that the value was not merely left at a default.
    boost::any no = std::string("false");
    client().setProperty(conn, ms, "isBuiltin", no, diag);
    EXPECT_FALSE(as<bool>(ms.getProperty("isBuiltin", diag)));
    // "true" and "false" in any letter case; any other text is refused and writes nothing.
    for (const auto& [text, expected] : {std::pair{"TRUE", true}, {"False", false}, {"tRuE", true}}) {
        // The three texts give true, false, true, starting from false, so each write has to change
        // the value. A conversion that ignored one spelling would leave the previous value behind
        // and be noticed.
        boost::any flag = std::u16string(fl::i18n::to_ustring(text));
        client().setProperty(conn, ms, "isBuiltin", flag, diag);
        EXPECT_EQ(as<bool>(ms.getProperty("isBuiltin", diag)), expected) << text;
    }
    // The whole dictionary is compared as text, not just the flag, so a refused write that changed
    // anything else would show as well.
    const std::u16string saved = dump(own);
    // The text must be exactly "true" or "false" apart from letter case. Blanks are not trimmed,
    // numbers and other words for yes are not accepted, and empty text does not count as false.
    for (const char* text : {"maybe", "", "1", "yes", " true"}) {
        boost::any other = std::string(text);
        EXPECT_EQ(refusalKey([&] { client().setProperty(conn, ms, "isBuiltin", other, diag); }),
                  "qe0:messages:InvalidValue")
            << text;
        EXPECT_EQ(dump(own), saved) << text;
    }
    // The value is still the one written by "tRuE". The refusals came as exceptions, which is why
    // the diagnostics are still empty afterwards.
    EXPECT_TRUE(as<bool>(ms.getProperty("isBuiltin", diag)));
    EXPECT_FALSE(diag.hasAny());
}

// IsPolymorphic is a view of StorageType. Writing true stores "Mixed", writing false stores
// "Unstructured", and it reads as true just when the type is "Mixed". Writing false therefore also
// changes a "Structured" class, although IsPolymorphic already reads false there.
TEST(ClientWrite, is_polymorphic_sets_the_storage_type_from_a_boolean_or_its_text) {
    struct Case {
        const char* what;
        boost::any value;
        std::u16string start;
        std::u16string storageType;  // the start again when the text is refused
    };
    const Case cases[] = {
        {"text true", std::string("true"), u"Unstructured", u"Mixed"},
        {"text false", std::u16string(u"false"), u"Mixed", u"Unstructured"},
        {"text in capitals", std::string("FALSE"), u"Mixed", u"Unstructured"},
        {"any other text is refused", std::string("maybe"), u"Structured", u"Structured"},
        {"bool true", true, u"Structured", u"Mixed"},
        {"bool false", false, u"Structured", u"Unstructured"},
    };
    for (const Case& c : cases) {
        Dictionary own;
        own.defs()->init();
        auto conn = own.connection();
        krdiag::util::diagnostics diag;
        CoderDataReference sc(own.defs()->create(u"StorageClass", u"SC"));
        sc.setProperty("StorageType", c.start, diag);
        ASSERT_EQ(as<std::u16string>(sc.getProperty("StorageType", diag)), c.start) << c.what;
        boost::any value = c.value;
        // Refusal is derived from the table: a row whose storage type equals its start counts as
        // refused. A new row must therefore start from a different type than the one it expects.
        // "Mixed" with true, for example, would be taken for a refusal.
        const bool refused = c.storageType == c.start;
        EXPECT_EQ(refusalKey([&] { client().setProperty(conn, sc, "IsPolymorphic", value, diag); }),
                  refused ? std::optional<std::string>("qe0:messages:InvalidValue") : std::nullopt)
            << c.what;
        EXPECT_FALSE(diag.hasAny()) << c.what;
        EXPECT_EQ(as<std::u16string>(sc.getProperty("StorageType", diag)), c.storageType) << c.what;
        EXPECT_EQ(as<bool>(sc.getProperty("IsPolymorphic", diag)), c.storageType == u"Mixed") << c.what;
    }
    Dictionary own;
    own.defs()->init();
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    CoderDataReference sc(own.defs()->create(u"StorageClass", u"SC"));
    const std::u16string before = as<std::u16string>(sc.getProperty("StorageType", diag));
    // A value that is neither a boolean nor text is not converted, so 1 does not mean true. It
    // ends in boost::bad_any_cast instead of the InvalidValue message, and the storage type stays
    // as it was.
    boost::any number = std::uint32_t(1);
    EXPECT_THROW(client().setProperty(conn, sc, "IsPolymorphic", number, diag), boost::bad_any_cast);
    EXPECT_EQ(as<std::u16string>(sc.getProperty("StorageType", diag)), before);
}

TEST(ClientWrite, a_reference_property_takes_an_entry_name_clears_for_no_name_and_refuses_an_unknown_one) {
    Dictionary own;
    own.defs()->init();
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    own.add<vd::MemorySection>(u"MS");
    CoderDataReference sc(own.defs()->create(u"StorageClass", u"SC"));
    // Reads the property again on each call, so every check sees the stored reference and not one
    // fetched before the write.
    const auto memorySection = [&] { return as<CoderDataReference>(sc.getProperty("MemorySection", diag)); };
    boost::any byName = std::string("MS");
    client().setProperty(conn, sc, "MemorySection", byName, diag);
    EXPECT_EQ(memorySection().getUnresolvedName(), u"MS");
    // A misspelt name must not pass for "no memory section".
    const std::u16string saved = dump(own);
    // The three names are an unknown one, one in the wrong letter case and one with a leading
    // blank. The lookup neither folds case nor trims, so all three are refused, and the dump shows
    // that the earlier reference survives.
    for (const char16_t* name : {u"Nothing", u"ms", u" MS"}) {
        boost::any unknown = std::u16string(name);
        EXPECT_EQ(refusalKey([&] { client().setProperty(conn, sc, "MemorySection", unknown, diag); }),
                  "qe0:messages:InvalidValue");
        EXPECT_EQ(dump(own), saved);
    }
    EXPECT_EQ(memorySection().getUnresolvedName(), u"MS");
    // The reserved "None" names no entry either way.
    for (const char* none : {"", "None"}) {
        // Sets the reference again before each clearing. Without this the second round would start
        // from an already null reference and prove nothing about "None".
        client().setProperty(conn, sc, "MemorySection", byName, diag);
        boost::any cleared = std::string(none);
        client().setProperty(conn, sc, "MemorySection", cleared, diag);
        EXPECT_TRUE(memorySection().isNull()) << none;
    }
    // No name leads to a group implementation: a text is refused, the implementation stays.
    boost::any text = std::string("MS");
    // This property has its own refusal, CannotCastIncompatibleTypes, unlike a reference found by
    // name, which answers InvalidValue. "MS" does exist as an entry, so the refusal comes from the
    // property and not from an unknown name.
    EXPECT_EQ(refusalKey([&] { client().setProperty(conn, sc, "ComponentSingleInstance", text, diag); }),
              "qe0:messages:CannotCastIncompatibleTypes");
    EXPECT_FALSE(as<CoderDataReference>(sc.getProperty("ComponentSingleInstance", diag)).isNull());
    EXPECT_FALSE(diag.hasAny());
}

TEST(ClientWrite, allowed_storage_classes_by_name_replace_the_list) {
    Dictionary own;
    own.defs()->init();
    own.defs()->create(u"StorageClass", u"A");
    own.defs()->create(u"StorageClass", u"B");
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    // The list of names replaces what init() put there. {"B", "Missing", "A"} becomes {B, A}: the
    // order is the caller's, not that of creation, and the missing name raises no error.
    client().setCoderGroupsForModelElementType(conn, "Inports", std::vector<std::string>{"B", "Missing", "A"}, diag);
    CoderDataReference configuration;
    client().getConfigurationForModelElementType(conn, "Inports", configuration, diag);
    ASSERT_FALSE(configuration.isNull());
    const auto allowed =
        as<std::vector<CoderDataReference>>(configuration.getProperty("AllowableStorageClasses", diag));
    std::vector<std::u16string> names;
    for (const CoderDataReference& r : allowed) names.push_back(r.getUnresolvedName());
    // A name that finds no storage class is left out.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"B", u"A"}));
    // An unknown model element type is refused with the same key as an unknown property. It
    // differs from a dictionary without a template, where the call returns and leaves the output
    // alone.
    EXPECT_EQ(refusalKey([&] {
                  CoderDataReference none;
                  client().getConfigurationForModelElementType(conn, "NoSuchType", none, diag);
              }),
              data("CoderDataEntryPropertyDoesNotExist"));
}

// This dictionary never had init() called, so it has no configuration for "Inports". The getter
// leaves its output alone, the setter returns without an exception, and the permission query
// answers false. None of the three creates the missing configuration as a side effect that the
// test relies on.
TEST(ClientModelElementTypes, a_dictionary_without_template_changes_nothing) {
    Dictionary own;
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    CoderDataReference keep;
    client().getConfigurationForModelElementType(conn, "Inports", keep, diag);
    EXPECT_TRUE(keep.isNull());
    // The vector is written with its element type to select the overload that takes references. A
    // bare pair of braces could not choose between it and the overload taking names.
    client().setCoderGroupsForModelElementType(conn, "Inports", std::vector<CoderDataReference>{}, diag);
    std::u16string reason;
    EXPECT_FALSE(client().isUUIDAllowedForModelElementType(conn, cs::Inports, cs::ModelElementCategory::StorageClass,
                                                           u"00000000-0000-0000-0000-000000000000", cs::IndividualLevel,
                                                           reason));
}

// Legacy entries are told apart by package. "N" in P1 and in P2 is a conflict, two entries for "N"
// in P1 count as one, and a legacy entry beside a plain one is again a conflict.
TEST(ClientNameConflicts, distinct_entries_conflict_legacy_ones_once_per_package) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::u16string, std::u16string>> legacy;  // package, class name
        bool plainToo;
        bool conflict;
    };
    const Case cases[] = {
        {"two packages", {{u"P1", u"N"}, {u"P2", u"N"}}, false, true},
        {"one package twice", {{u"P1", u"N"}, {u"P1", u"N"}}, false, false},
        {"legacy and plain", {{u"P1", u"N"}}, true, true},
        {"one entry", {{u"P1", u"N"}}, false, false},
    };
    for (const Case& c : cases) {
        Dictionary own;
        int i = 0;
        // The counter adds a letter to each entry name, giving "P1_Na" and "P1_Nb" for the row
        // with one package twice. The entries themselves stay distinct, so only package and class
        // name can make them count as one.
        for (const auto& [package, className] : c.legacy)
            own.addLegacy<vd::LegacyStorageClass>(package + u"_" + className + std::u16string(1, u'a' + i++), package,
                                                  className);
        if (c.plainToo) own.add<vd::StorageClass>(u"N");
        std::map<std::string, velmark::DataModelConnection> connections{{"local", own.connection()}};
        EXPECT_EQ(client().hasNameConflict(connections, "StorageClasses", "N"), c.conflict) << c.what;
    }
    std::map<std::string, velmark::DataModelConnection> none;
    EXPECT_FALSE(client().hasNameConflict(none, "StorageClasses", "N"));
}

}  // namespace
}  // namespace coderdata_test

namespace coderdata_test {
namespace {

// Text reads accept path-like names. "StorageClass_Packaging" gives the StorageType and
// "SingleInstance.Packaging" the SingleInstanceStorageType, while other dotted paths step through
// a reference first. An entry without such packaging, here a memory section, gives empty text and
// no refusal.
TEST(ClientStorageClassPaths, packaging_names_and_implementation_properties_read_as_text) {
    Dictionary own;
    own.defs()->init();
    CoderDataReference sc(own.defs()->create(u"StorageClass", u"SC"));
    CoderDataReference ms(own.add<vd::MemorySection>(u"MS"));
    krdiag::util::diagnostics diag;
    EXPECT_EQ(sc.getStringProperty("MultiInstance.Packaging", diag), "Structured");
    EXPECT_EQ(ms.getStringProperty("MultiInstance.Packaging", diag), "");
    EXPECT_EQ(sc.getStringProperty("StorageClass_Packaging", diag), sc.getStringProperty("StorageType", diag));
    EXPECT_EQ(sc.getStringProperty("SingleInstance.Packaging", diag),
              sc.getStringProperty("SingleInstanceStorageType", diag));
    EXPECT_EQ(as<std::u16string>(client().getProperty(sc, "StorageClass_Packaging", diag)),
              as<std::u16string>(sc.getProperty("StorageType", diag)));
    // A property of the implementations only is read from the component single instance.
    CoderDataReference single = as<CoderDataReference>(sc.getProperty("ComponentSingleInstance", diag));
    ASSERT_FALSE(single.isNull());
    EXPECT_EQ(sc.getStringProperty("ComponentSingleInstance.HeaderFile", diag),
              single.getStringProperty("HeaderFile", diag));
    const std::string packaging = sc.getStringProperty("StorageClass_Packaging", diag);
    // The comparison with the component single instance is made only for these two packagings. For
    // another one the test claims nothing about where the qualifier is read from.
    if (packaging == "Structured" || packaging == "Unstructured") {
        EXPECT_EQ(sc.getStringProperty("Qualifier", diag), single.getStringProperty("Qualifier", diag));
    }
    krdiag::util::diagnostics reported;
    reported.add(foundation::core::except::MsgIDException(CorvennaCoderApp::data::CoderDataEntryIsNull()));
    // A non-empty qualifier is stored first. The empty text read next can then only be caused by
    // the report already in the diagnostics, not by an empty property.
    change(own.model, [&] { single.setProperty("Qualifier", std::string("const"), diag); });
    EXPECT_EQ(sc.getStringProperty("Qualifier", reported), "");
    // The first segment of a dotted path must be a single reference.
    EXPECT_THROW(sc.getStringProperty("Name.Other", diag), boost::bad_any_cast);
}

// One write on the storage class is passed on to its four implementations. Each is read back
// through its own reference, because reading the storage class itself would show at most one of
// them.
TEST(ClientStorageClassPaths, a_write_of_an_implementation_property_reaches_all_four_or_none) {
    Dictionary own;
    own.defs()->init();
    CoderDataReference sc(own.defs()->create(u"StorageClass", u"SC"));
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    boost::any qualifier = std::string("volatile");
    client().setProperty(conn, sc, "Qualifier", qualifier, diag);
    ASSERT_FALSE(diag.hasAny());
    const char* implementations[] = {"ComponentSingleInstance", "ComponentMultiInstance", "SubcomponentSingleInstance",
                                     "SubcomponentMultiInstance"};
    for (const char* name : implementations)
        EXPECT_EQ(as<CoderDataReference>(sc.getProperty(name, diag)).getStringProperty("Qualifier", diag), "volatile")
            << name;
}

TEST(ClientModelElementTypes, allowed_storage_classes_are_those_the_checkers_accept) {
    Dictionary own;
    own.defs()->init();
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    for (cs::MappingLevel level : {cs::IndividualLevel, cs::ModelLevel}) {
        CoderDataReference configuration;
        client().getConfigurationForModelElementType(conn, "Inports", configuration, diag);
        auto listed = as<std::vector<CoderDataReference>>(configuration.getProperty("AllowableStorageClasses", diag));
        ASSERT_FALSE(listed.empty());
        const vd::LegacyStorageClassConstraintChecker legacy;
        std::vector<vd::CoderDataEntry> expected;
        // The expected list keeps the order of the configuration and drops what the checker
        // rejects for this level. The comparison with the client's result therefore checks the
        // order as well as the content.
        for (CoderDataReference& r : listed)
            if (legacy.check("Inports", r, level)) expected.push_back(as<vd::CoderDataEntry>(r.getCoderDataEntry()));
        std::vector<CoderDataReference> out;
        client().getAllCoderGroupForModelElementType(conn, "Inports", out, level, diag);
        std::vector<vd::CoderDataEntry> got;
        for (const CoderDataReference& r : out) got.push_back(as<vd::CoderDataEntry>(r.getCoderDataEntry()));
        EXPECT_EQ(got, expected) << "level " << level;
    }
    // The category's list is the calculated one of the level, here filled with the allowed list.
    for (cs::MappingLevel level : {cs::IndividualLevel, cs::ModelLevel}) {
        CoderDataReference configuration;
        client().getConfigurationForModelElementType(conn, "Inports", configuration, diag);
        const std::string calculated = level == cs::IndividualLevel
                                           ? "CalculatedAllowableStorageClassesForIndividualLevel"
                                           : "CalculatedAllowableStorageClassesForModelLevel";
        // Fills the calculated list from the allowed one so that there is something to iterate
        // over. The assertion after it keeps the loop from passing with no element at all.
        configuration.setProperty(calculated, configuration.getProperty("AllowableStorageClasses", diag), diag);
        auto listed = as<std::vector<CoderDataReference>>(configuration.getProperty(calculated, diag));
        ASSERT_FALSE(listed.empty()) << calculated;
        const vd::LegacyStorageClassConstraintChecker legacy;
        std::u16string reason;
        for (CoderDataReference& r : listed) {
            const std::string text = client().getCoderDataReferenceUUID(r, diag);
            const auto allowed = [&](const std::string& t) {
                return client().isUUIDAllowedForModelElementType(conn, cs::Inports,
                                                                 cs::ModelElementCategory::StorageClass,
                                                                 std::u16string(t.begin(), t.end()), level, reason);
            };
            // For an entry in the calculated list, the client's answer must match what the legacy
            // checker says for the same level. Being listed is not enough to be allowed.
            EXPECT_EQ(allowed(text), legacy.check("Inports", r, level)) << text;
            const std::string upper = boost::algorithm::to_upper_copy(text);
            // This query compares the UUID as text, so the upper-case form is not allowed, whereas
            // getElementByUUIDOfCoderDataType accepts either case. A UUID made of digits only is
            // the same in both forms and is skipped, since it would be allowed rightly.
            if (upper != text) {
                EXPECT_FALSE(allowed(upper));
            }
        }
    }
    // A function configuration yields nothing.
    std::vector<CoderDataReference> execution;
    client().getAllCoderGroupForModelElementType(conn, "Execution", execution, cs::IndividualLevel, diag);
    EXPECT_TRUE(execution.empty());
}

// Hiding works on whole packages, not on single classes. The shared "P_S" disappears although the
// local dictionary has no class "S" in package "P", because "P" itself was found under "local".
// Package "Q" and the plain storage class are not affected.
TEST(ClientSeveralDictionaries, legacy_packages_found_through_local_hide_those_of_other_keys) {
    Dictionary local, shared;
    local.addLegacy<vd::LegacyStorageClass>(u"P_L", u"P", u"L");
    shared.addLegacy<vd::LegacyStorageClass>(u"P_S", u"P", u"S");
    shared.addLegacy<vd::LegacyStorageClass>(u"Q_S", u"Q", u"S");
    shared.add<vd::StorageClass>(u"Plain");
    std::map<std::string, velmark::DataModelConnection> connections{{"local", local.connection()},
                                                                    {"shared", shared.connection()}};
    krdiag::util::diagnostics diag;
    std::vector<std::tuple<std::string, std::u16string, std::string, CoderDataReference>> out;
    client().getAllElementsOfCoderDataType(connections, {cs::LegacyStorageClass, cs::StorageClass}, out, diag);
    std::vector<std::pair<std::string, std::u16string>> got;
    // Each tuple carries the connection key first, the context third and the reference last. The
    // key is compared together with the name, since "S" alone would not show which dictionary it
    // came from.
    for (const auto& t : out) got.emplace_back(std::get<0>(t), std::get<3>(t).getUnresolvedName());
    // Legacy entries first; "P" of the shared dictionary is hidden by the local one.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::u16string>>{
                       {"local", u"L"}, {"shared", u"S"}, {"shared", u"Plain"}}));
    EXPECT_EQ(std::get<2>(out.front()), "none");
}

TEST(ClientSeveralDictionaries, the_container_list_lists_each_entry_once) {
    Dictionary own;
    Referenced b(u"qTwice");
    own.defs()->init();
    reference(own, u"qTwice");
    reference(own, u"qTwice");
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> out{CoderDataReference()};
    // This overload takes a container and clears its output, whereas
    // getAllCoderDataReferencesOfType appends. The null reference placed in the vector beforehand
    // would be caught by the loop if it were still there.
    client().getAllCoderDataForModelElementType(own.container, cs::Inports, cs::ModelElementCategory::StorageClass, out,
                                                cs::IndividualLevel, diag);
    std::set<std::string> uuids;
    for (CoderDataReference& r : out) {
        ASSERT_FALSE(r.isNull());  // the output was cleared first
        // insert() reports false in its second member when the UUID is already in the set, so a
        // dictionary searched twice because it is referenced twice would fail here.
        EXPECT_TRUE(uuids.insert(client().getCoderDataReferenceUUID(r, diag)).second);
    }
}

TEST(ClientConnection, a_package_file_without_a_dictionary_part_has_no_dictionary) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test processes that run at the same time from using
    // each other's files.
    const fs::path folder = fs::temp_directory_path() / ("coderdata-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::u16string spec = fl::i18n::to_ustring((folder / "plain.krdd").string());
    // The only part written is of another kind, so the package is valid and can be connected to
    // but holds no dictionary. All three queries then answer as they do for an empty connection,
    // without a report.
    krdd::KrDDPackager::writeString(spec, u"/other/part.xml", u"urn:coderdata-test:other", u"application/xml", u"");
    krdiag::util::diagnostics diag;
    velmark::DataModelConnection conn = krdd::theKRDDMgr()->connectToDD(spec, 0, diag);
    ASSERT_FALSE(diag.hasAny());
    EXPECT_EQ(client().getDataModelConnnectionContext(conn, diag), "");
    EXPECT_EQ(client().getCoderDataSourceFromDataModelConnection(conn, diag), u"");
    EXPECT_TRUE(client().isCoderDataEmpty(conn, diag));
    krdd::theKRDDMgr()->closeDD(spec, diag);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// A dictionary part that exists but cannot be read must not pass for "no
// dictionary", or code would be generated without its definitions: every
// query raises the read error, and nothing is registered.
TEST(ClientConnection, a_dictionary_part_that_cannot_be_read_raises_its_read_error_from_every_query) {
    static_cast<void>(vd::Container::metaClass());
    SavedDictionary file;
    // The text is a tag that is never closed, so it cannot be parsed as XML. Connecting still
    // succeeds without a report, and the error appears only when the dictionary is asked for.
    krdd::KrDDPackager::writeString(file.spec, vd::kDictionaryPartName, velmark::data::kDictionaryPartRelationshipType,
                                    velmark::data::kDictionaryPartContentType, u"<not a dictionary");
    krdiag::util::diagnostics diag;
    velmark::DataModelConnection conn = krdd::theKRDDMgr()->connectToDD(file.spec, 0, diag);
    ASSERT_FALSE(diag.hasAny());
    vd::ModelRegistry& registry = *vd::ModelRegistry::getInstance();
    std::optional<std::string> readError;
    try {
        vd::api::getDictionary(file.spec);
    } catch (const foundation::core::except::IMsgIDException& e) {
        readError = e.getMessageId().catalog + ":" + e.getMessageId().key;
    }
    // The expected key is taken from opening the dictionary directly and is not written out. This
    // check is essential: if opening had raised nothing, the optional would be empty, and a query
    // that raised nothing would compare equal to it and pass.
    ASSERT_TRUE(readError.has_value());
    const std::vector<std::pair<const char*, std::function<void()>>> queries = {
        {"context", [&] { client().getDataModelConnnectionContext(conn, diag); }},
        {"data source", [&] { client().getCoderDataSourceFromDataModelConnection(conn, diag); }},
        {"emptiness", [&] { client().isCoderDataEmpty(conn, diag); }},
        {"entries of a kind",
         [&] {
             std::vector<CoderDataReference> out;
             client().getAllElementsOfCoderDataType(conn, cs::StorageClass, out, diag);
         }},
        {"entry by name",
         [&] {
             CoderDataReference out;
             client().getCoderDataReference(conn, "StorageClasses", "SC", out, diag);
         }},
        {"runtime environment",
         [&] {
             CoderDataReference out;
             client().getRuntimeEnvironmentDefinition(conn, "RTE", out, diag);
         }},
    };
    for (const auto& [what, query] : queries) {
        EXPECT_EQ(refusalKey(query), readError) << what;
        // Checked after every query, not once at the end. A dictionary left registered by one
        // failed query could be found by the next, which would then answer from it and not raise
        // the read error.
        EXPECT_FALSE(registry.hasModelInstance(file.spec)) << what;
    }
    EXPECT_FALSE(diag.hasAny());
}

TEST(ClientConnection, an_empty_dictionary_is_empty_before_and_after_it_is_opened) {
    static_cast<void>(vd::Container::metaClass());
    // As the XML of an empty dictionary, and as the empty part that saving one writes.
    for (const bool emptyPart : {false, true}) {
        const Dictionary empty;
        SavedDictionary file(empty);
        if (emptyPart)
            krdd::KrDDPackager::writeString(file.spec, vd::kDictionaryPartName,
                                            velmark::data::kDictionaryPartRelationshipType,
                                            velmark::data::kDictionaryPartContentType, u"");
        krdiag::util::diagnostics diag;
        velmark::DataModelConnection conn = krdd::theKRDDMgr()->connectToDD(file.spec, 0, diag);
        // Confirms that the dictionary is not yet open, so the first answer comes for an
        // unregistered package. The second is asked after getDictionary has opened it, and both
        // must agree for the XML form and for the empty part.
        ASSERT_FALSE(vd::ModelRegistry::getInstance()->hasModelInstance(file.spec));
        EXPECT_TRUE(client().isCoderDataEmpty(conn, diag)) << emptyPart;
        vd::api::getDictionary(file.spec);
        EXPECT_TRUE(client().isCoderDataEmpty(conn, diag)) << emptyPart;
        EXPECT_FALSE(diag.hasAny());
    }
}

TEST(ClientModelElementTypes, default_attribute_objects_come_from_processcsc_and_failures_write_nothing) {
    int token = 0;
    // The pointer holds the address of a local int and serves only for comparison. Nothing may
    // call through it, as there is no real object behind it.
    UDInterface* const object = reinterpret_cast<UDInterface*>(&token);
    std::vector<std::string> seen;
    // The function notes its three inputs, the action followed by the package and the class, and
    // fails on purpose for the class "Fail". The exception does not reach the caller: the client
    // turns it into a return code other than success and leaves the output pointer alone.
    krsv::ScopedFunction processcsc("processcsc", [&](const std::vector<krsv::Value>& inputs, int) {
        for (const krsv::Value& v : inputs) seen.push_back(fl::i18n::to_string(v.text().value_or(u"")));
        if (seen.at(2) == "Fail") throw std::runtime_error("refused");
        return std::vector<krsv::Value>{krsv::Value::object(std::any(object))};
    });
    UDInterface* out = nullptr;
    EXPECT_EQ(client().createDefaultCustomAttribObj("Pkg", "Cls", &out), kKrsvFevalSuccess);
    EXPECT_EQ(out, object);
    EXPECT_EQ(seen, (std::vector<std::string>{"CreateAttributesObject", "Pkg", "Cls"}));
    // Needed for the second call, not just for tidiness. The function looks at the third noted
    // text, and without clearing that would still be "Cls" from the first call, so it would not
    // fail.
    seen.clear();
    UDInterface* untouched = nullptr;
    EXPECT_NE(client().createDefaultCustomAttribObj("Pkg", "Fail", &untouched), kKrsvFevalSuccess);
    EXPECT_EQ(untouched, nullptr);
}

TEST(ClientModelElementTypes, outputs_change_only_on_success) {
    Dictionary own;
    own.defs()->init();
    CoderDataReference sc(own.defs()->create(u"StorageClass", u"SC"));
    const CoderDataReference sentinel(own.add<vd::MemorySection>(u"Sentinel"));
    krdiag::util::diagnostics diag;
    CoderDataReference out = sentinel;
    // "Name" exists but holds text, so the cast to a reference throws after the property has been
    // read. The sentinel shows that the output is assigned only once the cast has worked; an
    // unknown property leaves it alone in the same way.
    EXPECT_THROW(client().getCoderGroupImpl(sc, "Name", out, diag), boost::bad_any_cast);
    EXPECT_EQ(out.getUnresolvedName(), u"Sentinel");
    EXPECT_EQ(refusalKey([&] { client().getCoderGroupImpl(sc, "NoSuch", out, diag); }),
              data("CoderDataEntryPropertyDoesNotExist"));
    EXPECT_EQ(out.getUnresolvedName(), u"Sentinel");
    client().getCoderGroupImpl(sc, "ComponentSingleInstance", out, diag);
    EXPECT_EQ(out.getCoderDataReferenceClass(), "UnstructuredImplementation");
    // Has no init(), so there is neither a configuration nor a runtime environment. The
    // configuration query returns silently, whereas the runtime environment query is refused. In
    // both cases the caller's reference survives.
    Dictionary bare;
    auto conn = bare.connection();
    CoderDataReference keep = sentinel;
    client().getConfigurationForModelElementType(conn, "Inports", keep, diag);
    // Without a runtime environment its name is read through a null reference.
    EXPECT_EQ(refusalKey([&] { client().getRuntimeEnvironmentDefinition(conn, "RTE", keep, diag); }),
              data("CoderDataEntryIsNull"));
    EXPECT_EQ(keep.getUnresolvedName(), u"Sentinel");
}

// A null container handle counts as a dictionary with nothing in it, for the container overload as
// well as inside a map of connections. The container overload still clears its output, which is
// why the null reference placed there is gone.
TEST(ClientSeveralDictionaries, empty_container_handles_find_nothing) {
    vd::Container none;
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> out{CoderDataReference()};
    client().getAllCoderDataForModelElementType(none, cs::Inports, cs::ModelElementCategory::StorageClass, out,
                                                cs::IndividualLevel, diag);
    EXPECT_TRUE(out.empty());
    std::map<std::string, velmark::DataModelConnection> connections{{"local", none}};
    EXPECT_FALSE(client().hasNameConflict(connections, "StorageClasses", "X"));
    std::vector<std::tuple<std::string, std::u16string, std::string, CoderDataReference>> tuples;
    client().getAllElementsOfCoderDataType(connections, {cs::StorageClass}, tuples, diag);
    EXPECT_TRUE(tuples.empty());
}

TEST(ClientConnection, opening_a_package_replaces_local_and_keeps_the_other_keys) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("coderdata-open-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::u16string spec = fl::i18n::to_ustring((folder / "opened.krdd").string());
    krdd::KrDDPackager::writeString(spec, u"/other/part.xml", u"urn:coderdata-test:other", u"application/xml", u"");
    Dictionary other, previous;
    std::map<std::string, velmark::DataModelConnection> connections{{"local", previous.connection()},
                                                                    {"shared", other.connection()}};
    krdiag::util::diagnostics diag;
    client().getDataModelConnections(spec, connections, diag);
    ASSERT_EQ(connections.size(), 2u);
    // The pointer form of boost::get gives null when the variant holds another type, so the check
    // after it also proves that "local" now holds a container and not a package connection. The
    // package has no dictionary part, yet the container is not null.
    const vd::Container* opened = boost::get<vd::Container>(&connections["local"]);
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(opened->isNull());
    EXPECT_FALSE(*opened == previous.container);
    EXPECT_TRUE(boost::get<vd::Container>(connections["shared"]) == other.container);
    // The identifier is read through the pointer into the map, so the map must still be unchanged
    // here. The container is taken out of the registry and the package closed so that later tests
    // do not find them.
    vd::ModelRegistry::getInstance()->deleteModelInstance((*opened)->getID());
    krdd::theKRDDMgr()->closeDD(spec, diag);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// Refuses every commit at the outermost level while armed.
struct RefusingCommits : qe::zero::Listener {
    // Off at first, so that the listener can be attached and the dictionary prepared without a
    // commit being refused. The test turns it on just for the write that has to fail.
    bool armed = false;
    void modifyOnCommit(const qe::zero::DeepChangeReport<qe::zero::ModelElement>&) {
        if (armed) foundation::core::except::throwMessage(CorvennaCoderApp::data::CoderDataEntryIsNull());
    }
};

TEST(ClientStorageClassPaths, a_refused_write_of_the_four_implementations_undoes_all_and_lands_in_the_diagnostics) {
    Dictionary own;
    own.defs()->init();
    CoderDataReference sc(own.defs()->create(u"StorageClass", u"SC"));
    auto refusing = std::make_shared<RefusingCommits>();
    own.model->addDeepListener(refusing);
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    // A report with another key than the one the listener raises, so the two cannot be mistaken
    // for each other in the counts and keys checked below.
    diag.add(foundation::core::except::MsgIDException(CorvennaCoderApp::data::CoderDataTypeDoesNotExist(u"earlier")));
    krdiag::util::diagnostics clean;
    const char* implementations[] = {"ComponentSingleInstance", "ComponentMultiInstance", "SubcomponentSingleInstance",
                                     "SubcomponentMultiInstance"};
    std::vector<std::string> before;
    for (const char* name : implementations)
        before.push_back(as<CoderDataReference>(sc.getProperty(name, clean)).getStringProperty("Qualifier", clean));
    refusing->armed = true;
    boost::any qualifier = std::string("volatile");
    // A caller's earlier report stops the writes; a clean one lets them run into the refusal.
    client().setProperty(conn, sc, "Qualifier", qualifier, clean);
    ASSERT_EQ(clean.count(), 1u);
    // The cast is made on a pointer, so an item of another type gives null and a failed assertion,
    // not a std::bad_cast.
    const auto* refusal = dynamic_cast<const foundation::core::except::IMsgIDException*>(&clean.item(0));
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->getMessageId().key, "CoderDataEntryIsNull");
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(as<CoderDataReference>(sc.getProperty(implementations[i], diag)).getStringProperty("Qualifier", diag),
                  before[i])
            << implementations[i];
    // With the listener off again, a write would now succeed. That the four qualifiers still keep
    // their values is then due to the earlier report alone.
    refusing->armed = false;
    client().setProperty(conn, sc, "Qualifier", qualifier, diag);
    EXPECT_EQ(diag.count(), 1u);  // nothing propagated past the earlier report
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(
            as<CoderDataReference>(sc.getProperty(implementations[i], clean)).getStringProperty("Qualifier", clean),
            before[i])
            << implementations[i];
}

TEST(ClientConnection, undo_and_redo_step_the_dictionarys_change_tracking) {
    Dictionary d;
    const std::u16string id = u"coderdata-undo-test";
    vd::ModelRegistry& registry = *vd::ModelRegistry::getInstance();
    // Registers the container under a known identifier, because change tracking is started and
    // stopped by identifier, not by container.
    registry.setupContainerStruct(d.model, d.container, id);
    ASSERT_EQ(d.container->getID(), id);
    // Added before tracking starts, so the rename is the only step to undo. Otherwise undo might
    // take away the memory section itself, and the name could not be read back.
    const vd::MemorySection ms = d.add<vd::MemorySection>(u"Before");
    vd::ModelServices::startChangeTracking(id);
    change(d.model, [&] { ms->setName(u"After"); });
    auto conn = d.connection();
    client().performUndo(conn);
    EXPECT_EQ(ms->getName(), u"Before");
    client().performRedo(conn);
    EXPECT_EQ(ms->getName(), u"After");
    // Tracking and the registry entry are keyed by identifier and would outlast this test's local
    // variables, so both are ended here, tracking first while the dictionary is still registered.
    vd::ModelServices::stopChangeTracking(id);
    registry.deleteModelInstance(id);
}

TEST(ClientNames, a_shipping_cache_container_resolves_nothing) {
    for (const char* context : {"none", "shipping_dictionary"}) {
        Dictionary own;
        setId(own, u"/work/dup.krdd");
        own.add<vd::MemorySection>(u"Dup");
        own.add<vd::MemorySection>(u"Dup");
        change(own.model, [&] { own.container->setContext(context); });
        auto conn = own.connection();
        krdiag::util::diagnostics diag;
        std::vector<CoderDataReference> out;
        client().getAllElementsOfCoderDataType(conn, cs::MemorySection, out, diag);
        // Both entries live in the same dictionary, so with the context "none" they get the same
        // suffix and remain equal to each other: the suffix names the file and does not promise a
        // unique name. With "shipping_dictionary" the duplicates stay bare.
        const std::u16string shown = std::string(context) == "none" ? u"Dup (dup.krdd)" : u"Dup";
        EXPECT_EQ(namesOf(out), (std::vector<std::u16string>{shown, shown})) << context;
    }
}

TEST(ClientConnection, a_held_container_answers_emptiness_for_itself) {
    Dictionary d;
    auto conn = d.connection();
    krdiag::util::diagnostics diag;
    EXPECT_TRUE(client().isCoderDataEmpty(conn, diag));
    // Added after the connection was made. The same connection now answers not empty, so it refers
    // to the live container and the answer is worked out on each call.
    d.add<vd::MemorySection>(u"MS");
    EXPECT_FALSE(client().isCoderDataEmpty(conn, diag));
}

TEST(ClientConnection, asking_an_unregistered_package_with_a_dictionary_part_opens_it_and_answers_not_empty) {
    static_cast<void>(vd::Container::metaClass());
    Dictionary d;
    d.add<vd::MemorySection>(u"MS");
    SavedDictionary file(d);
    vd::ModelRegistry& registry = *vd::ModelRegistry::getInstance();
    krdiag::util::diagnostics diag;
    velmark::DataModelConnection conn = krdd::theKRDDMgr()->connectToDD(file.spec, 0, diag);
    ASSERT_FALSE(registry.hasModelInstance(file.spec));
    // Asking about emptiness has a side effect: the dictionary is read from the file and stays
    // registered under the package path. Later queries on the same connection then use it, as the
    // data source below shows.
    EXPECT_FALSE(client().isCoderDataEmpty(conn, diag));
    EXPECT_TRUE(registry.hasModelInstance(file.spec));
    EXPECT_EQ(client().getCoderDataSourceFromDataModelConnection(conn, diag), file.spec);
    EXPECT_FALSE(diag.hasAny());
}

TEST(ClientConnection, two_dictionaries_in_one_closure_are_refused_by_a_query) {
    static_cast<void>(vd::Container::metaClass());
    SavedDictionary a, b;
    krdiag::util::diagnostics diag;
    krdd::DDConnection connection = krdd::theKRDDMgr()->connectToDD(a.spec, 0, diag);
    // The reference is added while neither package has received its dictionary from this test, and
    // the dictionaries are written afterwards. So it is the query, and not addReference, that
    // meets two dictionaries in one closure.
    connection.addReference(b.spec, diag);
    ASSERT_FALSE(diag.hasAny());
    Dictionary first, second;
    first.add<vd::MemorySection>(u"A");
    second.add<vd::MemorySection>(u"B");
    a.write(first);
    b.write(second);
    velmark::DataModelConnection conn = connection;
    EXPECT_EQ(refusalKey([&] { client().getDataModelConnnectionContext(conn, diag); }),
              data("OneDictionaryPerClosure"));
    std::vector<CoderDataReference> out;
    EXPECT_EQ(refusalKey([&] { client().getAllCoderDataReferencesOfType(conn, "MemorySections", out, diag); }),
              data("OneDictionaryPerClosure"));
    // The refusal reaches the caller as an exception and is not also recorded in the diagnostics,
    // so code that looks only at the diagnostics would miss it.
    EXPECT_FALSE(diag.hasAny());
}

// The failure raised is why the package cannot be connected to, not what
// the empty connection that follows gives.
TEST(ClientConnection, opening_a_package_that_cannot_be_connected_to_raises_why_and_keeps_the_connections) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("coderdata-unusable-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path notZip = folder / "text.krdd";
    // The stream is a temporary that is destroyed at the end of the statement, so the text is
    // written and the file closed before anything tries to open it.
    std::ofstream(notZip) << "not a package";
    const std::pair<std::u16string, const char*> cases[] = {
        {u"/nonexistent-coderdata-folder/missing.krdd", "PackageNotFound"},
        {fl::i18n::to_ustring(notZip.string()), "PackageNotZip"},
    };
    Dictionary previous;
    for (const auto& [spec, key] : cases) {
        std::map<std::string, velmark::DataModelConnection> connections{{"local", previous.connection()}};
        krdiag::util::diagnostics diag;
        try {
            client().getDataModelConnections(spec, connections, diag);
            // Reached only when the call returns normally. Without it a connection that wrongly
            // succeeded would skip the handler and its checks.
            ADD_FAILURE() << key << ": connected";
        } catch (const foundation::core::except::IMsgIDException& e) {
            EXPECT_EQ(e.getMessageId().toString(), std::string("krdd:messages:") + key);
            // The message must contain the path that was asked for, so that a user can tell which
            // package could not be opened.
            EXPECT_NE(e.getMessageText().find(spec), std::u16string::npos) << e.what();
        }
        ASSERT_EQ(connections.size(), 1u);
        const vd::Container* kept = boost::get<vd::Container>(&connections["local"]);
        ASSERT_NE(kept, nullptr);
        // The map is changed only after a successful connection. Here "local" still holds the very
        // container it held before the call, not an empty connection.
        EXPECT_TRUE(*kept == previous.container);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// Entries are counted by identity, not by the route that leads to them. "N" is reached directly
// through "shared" and by way of the reference from "local", which is one entry and no conflict.
// Adding a second "N" to the own dictionary makes two.
TEST(ClientNameConflicts, an_entry_reached_through_several_connections_counts_once) {
    Referenced shared(u"qConflictShared");
    shared.shared.add<vd::StorageClass>(u"N");
    Dictionary own;
    reference(own, u"qConflictShared");
    std::map<std::string, velmark::DataModelConnection> connections{{"local", own.connection()},
                                                                    {"shared", shared.shared.connection()}};
    EXPECT_FALSE(client().hasNameConflict(connections, "StorageClasses", "N"));
    own.add<vd::StorageClass>(u"N");
    EXPECT_TRUE(client().hasNameConflict(connections, "StorageClasses", "N"));
}

// The set mixes three sources: the built-in package present after init(), the package of a legacy
// memory section, even though the method's name speaks of storage classes, and the name of a
// referenced dictionary. That last one is not registered here, so the name alone is enough.
TEST(ClientNameConflicts, legacy_package_names_hold_the_built_in_package_and_the_referenced_dictionaries) {
    Dictionary own;
    own.defs()->init();
    own.addLegacy<vd::LegacyMemorySection>(u"P_M", u"MemoryPackage", u"M");
    reference(own, u"qPackageReferenced");
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    const std::unordered_set<std::u16string> names = client().getLegacyStorageClassPackageNames(conn, diag);
    for (const char16_t* expected : {u"CorvennaBuiltin", u"MemoryPackage", u"qPackageReferenced"})
        EXPECT_EQ(names.count(expected), 1u) << fl::i18n::to_string(expected);
    velmark::DataModelConnection none;
    EXPECT_TRUE(client().getLegacyStorageClassPackageNames(none, diag).empty());
    // A container that was never initialised has no definitions.
    const qe::zero::Model model = qe::zero::Model::create();
    // The container handle is valid but has no definitions below it, unlike the empty connection
    // before it. Both give an empty set and no report.
    velmark::DataModelConnection withoutDefinitions = vd::Container::create(model);
    EXPECT_TRUE(client().getLegacyStorageClassPackageNames(withoutDefinitions, diag).empty());
    EXPECT_FALSE(diag.hasAny());
}

}  // namespace
}  // namespace coderdata_test
