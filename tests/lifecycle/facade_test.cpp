// The manager facade: one process-wide instance forwarding to the registry,
// the empty-dictionary question, and opening a dictionary by file spec.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LifecycleTestSupport.hpp"
#include "fl/messages.hpp"
#include "velmark/VelmarkMgr.hpp"
#include "velmark/data/FunctionClass.hpp"

namespace {

using namespace lifecycle_test;
using velmark::VelmarkMgr;

// Tests attach this listener to a model and read the flag afterwards to learn whether a
// registration held or was undone. Only listenerRemoved leaves a trace; commits do nothing, so
// edits to a watched model cannot disturb a result. The tests keep their own shared pointer, so
// the flag stays readable once the model has let the listener go.
struct Quiet : qe::zero::Listener {
    bool removed = false;
    void listenerRemoved() override { removed = true; }
    void transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>&) {}
};

class Facade : public RegistryTest {
protected:
    std::shared_ptr<VelmarkMgr> mgr = VelmarkMgr::getInstance();

    // Takes a dictionary from empty to not empty by committing one new entry to its open model;
    // nothing is written to a package.
    void addFunctionClass(Dictionary& d) {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        d.definitions->getFunctionClassesMutable().add(vd::FunctionClass::create(d.model));
        t.commit();
    }
};

TEST_F(Facade, is_one_instance_for_the_process) {
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(VelmarkMgr::getInstance(), mgr);
}

// The handler shares the fixture's log, so the order of events there shows which calls reached the
// registry.
TEST_F(Facade, forwards_handlers_closing_and_listeners_to_the_registry) {
    EventLog handler(&log);
    mgr->addHandler(&handler);
    Dictionary d;
    registry.setContainer(u"!f", d.model, d.container);

    auto listener = std::make_shared<Quiet>();
    d.model->addDeepListener(listener);
    mgr->registerListener(u"!f", listener, "mine");
    auto second = std::make_shared<Quiet>();
    d.model->addDeepListener(second);
    // The name is already taken for this dictionary, so the newcomer is expected to be told of its
    // removal at once.
    mgr->registerListener(u"!f", second, "mine");
    EXPECT_TRUE(second->removed) << "the name was free";
    mgr->unregisterListener(u"!f", "mine");
    EXPECT_TRUE(listener->removed);

    mgr->deleteModelInstance(u"!f");
    mgr->removeHandler(&handler);
    // Registered after the handler has gone, so the expected log holds the four events of !f and
    // none for !g.
    registry.setContainer(u"!g", d.model, d.container);
    EXPECT_EQ(log, (std::vector<std::u16string>{u"preOpen !f", u"postOpen !f", u"preClose !f", u"postClose !f"}));
}

TEST_F(Facade, forwards_by_connection_through_the_part_holder) {
    TempFolder folder;
    const krdd::DDConnection member = folder.package("member.krdd");
    const krdd::DDConnection holder = folder.package("holder.krdd");
    // Makes the holder's file spec the answer for the member. The dictionary is registered under
    // the holder alone, so the calls given the member succeed only if they go through this
    // mapping.
    collaborators.parts->holderOf[member.filespec()] = holder.filespec();
    Dictionary d;
    registry.setContainer(holder.filespec(), d.model, d.container);
    auto listener = std::make_shared<Quiet>();
    d.model->addDeepListener(listener);
    mgr->registerListener(member, listener, "mine");
    mgr->unregisterListener(member, "mine");
    EXPECT_TRUE(listener->removed);
    mgr->deleteModelInstance(member);
    EXPECT_FALSE(registry.hasModelInstance(holder.filespec()));
}

TEST_F(Facade, a_dictionary_is_empty_without_entries_and_a_null_container_is_empty) {
    Dictionary empty, filled;
    addFunctionClass(filled);
    registry.setContainer(u"!empty", empty.model, empty.container);
    registry.setContainer(u"!filled", filled.model, filled.container);
    struct Case {
        const char* what;
        vd::Container container;
        bool empty;
    };
    const std::vector<Case> cases = {
        {"null", vd::Container(), true},
        {"without entries", empty.container, true},
        {"with a function class", filled.container, false},
    };
    for (const Case& c : cases) {
        vd::ConnectionOrContainer v(c.container);
        EXPECT_EQ(mgr->isDictionaryEmpty(v), c.empty) << c.what;
    }
}

// The same connection is asked before and after an entry is added. The test saves nothing in
// between, so the second answer has to come from the registered model.
TEST_F(Facade, a_connection_is_asked_about_its_registered_dictionary) {
    TempFolder folder;
    const krdd::DDConnection connection = folder.package("p.krdd");
    Dictionary d;
    registry.setContainer(connection, d.model, d.container);
    vd::ConnectionOrContainer v(connection);
    EXPECT_TRUE(mgr->isDictionaryEmpty(v));
    addFunctionClass(d);
    EXPECT_FALSE(mgr->isDictionaryEmpty(v));
}

TEST_F(Facade, a_connection_whose_closure_holds_no_dictionary_is_empty_without_opening_anything) {
    TempFolder folder;
    const krdd::DDConnection connection = folder.package("none.krdd");
    AddedEventLog events(&log);
    vd::ConnectionOrContainer v(connection);
    EXPECT_TRUE(mgr->isDictionaryEmpty(v));
    // An empty registry and an empty log together show that the question was answered without
    // registering a dictionary or raising an open event.
    EXPECT_TRUE(registry.isEmpty());
    EXPECT_TRUE(log.empty());
}

TEST_F(Facade, a_file_that_cannot_be_opened_gives_a_null_container_without_throwing) {
    TempFolder folder;
    vd::ConnectionOrContainer out(vd::Container{});
    mgr->getContainer(folder.spec("missing.krdd"), out);
    // The pointer form of get yields null when the variant holds another type, which separates a
    // null container from a connection left in its place.
    const vd::Container* c = boost::get<vd::Container>(&out);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(*c);
}

TEST_F(Facade, two_dictionaries_in_one_closure_pass_out_of_getContainer) {
    TempFolder folder;
    const krdd::DDConnection connection = folder.package("p.krdd");
    // Fails at the lookup of the part holder. Unlike the missing file, which ends in a null
    // container, this message must reach the caller with both its arguments, the connection's file
    // spec and /x.
    struct Refusing : FakePackageParts {
        std::u16string getPartHolderFileSpec(const krdd::DDConnection& c) override {
            foundation::core::except::throwMessage(
                CorvennaCoderApp::data::OneDictionaryPerClosure(c.filespec(), u"/x"));
        }
    };
    vd::lifecycle::registryCollaborators().packageParts = std::make_shared<Refusing>();
    vd::ConnectionOrContainer out(vd::Container{});
    expectMessage([&] { mgr->getContainer(connection, out); }, "CorvennaCoderApp:data", "OneDictionaryPerClosure",
                  {connection.filespec(), u"/x"});
}

}  // namespace
