// The event manager: notification order, adding and removing handlers,
// owned handlers, handlers that throw or leave during a notification.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "LifecycleTestSupport.hpp"
#include "velmark/data/DictionaryEvents.hpp"

namespace {

using namespace lifecycle_test;
using vd::VelmarkEventMgr;

// A handler the manager owns; it notes its own deletion.
class OwnedLog : public EventLog {
public:
    OwnedLog(std::vector<std::u16string>* log, std::u16string tag, bool* deleted)
        : EventLog(log, std::move(tag)), m_deleted(deleted) {}
    ~OwnedLog() override { *m_deleted = true; }
    bool ownByEventMgr() const override { return true; }

private:
    bool* m_deleted;
};

class EventMgrTest : public ::testing::Test {
protected:
    std::vector<std::u16string> log;
    Dictionary dictionary;

    void sendAll(VelmarkEventMgr& mgr) {
        vd::ConnectionOrContainer d(dictionary.container);
        mgr.notifyPreOpenInstance(u"id");
        mgr.notifyPostOpenInstance(d);
        mgr.notifyPreCloseInstance(d);
        mgr.notifyPostCloseInstance(u"id");
    }
};

TEST_F(EventMgrTest, the_handler_added_last_is_notified_first_for_every_event) {
    VelmarkEventMgr mgr;
    EventLog a(&log, u"A:"), b(&log, u"B:"), c(&log, u"C:");
    mgr.addHandler(&a);
    mgr.addHandler(&b);
    mgr.addHandler(&c);
    EXPECT_EQ(mgr.handlerCount(), 3u);
    {
        qe::zero::Transaction t = dictionary.model->beginTransaction();
        dictionary.container->setID(u"X");
        t.commit();
    }
    sendAll(mgr);
    const std::vector<std::u16string> expected = {
        u"C:preOpen id", u"B:preOpen id", u"A:preOpen id", u"C:postOpen X",   u"B:postOpen X",   u"A:postOpen X",
        u"C:preClose X", u"B:preClose X", u"A:preClose X", u"C:postClose id", u"B:postClose id", u"A:postClose id",
    };
    EXPECT_EQ(log, expected);
    mgr.removeHandler(&a);
    mgr.removeHandler(&b);
    mgr.removeHandler(&c);
}

TEST_F(EventMgrTest, removing_unlinks_once_and_a_second_removal_does_nothing) {
    VelmarkEventMgr mgr;
    EventLog a(&log, u"A:"), b(&log, u"B:");
    mgr.addHandler(&a);
    mgr.addHandler(&b);
    mgr.removeHandler(&b);
    mgr.removeHandler(&b);
    EXPECT_EQ(mgr.handlerCount(), 1u);
    EXPECT_EQ(b.getEventMgr(), nullptr);
    EXPECT_EQ(a.getEventMgr(), &mgr);
    mgr.notifyPreOpenInstance(u"x");
    EXPECT_EQ(log, std::vector<std::u16string>{u"A:preOpen x"});
    mgr.removeHandler(&a);
    EXPECT_EQ(mgr.handlerCount(), 0u);
}

TEST_F(EventMgrTest, adding_a_linked_or_null_handler_changes_nothing) {
    VelmarkEventMgr mgr, other;
    EventLog a(&log, u"A:"), b(&log, u"B:");
    mgr.addHandler(&a);
    mgr.addHandler(&b);
    mgr.addHandler(&a);
    other.addHandler(&a);
    mgr.addHandler(nullptr);
    EXPECT_EQ(mgr.handlerCount(), 2u);
    EXPECT_EQ(other.handlerCount(), 0u);
    EXPECT_EQ(a.getEventMgr(), &mgr);
    mgr.notifyPostCloseInstance(u"x");
    EXPECT_EQ(log, (std::vector<std::u16string>{u"B:postClose x", u"A:postClose x"}));
    mgr.removeHandler(&a);
    mgr.removeHandler(&b);
}

TEST_F(EventMgrTest, removing_an_owned_handler_deletes_it_and_a_handler_of_another_manager_is_left_alone) {
    VelmarkEventMgr mgr, other;
    bool deleted = false;
    auto* owned = new OwnedLog(&log, u"O:", &deleted);
    other.addHandler(owned);
    mgr.removeHandler(owned);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(other.handlerCount(), 1u);
    other.removeHandler(owned);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(other.handlerCount(), 0u);
}

TEST_F(EventMgrTest, a_dying_manager_deletes_the_handlers_it_owns_and_only_unlinks_the_others) {
    bool deleted = false;
    EventLog kept(&log, u"K:");
    {
        VelmarkEventMgr mgr;
        mgr.addHandler(&kept);
        mgr.addHandler(new OwnedLog(&log, u"O:", &deleted));
    }
    EXPECT_TRUE(deleted);
    EXPECT_EQ(kept.getEventMgr(), nullptr);
    EXPECT_TRUE(log.empty()) << "a dying manager sends no event";
}

TEST_F(EventMgrTest, a_handler_destroyed_while_linked_leaves_the_list) {
    VelmarkEventMgr mgr;
    EventLog a(&log, u"A:");
    mgr.addHandler(&a);
    {
        EventLog shortLived(&log, u"S:");
        mgr.addHandler(&shortLived);
        EXPECT_EQ(mgr.handlerCount(), 2u);
    }
    EXPECT_EQ(mgr.handlerCount(), 1u);
    mgr.notifyPreOpenInstance(u"x");
    EXPECT_EQ(log, std::vector<std::u16string>{u"A:preOpen x"});
    mgr.removeHandler(&a);
}

TEST_F(EventMgrTest, a_throwing_handler_stops_the_event_before_the_handlers_after_it) {
    VelmarkEventMgr mgr;
    EventLog a(&log, u"A:"), b(&log, u"B:"), c(&log, u"C:");
    mgr.addHandler(&a);
    mgr.addHandler(&b);
    mgr.addHandler(&c);
    b.onEvent = [](const std::u16string&) { throw std::runtime_error("refused"); };
    EXPECT_THROW(mgr.notifyPreOpenInstance(u"x"), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::u16string>{u"C:preOpen x", u"B:preOpen x"}));
    // The walk left no trace: the next event reaches everyone again.
    b.onEvent = nullptr;
    log.clear();
    mgr.notifyPostCloseInstance(u"y");
    EXPECT_EQ(log, (std::vector<std::u16string>{u"C:postClose y", u"B:postClose y", u"A:postClose y"}));
    mgr.removeHandler(&a);
    mgr.removeHandler(&b);
    mgr.removeHandler(&c);
}

