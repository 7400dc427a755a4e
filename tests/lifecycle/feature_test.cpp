// The feature map behind feature::getFeature / setFeature, and the eight
// host feature flags the library defines at load time.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "krfeature/KrFeature.hpp"
#include "velmark/coderdata/feature.hpp"
#include "velmark/data/feature.hpp"

namespace {

using velmark::data::feature;

// Sets a feature for the life of the object and puts back the value it found.
class ScopedFeature {
public:
    // setFeature returns the value it replaces, so this one call both writes the new value and
    // captures the old one. For a name outside the map it returns -1 and stores nothing, and the
    // destructor's write is then refused in the same way.
    ScopedFeature(const std::string& name, int value) : m_name(name), m_previous(feature::setFeature(name, value)) {}
    // Runs on every way out of the scope, including the early return of a failed ASSERT. The map
    // outlives the single test, and other tests here compare it with the load-time values 0 and 1,
    // so a value left behind would fail them.
    ~ScopedFeature() { feature::setFeature(m_name, m_previous); }
    // A copy would write the old value back a second time, possibly over a newer value set in
    // between.
    ScopedFeature(const ScopedFeature&) = delete;
    ScopedFeature& operator=(const ScopedFeature&) = delete;

private:
    std::string m_name;
    int m_previous;
};

struct LoadValue {
    const char* name;
    int value;
};

TEST(FeatureMap, holds_the_four_load_time_values) {
    const std::vector<LoadValue> cases = {
        {"CodeGenIntent", 0},
        {"BuiltinMultiInstance", 1},
        {"SDPUI", 0},
        {"KRRTPageSwitchingForExternalParameters", 1},
    };
    // These are the values from load time only as long as every test that writes to the map puts
    // its value back, which is what ScopedFeature is for.
    for (const LoadValue& c : cases) EXPECT_EQ(feature::getFeature(c.name), c.value) << c.name;
}

TEST(FeatureMap, names_outside_the_map_answer_minus_one_and_are_never_added) {
    // Near misses of real names: other case, a trailing blank, a suffix, and the empty name. They
    // show that a name is matched exactly, without trimming or case folding.
    const std::vector<std::string> names = {
        "builtinmultiinstance", "BUILTINMULTIINSTANCE", "BuiltinMultiInstance ", "", "SDPUI2", "sdpui"};
    for (const std::string& name : names) {
        EXPECT_EQ(feature::getFeature(name), -1) << name;
        // The -1 alone does not prove a refusal, since a map that had just added the name could
        // also report -1 as its previous value. The read that follows decides it: an added entry
        // would answer 5.
        EXPECT_EQ(feature::setFeature(name, 5), -1) << name;
        EXPECT_EQ(feature::getFeature(name), -1) << name << " was added by setFeature";
    }
    // The real entries are untouched by the refused writes.
    EXPECT_EQ(feature::getFeature("BuiltinMultiInstance"), 1);
    EXPECT_EQ(feature::getFeature("SDPUI"), 0);
}

TEST(FeatureMap, set_returns_the_previous_value_and_the_new_one_reads_back) {
    const std::vector<std::string> names = {"CodeGenIntent", "BuiltinMultiInstance", "SDPUI",
                                            "KRRTPageSwitchingForExternalParameters"};
    for (const std::string& name : names) {
        const int before = feature::getFeature(name);
        {
            // The entry goes through 7, -3 and -1 before the scope ends, so BuiltinMultiInstance
            // runs 1, 7, -3, -1 and back to 1. The inner writes need no guard of their own,
            // because the destructor restores the value found before the 7.
            ScopedFeature scoped(name, 7);
            EXPECT_EQ(feature::getFeature(name), 7) << name;
            EXPECT_EQ(feature::setFeature(name, -3), 7) << name;
            // A stored -1 reads back as -1, the answer for an absent name too.
            EXPECT_EQ(feature::setFeature(name, -1), -3) << name;
            EXPECT_EQ(feature::getFeature(name), -1) << name;
        }
        // This also shows that an entry holding -1 is still in the map. Were it taken for absent,
        // the destructor's write would be refused and the read would give -1 instead of the
        // earlier value.
        EXPECT_EQ(feature::getFeature(name), before) << name;
    }
}

TEST(FeatureMap, one_entry_changes_alone) {
    // 42 differs from the load-time value of all four entries, so a write that reached a neighbour
    // would show in the reads below.
    ScopedFeature scoped("SDPUI", 42);
    EXPECT_EQ(feature::getFeature("SDPUI"), 42);
    EXPECT_EQ(feature::getFeature("CodeGenIntent"), 0);
    EXPECT_EQ(feature::getFeature("BuiltinMultiInstance"), 1);
    EXPECT_EQ(feature::getFeature("KRRTPageSwitchingForExternalParameters"), 1);
}

struct Flag {
    // Address of the library's global pointer, not a copy of it. The flag is looked up when a test
    // dereferences this, so the table holds good even if it is built before the pointer is set.
    KrFeature* const* pointer;
    const char* name;
    const char* description;
    const char* owner;
    std::int32_t identifier;
    std::int32_t defaultValue;
};

const std::vector<Flag>& flags() {
    // Built on the first call and shared by the three flag tests. References to it stay valid
    // until the program ends.
    static const std::vector<Flag> table = {
        {&KRFEAT_SupportMultiplePackage, "SupportMultiplePackage", "Velmark may load multiple package",
         "Corvenna Coder[SupportMultiplePackage]", 1829153, 1},
        {&KRFEAT_VelmarkInstanceSpecificProperties, "VelmarkInstanceSpecificProperties",
         "Support instance specific properties for datamodeled coder data",
         "Corvenna Coder[VelmarkInstanceSpecificProperties]", 1843860, 0},
        {&KRFEAT_SupportExportedDataAccess, "SupportExportedDataAccess",
         "Data access (function or macro) can support Exported scope", "Corvenna Coder[SupportExportedDataAccess]",
         1854876, 0},
        {&KRFEAT_BKTCodePerspective, "BKTCodePerspective", "Support Code Perspective for BKT model.",
         "Corvenna Coder[BKTCodePerspective]", 1923477, 1},
        {&KRFEAT_BKTVelmark, "BKTVelmark", "Support singleton BKT dictionary", "Corvenna Coder[BKTVelmark]", 1957915,
         1},
        {&KRFEAT_EnableAccessMethodsForDataStores, "EnableAccessMethodsForDataStores",
         "Enable Access Methods mapping on Local Data Stores", "KRCG access methods", 123456, 0},
        {&KRFEAT_EnableReusableSCInMappings, "EnableReusableSCInMappings",
         "Enable Legacy Reusable Storage Class in Individual Mappings", "Code Efficiency", 2408108, 1},
        {&KRFEAT_CodeGenerationProject, "CodeGenerationProject", "Code generation project",
         "Corvenna Project [General]", 2403253, 0},
    };
    return table;
}

TEST(FeatureFlags, each_pointer_names_its_flag_as_defined_at_load) {
    for (const Flag& f : flags()) {
        const KrFeature* flag = *f.pointer;
        // ASSERT, because the lines below dereference the pointer. A null flag ends the whole
        // test, so the flags after it in the table go unchecked.
        ASSERT_NE(flag, nullptr) << f.name;
        EXPECT_EQ(flag->getName(), f.name);
        EXPECT_EQ(flag->getDescription(), f.description) << f.name;
        EXPECT_EQ(flag->getOwner(), f.owner) << f.name;
        EXPECT_EQ(flag->getSourceFile(), "coderdata/feature") << f.name;
        EXPECT_EQ(flag->getIdentifier(), f.identifier) << f.name;
        EXPECT_EQ(flag->getDefaultValue(), f.defaultValue) << f.name;
        // Holds only while nothing has left a flag changed, which is why the next test changes
        // values through a scoped object.
        EXPECT_EQ(flag->getValue(), f.defaultValue) << f.name << " does not start at its default";
    }
}

TEST(FeatureFlags, the_host_service_finds_each_flag_by_name_and_its_changes_show_through_the_pointer) {
    for (const Flag& f : flags()) {
        // Compares addresses: the lookup by name has to give the very object the library's pointer
        // holds, not an equal one.
        EXPECT_EQ(krfeature::findFeature(f.name), *f.pointer) << f.name;
        {
            // The defaults are 0 or 1, so 1 - defaultValue is the other of the two: 1 becomes 0
            // and 0 becomes 1. The value set therefore differs from the default for every flag,
            // and the read after the scope proves it was put back.
            krfeature::ScopedFeatureValue changed(f.name, 1 - f.defaultValue);
            EXPECT_EQ((*f.pointer)->getValue(), 1 - f.defaultValue) << f.name;
        }
        EXPECT_EQ((*f.pointer)->getValue(), f.defaultValue) << f.name;
    }
}

TEST(FeatureFlags, the_eight_flags_are_distinct_objects) {
    // Compares each pair once, with j starting after i, which makes 28 pairs for the eight flags.
    // Two pointers sharing one object would let a change to one flag show up in another.
    for (std::size_t i = 0; i < flags().size(); ++i) {
        for (std::size_t j = i + 1; j < flags().size(); ++j)
            EXPECT_NE(*flags()[i].pointer, *flags()[j].pointer) << flags()[i].name << " / " << flags()[j].name;
    }
}

}  // namespace
