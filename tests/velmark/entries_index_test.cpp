// Finding entries by name, by legacy class name and the legacy package names
// answer as a full scan of the definitions would, after random edits,
// refused edits, committed and rolled-back transactions (inner and outer),
// in the dictionary and in a dictionary it references.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "qe0/Transaction.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;
using qe::zero::ModelElement;

const std::u16string kNames[] = {u"a", u"b", u"c"};
const std::u16string kPackages[] = {u"P", u"Q"};
const std::u16string kFindTypes[] = {u"StorageClass", u"LegacyStorageClass", u"MemorySection", u"FunctionClass",
                                     u"SoftwareComponentTemplate"};

std::vector<vd::C_Definitions> closureOf(const Dictionary& own) {
    std::vector<vd::C_Definitions> out;
    for (const vd::ReferenceContainerInfo& record : own.container->getReferencedContainers()) {
        const vd::Container referenced = vd::ModelRegistry::getInstance()->findNamedContainer(record->getName());
        if (referenced && referenced->getCDefinitions()) out.push_back(referenced->getCDefinitions());
    }
    out.push_back(own.defs());
    return out;
}

template <class Collection>
void collect(const Collection& collection, std::vector<ModelElement>& out) {
    for (const auto& member : collection) out.emplace_back(member);
}

// The members a type text names, as the definitions are walked.
std::vector<ModelElement> scanned(const Dictionary& own, const std::u16string& type) {
    std::vector<ModelElement> out;
    const bool memory = type == u"MemorySection";
    if (type == u"StorageClass" || type == u"LegacyStorageClass" || memory) {
        for (const vd::C_Definitions& d : closureOf(own)) {
            if (memory) collect(d->getMemorySections(), out);
            else collect(d->getStorageClasses(), out);
        }
    } else if (type == u"FunctionClass") {
        collect(own.defs()->getFunctionClasses(), out);
    } else {
        collect(own.defs()->getSoftwareComponentTemplates(), out);
    }
    return out;
}

std::u16string nameOf(const ModelElement& e) { return qe::zero::handle_cast<vd::CoderDataNamedEntry>(e)->getName(); }

std::optional<std::u16string> legacyClassNameOf(const ModelElement& e) {
    if (const auto sc = qe::zero::handle_cast<vd::LegacyStorageClass>(e)) return sc->getClassName();
    if (const auto ms = qe::zero::handle_cast<vd::LegacyMemorySection>(e)) return ms->getClassName();
    return std::nullopt;
}

std::vector<std::u16string> scannedPackages(const Dictionary& own) {
    std::set<std::u16string> names;
    for (const auto& sc : own.defs()->getStorageClasses())
        if (const auto legacy = qe::zero::handle_cast<vd::LegacyStorageClass>(sc)) names.insert(legacy->getPackage());
    for (const auto& ms : own.defs()->getMemorySections())
        if (const auto legacy = qe::zero::handle_cast<vd::LegacyMemorySection>(ms)) names.insert(legacy->getPackage());
    for (const vd::ReferenceContainerInfo& record : own.container->getReferencedContainers())
        names.insert(record->getName());
    return {names.begin(), names.end()};
}

// Every indexed answer of the dictionary against the scan; empty when all agree.
std::string disagreement(const Dictionary& own) {
    const vd::C_Definitions defs = own.defs();
    for (const std::u16string& type : kFindTypes) {
        const std::vector<ModelElement> members = scanned(own, type);
        for (const std::u16string& name : kNames) {
            ModelElement expected;
            for (const ModelElement& e : members)
                if (nameOf(e) == name) {
                    expected = e;
                    break;
                }
            if (!(ModelElement(defs->findEntry(type, name)) == expected))
                return "findEntry(" + narrow(type) + ", " + narrow(name) + ")";
            if (type != u"StorageClass" && type != u"MemorySection") continue;
            std::vector<ModelElement> all;
            for (const ModelElement& e : members) {
                const std::optional<std::u16string> className = legacyClassNameOf(e);
                if ((className ? *className : nameOf(e)) == name) all.push_back(e);
            }
            const std::vector<vd::CoderDataEntry> found = defs->findEntriesByClassNameOrName(type, name);
            if (std::vector<ModelElement>(found.begin(), found.end()) != all)
                return "findEntriesByClassNameOrName(" + narrow(type) + ", " + narrow(name) + ")";
        }
    }
    if (defs->getLegacyPackageNames() != scannedPackages(own)) return "getLegacyPackageNames";
    return {};
}

class RandomEdits : public RandomChoices {
public:
    RandomEdits(Dictionary& own, Dictionary& referenced, std::uint32_t seed)
        : RandomChoices(seed), m_own(own), m_referenced(referenced) {}

