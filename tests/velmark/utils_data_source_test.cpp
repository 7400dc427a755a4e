// The data-source text that entries show, by container context, built-in flag and kind.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entries_fixture.hpp"
#include "krsv/messages.hpp"
#include "velmark/data/DataSources.hpp"
#include "velmark/data/Utils.hpp"

namespace {

using namespace entries_test;

enum class Kind { Storage, LegacyStorage, Memory, LegacyMemory, Function };

// One dictionary of a given context and ID holding one entry of each kind,
// built-in or not.
struct SourcedDictionary : Dictionary {
    SourcedDictionary(const std::string& context, const std::u16string& id, bool builtin) {
        container->setContext(context);
        container->setID(id);
        storage = add<vd::StorageClass>(u"SC", builtin);
        function = add<vd::FunctionClass>(u"FC", builtin);
        memory = add<vd::MemorySection>(u"MS", builtin);
        legacyStorage = addLegacy<vd::LegacyStorageClass>(u"LSC", u"StoragePkg");
        legacyStorage->setIsBuiltin(builtin);
        legacyMemory = addLegacy<vd::LegacyMemorySection>(u"LMS", u"MemoryPkg");
        legacyMemory->setIsBuiltin(builtin);
    }
    vd::CoderDataNamedEntry of(Kind kind) const {
        switch (kind) {
            case Kind::Storage: return storage;
            case Kind::LegacyStorage: return legacyStorage;
            case Kind::Memory: return memory;
            case Kind::LegacyMemory: return legacyMemory;
            case Kind::Function: return function;
        }
        return {};
    }
    vd::StorageClass storage;
    vd::FunctionClass function;
    vd::MemorySection memory;
    vd::LegacyStorageClass legacyStorage;
    vd::LegacyMemorySection legacyMemory;
};

// The registry knows the data sources of the two registered kinds of dictionary.
class DataSourceTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        vd::ModelRegistry& registry = *vd::ModelRegistry::getInstance();
        registry.addDataSource(new vd::KrddInterface);
        registry.addDataSource(new vd::BuiltinInterface);
    }
};

struct SourceCase {
    const char* context;
    std::u16string id;
    bool builtin;
    Kind kind;
    std::u16string expected;
};

TEST_F(DataSourceTextTest, text_follows_context_builtin_flag_and_kind) {
    const std::u16string builtinText = krsvGetMessageFromMessageIDAsUString("CorvennaCoderApp:core:BuiltinSource");
    ASSERT_FALSE(builtinText.empty());
    const std::vector<SourceCase> cases = {
        // A context without data source shows nothing, whatever the entry.
        {"none", u"/a/b.krdd", false, Kind::Storage, u""},
        {"none", u"/a/b.krdd", false, Kind::LegacyStorage, u""},
        {"none", u"!Shipped", true, Kind::LegacyStorage, u""},
        {"", u"/a/b.krdd", false, Kind::Function, u""},
        // Entries of a dictionary show the dictionary's ID through its source.
        {"dictionary", u"/a/b.krdd", false, Kind::Storage, u"/a/b.krdd"},
        {"dictionary", u"/a/b.krdd", false, Kind::Memory, u"/a/b.krdd"},
        {"dictionary", u"/a/b.krdd", false, Kind::Function, u"/a/b.krdd"},
        // Non-built-in legacy entries show their package in every context.
        {"dictionary", u"/a/b.krdd", false, Kind::LegacyStorage, u"StoragePkg"},
        {"dictionary", u"/a/b.krdd", false, Kind::LegacyMemory, u"MemoryPkg"},
        {"shipping_dictionary", u"!Shipped", false, Kind::LegacyStorage, u"StoragePkg"},
        {"model", u"m", false, Kind::LegacyStorage, u"StoragePkg"},
        // Built-in entries of a shipping dictionary registered as "!" + name.
        {"shipping_dictionary", u"!Shipped", true, Kind::LegacyStorage, builtinText},
        {"shipping_dictionary", u"!Shipped", true, Kind::LegacyMemory, u"MemoryPkg"},
        {"shipping_dictionary", u"!Shipped", true, Kind::Storage, u"Shipped"},
        {"shipping_dictionary", u"!Shipped", true, Kind::Function, u"Shipped"},
        // A built-in entry of a dictionary whose ID has no "!" keeps the whole text.
        {"dictionary", u"/a/b.krdd", true, Kind::Storage, u"/a/b.krdd"},
        // A context without a registered source gives no registry text.
        {"model", u"m", false, Kind::Storage, u""},
    };
    for (const SourceCase& c : cases) {
        SourcedDictionary d(c.context, c.id, c.builtin);
        EXPECT_EQ(vd::getDataSourceText(d.container, d.of(c.kind)), c.expected)
            << c.context << " builtin=" << c.builtin << " kind=" << static_cast<int>(c.kind);
        EXPECT_EQ(vd::getDataSourceOfDefinitions(d.defs(), d.of(c.kind)), c.expected);
    }
}

TEST_F(DataSourceTextTest, definitions_without_container_give_the_empty_text) {
    qe::zero::Model model = qe::zero::Model::create();
    const vd::C_Definitions loose = vd::C_Definitions::create(model);
    const vd::StorageClass entry = vd::StorageClass::create(model);
    EXPECT_EQ(vd::getDataSourceOfDefinitions(loose, entry), u"");
}

}  // namespace
