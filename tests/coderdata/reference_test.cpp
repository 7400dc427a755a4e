// The entry reference: null handles, reading by name and type, the legacy
// records, the property lists, writing with its conversions and rollback.

#include <gtest/gtest.h>

#include <boost/uuid/uuid_io.hpp>

#include "coderdata_fixture.hpp"
#include "fl/i18n.hpp"
#include "velmark/coderdata/CoderDataCheckSum.hpp"
#include "velmark/data/LegacyProperty.hpp"

namespace coderdata_test {
namespace {

// Shared by all tests of the file and not cleared between them. Refusals are expected as
// exceptions, so it should stay empty; a report left by one test would also fail a later test that
// checks hasAny().
krdiag::util::diagnostics diag;

// ---- null handles ----

TEST(ReferenceNull, default_and_empty_entry_handles_are_null_and_copies_stay_null) {
    // The two ways to get a null handle: no entry given at all, and an entry handle that is itself
    // empty. Both have to behave alike.
    const CoderDataReference byDefault;
    const CoderDataReference fromEmpty{vd::CoderDataEntry()};
    for (const CoderDataReference& r : {byDefault, fromEmpty}) {
        const CoderDataReference copy = r;
        EXPECT_TRUE(r.isNull());
        EXPECT_TRUE(copy.isNull());
        // The class name and the entry can be asked of a null handle; they answer with the empty
        // text and an empty entry instead of a refusal.
        EXPECT_EQ(r.getCoderDataReferenceClass(), "");
        EXPECT_TRUE(as<vd::CoderDataEntry>(r.getCoderDataEntry()).isNull());
        // The uuid name is recognised, in any case, before the entry is needed, so even a null
        // handle can answer. Any other name, such as "Name" in the next test, is refused.
        EXPECT_EQ(r.getPropertyTypeName("UuId"), "uuid");
        EXPECT_TRUE(r.isTypeUuid("uuid"));
    }
}

// One call per operation that needs an entry. getCoderDataReferenceClass and getCoderDataEntry are
// left out because the test above expects them to answer on null.
TEST(ReferenceNull, every_entry_operation_refuses_a_null_handle) {
    const std::vector<std::function<void(CoderDataReference&)>> operations = {
        [](CoderDataReference& r) { r.getProperty("Name", diag); },
        [](CoderDataReference& r) { r.getStringProperty("Name", diag); },
        [](CoderDataReference& r) { r.hasProperty("Name", diag); },
        [](CoderDataReference& r) { r.setProperty("Name", std::u16string(u"x"), diag); },
        [](CoderDataReference& r) { r.getPropertyTypeName("Name"); },
        [](CoderDataReference& r) { r.isTypeUString("Name"); },
        [](CoderDataReference& r) { r.isTypeStdString("Name"); },
        [](CoderDataReference& r) { r.isTypeEnumeration("Name"); },
        [](CoderDataReference& r) { r.isTypeUuid("Name"); },
        [](CoderDataReference& r) { r.isTypeBoolean("Name"); },
        [](CoderDataReference& r) { r.isTypeSingleAssociation("Name"); },
        [](CoderDataReference& r) { r.isTypeMultiAssociation("Name"); },
        [](CoderDataReference& r) { r.isTypeDerived("Name"); },
        [](CoderDataReference& r) { r.isTypeReadOnly("Name"); },
        [](CoderDataReference& r) { r.getPropertyNames(); },
        [](CoderDataReference& r) { r.getPropertyNamesForClass("velmark.data.StorageClass"); },
        [](CoderDataReference& r) { r.isLegacy(); },
        [](CoderDataReference& r) { r.getUnresolvedName(); },
        [](CoderDataReference& r) { r.getContainerId(); },
    };
    // Both references are made anew in each round, so no operation can depend on what an earlier
    // one left behind. The lambdas have no names, so the printed index tells which one failed.
    for (std::size_t i = 0; i < operations.size(); ++i) {
        CoderDataReference byDefault;
        CoderDataReference fromEmpty{vd::CoderDataEntry()};
        EXPECT_EQ(refusalKey([&] { operations[i](byDefault); }), data("CoderDataEntryIsNull")) << "operation " << i;
        EXPECT_EQ(refusalKey([&] { operations[i](fromEmpty); }), data("CoderDataEntryIsNull")) << "operation " << i;
    }
}

// ---- removed entries ----

// A reference outlives its entry's removal; it then neither reads what the
// removal left nor writes where no dictionary sees it.
TEST(ReferenceRemoved, every_read_and_write_of_a_removed_entry_is_an_invalid_handle) {
    // Removal is stricter than null: the class name and the uuid, which a null handle partly
    // answers, are refused here too. The label identifies the operation in a failure.
    const std::vector<std::pair<const char*, std::function<void(CoderDataReference&)>>> operations = {
        {"getProperty", [](CoderDataReference& r) { r.getProperty("Description", diag); }},
        {"getProperty uuid", [](CoderDataReference& r) { r.getProperty("uuid", diag); }},
        {"getStringProperty", [](CoderDataReference& r) { r.getStringProperty("Description", diag); }},
        {"getStringProperty Name", [](CoderDataReference& r) { r.getStringProperty("Name", diag); }},
        {"hasProperty", [](CoderDataReference& r) { r.hasProperty("Name", diag); }},
        {"setProperty", [](CoderDataReference& r) { r.setProperty("Description", std::u16string(u"x"), diag); }},
        {"rename", [](CoderDataReference& r) { r.setProperty("Name", std::u16string(u"Renamed"), diag); }},
        {"rename by display name",
         [](CoderDataReference& r) { r.setProperty("DisplayName", std::u16string(u"Renamed"), diag); }},
        {"getCoderDataReferenceClass", [](CoderDataReference& r) { r.getCoderDataReferenceClass(); }},
        {"getPropertyTypeName", [](CoderDataReference& r) { r.getPropertyTypeName("Name"); }},
        {"isTypeUString", [](CoderDataReference& r) { r.isTypeUString("Name"); }},
        {"isTypeReadOnly", [](CoderDataReference& r) { r.isTypeReadOnly("Name"); }},
        {"getPropertyNames", [](CoderDataReference& r) { r.getPropertyNames(); }},
        {"getPropertyNamesForClass",
         [](CoderDataReference& r) { r.getPropertyNamesForClass("velmark.data.MemorySection"); }},
        {"isLegacy", [](CoderDataReference& r) { r.isLegacy(); }},
        {"getUnresolvedName", [](CoderDataReference& r) { r.getUnresolvedName(); }},
        {"getContainerId", [](CoderDataReference& r) { r.getContainerId(); }},
        {"checksum",
         [](CoderDataReference& r) { velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(r, diag, false); }},
    };
    Dictionary d;
    d.defs()->init();
    for (const auto& [what, operation] : operations) {
        // The reference has to be taken while the entry still exists. Each round removes its own
        // "Gone", which frees the name for the next round.
        CoderDataReference r(d.add<vd::MemorySection>(u"Gone"));
        // Gives the entry a value that could still be read after the removal, so that a getter
        // returning stale data would be noticed.
        r.setProperty("Description", std::u16string(u"kept"), diag);
        change(d.model, [&] { d.defs()->remove(u"MemorySection", u"Gone"); });
        // Taken after the removal, so that the comparison below shows only what the refused
        // operation itself did.
        const std::u16string before = dump(d);
        EXPECT_EQ(refusalKey([&] { operation(r); }), "Quillon:class:InvalidHandle") << what;
        EXPECT_EQ(dump(d), before) << what;
        // Fetching the entry does not throw; it yields a handle that tests false, which lets a
        // caller find out about the removal without an exception.
        EXPECT_FALSE(as<vd::CoderDataEntry>(r.getCoderDataEntry())) << what;
    }
    EXPECT_FALSE(diag.hasAny());
}

// The target stays alive and the value is the removed one. The three refused writes cover the
// three paths: setting a single reference, appending one, and replacing a whole list.
TEST(ReferenceRemoved, a_removed_entry_given_as_a_value_is_an_invalid_handle) {
    Dictionary d;
    d.defs()->init();
    CoderDataReference sc(d.defs()->create(u"StorageClass", u"SC"));
    CoderDataReference kept(d.add<vd::MemorySection>(u"Kept"));
    // The property gets a valid value first; only then can the final dump show that a refused
    // write neither cleared nor replaced it.
    sc.setProperty("MemorySection", kept, diag);
    CoderDataReference gone(d.add<vd::MemorySection>(u"Gone"));
    // front() needs at least one template, so init() has to run first. Every test here that takes
    // the first template keeps this order.
    CoderDataReference firstTemplate(d.defs()->getSoftwareComponentTemplates().front());
    CoderDataReference inports = as<CoderDataReference>(firstTemplate.getProperty("Inports", diag));
    inports.setProperty("AllowableStorageClasses", std::vector<CoderDataReference>{sc}, diag);
    CoderDataReference goneClass(d.defs()->create(u"StorageClass", u"GoneClass"));
    // Both references were taken before this point, since a removed entry can no longer be looked
    // up by its name.
    change(d.model, [&] {
        d.defs()->remove(u"MemorySection", u"Gone");
        d.defs()->remove(u"StorageClass", u"GoneClass");
    });
    const std::u16string before = dump(d);
    EXPECT_EQ(refusalKey([&] { sc.setProperty("MemorySection", gone, diag); }), "Quillon:class:InvalidHandle");
    EXPECT_EQ(refusalKey([&] { inports.setProperty("AllowableStorageClasses", goneClass, diag); }),
              "Quillon:class:InvalidHandle");
    EXPECT_EQ(refusalKey([&] {
                  // The valid entry stands before the removed one, so the refusal has to cover the
                  // whole list, not only the elements from the bad one on.
                  inports.setProperty("AllowableStorageClasses", std::vector<CoderDataReference>{sc, goneClass}, diag);
              }),
              "Quillon:class:InvalidHandle");
    EXPECT_EQ(dump(d), before);
}

// ---- reading ----

TEST(ReferenceRead, uuid_in_any_case_is_the_identity) {
    Dictionary d;
    const CoderDataReference r(d.add<vd::StorageClass>(u"SC"));
    // Read from the entry directly, not through the reference, so that the property is compared
    // with an independent source.
    const boost::uuids::uuid id = as<vd::CoderDataEntry>(r.getCoderDataEntry())->identifier();
    for (const char* name : {"UUID", "uuid", "Uuid", "uUiD"}) {
        EXPECT_EQ(as<boost::uuids::uuid>(r.getProperty(name, diag)), id) << name;
        EXPECT_EQ(r.getPropertyTypeName(name), "uuid") << name;
        EXPECT_TRUE(r.hasProperty(name, diag)) << name;
        // The uuid is a type of its own, not a text, although it can be read as one below.
        EXPECT_TRUE(r.isTypeUuid(name)) << name;
        EXPECT_FALSE(r.isTypeUString(name)) << name;
    }
    EXPECT_EQ(r.getStringProperty("uuid", diag), boost::uuids::to_string(id));
    // The canonical text form has 32 hexadecimal digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(r.getStringProperty("uuid", diag).size(), 36u);
}

TEST(ReferenceRead, a_missing_property_is_refused_with_its_name_and_the_class) {
    Dictionary d;
    const CoderDataReference r(d.add<vd::MemorySection>(u"MS"));
    // Asking whether a property exists is the way to avoid the refusal: it answers false where the
    // reads below throw.
    EXPECT_FALSE(r.hasProperty("NoSuch", diag));
    // Values, type names and type tests go through the same lookup by name, so they must refuse
    // with the same message. Its arguments are the property and the class name without its
    // namespace.
    const std::vector<std::function<void()>> reads = {
        [&] { r.getProperty("NoSuch", diag); },
        [&] { r.getPropertyTypeName("NoSuch"); },
        [&] { r.isTypeBoolean("NoSuch"); },
        [&] { r.isTypeMultiAssociation("NoSuch"); },
    };
    for (const auto& read : reads)
        velmark_test::expectMessage(read, "CorvennaCoderApp:data", "CoderDataEntryPropertyDoesNotExist",
                                    {u"NoSuch", u"MemorySection"});
    // As text, a name the class does not have reads as the empty text.
    EXPECT_EQ(r.getStringProperty("NoSuch", diag), "");
}

TEST(ReferenceRead, values_come_in_the_type_of_their_property) {
    Dictionary d;
    const vd::MemorySection ms = d.add<vd::MemorySection>(u"MS");
    const CoderDataReference r(ms);
    EXPECT_EQ(as<std::u16string>(r.getProperty("Name", diag)), u"MS");
    EXPECT_FALSE(as<bool>(r.getProperty("isBuiltin", diag)));
    // any_cast demands the exact type stored, so this also fixes the width: an int or a 64-bit
    // value would throw instead of being converted.
    EXPECT_EQ(as<std::uint32_t>(r.getProperty("Alignment", diag)), 0u);
    // Goes up to the owner and back down through its many-valued property; both ends come wrapped
    // as references, not as bare entry handles.
    const CoderDataReference owner = as<CoderDataReference>(r.getProperty("owner", diag));
    EXPECT_EQ(owner.getCoderDataReferenceClass(), "C_Definitions");
    const auto sections = as<std::vector<CoderDataReference>>(owner.getProperty("MemorySections", diag));
    // Has to stop the test on failure, because the next line indexes the first element.
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].getUnresolvedName(), u"MS");
    // An unsigned integer has no text form; many-valued references neither.
    EXPECT_EQ(r.getStringProperty("Alignment", diag), "");
    EXPECT_EQ(owner.getStringProperty("MemorySections", diag), "");
    EXPECT_EQ(r.getStringProperty("isBuiltin", diag), "false");
    // Reading as text finds the name in capitals as well.
    EXPECT_EQ(r.getStringProperty("NAME", diag), "MS");
}

