// Seeded random edits followed by a roll-back leave the model exactly as it
// was; so does every refused edit, and every rolled-back inner transaction.
// After every step the model's index by UUID and its first top-level element
// of a class agree with a walk of the elements, and a client index was told
// of every container an element has.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "core_fixture.hpp"

namespace qe0test {
namespace {

using foundation::core::except::IMsgIDException;

// Draws every choice from one seeded generator, so a seed given in a failure message repeats the
// same sequence of choices.
class RandomEditor {
public:
    RandomEditor(const Model& model, std::uint32_t seed) : m_model(model), m_rng(seed) {}

    // n must be at least 1, because n - 1 wraps around for 0. Callers either test for an empty
    // collection first or pass size() + 1.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng); }

    // A uniformly chosen element of class T, or a null handle when the model has none left; hence
    // the checks on r, i and c before they are used.
    template <class T>
    T any() {
        std::vector<T> all;
        for (const ModelElement& e : m_model->getAllElements()) {
            T t = handle_cast<T>(e);
            if (!t.isNull()) all.push_back(t);
        }
        return all.empty() ? T() : all[pick(all.size())];
    }

    // One random edit; true when it was refused (and must have changed nothing).
    bool edit() {
        Root r = any<Root>();
        Item i = any<Item>();
        Record c = any<Record>();
        // Four possible words make repeated values frequent, so edits that set the current value
        // and labels that share a key are covered too.
        const std::u16string word = std::u16string(1, static_cast<char16_t>(u'a' + pick(4)));
        try {
            switch (pick(19)) {
                case 0:
                    if (r) r->setName(word);
                    break;
                case 1:
                    if (r) r->setCount(static_cast<std::int32_t>(pick(3)));
                    break;
                case 2:
                    if (i) i->setLabel(word);
                    break;
                case 3:
                    // size() + 1 positions, since inserting at the end is allowed: a list of three
                    // accepts 0 to 3.
                    if (r) r->getItemsMutable().insert(pick(r->getItemsMutable().size() + 1), Item::create(m_model));
                    break;
                case 4:
                    if (r && i) r->getItemsMutable().add(i);
                    break;  // may move it from elsewhere
                case 5:
                    if (r && !r->getItemsMutable().empty())
                        r->getItemsMutable().erase(pick(r->getItemsMutable().size()));
                    break;
                case 6:
                    // Clears the child one time in three. Otherwise it takes the chosen item,
                    // which may be held elsewhere or be the child already.
                    if (r) r->setChild(pick(3) == 0 ? Item() : i);
                    break;
                case 7:
                    if (r) {  // a composite operation: all of it or nothing
                        // If keying or inserting throws, the uncommitted transaction also takes
                        // back the new record. Without it a refused edit would leave a stray
                        // record behind, and the caller's comparison would fail.
                        Transaction t = m_model->beginTransaction(true);
                        Record n = Record::create(m_model);
                        // Keys are k, l or m, and populate() already uses k and l, so clashes are
                        // likely.
                        n->setKey(std::string(1, static_cast<char>('k' + pick(3))));
                        r->getRecordsMutable().insert(n);
                        t.commit();
                    }
                    break;
                case 8:
                    if (c) c->setKey(std::string(1, static_cast<char>('k' + pick(3))));
                    break;
                case 9:
                    if (r && i) r->getFavoritesMutable().add(i);
                    break;
                case 10:
                    if (r && !r->getFavoritesMutable().empty())
                        r->getFavoritesMutable().erase(pick(r->getFavoritesMutable().size()));
                    break;
                case 11:
                    if (i) i->setBuddy(any<Item>());
                    break;
                case 12: {
                    // Picks the item half of the time, the record a quarter and the root a
                    // quarter. The choice may be null when that class has no elements left.
                    ModelElement victim = pick(2) ? ModelElement(i) : (pick(2) ? ModelElement(c) : ModelElement(r));
                    if (victim) victim->destroy();
                    break;
                }
                case 13: Root::create(m_model)->setName(word); break;
                case 14:
                    if (r) r->getNotesMutable().add(word);
                    break;
                case 15:
                    if (i) i->setOwner(r);
                    break;
                case 16:
                    if (r && i && !r->getItemsMutable().empty())
                        r->getItemsMutable().replace(pick(r->getItemsMutable().size()), i);
                    break;
                case 17:
                    if (r) {
                        // A label such as b2 is filed under its first letter, so twelve possible
                        // labels share four keys and the randomly chosen rule often decides what
                        // happens to a clash.
                        const CollisionResolution rules[] = {CollisionResolution::KEEP_EXISTING,
                                                             CollisionResolution::REPLACE_EXISTING,
                                                             CollisionResolution::REFUSE};
                        r->getLabelsMutable().insert(word + std::u16string(1, static_cast<char16_t>(u'0' + pick(3))),
                                                     rules[pick(3)]);
                    }
                    break;
                case 18:
                    if (r)
                        pick(2) ? (void)r->getLabelsMutable().erase(Root::Impl::labelKey(word))
                                : r->getLabelsMutable().clear();
                    break;
            }
        } catch (const IMsgIDException&) {
            return true;
        }
        return false;
    }

private:
    Model m_model;
    std::mt19937 m_rng;
};

// Keeps every (element, container) pair it is told of; holding the handles
// keeps the pointers from being reused.
class ContainmentLog final : public ClientIndex {
public:
    void elementContained(ModelElement::Impl& element) noexcept override {
        m_held.push_back(element.This());
        m_held.push_back(element.container());
        // The element was pushed first and its container second, so they are the last two handles
        // held.
        m_pairs.insert({m_held[m_held.size() - 2].impl(), m_held.back().impl()});
    }
    bool told(const ModelElement& element, const ModelElement& container) const {
        // Pairs are never removed, so this answers whether the pair was ever reported, not whether
        // it still holds.
        return m_pairs.count({element.impl(), container.impl()}) != 0;
    }

private:
    std::vector<ModelElement> m_held;
    std::set<std::pair<const void*, const void*>> m_pairs;
};

// What a walk of the elements finds that the indexes do not answer; empty when they agree.
std::string indexMismatch(const Model& m) {
    // The walk serves as the reference: the count, the lookup by identifier, the first top-level
    // root and the client index are each compared with it, and the first disagreement is named.
    const std::vector<ModelElement> all = m->getAllElements();
    if (m->elementCount() != all.size()) return "element count";
    for (const ModelElement& e : all)
        if (!(m->findElement(e->identifier()) == e)) return "element by UUID";
    const std::vector<ModelElement> top = m->getTopLevelElements();
    // Stays null when no top-level root exists, and the model's lookup must then return null too.
    ModelElement firstRoot;
    for (const ModelElement& e : top)
        if (e->getMetaClass()->conformsTo(Root::metaClass())) {
            firstRoot = e;
            break;
        }
    if (!(m->findTopLevelElement(Root::metaClass()) == firstRoot)) return "first top-level root";
    // The model must carry a ContainmentLog, installed before its first element is contained;
    // otherwise the check below has no complete log to ask.
    const auto* log = dynamic_cast<const ContainmentLog*>(m->getClientIndex());
    for (const ModelElement& e : all)
        if (!e->isTopLevel() && !log->told(e, e->container())) return "container not told";
    return {};
}

// Builds two roots, first with a record keyed l and second with one keyed k. Each holds items p, q
// and r and has q as its favourite.
void populate(const Model& m) {
    Transaction t = m->beginTransaction(true);
    for (int k = 0; k < 2; ++k) {
        Root r = Root::create(m);
        r->setName(k ? u"second" : u"first");
        for (int j = 0; j < 3; ++j) {
            Item i = Item::create(m);
            i->setLabel(std::u16string(1, static_cast<char16_t>(u'p' + j)));
            r->getItemsMutable().add(i);
            if (j == 1) r->getFavoritesMutable().add(i);
        }
        Record c = Record::create(m);
        c->setKey(k ? "k" : "l");
        r->getRecordsMutable().insert(c);
    }
    t.commit();
}

TEST(RandomRollback, random_edits_then_rollback_restore_the_full_dump_for_1000_seeds) {
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        Model m = Model::create();
        // Comes before populate() so that the log hears of the initial containments as well.
        m->setClientIndex(std::make_unique<ContainmentLog>());
        populate(m);
        const std::string before = dump(m);
        RandomEditor editor(m, seed);
        {
            Transaction outer = m->beginTransaction(true);
            for (int step = 0; step < 25; ++step) {
                // About one step in four runs inside an inner transaction; the others edit
                // directly in the outer one.
                const bool nested = editor.pick(4) == 0;
                if (!nested) {
                    // A dump is taken for one plain step in eight; an empty string marks the steps
                    // without one.
                    const std::string prior = editor.pick(8) == 0 ? dump(m) : std::string();
                    // edit() has to stand first in the condition: with the operands swapped, steps
                    // without a dump would make no edit at all.
                    if (editor.edit() && !prior.empty()) {
                        ASSERT_EQ(prior, dump(m)) << "refused edit changed the model, seed " << seed;
                    }
                    ASSERT_EQ(indexMismatch(m), "") << "seed " << seed << " step " << step;
                    continue;
                }
                // An inner transaction, committed or rolled back.
                const std::string atInner = dump(m);
                Transaction inner = m->beginTransaction(false);
                // Refusals are ignored here, because the comparison after the roll-back covers the
                // three edits as a whole.
                for (int k = 0; k < 3; ++k) editor.edit();
                if (editor.pick(2) == 0) {
                    // Must return to the state at the start of the inner transaction, keeping what
                    // earlier steps of the outer one did.
                    inner.rollBack();
                    ASSERT_EQ(atInner, dump(m)) << "inner roll-back, seed " << seed << " step " << step;
                } else {
                    // A committed inner transaction becomes part of the outer one, whose roll-back
                    // must still undo it.
                    inner.commit();
                }
                ASSERT_EQ(indexMismatch(m), "") << "seed " << seed << " step " << step << " (inner)";
            }
            outer.rollBack();
        }
        ASSERT_EQ(before, dump(m)) << "seed " << seed;
        // A dump does not show the indexes, so they are checked separately after the roll-back.
        ASSERT_EQ(indexMismatch(m), "") << "seed " << seed << " after the roll-back";
    }
}

TEST(RandomRollback, committed_random_edits_then_further_edits_roll_back_to_the_committed_state) {
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        Model m = Model::create();
        populate(m);
        // The smallest product, 7919, lies above the 1000 seeds of the test before, so no seed is
        // used by both.
        RandomEditor editor(m, seed * 7919u);
        {
            Transaction t = m->beginTransaction(true);
            for (int step = 0; step < 15; ++step) editor.edit();
            t.commit();
        }
        // The reference is the committed state, not the populated one: the second transaction must
        // undo its own edits and none of the first one's.
        const std::string committed = dump(m);
        {
            Transaction t = m->beginTransaction(true);
            for (int step = 0; step < 15; ++step) editor.edit();
        }  // destroyed without commit
        ASSERT_EQ(committed, dump(m)) << "seed " << seed;
    }
}

}  // namespace
}  // namespace qe0test
