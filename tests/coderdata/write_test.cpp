// Writing through the query client: storage-class paths to the group
// implementations, paths through a reference, names that no path accepts,
// and the coder groups of a model element type.

#include <gtest/gtest.h>

#include "coderdata_fixture.hpp"
#include "fl/i18n.hpp"

namespace coderdata_test {
namespace {

using velmark::CoderDataClient;

CoderDataClient& client() { return *CoderDataClient::getInstance(); }

// Tests rely on this order: positions 0 and 2 are the single-instance implementations, 1 and 3 the
// multi-instance ones. Changing it would shift the expected lists of the tests below.
const char* const kImplementations[] = {"ComponentSingleInstance", "ComponentMultiInstance",
                                        "SubcomponentSingleInstance", "SubcomponentMultiInstance"};

// The property of each of the four implementations, in the order above.
std::vector<std::string> implementationTexts(const CoderDataReference& sc, const std::string& property) {
    // Follows each implementation property to its own reference and reads the property there as
    // text, so a write that reached the wrong implementation shows up at its position.
    krdiag::util::diagnostics diag;
    std::vector<std::string> texts;
    for (const char* name : kImplementations)
        texts.push_back(as<CoderDataReference>(sc.getProperty(name, diag)).getStringProperty(property, diag));
    return texts;
}

// A dictionary with default definitions, one storage class SC and an open connection. Members are
// destroyed in reverse order, so the connection and the reference go before the dictionary they
// depend on.
struct StorageClassFixture {
    Dictionary own;
    CoderDataReference sc;
    velmark::DataModelConnection conn;
    StorageClassFixture() {
        // Must come first: the storage class is created in the initialised definitions, and the
        // template tests below need the default template this provides.
        own.defs()->init();
        sc = CoderDataReference(own.defs()->create(u"StorageClass", u"SC"));
        conn = own.connection();
    }
};

// A group path names either the single-instance or the multi-instance pair. The test writes
// through one path and reads back all four implementations, so it shows both what was written and
// what was left alone.
TEST(ClientWritePaths, a_group_path_writes_both_implementations_of_its_group) {
    struct Case {
        const char* path;
        std::vector<std::string> expected;  // HeaderFile of the four implementations, "$N.h" by default
    };
    // "SingleInstance.HeaderFile" changes positions 0 and 2. A path that begins with the component
    // or subcomponent implementation alone still writes both of the pair. A segment after the
    // property name is ignored.
    const Case cases[] = {
        {"SingleInstance.HeaderFile", {"$N_x.h", "$N.h", "$N_x.h", "$N.h"}},
        {"ComponentSingleInstance.HeaderFile", {"$N_x.h", "$N.h", "$N_x.h", "$N.h"}},
        {"SubComponentSingleInstance.HeaderFile", {"$N_x.h", "$N.h", "$N_x.h", "$N.h"}},
        {"SingleInstance..HeaderFile", {"$N_x.h", "$N.h", "$N_x.h", "$N.h"}},  // an empty segment is dropped
        {"SingleInstance.HeaderFile.Extra", {"$N_x.h", "$N.h", "$N_x.h", "$N.h"}},
        {"MultiInstance.HeaderFile", {"$N.h", "$N_x.h", "$N.h", "$N_x.h"}},
    };
    for (const Case& c : cases) {
        // A new storage class for each path, since a value left by the previous case would hide a
        // write that did not happen.
        StorageClassFixture f;
        krdiag::util::diagnostics diag;
        // The client takes the value as a boost::any. This one holds UTF-16 text, while other
        // tests pass a std::string; both are accepted.
        boost::any value = std::u16string(u"$N_x.h");
        client().setProperty(f.conn, f.sc, c.path, value, diag);
        EXPECT_FALSE(diag.hasAny()) << c.path;
        EXPECT_EQ(implementationTexts(f.sc, "HeaderFile"), c.expected) << c.path;
    }
}

TEST(ClientWritePaths, a_refused_group_write_lands_in_the_diagnostics_and_changes_nothing) {
    StorageClassFixture f;
    // Starts with one report and adds a second, so that the count of one after the write can only
    // mean that the list was replaced and not appended to.
    krdiag::util::diagnostics diag = reportedDiagnostics();
    diag.add(foundation::core::except::MsgIDException(CorvennaCoderApp::data::CoderDataEntryIsNull()));
    boost::any value = std::string("x");
    client().setProperty(f.conn, f.sc, "SingleInstance.NoSuch", value, diag);
    // The two earlier reports are replaced by the one refusal.
    ASSERT_EQ(diag.count(), 1u);
    // The pointer form of dynamic_cast gives null for a report without a message id, which the
    // next check turns into a plain test failure.
    const auto* refusal = dynamic_cast<const foundation::core::except::IMsgIDException*>(&diag.item(0));
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->getMessageId().key, "CoderDataEntryPropertyDoesNotExist");
}

// A group path reads Boolean texts as every other write does: "true" or
// "false" in any letter case; any other text is refused, not taken for false.
TEST(ClientWritePaths, a_group_path_reads_boolean_texts_in_any_case_and_refuses_other_texts) {
    struct Case {
        const char* text;
        // An empty optional stands for refusal. It compares unequal to "true", so the refused
        // cases skip the reset to false further down.
        std::optional<std::string> flag;  // IsConst of the single-instance pair; nullopt: refused
    };
    const Case cases[] = {
        {"true", "true"}, {"TRUE", "true"}, {"False", "false"}, {"maybe", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases) {
        StorageClassFixture f;
        krdiag::util::diagnostics diag;
        // Starts from true, so that "False" has a visible effect and a refused text wrongly read
        // as false would be noticed.
        boost::any on = std::string("true");
        client().setProperty(f.conn, f.sc, "SingleInstance.IsConst", on, diag);
        ASSERT_FALSE(diag.hasAny());
        boost::any value = std::string(c.text);
        // For texts that mean true the flag is first set back to false. Otherwise the write under
        // test would change nothing and could not be seen to work.
        if (c.flag == "true") {
            boost::any off = std::string("false");
            client().setProperty(f.conn, f.sc, "SingleInstance.IsConst", off, diag);
        }
        // Taken after the preparing writes and before the one under test, so the comparison for
        // refused texts covers that single write.
        const std::u16string saved = dump(f.own);
        client().setProperty(f.conn, f.sc, "SingleInstance.IsConst", value, diag);
        if (c.flag) {
            EXPECT_FALSE(diag.hasAny()) << c.text;
            // The multi-instance implementations at positions 1 and 3 stay "false" in both
            // directions, because the path names the other group.
            EXPECT_EQ(implementationTexts(f.sc, "IsConst"),
                      (std::vector<std::string>{*c.flag, "false", *c.flag, "false"}))
                << c.text;
        } else {
            // Here the refusal arrives as one report in the diagnostics and is not thrown to the
            // caller.
            ASSERT_EQ(diag.count(), 1u) << c.text;
            const auto* refusal = dynamic_cast<const foundation::core::except::IMsgIDException*>(&diag.item(0));
            ASSERT_NE(refusal, nullptr);
            EXPECT_EQ(refusal->getMessageId().key, "InvalidValue") << c.text;
            // The whole dictionary is compared, so the flag is still true and no other entry was
            // touched before the refusal.
            EXPECT_EQ(dump(f.own), saved) << c.text;
        }
    }
}

// The path goes from the storage class through its memory section to that section's name. The case
// with a held report shows that such a write is then skipped, whereas the group path above
// replaces held reports and goes on.
TEST(ClientWritePaths, a_path_through_a_reference_writes_the_referenced_entry_unless_a_report_is_held) {
    for (bool reported : {false, true}) {
        StorageClassFixture f;
        const vd::MemorySection ms = f.own.add<vd::MemorySection>(u"MS");
        krdiag::util::diagnostics diag;
        // The reference must be set before the diagnostics are swapped on the next line, because
        // this write belongs to the setup.
        f.sc.setProperty("MemorySection", CoderDataReference(ms), diag);
        if (reported) diag = reportedDiagnostics();
        boost::any value = std::string("Renamed");
        client().setProperty(f.conn, f.sc, "MemorySection.Name", value, diag);
        // The name is read from the section itself and not through the storage class, which proves
        // that the referenced entry was written.
        EXPECT_EQ(ms->getName(), reported ? u"MS" : u"Renamed") << reported;
    }
}

TEST(ClientWritePaths, names_that_no_path_accepts) {
    StorageClassFixture f;
    krdiag::util::diagnostics diag;
    boost::any value = std::string("x");
    // A dot before a single name leaves no first segment to read.
    EXPECT_EQ(refusalKey([&] { client().setProperty(f.conn, f.sc, ".HeaderFile", value, diag); }),
              data("CoderDataEntryPropertyDoesNotExist"));
    // Packaging names are a storage class's only; a legacy storage class ignores them.
    Dictionary own;
    CoderDataReference legacy(own.addLegacy<vd::LegacyStorageClass>(u"P_C", u"P", u"C"));
    auto conn = own.connection();
    boost::any packaging = std::string("Mixed");
    client().setProperty(conn, legacy, "StorageClass_Packaging", packaging, diag);
    // A name that means nothing to a legacy storage class is passed over in the same way, with
    // neither a refusal nor a report.
    client().setProperty(conn, legacy, "Unknown", packaging, diag);
    EXPECT_FALSE(diag.hasAny());
}

TEST(ClientWritePaths, packaging_names_read_and_write_the_storage_types) {
    StorageClassFixture f;
    krdiag::util::diagnostics diag;
    boost::any structured = std::string("Structured");
    // Writes a std::string; the value is read back as UTF-16 text, so readers must ask for that
    // type.
    client().setProperty(f.conn, f.sc, "StorageClass_Packaging", structured, diag);
    EXPECT_EQ(as<std::u16string>(client().getProperty(f.sc, "StorageClass_Packaging", diag)), u"Structured");
    boost::any unstructured = std::u16string(u"Unstructured");
    // The group form of the same setting. It is checked twice below, through the path and through
    // the property SingleInstanceStorageType that holds the value.
    client().setProperty(f.conn, f.sc, "SingleInstance.Packaging", unstructured, diag);
    EXPECT_EQ(as<std::u16string>(client().getProperty(f.sc, "SingleInstance.Packaging", diag)), u"Unstructured");
    EXPECT_EQ(as<std::u16string>(f.sc.getProperty("SingleInstanceStorageType", diag)), u"Unstructured");
    EXPECT_FALSE(diag.hasAny());
}

TEST(ReferenceStorageClassText, an_implementation_property_is_read_from_the_single_instance_for_two_storage_types) {
    struct Case {
        std::u16string storageType;
        std::string shown;
    };
    // Each implementation has the qualifier "const" in all three cases, so the empty text for
    // "Mixed" follows from the storage type and not from a missing value.
    const Case cases[] = {{u"Unstructured", "const"}, {u"Structured", "const"}, {u"Mixed", ""}};
    for (const Case& c : cases) {
        StorageClassFixture f;
        krdiag::util::diagnostics diag;
        f.sc.setProperty("StorageType", c.storageType, diag);
        // Sets the qualifier on each implementation separately, since this goes through the
        // implementation references and not through a group path.
        for (const char* name : kImplementations)
            as<CoderDataReference>(f.sc.getProperty(name, diag)).setProperty("Qualifier", std::string("const"), diag);
        EXPECT_EQ(f.sc.getStringProperty("Qualifier", diag), c.shown) << fl::i18n::to_string(c.storageType);
        // With a report already held the read gives an empty text, even for the two storage types
        // that showed "const" just before.
        krdiag::util::diagnostics reported = reportedDiagnostics();
        EXPECT_EQ(f.sc.getStringProperty("Qualifier", reported), "") << fl::i18n::to_string(c.storageType);
    }
}

TEST(ReferenceStorageClassText, a_name_with_an_underscore_and_no_dot_looks_up_the_empty_name) {
    StorageClassFixture f;
    krdiag::util::diagnostics diag;
    EXPECT_EQ(refusalKey([&] { f.sc.getStringProperty("Some_Name", diag); }),
              data("CoderDataEntryPropertyDoesNotExist"));
    // "Name" is read directly, so a class without it refuses.
    const CoderDataReference definitions(f.own.defs());
    // The definitions object has no such property, and for "Name" that is refused. The name below
    // it, which has neither dot nor underscore, gives an empty text instead.
    EXPECT_EQ(refusalKey([&] { definitions.getStringProperty("Name", diag); }),
              data("CoderDataEntryPropertyDoesNotExist"));
    EXPECT_EQ(definitions.getStringProperty("Other", diag), "");
}

// ---- coder groups of a model element type ----

std::vector<std::u16string> allowedNames(velmark::DataModelConnection& conn, const std::string& type) {
    // Reads back what setCoderGroupsForModelElementType wrote: it fetches the configuration of the
    // given type and lists its allowed storage classes by unresolved name, in stored order.
    krdiag::util::diagnostics diag;
    CoderDataReference configuration;
    client().getConfigurationForModelElementType(conn, type, configuration, diag);
    std::vector<std::u16string> names;
    for (const CoderDataReference& r :
         as<std::vector<CoderDataReference>>(configuration.getProperty("AllowableStorageClasses", diag)))
        names.push_back(r.getUnresolvedName());
    return names;
}

TEST(ClientCoderGroups, the_allowed_storage_classes_are_replaced_by_names_or_references) {
    StorageClassFixture f;
    const CoderDataReference other(f.own.defs()->create(u"StorageClass", u"Other"));
    krdiag::util::diagnostics diag;
    // Names are looked up in the dictionary and stored in the order given, "Other" before "SC",
    // although SC was created first.
    client().setCoderGroupsForModelElementType(f.conn, "Outports", std::vector<std::string>{"Other", "SC"}, diag);
    EXPECT_EQ(allowedNames(f.conn, "Outports"), (std::vector<std::u16string>{u"Other", u"SC"}));
    // A list of references is accepted as well as names. The earlier two entries are gone
    // afterwards, so the call replaces the list and does not add to it.
    client().setCoderGroupsForModelElementType(f.conn, "Outports", std::vector<CoderDataReference>{f.sc}, diag);
    EXPECT_EQ(allowedNames(f.conn, "Outports"), std::vector<std::u16string>{u"SC"});
    // An empty list is a valid value and clears the allowed classes; it is not taken as "no
    // change".
    client().setCoderGroupsForModelElementType(f.conn, "Outports", std::vector<std::string>{}, diag);
    EXPECT_TRUE(allowedNames(f.conn, "Outports").empty());
    EXPECT_FALSE(diag.hasAny());
}

TEST(ClientCoderGroups, without_a_template_or_a_dictionary_nothing_is_found_or_written) {
    Dictionary bare;
    // Removes each template but leaves the dictionary in place, so the first connection has
    // definitions without any configuration to find.
    change(bare.model, [&] { bare.defs()->getSoftwareComponentTemplatesMutable().clear(); });
    velmark::DataModelConnection withoutTemplate = bare.connection();
    // Default-constructed, this connection has no dictionary behind it at all.
    velmark::DataModelConnection withoutDictionary;
    for (velmark::DataModelConnection* conn : {&withoutTemplate, &withoutDictionary}) {
        krdiag::util::diagnostics diag;
        // A recognisable entry placed in each output beforehand. If a call cleared or overwrote
        // its output, the sentinel would be missing from the checks below.
        const CoderDataReference sentinel(bare.add<vd::MemorySection>(u"Sentinel"));
        CoderDataReference out = sentinel;
        client().getConfigurationForModelElementType(*conn, "Inports", out, diag);
        EXPECT_EQ(out.getUnresolvedName(), u"Sentinel");
        // With nowhere to write, the call returns quietly; the check at the end of the loop
        // confirms that it leaves no report.
        client().setCoderGroupsForModelElementType(*conn, "Inports", std::vector<std::string>{"X"}, diag);
        std::vector<CoderDataReference> groups{sentinel};
        client().getAllCoderGroupForModelElementType(*conn, "Inports", groups, CoderKinds::IndividualLevel, diag);
        EXPECT_EQ(groups.size(), 1u);
        std::u16string reason;
        // The answer is a plain false here, not a refusal, so a caller needs no special handling
        // for a connection without a dictionary.
        EXPECT_FALSE(client().isUUIDAllowedForModelElementType(
            *conn, CoderKinds::Inports, CoderKinds::ModelElementCategory::StorageClass,
            u"00000000-0000-0000-0000-000000000000", CoderKinds::IndividualLevel, reason));
        EXPECT_FALSE(diag.hasAny());
    }
}

TEST(ClientCoderGroups, a_configuration_is_a_property_of_the_first_template) {
    StorageClassFixture f;
    krdiag::util::diagnostics diag;
    CoderDataReference inports;
    client().getConfigurationForModelElementType(f.conn, "Inports", inports, diag);
    const CoderDataReference firstTemplate(f.own.defs()->getSoftwareComponentTemplates().front());
    // Compares the entries behind both references: the query by type gives the very configuration
    // that the template returns for its property "Inports".
    EXPECT_EQ(
        as<vd::CoderDataEntry>(inports.getCoderDataEntry()),
        as<vd::CoderDataEntry>(as<CoderDataReference>(firstTemplate.getProperty("Inports", diag)).getCoderDataEntry()));
    CoderDataReference none;
    // The type text is used as a property name on the template, so an unknown type is refused with
    // the key of an unknown property.
    EXPECT_EQ(refusalKey([&] { client().getConfigurationForModelElementType(f.conn, "NoSuchType", none, diag); }),
              data("CoderDataEntryPropertyDoesNotExist"));
    // The refusal comes before the output is assigned, so the reference stays null.
    EXPECT_TRUE(none.isNull());
}

}  // namespace
}  // namespace coderdata_test
