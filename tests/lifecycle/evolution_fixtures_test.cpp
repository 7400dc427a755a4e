// A dictionary holding what each older release cannot keep is exported for
// every release from R2018a to R2021b; each exported package then opens (the
// text upgraded on load), and the dictionary read back differs from the
// original in exactly what that release loses.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "LifecycleTestSupport.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/meta/Meta.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "velmark/data/api.hpp"
#include "velmark/testing/LifecycleTesting.hpp"

namespace {

namespace vd = velmark::data;
namespace meta = qe::zero::meta;
using lifecycle_test::TempFolder;
using qe::zero::ModelElement;
using qe::zero::Value;

// Decides which properties take part in the comparison. Both the indexing and the walk ask it, so
// a property skipped in one is skipped in the other.
bool isStored(const meta::Property& p) { return p->getIndex() != 0 && !p->isDerived() && !p->isTransient(); }

// Lets callers treat single and many-valued slots alike: a collection gives its items in order, a
// set single value gives one element, and an empty slot gives an empty list.
std::vector<ModelElement> elementsOf(const Value& held) {
    std::vector<ModelElement> out;
    if (qe::zero::AbstractOwnedCollection* coll = held.getCollection()) {
        for (const Value& item : coll->getValues()) out.push_back(item.getElement());
    } else if (ModelElement e = held.getElement()) {
        out.push_back(e);
    }
    return out;
}

// A named element is labelled by its name alone, without its path. An unnamed one gets the
// parent's label and its slot, so the implementation below AutoInit reads
// "AutoInit/ComponentSingleInstance". The strings in expectedLosses rely on this form.
std::string label(const ModelElement& e, const std::string& parent, const std::string& slot) {
    const meta::Property name = e->getMetaClass()->getProperty(u"Name");
    if (name) {
        const Value v = e->getPropertyValue(name);
        // The kind is checked before the value is read as a string, and an empty name falls
        // through to the path label.
        if (v.kind() == qe::zero::ValueKind::String16 && !v.getValue<std::u16string>().empty())
            return fl::i18n::to_string(v.getValue<std::u16string>());
    }
    return parent + "/" + slot;
}

// Every difference between two trees, one line per element or property:
// "<entry>.<property>" for a stored value or reference (by target UUID),
// "<entry> missing" and "<entry> added" for elements only one side holds.
class TreeDiff {
public:
    TreeDiff(const ModelElement& original, const ModelElement& readBack) {
        // Must come before the walk, which looks up each original element in this index.
        index(readBack, m_readBack);
        walk(original, "", "Container");
        std::map<boost::uuids::uuid, ModelElement> originals;
        index(original, originals);
        // The reverse check: the walk starts from the original and can't see elements that exist
        // in the read-back tree alone. They are reported by class name, so several of one class
        // collapse into one line.
        for (const auto& [id, e] : m_readBack)
            if (!originals.count(id)) differences.insert(e->getMetaClass()->getName8() + " added");
    }
    // As a set it holds no duplicates and has a fixed order, so it can be compared directly with
    // the expected losses.
    std::set<std::string> differences;

private:
    // Follows containment alone. Cross references are left out, since their targets are reached
    // through their own owners and following them could run in circles.
    void index(const ModelElement& e, std::map<boost::uuids::uuid, ModelElement>& into) {
        into[e->identifier()] = e;
        for (const meta::Property& p : e->getMetaClass()->getAllProperties())
            if (isStored(p) && p->isContainment())
                for (const ModelElement& k : elementsOf(e->getPropertyValue(p))) index(k, into);
    }

