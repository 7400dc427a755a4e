// The cut step (removal of the cut entries, with the shipping-dictionary
// guard) and the non-legacy content test.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entries_fixture.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/TimerService.hpp"
#include "velmark/data/Utils.hpp"

namespace {

using namespace entries_test;

enum class Kind { Storage, LegacyStorage, LegacyMemory, Memory, Function, Runtime, Timer, Template };

// One dictionary holding an entry of every kind, each named "N".
struct EveryKind : Dictionary {
    explicit EveryKind(bool shipping) {
        if (shipping) container->setContext("shipping_dictionary");
        storage = add<vd::StorageClass>(u"N");
        legacyStorage = addLegacy<vd::LegacyStorageClass>(u"L", u"Pkg");
        legacyMemory = addLegacy<vd::LegacyMemorySection>(u"L", u"Pkg");
        memory = add<vd::MemorySection>(u"N");
        function = add<vd::FunctionClass>(u"N");
        componentTemplate = add<vd::SoftwareComponentTemplate>(u"N");
        runtime = named<vd::RuntimeEnvironment>(u"N");
        container->setRTEDefinition(runtime);
        timer = named<vd::TimerService>(u"N");
        runtime->getTimerServicesMutable().add(timer);
    }
    template <class T>
    T named(const std::u16string& name) {
        typename T::Builder builder(model);
        builder.doSetName(name);
        return qe::zero::handle_cast<T>(builder.create());
    }
    vd::CoderDataNamedEntry of(Kind kind) const {
        switch (kind) {
            case Kind::Storage: return storage;
            case Kind::LegacyStorage: return legacyStorage;
            case Kind::LegacyMemory: return legacyMemory;
            case Kind::Memory: return memory;
            case Kind::Function: return function;
            case Kind::Runtime: return runtime;
            case Kind::Timer: return timer;
            case Kind::Template: return componentTemplate;
        }
        return {};
    }
    // Whether the entry is still where it was placed.
    bool holds(Kind kind) const {
        const vd::CoderDataNamedEntry entry = of(kind);
        if (!entry) return false;
        switch (kind) {
            case Kind::Runtime: return container->getRTEDefinition() == runtime;
            case Kind::Timer: return runtime && runtime->getTimerServices().contains(timer);
            case Kind::Template: return defs()->getSoftwareComponentTemplates().contains(componentTemplate);
            default: return static_cast<bool>(defs()->findEntry(kindName(kind), entry->getName()));
        }
    }
    static std::u16string kindName(Kind kind) {
        switch (kind) {
            case Kind::Storage: return u"StorageClass";
            case Kind::LegacyStorage: return u"LegacyStorageClass";
            case Kind::LegacyMemory: return u"LegacyMemorySection";
            case Kind::Memory: return u"MemorySection";
            default: return u"FunctionClass";
        }
    }
    vd::StorageClass storage;
    vd::LegacyStorageClass legacyStorage;
    vd::LegacyMemorySection legacyMemory;
    vd::MemorySection memory;
    vd::FunctionClass function;
    vd::SoftwareComponentTemplate componentTemplate;
    vd::RuntimeEnvironment runtime;
    vd::TimerService timer;
};

struct CutCase {
    Kind kind;
    bool shipping;
    std::optional<Refusal> refusal;
    bool removed;
};

TEST(RemoveCutEntriesTest, each_kind_is_removed_or_refused_by_its_row) {
    const std::optional<Refusal> guarded = data("CannotDeleteLegacyCoderData");
    const std::vector<CutCase> cases = {
        {Kind::Storage, false, std::nullopt, true},      {Kind::LegacyStorage, false, std::nullopt, true},
        {Kind::LegacyMemory, false, std::nullopt, true}, {Kind::Memory, false, std::nullopt, true},
        {Kind::Function, false, std::nullopt, true},     {Kind::Runtime, false, std::nullopt, true},
        {Kind::Timer, false, std::nullopt, true},        {Kind::Template, false, std::nullopt, false},
        {Kind::Storage, true, guarded, false},           {Kind::LegacyStorage, true, guarded, false},
        {Kind::LegacyMemory, true, guarded, false},      {Kind::Memory, true, std::nullopt, true},
        {Kind::Function, true, std::nullopt, true},      {Kind::Runtime, true, std::nullopt, true},
        {Kind::Timer, true, std::nullopt, true},         {Kind::Template, true, std::nullopt, false},
    };
    for (const CutCase& c : cases) {
        EveryKind d(c.shipping);
        const std::optional<Refusal> refusal = refusalOf([&] { vd::removeCutEntries({d.of(c.kind)}); });
        EXPECT_EQ(refusal, c.refusal) << "kind " << static_cast<int>(c.kind) << " shipping " << c.shipping;
        EXPECT_EQ(d.holds(c.kind), !c.removed) << "kind " << static_cast<int>(c.kind) << " shipping " << c.shipping;
    }
}

TEST(RemoveCutEntriesTest, first_refusal_ends_the_walk_leaving_earlier_removals) {
    EveryKind d(true);
    const std::optional<Refusal> refusal = refusalOf([&] { vd::removeCutEntries({d.memory, d.storage, d.function}); });
    EXPECT_EQ(refusal, data("CannotDeleteLegacyCoderData"));
    EXPECT_FALSE(d.holds(Kind::Memory));
    EXPECT_TRUE(d.holds(Kind::Storage));
    EXPECT_TRUE(d.holds(Kind::Function));
}

TEST(RemoveCutEntriesTest, timer_is_removed_from_the_container_of_its_runtime_environment_only) {
    EveryKind d(false);
    const vd::TimerService other = d.named<vd::TimerService>(u"Other");
    d.runtime->getTimerServicesMutable().add(other);
    vd::removeCutEntries({d.timer});
    EXPECT_FALSE(d.holds(Kind::Timer));
    EXPECT_TRUE(d.runtime->getTimerServices().contains(other));
    EXPECT_TRUE(d.holds(Kind::Runtime));
}

TEST(RemoveCutEntriesTest, entries_outside_any_dictionary_and_empty_handles_are_passed_over) {
    qe::zero::Model model = qe::zero::Model::create();
    const vd::StorageClass loose = vd::StorageClass::create(model);
    const vd::TimerService looseTimer = vd::TimerService::create(model);
    EveryKind d(false);
    EXPECT_NO_THROW(vd::removeCutEntries({vd::CoderDataNamedEntry(), loose, looseTimer, d.function}));
    EXPECT_TRUE(static_cast<bool>(loose));
    EXPECT_FALSE(d.holds(Kind::Function));
}

TEST(CheckDeletableTest, only_definitions_of_a_shipping_dictionary_are_refused) {
    EveryKind shipping(true);
    EveryKind plain(false);
    qe::zero::Model model = qe::zero::Model::create();
    const vd::C_Definitions loose = vd::C_Definitions::create(model);
    EXPECT_EQ(refusalOf([&] { vd::checkDeletable(shipping.defs()); }), data("CannotDeleteLegacyCoderData"));
    EXPECT_EQ(refusalOf([&] { vd::checkDeletable(plain.defs()); }), std::nullopt);
    EXPECT_EQ(refusalOf([&] { vd::checkDeletable(loose); }), std::nullopt);
    EXPECT_TRUE(shipping.holds(Kind::Storage));
}

TEST(HasNonLegacyCoderDataTest, only_non_legacy_storage_memory_or_any_function_class_counts) {
    struct Case {
        const char* label;
        std::function<void(Dictionary&)> fill;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"empty", [](Dictionary&) {}, false},
        {"legacy and templates only",
         [](Dictionary& d) {
             d.addLegacy<vd::LegacyStorageClass>(u"L", u"Pkg");
             d.addLegacy<vd::LegacyMemorySection>(u"L", u"Pkg");
             d.add<vd::SoftwareComponentTemplate>(u"T");
         },
         false},
        {"a storage class", [](Dictionary& d) { d.add<vd::StorageClass>(u"S"); }, true},
        {"a memory section behind legacy ones",
         [](Dictionary& d) {
             d.addLegacy<vd::LegacyMemorySection>(u"L", u"Pkg");
             d.add<vd::MemorySection>(u"M");
         },
         true},
        {"a function class", [](Dictionary& d) { d.add<vd::FunctionClass>(u"F"); }, true},
    };
    for (const Case& c : cases) {
        Dictionary d;
        c.fill(d);
        EXPECT_EQ(vd::hasNonLegacyCoderData(d.defs()), c.expected) << c.label;
    }
}

}  // namespace