TEST(ReferenceRead, type_names_and_tests_follow_the_schema) {
    Dictionary d;
    const CoderDataReference sc(d.add<vd::StorageClass>(u"SC"));
    struct Case {
        const char* name;
        const char* typeName;
        // The expected answers of the three type tests. All three are false for "isBuiltin" and
        // "DataScope", whose own tests follow after the loop.
        bool ustring, single, multi;
    };
    // Simple types have short names; a reference or an enumeration is named by the full name of
    // the class or enumeration it refers to.
    const Case cases[] = {
        {"Name", "ustring", true, false, false},
        {"isBuiltin", "bool", false, false, false},
        {"MemorySection", "velmark.data.MemorySection", false, true, false},
        {"DataScope", "velmark.data.ScopeEnum", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sc.getPropertyTypeName(c.name), c.typeName) << c.name;
        EXPECT_EQ(sc.isTypeUString(c.name), c.ustring) << c.name;
        EXPECT_EQ(sc.isTypeSingleAssociation(c.name), c.single) << c.name;
        EXPECT_EQ(sc.isTypeMultiAssociation(c.name), c.multi) << c.name;
    }
    EXPECT_TRUE(sc.isTypeEnumeration("DataScope"));
    EXPECT_TRUE(sc.isTypeBoolean("isBuiltin"));
    EXPECT_FALSE(sc.isTypeStdString("Name"));
    // The container serves here because its "context" is a narrow text. "string" and "ustring" are
    // separate types, and a property answers true to only one of the two tests.
    const CoderDataReference container(d.container);
    EXPECT_TRUE(container.isTypeStdString("context"));
    EXPECT_EQ(container.getPropertyTypeName("context"), "string");
    EXPECT_TRUE(container.isTypeMultiAssociation("ReferencedContainers"));
}