    void walk(const ModelElement& a, const std::string& parent, const std::string& slot) {
        const std::string here = label(a, parent, slot);
        // Elements are paired by identifier, not by position or name, so a renamed or moved
        // element is still compared with its counterpart.
        const auto found = m_readBack.find(a->identifier());
        if (found == m_readBack.end()) {
            differences.insert(here + " missing");
            // Stops here, so a lost element gives one line and its children add none: "LegacyB
            // missing" stands for the whole entry.
            return;
        }
        // The reference stays valid during the recursion because the index is not changed once the
        // walk has begun.
        const ModelElement& b = found->second;
        for (const meta::Property& p : a->getMetaClass()->getAllProperties()) {
            if (!isStored(p)) continue;
            if (p->isContainment()) {
                const auto kids = elementsOf(a->getPropertyValue(p));
                // The position is part of the label for many-valued slots alone, giving "Slot[0]"
                // but plain "Slot" for a single one. It matters just for unnamed elements, since a
                // name replaces the path.
                for (std::size_t i = 0; i < kids.size(); ++i)
                    walk(kids[i], here, p->getName8() + (p->isMany() ? "[" + std::to_string(i) + "]" : ""));
                continue;
            }
            const meta::Property opposite = p->getOpposite();
            if (opposite && opposite->isContainment()) continue;  // the owner: seen from above
            if (p->getType()->isClass()) {
                // References are compared by target identifier and in order. Two lists with the
                // same targets in a different order therefore count as a difference, which is how
                // a storage class that moved to the end of a list gets noticed.
                std::vector<boost::uuids::uuid> ta, tb;
                for (const ModelElement& t : elementsOf(a->getPropertyValue(p))) ta.push_back(t->identifier());
                for (const ModelElement& t : elementsOf(b->getPropertyValue(p))) tb.push_back(t->identifier());
                if (ta != tb) differences.insert(here + "." + p->getName8());
            } else if (!(a->getPropertyValue(p) == b->getPropertyValue(p))) {
                differences.insert(here + "." + p->getName8());
            }
        }
    }

