// Element handles that hold no usable element: the empty handle that a
// create of an unknown type or a cast to another class gives, a default
// handle, and the handle of a destroyed entry. Member access through any of
// them is refused with the framework's message naming the handle's class.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "entries_fixture.hpp"

namespace {

using namespace entries_test;

TEST(HandleAccess, an_empty_or_destroyed_handle_refuses_member_access_naming_its_class) {
    Dictionary d;
    const vd::StorageClass sc = d.add<vd::StorageClass>(u"SC");
    const vd::C_Definitions defs = d.defs();
    const vd::StorageClass gone = qe::zero::handle_cast<vd::StorageClass>(defs->create(u"StorageClass", u"Gone"));
    gone->destroy();
    const vd::CoderDataEntry unknown = defs->create(u"StorageKlass", u"X");
    const struct {
        const char* name;
        std::function<void()> act;
        const char16_t* className;
    } cases[] = {
        {"create of an unknown type", [&] { unknown->getSection(); }, u"velmark.data.CoderDataEntry"},
        {"cast to another class", [&] { qe::zero::handle_cast<vd::MemorySection>(sc)->getComment(); },
         u"velmark.data.MemorySection"},
        {"default handle", [] { vd::StorageClass()->getName(); }, u"velmark.data.StorageClass"},
        {"read of a destroyed storage class", [&] { gone->getHeaderFile(); }, u"velmark.data.StorageClass"},
        {"write of a destroyed storage class", [&] { gone->setDescription(u"x"); }, u"velmark.data.StorageClass"},
    };
    const std::u16string before = dumpOf(d.container);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf(c.act), (Refusal{"qe0:messages:InvalidHandle", {c.className}}));
        EXPECT_TRUE(dumpOf(d.container) == before);
    }
    EXPECT_EQ(sc->getName(), u"SC");
}

}  // namespace
