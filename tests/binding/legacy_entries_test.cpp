// Legacy storage classes and legacy memory sections through the class system:
// their property records (made, keyed by name, renamed), the display name
// that cannot be written, comparison and copies. Both classes behave alike,
// so most cases run on each.

#include <functional>
#include <string>
#include <vector>

#include "entry_fixture.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "../velmark/entries_fixture.hpp"

namespace binding_test {
namespace {

// One of the two legacy classes, as the cases need it.
struct LegacyKind {
    const char* cls;        // its class-system class
    const char* metaClass;  // its schema class, for createInto
    // Also the name of the method to call on the definitions; the two kinds live in different
    // collections and so have different create methods.
    const char* createInto;
    const char16_t* kind;  // what findEntry calls it
    const char16_t* name;  // a name for an entry of the kind
    const char* uuid;      // a UUID for a record of such an entry
};
// The two kinds differ in name and UUID because tests that loop over both put their entries into
// the same dictionary.
const LegacyKind kStorageClass{"velmark.data.LegacyStorageClass",
                               "LegacyStorageClass",
                               "createIntoStorageClasses",
                               u"LegacyStorageClass",
                               u"L1",
                               "6ba7b810-9dad-11d1-80b4-00c04fd430c8"};
const LegacyKind kMemorySection{"velmark.data.LegacyMemorySection",
                                "LegacyMemorySection",
                                "createIntoMemorySections",
                                u"LegacyMemorySection",
                                u"L2",
                                "6ba7b810-9dad-11d1-80b4-00c04fd430c9"};
// Tests that loop over this array run the storage class first and the memory section second,
// within one test and one model, so what the first round made is still there in the second.
const LegacyKind kBoth[] = {kStorageClass, kMemorySection};

// The record held under `name` in the entry's LegacyProps; empty when none.
vd::LegacyProperty recordOf(const zyArray_tag& entry, const std::string& name) {
    // Extracts the common base, then tries the storage class and otherwise takes the entry for a
    // memory section. The second cast is not checked, so callers must pass an entry of one of the
    // two legacy classes.
    const vd::CoderDataEntry e = qe::zero::ji::extract<vd::CoderDataEntry>(entry);
    if (const auto sc = qe::zero::handle_cast<vd::LegacyStorageClass>(e); !sc.isNull())
        return sc->getLegacyProps().lookup(name);
    return qe::zero::handle_cast<vd::LegacyMemorySection>(e)->getLegacyProps().lookup(name);
}

// Adds what legacy entries need beyond a name: package, class name and property records. Methods
// are reached through call or env.call, and the results are checked on the environment's side and
// in the model.
class LegacyEntriesTest : public EntryTest {
protected:
    // A legacy entry of the kind with its package and class name.
    zy::ArrayPtr legacy(const LegacyKind& k, const char16_t* name, const char16_t* package = u"P",
                        const char16_t* className = u"C") {
        // The entry is made with its name alone; package and class name are written afterwards as
        // ordinary properties. With the defaults P and C, two entries made under different names
        // agree in both, which the comparison tests build on.
        zy::ArrayPtr e = entry(k.createInto, k.metaClass, name);
        env.set(*e, "Package", *zy::text(package));
        env.set(*e, "ClassName", *zy::text(className));
        return e;
    }
    std::size_t recordCount(const zyArray_tag& entry) {
        // Goes through the LegacyProps property, so the count is the one a caller of the
        // environment would get.
        const zy::ArrayPtr props = env.get(entry, "LegacyProps");
        return qe::zero::ji::extractCollection(*props)->size();
    }
    // The structure that createIntoLegacyProps takes as its values. The name is passed as UTF-8
    // and the value as UTF-16 text, the same way the tests read the two back.
    zy::ArrayPtr record(const char* name, const char16_t* value) {
        return zy::structure({{"Name", zy::utf8(name)}, {"Value", zy::text(value)}});
    }
};

TEST_F(LegacyEntriesTest, CreateIntoLegacyPropsTakesValuesAndAUuidAndKeysTheRecordByName) {
    for (const LegacyKind& k : kBoth) {
        SCOPED_TRACE(k.cls);
        const zy::ArrayPtr e = legacy(k, k.name);
        // Held in variables because the lambdas pass raw pointers from them; the arrays have to
        // live until the last row has run.
        const zy::ArrayPtr values = record("A", u"a"), other = record("B", u"Größe"), uuid = zy::utf8(k.uuid);
        // The rows run on the same entry and add up: with no values the record has an empty name
        // and value, then come "A" and "B". Their names differ, so none blocks the next, and the
        // count afterwards is three.
        const struct {
            const char* shape;
            std::function<zy::ArrayPtr()> create;
            std::string name;
            std::u16string value;
            bool givenUuid;
        } cases[] = {{"self alone", [&] { return call("createIntoLegacyProps", {e.get()}); }, "", u"", false},
                     {"values",
                      [&] {
                          return call("createIntoLegacyProps", {e.get(), values.get()});
                      },
                      "A", u"a", false},
                     {"values and uuid",
                      [&] {
                          return call("createIntoLegacyProps", {e.get(), other.get(), uuid.get()});
                      },
                      "B", u"Größe", true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.shape);
            const zy::ArrayPtr made = c.create();
            EXPECT_EQ(zy::className(*made), "velmark.data.LegacyProperty");
            const vd::LegacyProperty p = qe::zero::ji::extract<vd::LegacyProperty>(*made);
            // The record found under the name in the model is the very one the call returned, so
            // the result is the stored record and not a copy of it.
            EXPECT_EQ(recordOf(*e, c.name).impl(), p.impl()) << "held under its name";
            EXPECT_EQ(zy::readUtf8(*env.get(*made, "Name")), c.name);
            EXPECT_EQ(zy::readUtf16(*env.get(*made, "Value")), c.value);
            // Only the last row passes a UUID. The other identifiers are not known beforehand, so
            // they are not compared.
            if (c.givenUuid) {
                EXPECT_EQ(qe::zero::uuidToString(p->identifier()), k.uuid);
            }
        }
        EXPECT_EQ(recordCount(*e), 3u);
    }
}

TEST_F(LegacyEntriesTest, AUuidAloneNamesTheNewRecord) {
    const zy::ArrayPtr e = legacy(kMemorySection, u"L1");
    // The second input may be values or a UUID, and a text there is taken as the UUID. It is
    // passed as UTF-16 here and as UTF-8 in the test above, so both forms are covered.
    const zy::ArrayPtr made =
        call("createIntoLegacyProps", {e.get(), zy::text(u"6ba7b810-9dad-11d1-80b4-00c04fd430c8").get()});
    EXPECT_EQ(qe::zero::uuidToString(qe::zero::ji::extract<vd::LegacyProperty>(*made)->identifier()),
              "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    // The text went to the identifier, so the name stays empty, as it does when self is passed
    // alone.
    EXPECT_EQ(zy::readUtf8(*env.get(*made, "Name")), "");
}

TEST_F(LegacyEntriesTest, ARefusedCreateIntoLegacyPropsLeavesNothingBehind) {
    for (const LegacyKind& k : kBoth) {
        SCOPED_TRACE(k.cls);
        const zy::ArrayPtr e = legacy(k, k.name);
        // These two records, one with the empty name and one named "A", are what the two
        // uniqueness rows collide with; they also make the expected count two.
        call("createIntoLegacyProps", {e.get()});
        call("createIntoLegacyProps", {e.get(), record("A", u"a").get()});
        const zy::ArrayPtr notUuid = zy::utf8("not-a-uuid"), x = zy::utf8("x"), five = zy::number(5);
        // The structure "B" is valid by itself, so the rows that use it fail because of the other
        // input. "held" has the taken name "A" with a different value, which would show if the
        // existing record were overwritten.
        const zy::ArrayPtr values = record("B", u"b"), held = record("A", u"other");
        const char* const m = "createIntoLegacyProps";
        // Four rows pass an input of the wrong kind and fail with InvalidValue; two pass good
        // input that meets a name already in the entry. In "values then text that is no uuid" the
        // values are usable, so a record made before the UUID was checked would show up in the
        // counts.
        const struct {
            const char* shape;
            std::function<void()> action;
            const char* key;
        } cases[] = {{"text that is no uuid",
                      [&] {
                          env.call(m, {e.get(), notUuid.get()});
                      },
                      "InvalidValue"},
                     {"a number",
                      [&] {
                          env.call(m, {e.get(), five.get()});
                      },
                      "InvalidValue"},
                     {"three inputs, the second no structure",
                      [&] {
                          env.call(m, {e.get(), x.get(), values.get()});
                      },
                      "InvalidValue"},
                     {"values then text that is no uuid",
                      [&] {
                          env.call(m, {e.get(), values.get(), notUuid.get()});
                      },
                      "InvalidValue"},
                     {"the empty name again", [&] { env.call(m, {e.get()}); }, "UniquenessConstraint"},
                     {"a name another record holds",
                      [&] {
                          env.call(m, {e.get(), held.get()});
                      },
                      "UniquenessConstraint"}};
        // The three baselines look at different things: the dump at the dictionary, the element
        // count at the model, and the registry size at the bindings. A record that was created but
        // never attached to the entry could be absent from the dump and still raise the other two.
        const std::u16string before = dump();
        const std::size_t count = elements();
        const std::size_t bound = ozal::BindingRegistry::getInstance().size();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.shape);
            expectKey(c.action, "qe0:messages", c.key);
            EXPECT_EQ(elements(), count) << "no record left in the model";
            EXPECT_EQ(recordCount(*e), 2u);
            // The record "A" must still hold "a"; the last row tried to bring in "other" under the
            // same name.
            EXPECT_EQ(zy::readUtf16(*env.get(*objectOf(recordOf(*e, "A")), "Value")), u"a");
            EXPECT_EQ(dump(), before);
            // A refused call must not leave a binding behind for a record that it gave up.
            EXPECT_EQ(ozal::BindingRegistry::getInstance().size(), bound);
        }
    }
}

TEST_F(LegacyEntriesTest, AddNonInstanceSpecificPropUpdatesTheRecordOfTheNameOrAddsOne) {
    for (const LegacyKind& k : kBoth) {
        SCOPED_TRACE(k.cls);
        const zy::ArrayPtr e = legacy(k, k.name);
        // The record exists before the first call, so that call has to take the update path.
        call("createIntoLegacyProps", {e.get(), record("DataUsage", u"Signal").get()});
        // This handle is kept to tell an update from a replacement: a record that was removed and
        // added again would also give a count of one, but not the same impl().
        const vd::LegacyProperty first = recordOf(*e, "DataUsage");
        // Called with 0 as the last argument, the method gives back an empty list; its effect is
        // seen only in the entry.
        const std::vector<zy::ArrayPtr> none =
            env.call("addNonInstanceSpecificProp",
                     {e.get(), zy::utf8("DataUsage").get(), zy::text(u"SignalOrParameter").get()}, 0);
        EXPECT_TRUE(none.empty()) << "no output";
        EXPECT_EQ(recordCount(*e), 1u);
        EXPECT_EQ(recordOf(*e, "DataUsage").impl(), first.impl()) << "the same record";
        // Read through the handle taken before the call, so the new value was written into the
        // existing record.
        EXPECT_EQ(first->getValue(), u"SignalOrParameter");
        // No record has this name yet, so one is added and the count goes from one to two. The
        // name has non-ASCII letters, and the lookup by its UTF-8 form finds it.
        env.call("addNonInstanceSpecificProp", {e.get(), zy::utf8("Größe").get(), zy::text(u"v").get()}, 0);
        EXPECT_EQ(recordCount(*e), 2u);
        EXPECT_EQ(recordOf(*e, "Größe")->getValue(), u"v");
    }
}

TEST_F(LegacyEntriesTest, AMethodWithAnEmptySelfOrElementInputCallsNothing) {
    for (const LegacyKind& k : kBoth) {
        SCOPED_TRACE(k.cls);
        const zy::ArrayPtr e = legacy(k, k.name);
        // An empty array of the right class passes as an argument of that type but has no object
        // behind it; that is the case these calls must detect.
        const zy::ArrayPtr none = zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern(k.cls)));
        const zy::ArrayPtr noDefs = zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern("velmark.data.C_Definitions")));
        // Valid inputs, so that in the addNonInstanceSpecificProp row the empty self is the only
        // possible cause of the error.
        const zy::ArrayPtr name = zy::utf8("A"), value = zy::text(u"a");
        // The first three rows have an empty self. The last two have a valid self and an empty
        // second argument, the comparand or the target definitions, so both positions are tried.
        const struct {
            const char* what;
            std::function<void()> action;
        } cases[] = {{"createIntoLegacyProps on no entry", [&] { env.call("createIntoLegacyProps", {none.get()}); }},
                     {"addNonInstanceSpecificProp on no entry",
                      [&] {
                          env.call("addNonInstanceSpecificProp", {none.get(), name.get(), value.get()}, 0);
                      }},
                     {"isLegacy on no entry", [&] { env.call("isLegacy", {none.get()}); }},
                     {"isEqual with no comparand",
                      [&] {
                          env.call("isEqual", {e.get(), none.get()});
                      }},
                     {"copyTo no definitions", [&] {
                          env.call("copyTo", {e.get(), noDefs.get()});
                      }}};
        const std::u16string before = dump();
        const std::size_t count = elements();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            expectClass(c.action, "InvalidHandle");
            EXPECT_EQ(elements(), count);
            EXPECT_EQ(dump(), before);
        }
    }
}