    std::map<boost::uuids::uuid, ModelElement> m_readBack;
};

// These are the property names of the four slots, since the walk builds its labels from property
// names. The loops in expectedLosses join them to a storage class name.
const char* const kImplementations[] = {"ComponentSingleInstance", "SubcomponentSingleInstance",
                                        "ComponentMultiInstance", "SubcomponentMultiInstance"};

// What a release cannot hold, as the export and the evolution steps drop it.
struct Release {
    // Serves as the export's target release, as part of the exported file's name and as the trace
    // text on failure.
    const char* label;
    bool pointerToDirect;        // before R2021b
    bool autoToDynamic;          // before R2021b (the step to R2021a)
    bool dynamicByStorageClass;  // before R2021a: the storage class's own setter, which leaves the parameter kinds
    bool singlePackage;          // R2018b and before
    bool noPolymorphic;          // R2018b and before
    bool noConstraints;          // R2018a
};
// The flags add up going back in time: a loss that sets in at one release stays set for the older
// ones. R2021b has none, so its read-back copy must equal the original completely.
const std::vector<Release> kReleases = {
    {"R2021b", false, false, false, false, false, false}, {"R2021a", true, true, false, false, false, false},
    {"R2020b", true, true, true, false, false, false},    {"R2020a", true, true, true, false, false, false},
    {"R2019b", true, true, true, false, false, false},    {"R2019a", true, true, true, false, false, false},
    {"R2018b", true, true, true, true, true, false},      {"R2018a", true, true, true, true, true, true},
};

// Builds the exact set of difference lines for one release. The sizes grow from 0 for R2021b to 5
// for R2021a, 10 for R2020b to R2019a, 17 for R2018b and 18 for R2018a.
std::set<std::string> expectedLosses(const Release& r) {
    std::set<std::string> out;
    if (r.pointerToDirect) out.insert("Ptr.DataAccessType");
    if (r.autoToDynamic)
        for (const char* impl : kImplementations) out.insert(std::string("AutoInit/") + impl + ".DataInit");
    if (r.dynamicByStorageClass) {
        // Dynamic initialisation cannot serve parameters; "ModelData" is kept
        // for the signals but moves to the end of its list.
        out.insert("AutoInit.configuration");
        for (const char* category : {"LocalParameters", "GlobalParameters", "ParameterArguments", "ModelData"})
            out.insert(std::string("VELMARK/") + category + ".AllowableStorageClasses");
    }
    if (r.singlePackage) {
        // Both belong to PkgB. PkgA sorts first and is the package that stays, so LegacyA is not
        // listed here.
        out.insert("LegacyB missing");
        out.insert("LegacyMemB missing");
    }
    if (r.noPolymorphic) {
        // Besides the flag, the placement of the four implementations changes, because fill gave
        // them InSelf and a storage class that is no longer polymorphic comes back with other
        // placements.
        out.insert("Poly.IsPolymorphic");
        for (const char* impl : kImplementations) out.insert(std::string("Poly/") + impl + ".Placement");
    }
    if (r.noConstraints) {
        // Allowable again everywhere, in the categories' own order: as it was.
        out.erase("AutoInit.configuration");
        out.insert("Narrow.configuration");
        // LocalParameters is already in the set from the dynamic block, so for R2018a this adds
        // just the Inports line. Narrow had been taken out of these two lists and now appears in
        // them again.
        for (const char* category : {"Inports", "LocalParameters"})
            out.insert(std::string("VELMARK/") + category + ".AllowableStorageClasses");
    }
    return out;
}

vd::StorageClass storageClass(const vd::C_Definitions& d, const std::u16string& name) {
    return qe::zero::handle_cast<vd::StorageClass>(d->create(u"StorageClass", name));
}

// Sets the four implementations one by one, not through the storage class's own setter, which also
// affects where the class is allowable.
void setInit(const vd::StorageClass& s, vd::DataInitEnum init) {
    for (const vd::GroupImplementation& i : {s->getComponentSingleInstance(), s->getSubcomponentSingleInstance(),
                                             s->getComponentMultiInstance(), s->getSubcomponentMultiInstance()})
        i->setDataInit(init);
}

// The dictionary: one entry per kind of loss, and entries that every release keeps.
void fill(const vd::Container& container) {
    const vd::C_Definitions d = container->getCDefinitions();
    qe::zero::Transaction t = container->getModel()->beginTransaction(true);
    // Static initialisation exists in every release of the table, so Kept appears in no expected
    // loss and must come back unchanged.
    setInit(storageClass(d, u"Kept"), vd::DataInitEnum::Static);
    storageClass(d, u"AutoInit");  // a new storage class initialises "Auto"
    const vd::StorageClass ptr = storageClass(d, u"Ptr");
    // Moved away from "Auto" so that the access type is the one thing this entry loses. Left at
    // "Auto" it would also add DataInit differences.
    setInit(ptr, vd::DataInitEnum::Dynamic);
    ptr->setDataAccessType(vd::DataAccessTypeEnum::Pointer);

    const vd::StorageClass poly = storageClass(d, u"Poly");
    for (int i = 0; i < 4; ++i) {
        // A fresh implementation for each slot, because an owned element can have one owner only.
        // Static initialisation keeps the "Auto" loss out of this entry.
        const vd::StructuredImplementation s = vd::StructuredImplementation::create(container->getModel());
        s->setDataInit(vd::DataInitEnum::Static);
        s->setPlacement(vd::PlacementEnum::InSelf);
        if (i == 0) poly->setComponentSingleInstance(s);
        if (i == 1) poly->setSubcomponentSingleInstance(s);
        if (i == 2) poly->setComponentMultiInstance(s);
        if (i == 3) poly->setSubcomponentMultiInstance(s);
    }
    poly->setIsPolymorphic(true);

    // Allowable nowhere but where the factory's defaults do not reach.
    const vd::StorageClass narrow = storageClass(d, u"Narrow");
    setInit(narrow, vd::DataInitEnum::Static);
    // Narrow is taken out of two lists of the first template, which gives R2018a something to add
    // back.
    const vd::SoftwareComponentTemplate tmpl = d->getSoftwareComponentTemplates().front();
    tmpl->getInports()->getAllowableStorageClassesMutable().remove(narrow);
    tmpl->getLocalParameters()->getAllowableStorageClassesMutable().remove(narrow);

    // One entry in each of two packages, so the reduction to a single package has something to
    // drop. The memory section below is in PkgB as well, which shows that the reduction reaches
    // beyond storage classes.
    for (const auto& [name, package] : {std::pair{u"LegacyA", u"PkgA"}, std::pair{u"LegacyB", u"PkgB"}}) {
        const vd::LegacyStorageClass l = vd::LegacyStorageClass::create(container->getModel());
        d->getStorageClassesMutable().add(l);
        l->setName(name);
        l->setPackage(package);
    }
    const vd::LegacyMemorySection lm = vd::LegacyMemorySection::create(container->getModel());
    d->getMemorySectionsMutable().add(lm);
    lm->setName(u"LegacyMemB");
    lm->setPackage(u"PkgB");
    // These two entries are in no expected loss, so they check that ordinary definitions survive
    // each export.
    d->create(u"MemorySection", u"Fast");
    d->create(u"FunctionClass", u"Step");
    t.commit();
}

// The registry is one shared instance for the whole process, so it is emptied before and after
// each test to keep dictionaries opened by one test out of the next.
class EvolutionFixtures : public ::testing::Test {
protected:
    EvolutionFixtures() { vd::ModelRegistry::getInstance()->removeAllInstances(); }
    ~EvolutionFixtures() override { vd::ModelRegistry::getInstance()->removeAllInstances(); }