// The resolved name belongs to the reference, not to the entry. Copies share it, even one made
// before it was set, whereas a second reference built from the same entry knows nothing of it.
TEST(ReferenceRead, resolved_name_answers_display_name_through_every_copy) {
    Dictionary d;
    CoderDataReference r(d.add<vd::MemorySection>(u"MS"));
    const CoderDataReference copy = r;
    const CoderDataReference separate(as<vd::CoderDataEntry>(r.getCoderDataEntry()));
    EXPECT_EQ(as<std::u16string>(r.getProperty("DisplayName", diag)), u"MS");
    r.setResolvedName(u"MS (dict.krdd)");
    EXPECT_EQ(as<std::u16string>(copy.getProperty("DisplayName", diag)), u"MS (dict.krdd)");
    // Only the display name is replaced; the stored name stays as it was.
    EXPECT_EQ(as<std::u16string>(copy.getProperty("Name", diag)), u"MS");
    EXPECT_EQ(as<std::u16string>(separate.getProperty("DisplayName", diag)), u"MS");
}

TEST(ReferenceRead, resolve_id_drops_only_the_first_bang) {
    // The id is kept beside the entry, so setting and reading it works on a null handle as well.
    CoderDataReference r{vd::CoderDataEntry()};
    // The first bang goes wherever it stands: "a!b" becomes "ab". A second one stays, so
    // "!shared!x" keeps the bang between its two parts.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"!shared!x", u"shared!x"}, {u"plain", u"plain"}, {u"a!b", u"ab"}, {u"", u""}};
    for (const auto& [given, stored] : cases) {
        // Each call replaces the id of the round before; the last case, an empty text, clears it.
        r.setResolveId(given);
        EXPECT_EQ(r.getResolveId(), stored);
    }
}