TEST_F(LegacyEntriesTest, AProxyRefusesEveryWriteAndEveryNewRecord) {
    const zy::ArrayPtr storageClass = proxyOf(vd::LegacyStorageClass::metaClass());
    // The empty class name is refused like the other values: being a proxy decides, not what is
    // written.
    expectProxyRefuses(
        *storageClass,
        {{"Package", zy::text(u"P")}, {"ClassName", zy::text(u"")}, {"CSCAttributesSchema", zy::text(u"s")}});
    const zy::ArrayPtr memorySection = proxyOf(vd::LegacyMemorySection::metaClass());
    expectProxyRefuses(*memorySection, {{"Package", zy::text(u"P")}, {"ClassName", zy::text(u"C")}});
    const zy::ArrayPtr record = proxyOf(vd::LegacyProperty::metaClass());
    expectProxyRefuses(*record, {{"Name", zy::utf8("A")}, {"Value", zy::text(u"a")}});

    // Taken once the three proxies exist, so that nothing done to make them counts as a change.
    const std::u16string before = dump();
    const std::size_t count = elements();
    // Properties are not the only way in: both methods that can add a record have to refuse a
    // proxy as well, before they create anything in the model.
    for (const zyArray_tag* proxy : {storageClass.get(), memorySection.get()}) {
        velmark_test::expectFramework([&] { env.call("createIntoLegacyProps", {proxy}); }, "CannotModifyProxy");
        velmark_test::expectFramework(
            [&] {
                env.call("addNonInstanceSpecificProp", {proxy, zy::utf8("A").get(), zy::text(u"a").get()}, 0);
            },
            "CannotModifyProxy");
        EXPECT_EQ(elements(), count) << "no record left in the model";
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(LegacyEntriesTest, TheDisplayNameCannotBeWrittenNotEvenToItsValue) {
    for (const LegacyKind& k : kBoth) {
        SCOPED_TRACE(k.cls);
        // The class name differs from the entry's own name, so the check below shows that the
        // display name comes from the class name.
        const zy::ArrayPtr e = legacy(k, k.name, u"P", u"Shown");
        const std::u16string shown = text(*e, "DisplayName");
        EXPECT_EQ(shown, u"Shown");
        const std::u16string before = dump();
        const auto commits = countCommits();
        // The display name is refused for a different text, for the one it already shows and for
        // the empty one. Writing the current value is not treated as a harmless repeat, unlike the
        // Name of a property record, which accepts its own name and does nothing.
        for (const char16_t* value : {u"Other", u"Shown", u""}) {
            velmark_test::expectMessage([&] { env.set(*e, "DisplayName", *zy::text(value)); }, "CorvennaCoderApp:data",
                                        "CannotSetValueForProperty", {u"DisplayName"});
            EXPECT_EQ(text(*e, "DisplayName"), shown);
            EXPECT_EQ(dump(), before);
            EXPECT_EQ(dict.model->transactionDepth(), 0u);
        }
        // Counted from after the entry was set up, so it covers the three refused writes and
        // nothing else.
        EXPECT_EQ(commits->commits, 0);
    }
}

TEST_F(LegacyEntriesTest, TheDisplayNameIsTheClassNameTheBuiltinNameOrTheClassNameWithItsPackage) {
    for (const LegacyKind& k : kBoth) {
        SCOPED_TRACE(k.cls);
        // A new dictionary for each kind, so that entries made in the round before are not among
        // those the display names are formed from.
        Dictionary fresh;
        const zy::ArrayPtr inFresh = objectOf(fresh.defs());
        // Works like legacy, but on the fresh dictionary's definitions instead of the fixture's.
        const auto make = [&](const char16_t* name, const char16_t* package, const char16_t* className) {
            zy::ArrayPtr e = call(
                k.createInto,
                {inFresh.get(), zy::structure({{"MetaClass", zy::utf8(k.metaClass)}, {"Name", zy::text(name)}}).get()});
            env.set(*e, "Package", *zy::text(package));
            env.set(*e, "ClassName", *zy::text(className));
            return e;
        };
        // With this package the display name is the entry's own name, B1, and the class name
        // "Shown" does not appear. It stays so below, with the setting on as well.
        const zy::ArrayPtr builtin = make(u"B1", u"CorvennaBuiltin", u"Shown");
        const zy::ArrayPtr first = make(u"P_Same", u"P", u"Same");
        EXPECT_EQ(text(*builtin, "DisplayName"), u"B1");
        EXPECT_EQ(text(*first, "DisplayName"), u"Same");
        // Now two entries have the class name "Same", from the packages P and Q, and the class
        // name alone no longer tells them apart.
        const zy::ArrayPtr second = make(u"Q_Same", u"Q", u"Same");
        {
            // The object is held for the block, with the setting on. Then the package is added in
            // brackets: "Same (P)" and "Same (Q)".
            const auto on = entries_test::multiplePackages(true);
            EXPECT_EQ(text(*first, "DisplayName"), u"Same (P)");
            EXPECT_EQ(text(*second, "DisplayName"), u"Same (Q)");
            EXPECT_EQ(text(*builtin, "DisplayName"), u"B1");
        }
        // With the setting off the first entry reads "Same" again, although the second is still
        // there, so both entries may show the same text.
        const auto off = entries_test::multiplePackages(false);
        EXPECT_EQ(text(*first, "DisplayName"), u"Same");
    }
}

TEST_F(LegacyEntriesTest, BothClassesAreLegacy) {
    for (const LegacyKind& k : kBoth) {
        SCOPED_TRACE(k.cls);
        const zy::ArrayPtr e = legacy(k, k.name);
        EXPECT_EQ(zy::scalarBool(*call("isLegacy", {e.get()})), true);
        // An object constructed straight in the model, with no package, class name or dictionary
        // entry, is legacy too: the answer depends on the class.
        const zy::ArrayPtr made = env.construct(k.cls, {model.get()});
        EXPECT_EQ(zy::scalarBool(*call("isLegacy", {made.get()})), true);
    }
}

TEST_F(LegacyEntriesTest, LegacyMemorySectionsAreEqualByPackageAndClassName) {
    const zy::ArrayPtr a = legacy(kMemorySection, u"A");
    const zy::ArrayPtr plain = entry("createIntoMemorySections", "MemorySection", u"M");
    // Takes both operands, so that each pair can be compared in both directions.
    const auto equal = [&](const zy::ArrayPtr& x, const zy::ArrayPtr& y) {
        return zy::scalarBool(*call("isEqual", {x.get(), y.get()}));
    };
    // The reference entry has package P and class name C, and a row changes one thing against it.
    // A different name leaves the two equal; a different package or class name does not.
    const struct {
        const char* what;
        const char16_t* name;
        const char16_t* package;
        const char16_t* className;
        bool equal;
    } cases[] = {{"another name", u"B", u"P", u"C", true},
                 {"another package", u"D", u"Q", u"C", false},
                 {"another class name", u"E", u"P", u"X", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const zy::ArrayPtr b = legacy(kMemorySection, c.name, c.package, c.className);
        // The reference entry has no such record, yet the first row still expects equality, so
        // property records play no part in the comparison.
        call("createIntoLegacyProps", {b.get(), record("Only", u"here").get()});
        EXPECT_EQ(equal(a, b), c.equal);
        EXPECT_EQ(equal(b, a), c.equal);
    }
    EXPECT_EQ(equal(a, a), true);
    // Only this order is tried, with the legacy section as self. The other operand is an ordinary
    // memory section, and the answer is false rather than an error.
    EXPECT_EQ(equal(a, plain), false) << "a memory section is another kind";
}

TEST_F(LegacyEntriesTest, LegacyStorageClassesAlsoCompareNameAndSchema) {
    const zy::ArrayPtr a = legacy(kStorageClass, u"A");
    // An entry "A" in a dictionary of its own, so that it may share the name.
    const auto elsewhere = [&](Dictionary& other, const char* metaClass, const char16_t* package,
                               const char16_t* schema) {
        zy::ArrayPtr e = call("createIntoStorageClasses",
                              {objectOf(other.defs()).get(),
                               zy::structure({{"MetaClass", zy::utf8(metaClass)}, {"Name", zy::text(u"A")}}).get()});
        // An ordinary storage class needs only its name here; the package and schema of its row
        // are left empty and not written.
        if (std::string(metaClass) == "StorageClass") return e;
        env.set(*e, "Package", *zy::text(package));
        env.set(*e, "ClassName", *zy::text(u"C"));
        env.set(*e, "CSCAttributesSchema", *zy::text(schema));
        return e;
    };
    // The reference entry never has its schema written, and the first row writes an empty one and
    // is equal to it, so an untouched schema compares as empty. Each of the next rows differs in
    // one point: schema, package, or class.
    const struct {
        const char* what;
        const char* metaClass;
        const char16_t* package;
        const char16_t* schema;
        bool equal;
    } cases[] = {{"same name, package, class and schema", "LegacyStorageClass", u"P", u"", true},
                 {"another schema", "LegacyStorageClass", u"P", u"s", false},
                 {"another package", "LegacyStorageClass", u"Q", u"", false},
                 {"a storage class", "StorageClass", u"", u"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One dictionary per row, because each row makes an entry called "A" again.
        Dictionary other;
        const zy::ArrayPtr b = elsewhere(other, c.metaClass, c.package, c.schema);
        EXPECT_EQ(zy::scalarBool(*call("isEqual", {a.get(), b.get()})), c.equal);
    }
    // Package and class name are the defaults here as well, so the name is the only difference.
    // For legacy memory sections the same difference does not count.
    const zy::ArrayPtr named = legacy(kStorageClass, u"B");
    EXPECT_EQ(zy::scalarBool(*call("isEqual", {a.get(), named.get()})), false) << "another name";
}

TEST_F(LegacyEntriesTest, CopyToAnotherDictionaryAddsACopyOrReusesAnEqualOne) {
    for (const LegacyKind& k : kBoth) {
        SCOPED_TRACE(k.cls);
        const zy::ArrayPtr e = legacy(k, k.name);
        // The record is there to show that a copy brings its property records along; the lookup in
        // the copy further down must find the value "a".
        call("createIntoLegacyProps", {e.get(), record("A", u"a").get()});
        Dictionary other;
        const zy::ArrayPtr copy = expectCopyTo(*e, other, k.cls, k.kind);
        EXPECT_EQ(text(*copy, "ClassName"), u"C");
        EXPECT_EQ(recordOf(*copy, "A")->getValue(), u"a");
        // Counted after the first copy, so a second one that added an entry or a record would
        // raise it.
        const std::size_t count = other.model->elementCount();
        // The same call again finds an equal entry in the target and returns that one, so copying
        // repeatedly does not pile up entries.
        const zy::ArrayPtr again = call("copyTo", {e.get(), objectOf(other.defs()).get()});
        EXPECT_EQ(zy::objectAt(*again, 0), zy::objectAt(*copy, 0)) << "the equal entry there stands for it";
        EXPECT_EQ(other.model->elementCount(), count);
    }
}

TEST_F(LegacyEntriesTest, APropertyRecordIsRenamedUnderItsNewKey) {
    for (const LegacyKind& k : kBoth) {
        SCOPED_TRACE(k.cls);
        const zy::ArrayPtr e = legacy(k, k.name);
        // Keeps the record that will be renamed. The one named "B" is there to occupy a name for
        // the refused rename below.
        const zy::ArrayPtr a = call("createIntoLegacyProps", {e.get(), record("A", u"a").get()});
        call("createIntoLegacyProps", {e.get(), record("B", u"b").get()});

        env.set(*a, "Name", *zy::utf8("Größe"));
        EXPECT_EQ(zy::readUtf8(*env.get(*a, "Name")), "Größe");
        // The entry's lookup has to follow the rename: the new name leads to the same record, and
        // the old one leads to none. A record whose Name changed while it stayed filed under "A"
        // would fail here.
        EXPECT_EQ(recordOf(*e, "Größe").impl(), qe::zero::ji::extract<vd::LegacyProperty>(*a).impl());
        EXPECT_TRUE(recordOf(*e, "A").isNull());
        // "A" is no longer held, so this adds a record instead of changing the renamed one. The
        // three are then the renamed record, "B" and the new "A".
        env.call("addNonInstanceSpecificProp", {e.get(), zy::utf8("A").get(), zy::text(u"new").get()}, 0);
        EXPECT_EQ(recordCount(*e), 3u) << "the old name is free again";

        // Both baselines come after the successful rename, so the two writes that follow must
        // leave the dictionary unchanged and commit nothing.
        const std::u16string before = dump();
        const auto commits = countCommits();
        // Must not be taken for a clash with itself, although the entry does hold a record of this
        // name, namely this one.
        env.set(*a, "Name", *zy::utf8("Größe"));
        EXPECT_EQ(commits->commits, 0) << "its own name: nothing happens";
        // "B" belongs to the other record. The refusal must leave both the Name and the key it is
        // found under as they were, which the next checks confirm one by one.
        velmark_test::expectFramework([&] { env.set(*a, "Name", *zy::utf8("B")); }, "UniquenessConstraint");
        EXPECT_EQ(zy::readUtf8(*env.get(*a, "Name")), "Größe");
        EXPECT_EQ(recordOf(*e, "Größe").impl(), qe::zero::ji::extract<vd::LegacyProperty>(*a).impl());
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(commits->commits, 0);
    }
}

TEST_F(LegacyEntriesTest, ARecordOutsideAnyEntryTakesAnyName) {
    const zy::ArrayPtr e = legacy(kStorageClass, u"L1");
    call("createIntoLegacyProps", {e.get(), record("A", u"a").get()});
    // Constructed in the model without an owning entry. Names have to be unique only within one
    // entry's LegacyProps, so "A" is accepted here although the entry above holds a record of that
    // name.
    const zy::ArrayPtr loose = env.construct("velmark.data.LegacyProperty", {model.get()});
    env.set(*loose, "Name", *zy::utf8("A"));
    env.set(*loose, "Value", *zy::text(u"Prüfung"));
    EXPECT_EQ(zy::readUtf8(*env.get(*loose, "Name")), "A");
    EXPECT_EQ(zy::readUtf16(*env.get(*loose, "Value")), u"Prüfung");
    // The loose record did not join the entry: the count is still one, and the lookup of "A" gives
    // the entry's own record and not this one.
    EXPECT_EQ(recordCount(*e), 1u);
    EXPECT_NE(recordOf(*e, "A").impl(), qe::zero::ji::extract<vd::LegacyProperty>(*loose).impl());
}

}  // namespace
}  // namespace binding_test