TEST_F(EventMgrTest, handlers_removed_during_a_notification_are_skipped_and_the_walk_goes_on) {
    struct Case {
        const char* what;
        int remover;               // index of the handler that removes
        std::vector<int> removed;  // indices it removes
        std::vector<std::u16string> expected;
    };
    // Handlers 0, 1, 2 added in that order, so notified 2, 1, 0.
    const std::vector<Case> cases = {
        {"itself", 1, {1}, {u"2:preOpen x", u"1:preOpen x", u"0:preOpen x"}},
        {"the next one", 1, {0}, {u"2:preOpen x", u"1:preOpen x"}},
        {"an earlier one", 1, {2}, {u"2:preOpen x", u"1:preOpen x", u"0:preOpen x"}},
        {"itself and the next", 2, {2, 1}, {u"2:preOpen x", u"0:preOpen x"}},
    };
    for (const Case& c : cases) {
        log.clear();
        VelmarkEventMgr mgr;
        std::vector<std::unique_ptr<EventLog>> handlers;
        for (int i = 0; i < 3; ++i) {
            handlers.push_back(std::make_unique<EventLog>(&log, std::u16string(1, char16_t(u'0' + i)) + u":"));
            mgr.addHandler(handlers.back().get());
        }
        handlers[c.remover]->onEvent = [&](const std::u16string&) {
            for (int r : c.removed) mgr.removeHandler(handlers[r].get());
        };
        mgr.notifyPreOpenInstance(u"x");
        EXPECT_EQ(log, c.expected) << c.what;
        for (auto& h : handlers) mgr.removeHandler(h.get());
    }
}

TEST_F(EventMgrTest, an_owned_handler_may_remove_itself_during_a_notification) {
    VelmarkEventMgr mgr;
    bool deleted = false;
    EventLog first(&log, u"F:");
    mgr.addHandler(&first);
    auto* owned = new OwnedLog(&log, u"O:", &deleted);
    mgr.addHandler(owned);
    owned->onEvent = [&](const std::u16string&) { mgr.removeHandler(owned); };
    mgr.notifyPostCloseInstance(u"x");
    EXPECT_TRUE(deleted);
    EXPECT_EQ(log, (std::vector<std::u16string>{u"O:postClose x", u"F:postClose x"}));
    mgr.removeHandler(&first);
}

TEST_F(EventMgrTest, the_parameter_change_event_reaches_every_handler_and_the_base_ignores_it) {
    struct ParamLog : EventLog {
        using EventLog::EventLog;
        std::vector<KRRootBD*> seen;
        void notifyDictionaryParamChangeEvent(KRRootBD* root) override { seen.push_back(root); }
    };
    VelmarkEventMgr mgr;
    EventLog plain(&log, u"P:");
    ParamLog listening(&log, u"L:");
    mgr.addHandler(&plain);
    mgr.addHandler(&listening);
    KRRootBD* root = reinterpret_cast<KRRootBD*>(&mgr);
    mgr.notifyDictionaryParamChangeEvent(root);
    EXPECT_EQ(listening.seen, std::vector<KRRootBD*>{root});
    EXPECT_TRUE(log.empty());
    mgr.removeHandler(&plain);
    mgr.removeHandler(&listening);
}

}  // namespace