TEST(ReferenceRead, legacy_records_read_as_texts) {
    Dictionary d;
    // The three texts are the entry's name, its package and its class name. They differ so that
    // the test can tell which one an answer came from.
    const vd::LegacyStorageClass legacy = d.addLegacy<vd::LegacyStorageClass>(u"P_C", u"P", u"C");
    {
        // The record is created and inserted in one transaction. Its name is a narrow text and its
        // value a UTF-16 one, which is why the property reads as "ustring" below.
        qe::zero::Transaction t = d.model->beginTransaction();
        vd::LegacyProperty::Builder builder(d.model);
        builder.doSetName("HeaderFile");
        builder.doSetValue(u"file.h");
        legacy->getLegacyPropsMutable().insert(qe::zero::handle_cast<vd::LegacyProperty>(builder.create()));
        t.commit();
    }
    const CoderDataReference r(legacy);
    EXPECT_TRUE(r.hasProperty("HeaderFile", diag));
    EXPECT_TRUE(r.isTypeUString("HeaderFile"));
    EXPECT_FALSE(r.isTypeStdString("HeaderFile"));
    EXPECT_EQ(r.getPropertyTypeName("HeaderFile"), "ustring");
    EXPECT_EQ(as<std::u16string>(r.getProperty("HeaderFile", diag)), u"file.h");
    EXPECT_EQ(r.getStringProperty("HeaderFile", diag), "file.h");
    EXPECT_TRUE(r.isLegacy());
    // Outside the built-in package a legacy entry is known by its class name.
    EXPECT_EQ(r.getUnresolvedName(), u"C");
    // Inside the built-in package the entry's own name "B" is the answer and the class name "Cb"
    // is ignored.
    EXPECT_EQ(
        CoderDataReference(d.addLegacy<vd::LegacyStorageClass>(u"B", u"CorvennaBuiltin", u"Cb")).getUnresolvedName(),
        u"B");
}

