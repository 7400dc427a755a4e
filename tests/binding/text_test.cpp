// Texts through the class system: what a setter stores is what the getter
// gives back, character for character, an embedded NUL included.

#include <functional>
#include <string>

#include "entry_fixture.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/MetaPropertyInfo.hpp"
#include "velmark/data/PackageChecksum.hpp"
#include "velmark/data/StorageClass.hpp"

namespace binding_test {
namespace {

using TextTest = EntryTest;

// The length has to be given: without it the constructor stops at the NUL and the text is "ab", 2
// characters instead of 5. The escape ends after the 0 because c is no octal digit.
const std::u16string kCut(u"ab\0cd", 5);
const std::string kCut8("ab\0cd", 5);

TEST_F(TextTest, EveryTextGetterGivesTheWholeStoredText) {
    const zy::ArrayPtr sc = call("create", {defs.get(), zy::utf8("StorageClass").get(), zy::utf8("SC").get()});
    const zy::ArrayPtr ms = entry("createIntoMemorySections", "MemorySection", u"MS");
    const zy::ArrayPtr checksum = env.construct("velmark.data.PackageChecksum", {model.get()});
    const zy::ArrayPtr info = env.construct("velmark.data.MetaPropertyInfo", {model.get()});
    const zy::ArrayPtr display = env.construct("velmark.data.DisplayNameInfo");
    // Extracts the element anew at each call, so the tables below can read the stored text from
    // the C++ side, past the getter under test.
    const auto storage = [&] { return qe::zero::ji::extract<vd::StorageClass>(*sc); };
    const auto section = [&] { return qe::zero::ji::extract<vd::MemorySection>(*ms); };
    // The entries refer to the objects above instead of holding them, so those locals must outlive
    // the table.
    const struct {
        const zy::ArrayPtr& object;
        const char* property;
        std::function<std::u16string()> stored;  // null: a value object, read back only
    } texts[] = {
        {sc, "Description", [&] { return storage()->getDescription(); }},
        {sc, "OtherQualifier", [&] { return storage()->getOtherQualifier(); }},
        {ms, "Description", [&] { return section()->getDescription(); }},
        {ms, "PostStatement", [&] { return section()->getPostStatement(); }},
        {display, "DisplayName", nullptr},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.property);
        env.set(*t.object, t.property, *zy::text(kCut));
        // A std::function made from nullptr tests as false. Calling it would throw, so the value
        // object skips the check of the stored text.
        if (t.stored) {
            // Checked before the getter, so that a failure tells which side cut the text. The
            // string comparison includes the length: "ab" does not equal the 5 characters.
            EXPECT_EQ(t.stored(), kCut) << "the setter keeps the whole text";
        }
        EXPECT_EQ(zy::readUtf16(*env.get(*t.object, t.property)), kCut);
    }

    // A table of its own, because these properties are kept as std::string and written through
    // zy::utf8. Every entry has a stored function, so the loop below calls it without a test; an
    // entry added with nullptr would throw there.
    const struct {
        const zy::ArrayPtr& object;
        const char* property;
        std::function<std::string()> stored;
    } utf8[] = {
        {checksum, "PackageName",
         [&] { return qe::zero::ji::extract<vd::PackageChecksum>(*checksum)->getPackageName(); }},
        {checksum, "Checksum", [&] { return qe::zero::ji::extract<vd::PackageChecksum>(*checksum)->getChecksum(); }},
        {info, "Name", [&] { return qe::zero::ji::extract<vd::MetaPropertyInfo>(*info)->getName(); }},
    };
    for (const auto& t : utf8) {
        SCOPED_TRACE(t.property);
        env.set(*t.object, t.property, *zy::utf8(kCut8));
        EXPECT_EQ(t.stored(), kCut8) << "the setter keeps the whole text";
        EXPECT_EQ(zy::readUtf8(*env.get(*t.object, t.property)), kCut8);
    }
}

}  // namespace
}  // namespace binding_test