    // Writes an empty part first, so that there is something to open at this path. The container
    // is initialised before its definitions, which are fetched from it afterwards.
    vd::Container create(const std::u16string& spec) {
        lifecycle_test::writePart(spec, u"");
        const vd::Container c = vd::api::getDictionary(spec);
        c->init();
        c->getCDefinitions()->init();
        return c;
    }

    // A member is destroyed after the destructor's body has run, so the registry is emptied while
    // the folder still exists.
    TempFolder folder;
};

TEST_F(EvolutionFixtures, every_release_reads_back_what_it_can_hold) {
    const std::u16string source = folder.spec("full.krdd");
    const vd::Container original = create(source);
    fill(original);
    // The export below works from the dictionary saved at this path, so the filled contents have
    // to be on disk first.
    vd::api::saveDictionaryToDisk(source);
    for (const Release& r : kReleases) {
        SCOPED_TRACE(r.label);
        const std::u16string target = folder.spec(std::string("full_") + r.label + ".krdd");
        lifecycle_test::writePart(target, u"");
        velmark::testing::dictionaryPartHandler(source)->doExport(target, fl::i18n::to_ustring(r.label));

        const vd::Container readBack = vd::api::getDictionary(target);
        // A failed assertion leaves the whole test, so the remaining releases are not tried. It
        // also guards the dereferences below.
        ASSERT_TRUE(readBack);
        std::u16string saved;
        vd::XMLSerializationHelper::serializeContainerAsUTF16String(readBack, saved);
        // Written out again, the text must carry the current version, which shows that the older
        // export was upgraded on load and not merely read.
        EXPECT_TRUE(vd::XMLSerializationHelper::isVelmarkCurrent(saved));
        // Equality checks both directions: a loss that is not listed fails, and so does a listed
        // loss that did not happen.
        EXPECT_EQ(TreeDiff(original, readBack).differences, expectedLosses(r));
    }
}

// Releases before R2020b have no referenced dictionaries: their entries are
// copied in and the records dropped; later releases keep the records.
TEST_F(EvolutionFixtures, referenced_dictionaries_are_folded_in_before_R2020b) {
    const std::u16string librarySpec = folder.spec("library.krdd");
    const vd::Container library = create(librarySpec);
    library->getCDefinitions()->create(u"StorageClass", u"LibClass");
    qe::zero::Model libraryModel = library->getModel();
    vd::Container libraryContainer = library;
    // The library is registered under "!Lib", while the referencing dictionary below records it as
    // plain "Lib".
    vd::ModelRegistry::getInstance()->setContainer(u"!Lib", libraryModel, libraryContainer);

    const std::u16string source = folder.spec("referencing.krdd");
    const vd::Container original = create(source);
    {
        qe::zero::Transaction t = original->getModel()->beginTransaction(true);
        original->addReferencedContainer(u"Lib");
        t.commit();
    }
    vd::api::saveDictionaryToDisk(source);

    struct Case {
        const char* release;
        bool folded;
    };
    // R2020b and R2020a lie on the two sides of the change, and R2019a shows that folding also
    // holds further back.
    for (const Case& c : {Case{"R2020b", false}, Case{"R2020a", true}, Case{"R2019a", true}}) {
        SCOPED_TRACE(c.release);
        const std::u16string target = folder.spec(std::string("referencing_") + c.release + ".krdd");
        lifecycle_test::writePart(target, u"");
        velmark::testing::dictionaryPartHandler(source)->doExport(target, fl::i18n::to_ustring(c.release));
        const vd::Container readBack = vd::api::getDictionary(target);
        ASSERT_TRUE(readBack);
        EXPECT_EQ(readBack->hasReferencedContainer(u"Lib"), !c.folded);
        // Finding the entry is not enough, since the library's own entry lives in another model.
        // It counts as copied when its model is the one read back. The first lookup also guards
        // the call on the second.
        const bool copied =
            readBack->getCDefinitions()->findEntry(u"StorageClass", u"LibClass") &&
            readBack->getCDefinitions()->findEntry(u"StorageClass", u"LibClass")->getModel() == readBack->getModel();
        EXPECT_EQ(copied, c.folded);
    }
    // The open dictionary keeps its record.
    EXPECT_TRUE(original->hasReferencedContainer(u"Lib"));
}

// Exports the saved dictionary at `source` for the release and opens the exported package.
vd::Container exportAndOpen(TempFolder& folder, const std::u16string& source, const std::string& release) {
    // The name depends on the release alone, so two exports for the same release in one folder
    // would share a file.
    const std::u16string target = folder.spec("exported_" + release + ".krdd");
    lifecycle_test::writePart(target, u"");
    velmark::testing::dictionaryPartHandler(source)->doExport(target, fl::i18n::to_ustring(release));
    return vd::api::getDictionary(target);
}

// Lists the single-instance and multi-instance pairs in one fixed order. The handles refer to the
// live implementations, so setters called through them change the storage class.
std::vector<vd::GroupImplementation> implementationsOf(const vd::StorageClass& s) {
    return {s->getComponentSingleInstance(), s->getSubcomponentSingleInstance(), s->getComponentMultiInstance(),
            s->getSubcomponentMultiInstance()};
}

// Constant data cannot be initialised dynamically: where a release has no
// "Auto", a constant storage class is initialised statically and stays constant.
TEST_F(EvolutionFixtures, constant_data_initialised_auto_is_exported_as_static) {
    const std::u16string source = folder.spec("constant.krdd");
    const vd::Container original = create(source);
    {
        qe::zero::Transaction t = original->getModel()->beginTransaction(true);
        // The initialisation is left at the "Auto" of a new storage class. Together with being
        // constant, this is the combination that the step to dynamic initialisation has to treat
        // differently.
        storageClass(original->getCDefinitions(), u"ConstAuto")->setConst(true);
        t.commit();
    }
    vd::api::saveDictionaryToDisk(source);
    // R2021b is left out because it still has "Auto" and would return the setting unchanged.
    for (const char* release : {"R2021a", "R2020b", "R2020a", "R2019b", "R2019a", "R2018b", "R2018a"}) {
        SCOPED_TRACE(release);
        const vd::Container readBack = exportAndOpen(folder, source, release);
        ASSERT_TRUE(readBack);
        const auto s = qe::zero::handle_cast<vd::StorageClass>(
            readBack->getCDefinitions()->findEntry(u"StorageClass", u"ConstAuto"));
        ASSERT_TRUE(s);
        for (const vd::GroupImplementation& i : implementationsOf(s)) {
            EXPECT_TRUE(i->getIsConst());
            EXPECT_EQ(i->getDataInit(), vd::DataInitEnum::Static);
        }
    }
}

// Imported multi-instance data with a definition file of its own: the single-
// instance implementations cannot take that file, and keep theirs; every other
// multi-instance setting still reaches them.
TEST_F(EvolutionFixtures, a_polymorphic_storage_class_of_imported_data_becomes_plain_before_R2019a) {
    const std::u16string source = folder.spec("imported.krdd");
    const vd::Container original = create(source);
    {
        qe::zero::Transaction t = original->getModel()->beginTransaction(true);
        const vd::StorageClass s = storageClass(original->getCDefinitions(), u"Poly");
        s->setStorageType(u"Mixed");
        s->setDataInit(vd::DataInitEnum::Static);
        for (const vd::GroupImplementation& i : implementationsOf(s)) i->setScope(vd::ScopeEnum::Imported);
        // These values go to the multi-instance pair alone, so finding them on a single-instance
        // implementation later proves that they were carried over.
        for (const vd::GroupImplementation& i : {s->getComponentMultiInstance(), s->getSubcomponentMultiInstance()}) {
            qe::zero::handle_cast<vd::StructuredImplementation>(i)->setTypeNamingRule(u"T_$N");
            i->setHeaderFile(u"multi_$N.h");
            i->setIsConst(true);
        }
        t.commit();
        // A definition file set while exported stays when the data becomes imported.
        qe::zero::Transaction u = original->getModel()->beginTransaction(true);
        for (const vd::GroupImplementation& i : {s->getComponentMultiInstance(), s->getSubcomponentMultiInstance()}) {
            i->setScope(vd::ScopeEnum::Exported);
            i->setDefinitionFile(u"multi_$N.c");
            i->setScope(vd::ScopeEnum::Imported);
        }
        u.commit();
    }
    vd::api::saveDictionaryToDisk(source);
    for (const char* release : {"R2018b", "R2018a"}) {
        SCOPED_TRACE(release);
        const vd::Container readBack = exportAndOpen(folder, source, release);
        ASSERT_TRUE(readBack);
        const auto s =
            qe::zero::handle_cast<vd::StorageClass>(readBack->getCDefinitions()->findEntry(u"StorageClass", u"Poly"));
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->getIsPolymorphic());
        for (const vd::GroupImplementation& single :
             {s->getComponentSingleInstance(), s->getSubcomponentSingleInstance()}) {
            const auto structured = qe::zero::handle_cast<vd::StructuredImplementation>(single);
            ASSERT_TRUE(structured);
            EXPECT_EQ(single->getScope(), vd::ScopeEnum::Imported);
            // The one setting that is not carried over: the singles keep "$N.c", although the
            // multi-instance pair holds "multi_$N.c". The header file in the next check is carried
            // over as usual.
            EXPECT_EQ(single->getDefinitionFile(), u"$N.c");
            EXPECT_EQ(single->getHeaderFile(), u"multi_$N.h");
            EXPECT_TRUE(single->getIsConst());
            EXPECT_EQ(structured->getTypeNamingRule(), u"T_$N");
            // Placement is not copied either. The singles end as Standalone and the multi-instance
            // pair, checked below, as InParent.
            EXPECT_EQ(structured->getPlacement(), vd::PlacementEnum::Standalone);
        }
        for (const vd::GroupImplementation& multi :
             {s->getComponentMultiInstance(), s->getSubcomponentMultiInstance()}) {
            EXPECT_EQ(multi->getDefinitionFile(), u"multi_$N.c");
            EXPECT_EQ(qe::zero::handle_cast<vd::StructuredImplementation>(multi)->getPlacement(),
                      vd::PlacementEnum::InParent);
        }
    }
}

}  // namespace