// The list starts with the named class's own properties and goes on with those of its bases, so
// inherited names come last. The properties of the entry root itself are not listed.
TEST(ReferenceRead, property_names_walk_from_the_named_class_up_to_the_entry_root) {
    Dictionary d;
    const CoderDataReference ms(d.add<vd::MemorySection>(u"MS"));
    const std::vector<std::string> all = ms.getPropertyNames();
    const std::vector<std::string> named = ms.getPropertyNamesForClass("velmark.data.CoderDataNamedEntry");
    EXPECT_EQ(named, (std::vector<std::string>{"Name", "isBuiltin", "isFromShippingContainer"}));
    // std::equal with three iterators reads as many elements from the second range as the first
    // one has. A shorter list would be read beyond its start, so the test has to stop here.
    ASSERT_GE(all.size(), named.size());
    // Compared from the back: the three names of the base class have to be the tail of the full
    // list, in the same order.
    EXPECT_TRUE(std::equal(named.rbegin(), named.rend(), all.rbegin()));
    EXPECT_EQ(all, ms.getPropertyNamesForClass("velmark.data.MemorySection"));
    // Starting at the root leaves nothing to list. A class that the entry does not derive from, in
    // the next line, also gives an empty list and not a refusal.
    EXPECT_TRUE(ms.getPropertyNamesForClass("velmark.data.CoderDataEntry").empty());
    EXPECT_TRUE(ms.getPropertyNamesForClass("velmark.data.StorageClass").empty());
}

TEST(ReferenceRead, container_id_is_the_holding_dictionarys_id) {
    Dictionary d;
    {
        qe::zero::Transaction t = d.model->beginTransaction();
        d.container->setID(u"/tmp/dict.krdd");
        t.commit();
    }
    // The entry carries no id text of its own here; the answer is found through the dictionary
    // that holds it.
    const CoderDataReference r(d.add<vd::MemorySection>(u"MS"));
    EXPECT_EQ(r.getContainerId(), u"/tmp/dict.krdd");
}

// ---- writing ----

TEST(ReferenceWrite, name_and_display_name_write_the_name) {
    Dictionary d;
    CoderDataReference r(d.add<vd::MemorySection>(u"MS"));
    r.setProperty("Name", std::u16string(u"A"), diag);
    EXPECT_EQ(as<std::u16string>(r.getProperty("Name", diag)), u"A");
    // "DisplayName" is redirected to the stored name when written. The narrow text shows in
    // addition that it is widened for a UTF-16 property.
    r.setProperty("DisplayName", std::string("B"), diag);
    EXPECT_EQ(as<std::u16string>(r.getProperty("Name", diag)), u"B");
}

TEST(ReferenceWrite, a_refused_write_keeps_the_value_and_propagates) {
    Dictionary d;
    // Occupies the name within the same kind, so that the rename below collides with it.
    d.add<vd::MemorySection>(u"Taken");
    CoderDataReference r(d.add<vd::MemorySection>(u"MS"));
    EXPECT_TRUE(refusalKey([&] { r.setProperty("Name", std::u16string(u"Taken"), diag); }).has_value());
    EXPECT_EQ(as<std::u16string>(r.getProperty("Name", diag)), u"MS");
    // The property is looked up before the value matters, so an unknown name gives the same
    // message as when reading.
    EXPECT_EQ(refusalKey([&] { r.setProperty("NoSuch", true, diag); }), data("CoderDataEntryPropertyDoesNotExist"));
    // The identity can be read under this name but not written. The refusal comes from the model's
    // own catalog, not from that of the data messages.
    EXPECT_EQ(refusalKey([&] { r.setProperty("uuid", boost::uuids::uuid{}, diag); }),
              "qe0:messages:CannotSetReadOnlyProperty");
    EXPECT_FALSE(diag.hasAny());
}

