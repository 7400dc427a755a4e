// Reads of an unresolved storage class through the class system: it answers
// as a storage class without content would; only changes are refused.

#include <string>

#include "entry_fixture.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"

namespace binding_test {
namespace {

using ProxyReadTest = EntryTest;

// Every property of an unresolved element reads without the write refusal
// (collections give the element's own, unresolved), and nothing changes.
TEST_F(ProxyReadTest, NoReadOfAProxyRaisesTheWriteRefusal) {
    const qe::zero::meta::Class classes[] = {
        vd::StorageClass::metaClass(),
        vd::MemorySection::metaClass(),
        vd::FunctionClass::metaClass(),
        vd::C_Definitions::metaClass(),
        vd::DataConfiguration::metaClass(),
        vd::Container::metaClass(),
        vd::SoftwareComponentTemplate::metaClass(),
    };
    for (const qe::zero::meta::Class& cls : classes) {
        const zy::ArrayPtr proxy = proxyOf(cls);
        const std::u16string before = dump();
        const std::size_t count = elements();
        for (const ozal::ClassView::Property& p : env.describe(zy::className(*proxy)).properties) {
            SCOPED_TRACE(std::string(zy::className(*proxy)) + "." + p.name);
            try {
                env.get(*proxy, p.name);
            } catch (const foundation::core::except::IMsgIDException& e) {
                EXPECT_NE(e.getMessageId().key, "CannotModifyProxy");
            }
        }
        EXPECT_EQ(elements(), count);
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(ProxyReadTest, AProxyStorageClassHasNoRecordsAndNoSchema) {
    const zy::ArrayPtr proxy = proxyOf(vd::StorageClass::metaClass());
    const std::u16string before = dump();
    const zy::ArrayPtr records = env.get(*proxy, "propInfo");
    const qe::zero::AbstractOwnedCollection* collection = qe::zero::ji::extractCollection(*records);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->size(), 0u);
    EXPECT_EQ(zy::readUtf16(*env.get(*proxy, "CSCAttributesSchema")), u"");
    const zy::ArrayPtr name = zy::utf8("HeaderFile");
    EXPECT_EQ(zy::scalarBool(*call("getPropertyInstanceSpecificity", {proxy.get(), name.get()})), false);
    EXPECT_EQ(dump(), before);
    const zy::ArrayPtr yes = zy::logical(true);
    velmark_test::expectFramework(
        [&] {
            env.call("setPropertyInstanceSpecificity", {proxy.get(), name.get(), yes.get()}, 0);
        },
        "CannotModifyProxy");
    EXPECT_EQ(dump(), before);
}

}  // namespace
}  // namespace binding_test
