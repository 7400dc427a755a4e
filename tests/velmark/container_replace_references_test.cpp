// Folding referenced dictionaries into a dictionary for releases that have
// none: what is copied, what is passed over, and where the default template's
// initial choices point afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entries_fixture.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"

namespace {

using namespace entries_test;

std::vector<std::u16string> names(const qe::zero::ElementSequence<vd::AbstractStorageClass>& list) {
    std::vector<std::u16string> out;
    for (const vd::AbstractStorageClass& e : list) out.push_back(e->getName());
    return out;
}
std::vector<std::u16string> names(const qe::zero::ElementSequence<vd::AbstractMemorySection>& list) {
    std::vector<std::u16string> out;
    for (const vd::AbstractMemorySection& e : list) out.push_back(e->getName());
    return out;
}

// What a dictionary read from its file holds for an entry of another
// dictionary: a proxy standing for it by UUID.
template <class T>
T proxyOf(Dictionary& d, const T& entry) {
    // The proxy lives in d's model but carries the identifier of an entry in another model. That
    // lets a property of d name the entry, where the entry itself would be refused as an element
    // of another model.
    return qe::zero::handle_cast<T>(d.model->createProxy(T::metaClass(), entry->identifier()));
}

// The records go in as one transaction, in the order given. A transaction that leaves its scope
// without commit is undone, so dropping the commit would leave the container without these
// records.
void reference(Dictionary& d, const std::vector<std::u16string>& records) {
    qe::zero::Transaction t = d.model->beginTransaction(true);
    for (const std::u16string& r : records) d.container->addReferencedContainer(r);
    t.commit();
}

// Sets up one dictionary to fold into, d, and two registered ones. library holds two storage
// classes and a memory section to copy, and packaged holds one storage class that must not turn up
// in d. The handles to the library entries are kept so that tests can build proxies from their
// identifiers.
class ReplaceReferencedContainers : public ::testing::Test {
protected:
    ReplaceReferencedContainers() {
        libraryClass = qe::zero::handle_cast<vd::StorageClass>(library.defs()->create(u"StorageClass", u"LibClass"));
        library.defs()->create(u"StorageClass", u"LibOther");
        librarySection = qe::zero::handle_cast<vd::MemorySection>(library.defs()->create(u"MemorySection", u"LibRam"));
        packaged.defs()->create(u"StorageClass", u"FromPackage");
        shipping.add(u"Lib", library);
        shipping.add(u"PkgX", packaged);
        // The package of this legacy entry equals the name under which packaged is registered. A
        // record of that name therefore resolves to a dictionary and must still be passed over.
        d.addLegacy<vd::LegacyStorageClass>(u"Old", u"PkgX");
        d.defs()->create(u"SoftwareComponentTemplate", u"VELMARK");
    }

    // Looks the template up again on each call, so it also works after the replacement. front()
    // needs at least one template, which the fixture's constructor supplies.
    vd::DataConfiguration inports() const { return d.defs()->getSoftwareComponentTemplates().front()->getInports(); }

    Dictionary d, library, packaged;
    ShippingStandIn shipping;
    vd::StorageClass libraryClass;
    vd::MemorySection librarySection;
};

// Of three records one is copied. Old stays first and the two library classes follow in their own
// order, while FromPackage is missing from the list.
TEST_F(ReplaceReferencedContainers, copies_registered_dictionaries_and_passes_over_the_others) {
    // "Missing" is not registered; "PkgX" names one of the dictionary's own legacy packages.
    reference(d, {u"Missing", u"PkgX", u"Lib"});
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        inports()->setInitialStorageClass(proxyOf(d, libraryClass));
        inports()->setInitialMemorySection(proxyOf(d, librarySection));
        t.commit();
    }

    d.container->replaceReferencedContainers();

    // The records that were passed over go away too, not just the one that was copied.
    EXPECT_TRUE(d.container->getReferencedContainers().empty());
    EXPECT_EQ(names(d.defs()->getStorageClasses()), (std::vector<std::u16string>{u"Old", u"LibClass", u"LibOther"}));
    EXPECT_EQ(names(d.defs()->getMemorySections()), std::vector<std::u16string>{u"LibRam"});
    // The template points at the copies, which this dictionary owns.
    const vd::AbstractStorageClass initial = inports()->getInitialStorageClass();
    ASSERT_TRUE(initial);
    EXPECT_EQ(initial->getName(), u"LibClass");
    // Equal names would also be true of the library's own entry, so the copy is told apart by
    // element identity and then by its model.
    EXPECT_NE(qe::zero::ModelElement(initial), qe::zero::ModelElement(libraryClass));
    EXPECT_EQ(initial->getModel(), d.model);
    const vd::AbstractMemorySection section = inports()->getInitialMemorySection();
    ASSERT_TRUE(section);
    EXPECT_EQ(section->getModel(), d.model);
    // The referenced dictionary keeps its entries.
    EXPECT_EQ(names(library.defs()->getStorageClasses()), (std::vector<std::u16string>{u"LibClass", u"LibOther"}));
}

TEST_F(ReplaceReferencedContainers, without_records_changes_nothing) {
    // The baseline is the legacy entry from the fixture, so the check covers a dictionary that has
    // contents but no records.
    const auto before = names(d.defs()->getStorageClasses());
    d.container->replaceReferencedContainers();
    EXPECT_EQ(names(d.defs()->getStorageClasses()), before);
    EXPECT_TRUE(d.defs()->getMemorySections().empty());
}

TEST_F(ReplaceReferencedContainers, a_clashing_name_gives_the_copy_a_new_name_and_the_template_follows_it) {
    // Takes the name before the library is folded in, which forces the copy of the library's entry
    // of that name to be renamed.
    d.defs()->create(u"StorageClass", u"LibClass");
    reference(d, {u"Lib"});
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        inports()->setInitialStorageClass(proxyOf(d, libraryClass));
        t.commit();
    }
    d.container->replaceReferencedContainers();
    const vd::AbstractStorageClass initial = inports()->getInitialStorageClass();
    ASSERT_TRUE(initial);
    EXPECT_EQ(initial->getModel(), d.model);
    EXPECT_NE(initial->getName(), u"LibClass");
    // The fixture's legacy entry, the entry made here and two copies make four, so the clash
    // neither drops nor merges an entry.
    EXPECT_EQ(d.defs()->getStorageClasses().size(), 4u);
}

}  // namespace