    // One edit; refusals of the name rule are part of the game.
    void edit() {
        Dictionary& d = pick(5) == 0 ? m_referenced : m_own;
        const std::u16string name = any(kNames);
        try {
            switch (pick(12)) {
                case 0: d.add<vd::StorageClass>(name); break;  // the builder skips the name rule: duplicates
                case 1: d.addLegacy<vd::LegacyStorageClass>(name, any(kPackages), any(kNames)); break;
                case 2: d.addLegacy<vd::LegacyMemorySection>(name, any(kPackages), any(kNames)); break;
                case 3: d.add<vd::MemorySection>(name); break;
                case 4: d.defs()->create(pick(2) ? u"FunctionClass" : u"SoftwareComponentTemplate", name); break;
                case 5: d.defs()->create(pick(2) ? u"StorageClass" : u"MemorySection", name); break;
                case 6:
                    if (const auto e = anyEntry(d)) e->setName(name);
                    break;
                case 7:
                    if (const auto e = anyEntry(d)) {
                        if (const auto sc = qe::zero::handle_cast<vd::LegacyStorageClass>(e))
                            pick(2) ? sc->setPackage(any(kPackages)) : sc->setClassName(name);
                        if (const auto ms = qe::zero::handle_cast<vd::LegacyMemorySection>(e))
                            pick(2) ? ms->setPackage(any(kPackages)) : ms->setClassName(name);
                    }
                    break;
                case 8: d.defs()->remove(any(kFindTypes), name); break;
                case 9:
                    if (const auto e = anyEntry(d)) e->destroy();
                    break;
                case 10:  // out of the definitions and back at the end, under a new name
                    if (const auto e = qe::zero::handle_cast<vd::AbstractStorageClass>(anyEntry(d))) {
                        d.defs()->getStorageClassesMutable().remove(e);
                        e->setName(name);
                        d.defs()->getStorageClassesMutable().add(e);
                    }
                    break;
                case 11:  // answers, which may rebuild the index or drop candidates
                    (void)d.defs()->findEntry(u"StorageClass", name);
                    (void)d.defs()->getLegacyPackageNames();
                    break;
            }
        } catch (const foundation::core::except::IMsgIDException&) {}
    }

private:
    vd::CoderDataNamedEntry anyEntry(const Dictionary& d) {
        std::vector<ModelElement> all;
        collect(d.defs()->getStorageClasses(), all);
        collect(d.defs()->getMemorySections(), all);
        collect(d.defs()->getFunctionClasses(), all);
        collect(d.defs()->getSoftwareComponentTemplates(), all);
        if (all.empty()) return {};
        return qe::zero::handle_cast<vd::CoderDataNamedEntry>(all[pick(all.size())]);
    }

    Dictionary& m_own;
    Dictionary& m_referenced;
};

TEST(EntryIndex, answers_as_a_scan_after_random_edits_and_roll_backs) {
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        const auto packages = multiplePackages(seed % 3 != 0);
        ShippingStandIn registry;
        Dictionary own, referenced;
        own.container->addReferencedContainer(u"Referenced");
        registry.add(u"Referenced", referenced);
        RandomEdits editor(own, referenced, seed);
        // Even seeds ask first, so that the index is built outside a
        // transaction; odd ones first ask inside one, after edits there.
        if (seed % 2 == 0) {
            ASSERT_EQ(disagreement(own), "");
        }
        const RandomRounds shape{4, 6, 8, seed % 2 == 0};
        ASSERT_EQ(randomTransactions(own.model, editor, shape, [&] { return disagreement(own); }), "")
            << "seed " << seed;
    }
}

// Duplicate names that the name rule never made (a reader or the builders
// place them) are found in the order of the collection, whatever the order
// in which they got their names.
TEST(EntryIndex, duplicate_names_answer_in_collection_order) {
    Dictionary d;
    const auto first = d.add<vd::StorageClass>(u"x");
    const auto second = d.add<vd::StorageClass>(u"y");
    const auto third = d.add<vd::StorageClass>(u"z");
    EXPECT_EQ(ModelElement(d.defs()->findEntry(u"StorageClass", u"z")), third);
    {
        // Renamed inside one transaction, back to front: the setters' rule sees each
        // name held, so the names are given through the collection.
        d.defs()->getStorageClassesMutable().remove(third);
        third->setName(u"x");
        d.defs()->getStorageClassesMutable().insertFront(third);
    }
    EXPECT_EQ(ModelElement(d.defs()->findEntry(u"StorageClass", u"x")), third);
    d.defs()->remove(u"StorageClass", u"x");
    EXPECT_FALSE(first);
    EXPECT_FALSE(third);
    EXPECT_EQ(storageClassNamesOf(d.defs()), std::vector<std::u16string>{u"y"});
    EXPECT_EQ(ModelElement(d.defs()->findEntry(u"StorageClass", u"y")), second);
}

}  // namespace