TEST(ReferenceWrite, unsigned_integers_take_doubles_truncated_and_refuse_other_values) {
    Dictionary d;
    CoderDataReference r(d.add<vd::MemorySection>(u"MS"));
    // The fraction is cut off, not rounded: 16.9 is stored as 16, not 17.
    r.setProperty("Alignment", 16.9, diag);
    EXPECT_EQ(as<std::uint32_t>(r.getProperty("Alignment", diag)), 16u);
    r.setProperty("Alignment", std::uint32_t(8), diag);
    EXPECT_EQ(as<std::uint32_t>(r.getProperty("Alignment", diag)), 8u);
    // Expected as boost::bad_any_cast and not as a message exception, so refusalKey could not
    // catch it.
    EXPECT_THROW(r.setProperty("Alignment", std::string("16"), diag), boost::bad_any_cast);
    // A double that no 64-bit integer can hold is refused instead of converted.
    for (double bad : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(refusalKey([&] { r.setProperty("Alignment", bad, diag); }), "qe0:messages:InvalidValue");
    EXPECT_EQ(as<std::uint32_t>(r.getProperty("Alignment", diag)), 8u);
    // Truncation toward zero must leave a value of the property's width, not wrap around.
    r.setProperty("Size", 4294967295.9, diag);
    // 4294967295.9 lies above the largest 32-bit value, 4294967295, but becomes exactly that value
    // once the fraction is cut. The limit therefore applies to the truncated number.
    EXPECT_EQ(as<std::uint32_t>(r.getProperty("Size", diag)), 4294967295u);
    // The same at the lower end: -0.5 is negative, yet truncates to 0 and is accepted.
    r.setProperty("Size", -0.5, diag);
    EXPECT_EQ(as<std::uint32_t>(r.getProperty("Size", diag)), 0u);
    const std::u16string saved = dump(d);
    // -1.0 and 4294967296.0 are the first whole numbers outside the range on either side. 1e12
    // would fit into 64 bits, so a check of that width alone would let it wrap around.
    for (double bad : {-1.0, -2.5, 4294967296.0, 1e12})
        EXPECT_EQ(refusalKey([&] { r.setProperty("Size", bad, diag); }), "qe0:messages:InvalidValue") << bad;
    EXPECT_EQ(dump(d), saved);
}

// A value of a kind that the property cannot hold is refused and writes
// nothing, instead of writing an empty value or silently nothing.
TEST(ReferenceWrite, values_of_another_kind_are_refused_and_leave_the_dictionary_unchanged) {
    Dictionary d;
    d.defs()->init();
    const vd::MemorySection section = d.add<vd::MemorySection>(u"MS");
    // Both properties start with values that a careless conversion would change: an empty text
    // would wipe the statement, and "false" or 0.0 would turn the flag off.
    section->setPreStatement(u"#pragma a");
    section->setIsBuiltin(true);
    CoderDataReference ms(section);
    CoderDataReference sc(d.defs()->create(u"StorageClass", u"SC"));
    sc.setProperty("MemorySection", ms, diag);
    CoderDataReference firstTemplate(d.defs()->getSoftwareComponentTemplates().front());
    CoderDataReference inports = as<CoderDataReference>(firstTemplate.getProperty("Inports", diag));
    inports.setProperty("AllowableStorageClasses", std::vector<CoderDataReference>{sc}, diag);
    struct Case {
        // A pointer, so that the cases act on the references above without copying them.
        CoderDataReference* target;
        const char* property;
        // Holds the exact type written in the table; the refusal depends on that type, not on
        // whether the value could be converted.
        boost::any value;
    };
    const Case cases[] = {
        {&ms, "PreStatement", true},
        {&ms, "PreStatement", 3.0},
        {&ms, "isBuiltin", std::string("false")},
        {&ms, "isBuiltin", 0.0},
        {&sc, "MemorySection", std::string("MS")},
        {&sc, "MemorySection", true},
        {&inports, "AllowableStorageClasses", std::string("SC")},
        {&inports, "AllowableStorageClasses", true},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so that a write that slips through is blamed on its own
        // property and not on the cases after it.
        const std::u16string saved = dump(d);
        EXPECT_EQ(refusalKey([&] { c.target->setProperty(c.property, c.value, diag); }),
                  "qe0:messages:CannotCastIncompatibleTypes")
            << c.property << " " << c.value.type().name();
        EXPECT_EQ(dump(d), saved) << c.property;
    }
    EXPECT_EQ(as<std::u16string>(ms.getProperty("PreStatement", diag)), u"#pragma a");
    EXPECT_FALSE(diag.hasAny());
}

// A text that has no form in the property's width is refused by the
// catalog, not by a bare conversion error.
TEST(ReferenceWrite, texts_without_a_form_in_the_propertys_width_are_refused) {
    Dictionary d;
    CoderDataReference ms(d.add<vd::MemorySection>(u"MS"));
    // The container is needed for the opposite direction: its "context" is a narrow text, so a
    // UTF-16 value has to be converted to be stored there.
    CoderDataReference container(d.container);
    const std::u16string saved = dump(d);
    // The byte C3 opens a two-byte UTF-8 sequence, but a space follows instead of a continuation
    // byte, so the text has no UTF-16 form.
    EXPECT_EQ(refusalKey([&] { ms.setProperty("Comment", std::string("/* \xC3 */"), diag); }),
              "qe0:messages:InvalidValue");
    // D800 is the first half of a surrogate pair. Standing alone it is no character and cannot be
    // encoded as UTF-8.
    EXPECT_EQ(refusalKey([&] { container.setProperty("context", std::u16string(1, char16_t{0xD800}), diag); }),
              "qe0:messages:InvalidValue");
    EXPECT_EQ(dump(d), saved);
}

TEST(ReferenceWrite, booleans_take_only_bools) {
    Dictionary d;
    CoderDataReference r(d.add<vd::MemorySection>(u"MS"));
    // Set to true first, so that a text "false" taken as a boolean would show as a change at the
    // end.
    r.setProperty("isBuiltin", true, diag);
    EXPECT_TRUE(as<bool>(r.getProperty("isBuiltin", diag)));
    // Texts are the client's to read: here a text is refused and writes nothing.
    EXPECT_EQ(refusalKey([&] { r.setProperty("isBuiltin", std::string("false"), diag); }),
              "qe0:messages:CannotCastIncompatibleTypes");
    EXPECT_TRUE(as<bool>(r.getProperty("isBuiltin", diag)));
}

TEST(ReferenceWrite, enumerations_take_literal_names_and_refuse_others) {
    Dictionary d;
    CoderDataReference ms(d.add<vd::MemorySection>(u"MS"));
    // The literal may come in either width, but reading always gives it back as a narrow text, as
    // the casts show.
    ms.setProperty("StatementsSurround", std::string("AllVariables"), diag);
    EXPECT_EQ(as<std::string>(ms.getProperty("StatementsSurround", diag)), "AllVariables");
    ms.setProperty("StatementsSurround", std::u16string(u"EachVariable"), diag);
    EXPECT_EQ(as<std::string>(ms.getProperty("StatementsSurround", diag)), "EachVariable");
    EXPECT_EQ(ms.getStringProperty("StatementsSurround", diag), "EachVariable");
    // Literals are compared with their case. A text that matches none is an unknown literal; a
    // value that is no text at all, like the bool below, is refused as invalid instead.
    EXPECT_EQ(refusalKey([&] { ms.setProperty("StatementsSurround", std::string("eachvariable"), diag); }),
              data("UnknownEnumLiteral"));
    EXPECT_EQ(refusalKey([&] { ms.setProperty("StatementsSurround", true, diag); }), "qe0:messages:InvalidValue");
    EXPECT_EQ(as<std::string>(ms.getProperty("StatementsSurround", diag)), "EachVariable");
}

// A value refused by an enumeration or an integer property is shown with
// the property, and an enumeration's text with the enumeration.
TEST(ReferenceWrite, a_refused_text_or_number_names_the_property_and_the_value) {
    Dictionary d;
    d.defs()->init();
    CoderDataReference sc(d.defs()->create(u"StorageClass", u"SC"));
    CoderDataReference ms(d.add<vd::MemorySection>(u"MS"));
    const std::u16string before = dump(d);
    // The last two fields are message arguments: the refused text, and the full name of the
    // enumeration. The property name is added as the third in the check below.
    struct EnumCase {
        CoderDataReference* target;
        const char* property;
        boost::any value;
        std::u16string text;
        std::u16string enumeration;
    };
    const EnumCase enumCases[] = {
        {&sc, "DataScope", std::string("Sideways"), u"Sideways", u"velmark.data.ScopeEnum"},
        {&ms, "StatementsSurround", std::u16string(u"eachvariable"), u"eachvariable",
         u"velmark.data.StatementsSurroundEnum"},
    };
    for (const EnumCase& c : enumCases)
        velmark_test::expectMessage([&] { c.target->setProperty(c.property, c.value, diag); }, "CorvennaCoderApp:data",
                                    "UnknownEnumLiteral", {c.text, c.enumeration, fl::i18n::to_ustring(c.property)});
    // The last field is how the refused value appears in the message: a text of either width in
    // quotes, anything else by a general phrase.
    struct NumberCase {
        const char* property;
        boost::any value;
        const char* shown;
    };
    const NumberCase numberCases[] = {
        {"Alignment", std::string("16"), "'16'"},
        {"Size", std::u16string(u"eight"), "'eight'"},
        {"Size", true, "a value of another kind"},
    };
    for (const NumberCase& c : numberCases) {
        // Written out by hand because the full wording of a boost::bad_any_cast is checked.
        // Catching by reference keeps the thrown object's own what().
        try {
            ms.setProperty(c.property, c.value, diag);
            // Reached only if the write was accepted; without it such a case would pass unnoticed.
            ADD_FAILURE() << c.property << " took " << c.shown;
        } catch (const boost::bad_any_cast& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("The property '") + c.property + "' takes a number, not " + c.shown + ".");
        }
    }
    EXPECT_EQ(dump(d), before);
    EXPECT_FALSE(diag.hasAny());
}

