// The static clipboard operations reach the clipboard dictionary of the registry.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LifecycleTestSupport.hpp"
#include "krsv/feval.hpp"
#include "velmark/coderdata/CoderDataCheckSum.hpp"
#include "velmark/data/Clipboard.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/TimerService.hpp"
#include "velmark/data/api.hpp"

namespace {

using namespace lifecycle_test;

// The fixture deletes the registry's instance under this ID, so it has to be the one the registry
// keeps its clipboard under.
constexpr const char16_t* kClipboardId = u"!%clipboard";

// Builds the element through its Builder, with the name set before create(). The result sits in
// the given model but in no collection yet; the caller adds it where the test needs it.
template <class T>
T namedIn(const qe::zero::Model& model, const std::u16string& name) {
    typename T::Builder builder(model);
    builder.doSetName(name);
    return qe::zero::handle_cast<T>(builder.create());
}

// Drops the clipboard instance before and after each test, so an entry one test puts there cannot
// reach the next. The rest of the registry and its collaborators stay as they are.
class ApiClipboardTest : public ::testing::Test {
protected:
    ApiClipboardTest() { vd::ModelRegistry::getInstance()->deleteModelInstance(kClipboardId); }
    ~ApiClipboardTest() override { vd::ModelRegistry::getInstance()->deleteModelInstance(kClipboardId); }

    static vd::Container clipboard() { return vd::ModelRegistry::getInstance()->getClipboard(); }
    // The entry is created in the clipboard's own model, the one that holds the collection it is
    // then added to.
    static vd::FunctionClass putInClipboard(const std::u16string& name) {
        const vd::FunctionClass entry = namedIn<vd::FunctionClass>(clipboard()->getModel(), name);
        clipboard()->getCDefinitions()->getFunctionClassesMutable().add(entry);
        return entry;
    }
};

// "Held" goes in first so that a copy which kept the old content would fail the check. The copied
// template itself is expected not to make the clipboard count as filled.
TEST_F(ApiClipboardTest, copy_replaces_the_clipboard_content) {
    putInClipboard(u"Held");
    Dictionary d;
    const auto componentTemplate = namedIn<vd::SoftwareComponentTemplate>(d.model, u"T");
    d.definitions->getSoftwareComponentTemplatesMutable().add(componentTemplate);
    vd::api::copy({componentTemplate});
    EXPECT_TRUE(clipboard()->isEmpty());
}

TEST_F(ApiClipboardTest, clear_empties_the_clipboard) {
    putInClipboard(u"Held");
    vd::api::clearClipboard();
    EXPECT_TRUE(clipboard()->isEmpty());
}

TEST_F(ApiClipboardTest, cut_removes_the_entries_from_their_dictionary) {
    Dictionary d;
    const auto runtime = namedIn<vd::RuntimeEnvironment>(d.model, u"RTE");
    const auto timer = namedIn<vd::TimerService>(d.model, u"T");
    d.container->setRTEDefinition(runtime);
    runtime->getTimerServicesMutable().add(timer);
    vd::api::cut({timer});
    EXPECT_FALSE(runtime->getTimerServices().contains(timer));
}

TEST_F(ApiClipboardTest, paste_runs_the_merge_function_on_the_target) {
    putInClipboard(u"Held");
    Dictionary target;
    int calls = 0;
    // Stands in for the merge function while in scope and counts its calls. The first paste finds
    // "Held" and raises the count to 1; after the clear, the second paste has nothing to merge and
    // it stays 1.
    const krsv::ScopedFunction merge(vd::Clipboard::kPasteFunction, [&](const std::vector<krsv::Value>&, int) {
        ++calls;
        return std::vector<krsv::Value>{};
    });
    vd::api::paste(target.container);
    EXPECT_EQ(calls, 1);
    vd::api::clearClipboard();
    vd::api::paste(target.container);
    EXPECT_EQ(calls, 1);
}

// The dictionary checksum of a package file's registered dictionary.
TEST(ApiChecksumTest, checksum_of_a_package_dictionary_is_the_checksum_service_text_and_follows_its_content) {
    // Registers the dictionary schema, which the registry's first use needs to read the shipping
    // dictionaries.
    static_cast<void>(vd::Container::metaClass());
    vd::ModelRegistry& registry = *vd::ModelRegistry::getInstance();
    TempFolder folder;
    const krdd::DDConnection connection = folder.package("sum.krdd");
    Dictionary d;
    // The file has no dictionary part, so the checksum by file spec has to come from this
    // registered dictionary.
    registry.setContainer(connection, d.model, d.container);
    const std::u16string spec = connection.filespec();
    // Computed anew at each call, so it follows the edit below.
    const auto serviceText = [&] {
        krdiag::util::diagnostics diag;
        return fl::i18n::to_ustring(velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(d.container, diag));
    };
    const std::u16string empty = vd::api::getSharedVelmarkChecksum(spec);
    EXPECT_EQ(empty, serviceText());
    d.definitions->getFunctionClassesMutable().add(namedIn<vd::FunctionClass>(d.model, u"F"));
    const std::u16string filled = vd::api::getSharedVelmarkChecksum(spec);
    EXPECT_EQ(filled, serviceText());
    // Without this, a checksum that ignored the content would pass both comparisons.
    EXPECT_NE(filled, empty);
    // Unregistered before the locals go: the dictionary is destroyed first, then the folder closes
    // the package.
    registry.deleteModelInstance(connection);
}

}  // namespace
