// Elements: identity, validity, creation, destruction, containment, reflection.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/uuid/string_generator.hpp>

#include "core_fixture.hpp"
#include "fl/i18n.hpp"

namespace qe0test {
namespace {

using foundation::core::except::IMsgIDException;

// No uuid is passed, so each root must be given one of its own. The two are compared with each
// other as well as with nil, because a fixed default would pass the nil check alone.
TEST(Element, nil_uuid_gives_fresh_lower_case_identity) {
    Model m = Model::create();
    Root a = Root::create(m);
    Root b = Root::create(m);
    EXPECT_FALSE(a->identifier().is_nil());
    EXPECT_NE(a->identifier(), b->identifier());
    const std::string t = a->_getPersistentProxyId().getElementIdentifierText();
    // 32 hex digits and 4 hyphens make 36 characters.
    EXPECT_EQ(t.size(), 36u);
    EXPECT_EQ(t, uuidToString(a->identifier()));
    // An upper-case digit such as 'A' fails here, and the whole text is printed with the failure.
    for (char c : t) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-') << t;
}

// Processes forked from one parent start from its state, and each of them, and
// the parent after them, still makes identities of its own.
TEST(Element, processes_forked_from_one_parent_never_repeat_its_identities) {
    constexpr std::size_t kEach = 200;
    // Every call builds a new model, so distinct results across calls must come from how
    // identities are generated, not from one model refusing a uuid it already holds.
    const auto make = [] {
        Model m = Model::create();
        std::vector<boost::uuids::uuid> ids;
        for (std::size_t i = 0; i < kEach; ++i) ids.push_back(Root::create(m)->identifier());
        return ids;
    };
    make();  // the parent's generator is in use before the forks
    std::set<boost::uuids::uuid> seen;
    // The parent makes no identities between the two forks, so both children start from the same
    // inherited state. A generator that merely copied that state would give both the same 200
    // uuids.
    for (int child = 0; child < 2; ++child) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it neither runs on into the rest of the test nor
        // flushes output buffers copied from the parent. Its exit status is 0 only if one write
        // took the whole block.
        if (pid == 0) {
            ::close(fds[0]);
            const std::vector<boost::uuids::uuid> ids = make();
            const auto bytes = static_cast<ssize_t>(ids.size() * sizeof(boost::uuids::uuid));
            ::_exit(::write(fds[1], ids.data(), static_cast<std::size_t>(bytes)) == bytes ? 0 : 1);
        }
        ::close(fds[1]);
        // The uuids cross the pipe as raw bytes, so the receiving vector is sized up front and
        // filled in place.
        std::vector<boost::uuids::uuid> ids(kEach);
        std::size_t got = 0;
        const std::size_t want = kEach * sizeof(boost::uuids::uuid);
        // A read may return less than asked, so the loop goes on from offset got. The parent has
        // already closed its own write end; otherwise a child that sent too little would leave
        // this loop waiting forever instead of seeing end of file.
        while (got < want) {
            const ssize_t n = ::read(fds[0], reinterpret_cast<char*>(ids.data()) + got, want - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fds[0]);
        int status = 0;
        // The pipe is drained before waiting, so a child blocked on a full pipe cannot deadlock
        // with the parent. The exit status is checked before the byte count, so a failed child is
        // reported as such.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << child;
        ASSERT_EQ(got, want) << "child " << child;
        seen.insert(ids.begin(), ids.end());
    }
    for (const boost::uuids::uuid& id : make()) seen.insert(id);
    // Two children and the parent's later call give 3 * 200 = 600 distinct uuids; one repeat
    // leaves 599 or fewer. The parent's first batch is discarded and not counted.
    EXPECT_EQ(seen.size(), 3 * kEach);
}

// Element objects of one size share their memory across models and
// threads: models built and destroyed side by side keep their own values.
TEST(Element, models_built_and_destroyed_in_several_threads_keep_their_own_elements) {
    constexpr int kThreads = 4, kRounds = 20, kItems = 300;
    // One slot per thread: a thread writes only faults[t] and the vector is not resized, so no
    // lock is needed. The expectations run on the main thread after the joins.
    std::vector<std::string> faults(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop variable moves on while the thread runs; faults
        // is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([t, &faults] {
            // A thread stops at its first fault, so that message is not overwritten by a later
            // round.
            for (int round = 0; round < kRounds && faults[t].empty(); ++round) {
                Model m = Model::create();
                std::vector<Item> items;
                std::set<const void*> places;
                {
                    Transaction tx = m->beginTransaction();
                    for (int i = 0; i < kItems; ++i) {
                        Item item = Item::create(m);
                        // The label holds thread, round and index, for example "2/7/41", so a
                        // value leaking in from another thread or an earlier round cannot look
                        // right.
                        const std::string label =
                            std::to_string(t) + "/" + std::to_string(round) + "/" + std::to_string(i);
                        // Widening char by char is correct here because the label has only ASCII
                        // digits and slashes.
                        item->setLabel(std::u16string(label.begin(), label.end()));
                        places.insert(item.impl());
                        items.push_back(item);
                    }
                    tx.commit();
                }
                // The handles in items are all still held, so an address given out twice makes the
                // set smaller than the 300 handles.
                if (places.size() != items.size()) faults[t] = "two live elements share one place";
                for (int i = 0; i < kItems && faults[t].empty(); ++i) {
                    const std::string label = std::to_string(t) + "/" + std::to_string(round) + "/" + std::to_string(i);
                    if (items[static_cast<std::size_t>(i)]->getLabel() != std::u16string(label.begin(), label.end()))
                        faults[t] = "label of item " + label + " changed";
                }
                // The model is destroyed while items still holds handles; they are released
                // afterwards, at the end of the round.
                m->destroy();
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[static_cast<std::size_t>(t)], "") << "thread " << t;
}

TEST(Element, given_uuid_is_kept_and_found) {
    Model m = Model::create();
    const auto id = boost::uuids::string_generator()("0f8fad5b-d9cb-469f-a165-70867728950e");
    Root r = Root::create(m, id);
    EXPECT_EQ(r->identifier(), id);
    EXPECT_EQ(m->findElement(id), r);
}

TEST(Element, second_element_under_a_held_uuid_is_refused_and_the_first_stays) {
    Model m = Model::create();
    const auto id = boost::uuids::string_generator()("0f8fad5b-d9cb-469f-a165-70867728950e");
    Root first = Root::create(m, id);
    EXPECT_EQ(refusal([&] { Root::create(m, id); }), "InvalidValue");
    EXPECT_EQ(m->findElement(id), first);
    // The count shows that the refused creation left no extra element, which the lookup by uuid
    // alone would not reveal.
    EXPECT_EQ(m->elementCount(), 1u);
    // Refused inside a transaction that then commits: nothing of it is left.
    {
        Transaction t = m->beginTransaction(true);
        EXPECT_EQ(refusal([&] { Root::create(m, id); }), "InvalidValue");
        t.commit();
    }
    EXPECT_EQ(m->findElement(id), first);
    EXPECT_EQ(m->elementCount(), 1u);
    // Destroying the holder takes the uuid out of the lookup and brings the count back to 0.
    first->destroy();
    EXPECT_TRUE(m->findElement(id).isNull());
    EXPECT_EQ(m->elementCount(), 0u);
}

TEST(Element, destroyed_handle_reads_false_and_uuid_is_no_longer_found) {
    Model m = Model::create();
    Root r = Root::create(m);
    // Copied before the destruction, since the typed handle refuses member access afterwards.
    const auto id = r->identifier();
    r->destroy();
    EXPECT_FALSE(r);
    // Null and unusable are different: the handle still refers to the destroyed element, so
    // isNull() is false while the conversion to bool is false too. Code that asks whether an
    // element can be used must test the bool.
    EXPECT_FALSE(r.isNull());
    EXPECT_TRUE(m->findElement(id).isNull());
}

// Member access through a handle that holds no usable element is refused
// with the framework's message naming the handle's class, not a crash or an
// answer from a dismantled element; the model stays as it was.
TEST(Element, member_access_through_an_empty_or_destroyed_handle_is_refused) {
    Model m = Model::create();
    Root r = Root::create(m);
    Item gone = Item::create(m);
    gone->setLabel(u"kept");
    r->getItemsMutable().add(gone);
    gone->destroy();
    const ModelElement root = r;
    // Taken after gone was added and destroyed, so a later difference can only come from one of
    // the refused calls.
    const std::string before = dump(m);
    const struct {
        const char* name;
        std::function<void()> act;
        std::u16string className;
    } cases[] = {
        {"default handle", [] { Item()->getLabel(); }, u"qe0test.core.Item"},
        {"cast to another class", [&] { handle_cast<Item>(root)->getLabel(); }, u"qe0test.core.Item"},
        {"read through a destroyed element", [&] { gone->getLabel(); }, u"qe0test.core.Item"},
        {"write through a destroyed element", [&] { gone->setLabel(u"x"); }, u"qe0test.core.Item"},
        {"owner of a destroyed element", [&] { gone->getOwner(); }, u"qe0test.core.Item"},
        {"empty root handle", [] { ModelElement()->identifier(); }, u"qe.zero.ModelElement"},
    };
    for (const auto& c : cases) {
        try {
            c.act();
            ADD_FAILURE() << c.name << ": nothing was refused";
        } catch (const IMsgIDException& e) {
            EXPECT_EQ(e.getMessageId().catalog + ":" + e.getMessageId().key, "qe0:messages:InvalidHandle") << c.name;
            // Asserted rather than expected, because the next line reads element 0.
            ASSERT_EQ(e.getArguments().size(), 1u) << c.name;
            EXPECT_EQ(fl::i18n::to_ustring(std::get<std::string>(e.getArguments()[0])), c.className) << c.name;
        }
        EXPECT_EQ(dump(m), before) << c.name;
    }
    // The framework's own questions still reach a destroyed element through its root handle.
    EXPECT_FALSE(ModelElement(gone)->isValid());
    // The old uuid can still be read through the root handle, and looking it up finds nothing.
    EXPECT_TRUE(m->findElement(ModelElement(gone)->identifier()).isNull());
}

TEST(Element, framework_classes_have_their_qualified_names) {
    EXPECT_EQ(ModelElement::metaClass()->getQualifiedName(), "qe.zero.ModelElement");
    EXPECT_EQ(Model::metaClass()->getQualifiedName(), "qe.zero.Model");
    EXPECT_TRUE(S().root->conformsTo(ModelElement::metaClass()));
}

TEST(Setter, current_value_opens_no_transaction_and_calls_no_hook) {
    Model m = Model::create();
    Item i = Item::create(m);
    i->setLabel(u"same");
    int hookCalls = 0;
    // The hook is installed after the first setLabel, so that call is not counted. It would both
    // count and refuse, so a call to it shows up in two ways.
    labelRules(i).aboutToSet = [&](const std::u16string&) {
        ++hookCalls;
        reportException<::qe0::messages::InvalidValue>();
    };
    // Inside a read-only transaction any change would be refused.
    Transaction ro = m->beginReadOnlyTransaction();
    EXPECT_EQ(refusal([&] { i->setLabel(u"same"); }), "");
    EXPECT_EQ(hookCalls, 0);
    // The depth of 1 is the read-only transaction itself; nothing nested was left open.
    EXPECT_EQ(m->transactionDepth(), 1u);
}

TEST(Setter, hook_refusal_happens_before_any_transaction) {
    Model m = Model::create();
    Item i = Item::create(m);
    labelRules(i).aboutToSet = [](const std::u16string& v) {
        if (v == u"bad") reportException<::qe0::messages::InvalidValue>();
    };
    auto freezer = m->freeze();  // a transaction would be refused with another message
    EXPECT_EQ(refusal([&] { i->setLabel(u"bad"); }), "InvalidValue");
    EXPECT_EQ(i->getLabel(), u"");
}

TEST(Setter, failure_after_the_change_rolls_it_back) {
    Model m = Model::create();
    Item i = Item::create(m);
    Root r = Root::create(m);
    std::u16string seenOld = u"unset";
    // This hook runs once the new value is in place and receives the old one. It also changes a
    // second element before failing, so the rollback must cover both.
    labelRules(i).didSet = [&](const std::u16string& old) {
        seenOld = old;
        r->setName(u"side effect");
        reportException<::qe0::messages::InvalidValue>();
    };
    EXPECT_EQ(refusal([&] { i->setLabel(u"new"); }), "InvalidValue");
    // seenOld is a plain local that no rollback touches: moving from "unset" to empty shows that
    // the hook ran and was given the old label.
    EXPECT_EQ(seenOld, u"");
    EXPECT_EQ(i->getLabel(), u"");
    EXPECT_EQ(r->getName(), u"");
}

TEST(Reflection, has_get_set_dispatch_on_the_property) {
    Model m = Model::create();
    Root r = Root::create(m);
    Item i = Item::create(m);
    struct Case {
        meta::Property property;
        bool hasBefore;
        Value written;
    };
    // The name and the count report a value even before being written, while the element reference
    // has none until it is set. The summary carries an empty Value, which makes the loop skip the
    // write.
    const Case cases[] = {
        {S().rName, true, Value::createPrimitiveValue(u"n")},
        {S().rCount, true, Value::createPrimitiveValue(std::int32_t{5})},
        {S().rChild, false, Value::createElementValue(i)},
        {S().rSummary, true, Value()},
    };
    for (const Case& c : cases) {
        const std::string name = fl::i18n::to_string(c.property->getName());
        EXPECT_EQ(r->hasPropertyValue(c.property), c.hasBefore) << name;
        if (!c.written) continue;
        r->setPropertyValue(c.property, c.written);
        EXPECT_EQ(r->getPropertyValue(c.property), c.written) << name;
        EXPECT_TRUE(r->hasPropertyValue(c.property)) << name;
    }
    // The summary was never written here: it reads as the name "n" from the first case followed by
    // '#'.
    EXPECT_EQ(r->getPropertyValue(S().rSummary).getValue<std::u16string>(), u"n#");
}

TEST(Reflection, refusals_name_the_property) {
    Model m = Model::create();
    Root r = Root::create(m);
    try {
        r->setPropertyValue(S().rSummary, Value::createPrimitiveValue(u"x"));
        FAIL() << "no refusal";
    } catch (const IMsgIDException& e) {
        EXPECT_EQ(e.getMessageId().key, "CannotSetReadOnlyProperty");
        EXPECT_EQ(e.getArguments().at(0),
                  foundation::core::except::MessageArgument(std::u16string(u"qe0test.core.Root.Summary")));
    }
    EXPECT_EQ(refusal([&] { r->getPropertyValue(S().iLabel); }), "NoSuchProperty");
    // The text "5" is not converted to a number; the write is refused and the count stays 0.
    EXPECT_EQ(refusal([&] { r->setPropertyValue(S().rCount, Value::createPrimitiveValue(u"5")); }),
              "CannotCastIncompatibleTypes");
    EXPECT_EQ(r->getCount(), 0);
    EXPECT_EQ(refusal([&] { r->invoke(meta::Operation(), {}); }), "NoSuchOperation");
}

TEST(Element, reference_to_a_destroyed_element_of_the_same_model_is_kept) {
    Model m = Model::create();
    Item holder = Item::create(m), gone = Item::create(m);
    holder->setBuddy(gone);
    gone->destroy();
    Item seen = holder->getBuddy();
    // Equality goes by which element is referred to, not by whether it is still usable, so both
    // checks hold at once.
    EXPECT_EQ(seen, gone);
    EXPECT_FALSE(seen);
}

TEST(Element, invalidation_callback_sees_every_owned_collection) {
    Model m = Model::create();
    Root r = Root::create(m);
    // Static so that the lambda below can reach it without a capture. It outlives a single run of
    // the test, hence the clear.
    static std::vector<const AbstractOwnedCollection*> seen;
    seen.clear();
    ElementImpl::m_callback = [](ElementImpl&, AbstractOwnedCollection& c) { seen.push_back(&c); };
    // The element collections in field order, then the value collections.
    const std::vector<const AbstractOwnedCollection*> expected{&r->getItemsMutable(), &r->getRecordsMutable(),
                                                               &r->getFavoritesMutable(), &r->getNotesMutable(),
                                                               &r->getLabelsMutable()};
    r->destroy();
    // The callback is shared by all elements, so it is reset before another test destroys one.
    ElementImpl::m_callback = nullptr;
    EXPECT_EQ(seen, expected);
}

TEST(Element, handles_count_references) {
    Model m = Model::create();
    Root r = Root::create(m);
    // Counting from a base avoids relying on how many references exist already. The copy and the
    // handle of the base class add one each, and both are gone when the block ends.
    const std::int32_t base = r->refCount();
    {
        Root copy = r;
        ModelElement up = copy;
        EXPECT_EQ(r->refCount(), base + 2);
    }
    EXPECT_EQ(r->refCount(), base);
}

}  // namespace
}  // namespace qe0test