TEST(ReferenceWrite, single_references_take_a_reference_and_clear_on_an_empty_one) {
    Dictionary d;
    const vd::MemorySection ms = d.add<vd::MemorySection>(u"MS");
    CoderDataReference sc(d.add<vd::StorageClass>(u"SC"));
    sc.setProperty("MemorySection", CoderDataReference(ms), diag);
    // Reading gives a new reference to the target, so the check goes by its name and not by
    // comparing handles.
    EXPECT_EQ(as<CoderDataReference>(sc.getProperty("MemorySection", diag)).getUnresolvedName(), u"MS");
    // A text is refused (the client turns names into references).
    EXPECT_EQ(refusalKey([&] { sc.setProperty("MemorySection", std::string("None"), diag); }),
              "qe0:messages:CannotCastIncompatibleTypes");
    // Even "None" is not taken as a request to clear: the old target is still set.
    EXPECT_EQ(as<CoderDataReference>(sc.getProperty("MemorySection", diag)).getUnresolvedName(), u"MS");
    // A null reference is the way to clear the property. Reading it afterwards yields a null
    // reference again, not an empty any.
    sc.setProperty("MemorySection", CoderDataReference(), diag);
    EXPECT_TRUE(as<CoderDataReference>(sc.getProperty("MemorySection", diag)).isNull());
}

TEST(ReferenceWrite, many_references_append_one_and_replace_by_a_list) {
    Dictionary d;
    d.defs()->init();
    const vd::CoderDataEntry a = d.defs()->create(u"StorageClass", u"A");
    const vd::CoderDataEntry b = d.defs()->create(u"StorageClass", u"B");
    CoderDataReference firstTemplate(d.defs()->getSoftwareComponentTemplates().front());
    CoderDataReference configuration = as<CoderDataReference>(firstTemplate.getProperty("Inports", diag));
    // Reads the property afresh on each call, so the checks below see the stored state and its
    // order.
    const auto names = [&] {
        std::vector<std::u16string> result;
        // as() returns the vector by value, so the loop keeps it alive although the boost::any it
        // was taken from is already gone.
        for (const CoderDataReference& r :
             as<std::vector<CoderDataReference>>(configuration.getProperty("AllowableStorageClasses", diag)))
            result.push_back(r.getUnresolvedName());
        return result;
    };
    configuration.setProperty("AllowableStorageClasses", std::vector<CoderDataReference>{CoderDataReference(b)}, diag);
    EXPECT_EQ(names(), std::vector<std::u16string>{u"B"});
    // A single reference is added at the end: the result is B, A, in the order of writing and not
    // sorted by name.
    configuration.setProperty("AllowableStorageClasses", CoderDataReference(a), diag);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"B", u"A"}));
    // A list replaces what was there: A disappears because the new list names only B. The refused
    // text after it must not bring A back.
    configuration.setProperty("AllowableStorageClasses", std::vector<CoderDataReference>{CoderDataReference(b)}, diag);
    EXPECT_EQ(refusalKey([&] { configuration.setProperty("AllowableStorageClasses", std::string("A"), diag); }),
              "qe0:messages:CannotCastIncompatibleTypes");
    EXPECT_EQ(names(), std::vector<std::u16string>{u"B"});
}

TEST(ReferenceRead, a_type_without_conversion_is_refused_without_a_value) {
    Dictionary d;
    CoderDataReference container(d.container);
    // The property exists, so this is not the message for a missing one; its type has no form as a
    // boost::any, in either direction.
    EXPECT_EQ(refusalKey([&] { container.getProperty("DisplayNameCache", diag); }),
              data("QueryInterfaceInternalError"));
    EXPECT_EQ(refusalKey([&] { container.setProperty("DisplayNameCache", std::string("x"), diag); }),
              data("QueryInterfaceInternalError"));
    // Asking for the type name is not refused. An empty answer is how a caller can recognise such
    // a property before reading it.
    EXPECT_EQ(container.getPropertyTypeName("DisplayNameCache"), "");
}

TEST(ReferenceRead, imported_scope_hides_definition_file_and_memory_section) {
    Dictionary d;
    d.defs()->init();
    CoderDataReference sc(d.defs()->create(u"StorageClass", u"SC"));
    // The scope and the file belong to the nested single-instance part, which is reached as a
    // reference of its own; the storage class itself is only the way there.
    CoderDataReference single = as<CoderDataReference>(sc.getProperty("ComponentSingleInstance", diag));
    // Stored once, before the loop. Only the scope changes afterwards, so a different answer can
    // come from the scope alone.
    single.setProperty("DefinitionFile", std::u16string(u"defs.c"), diag);
    const std::pair<std::string, std::string> cases[] = {{"Exported", "defs.c"}, {"Imported", "---"}};
    for (const auto& [scope, shown] : cases) {
        single.setProperty("Scope", scope, diag);
        // "---" is only what the text form shows for an imported scope; the write above it touched
        // nothing but "Scope".
        EXPECT_EQ(single.getStringProperty("DefinitionFile", diag), shown) << scope;
    }
}

}  // namespace
}  // namespace coderdata_test
