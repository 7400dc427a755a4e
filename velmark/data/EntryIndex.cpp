/*
 * Answers which entries of a definitions hold a given name, class name or package without walking
 * the collections for each question. A model owns one EntryIndexes, which keeps a DefinitionsIndex
 * per definitions asked about; containment events and noteEntryKeys file entries under their
 * present texts. A filing is not withdrawn when a text changes, so answers check candidates
 * against the entry's current state, and outdated ones are dropped only outside a transaction.
 * Code that changes a key must call noteEntryKeys afterwards, or the index may miss the new text.
 * Definitions without a usable index are scanned instead.
 */
#include "velmark/data/EntryIndex.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <boost/container/small_vector.hpp>

#include "qe0/Collections.hpp"
#include "qe0/FlatIndex.hpp"
#include "qe0/Model.hpp"
#include "velmark/data/AbstractMemorySection.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CoderDataNamedEntry.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"

namespace velmark::data::detail {

namespace {

using qe::zero::ModelElement;
using ElementImpl = qe::zero::ModelElement::Impl;

// The definitions' collections of named entries.
enum class Slot : unsigned char { StorageClasses, MemorySections, FunctionClasses, Templates, None };

// Name and class name of a storage class share a slot, as do those of a memory section: the slot
// says which collection to read, the key which text.
Slot slotOf(EntryKey key) {
    switch (key) {
        case EntryKey::StorageClassName:
        case EntryKey::StorageClassClassName: return Slot::StorageClasses;
        case EntryKey::MemorySectionName:
        case EntryKey::MemorySectionClassName: return Slot::MemorySections;
        case EntryKey::FunctionClassName: return Slot::FunctionClasses;
        case EntryKey::TemplateName: return Slot::Templates;
    }
    return Slot::None;
}

// The slot an element is contained in by its containment index.
Slot slotOfIndex(std::uint32_t index) {
    // Property indexes come from the schema at run time, so they are compared one by one rather
    // than switched on.
    const MetaPackageVelmark_data& s = schema();
    if (index == s.prop_C_Definitions_StorageClasses->getIndex()) return Slot::StorageClasses;
    if (index == s.prop_C_Definitions_MemorySections->getIndex()) return Slot::MemorySections;
    if (index == s.prop_C_Definitions_FunctionClasses->getIndex()) return Slot::FunctionClasses;
    if (index == s.prop_C_Definitions_SoftwareComponentTemplates->getIndex()) return Slot::Templates;
    return Slot::None;
}

// The default branch serves Templates and would also take None; the one caller passes the slot of
// a key.
const qe::zero::AbstractElementCollection& collectionOf(const C_Definitions::Impl& definitions, Slot slot) {
    switch (slot) {
        case Slot::StorageClasses: return definitions.getStorageClasses();
        case Slot::MemorySections: return definitions.getMemorySections();
        case Slot::FunctionClasses: return definitions.getFunctionClasses();
        default: return definitions.getSoftwareComponentTemplates();
    }
}

// The handle needs a non-const pointer, hence the const_cast; the callers only read through it. A
// storage class that is not a legacy one gives a null handle.
LegacyStorageClass legacyStorageClass(const ElementImpl& e) {
    return qe::zero::handle_cast<LegacyStorageClass>(ModelElement(const_cast<ElementImpl*>(&e)));
}
LegacyMemorySection legacyMemorySection(const ElementImpl& e) {
    return qe::zero::handle_cast<LegacyMemorySection>(ModelElement(const_cast<ElementImpl*>(&e)));
}

// The text an element of `slot` holds under the key; none when the key does not apply to it.
std::optional<std::u16string> textUnder(const ElementImpl& e, EntryKey key) {
    // An entry without a class name answers nullopt, which differs from every text, even the empty
    // one, so a look-up of an empty class name does not match it. The default branch casts without
    // a check: callers must first know that the element sits in one of the four collections.
    switch (key) {
        case EntryKey::StorageClassClassName:
            if (const LegacyStorageClass legacy = legacyStorageClass(e)) return legacy->getClassName();
            return std::nullopt;
        case EntryKey::MemorySectionClassName:
            if (const LegacyMemorySection legacy = legacyMemorySection(e)) return legacy->getClassName();
            return std::nullopt;
        default: return static_cast<const CoderDataNamedEntry::Impl&>(e).getName();
    }
}

// Only legacy entries have a package. The slot is tested first so that just the fitting cast is
// tried.
std::optional<std::u16string> packageOf(const ElementImpl& e, Slot slot) {
    if (slot == Slot::StorageClasses)
        if (const LegacyStorageClass legacy = legacyStorageClass(e)) return legacy->getPackage();
    if (slot == Slot::MemorySections)
        if (const LegacyMemorySection legacy = legacyMemorySection(e)) return legacy->getPackage();
    return std::nullopt;
}

// The keys of the entries of a slot.
std::array<std::optional<EntryKey>, 2> keysOf(Slot slot) {
    // An entry is filed under each key listed here, and stillUnder tests the same list. A new key
    // has to be added here as well as in slotOf and, if it is not a name, in textUnder.
    switch (slot) {
        case Slot::StorageClasses: return {EntryKey::StorageClassName, EntryKey::StorageClassClassName};
        case Slot::MemorySections: return {EntryKey::MemorySectionName, EntryKey::MemorySectionClassName};
        case Slot::FunctionClasses: return {EntryKey::FunctionClassName, std::nullopt};
        case Slot::Templates: return {EntryKey::TemplateName, std::nullopt};
        default: return {std::nullopt, std::nullopt};
    }
}

// One table serves all the keys, so the key is mixed into the hash: "Foo" as a storage class name
// and "Foo" as a memory section name are filed apart. Adding 1 keeps a key of value 0 from
// contributing nothing.
std::uint64_t hashOf(EntryKey key, const std::u16string& text) {
    return qe::zero::detail::mix64(std::hash<std::u16string>{}(text) ^
                                   (static_cast<std::uint64_t>(key) + 1) * 0x9e3779b97f4a7c15ULL);
}

using Candidates = boost::container::small_vector<ModelElement, 1>;

// Candidates by key hash, in one flat array: a look-up of a large index
// costs one cache miss, not the bucket's and the node's. Linear probing; a
// slot is free when it holds no candidate, and an erase shifts the slots
// after it back, so no probe sequence has holes.
class CandidateTable {
public:
    // Asks for the home slot of `h` to be brought into the cache.
    void prefetch(std::uint64_t h) const noexcept {
        // Fetches the home slot only; a probe that runs on from there reads further slots as
        // usual.
        if (!m_slots.empty()) __builtin_prefetch(&m_slots[h & m_mask]);
    }
    Candidates* find(std::uint64_t h) noexcept {
        // Without slots there is nothing to index, not even at position 0. With slots the loop
        // ends because the load limit in operator[] leaves some of them free.
        if (m_slots.empty()) return nullptr;
        for (std::size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            Entry& slot = m_slots[i];
            if (slot.candidates.empty()) return nullptr;
            // Only the 64-bit hash is compared. Two texts with equal hashes share one candidate
            // list, and matchHashed tells them apart by text.
            if (slot.key == h) return &slot.candidates;
        }
    }
    // The candidates of `h`, empty when new; they stay in the table only once one is added.
    Candidates& operator[](std::uint64_t h) {
        // The reference handed out is good until the next insertion or erase, either of which may
        // move the slots. A new slot is counted at once though it still looks free, so the caller
        // must add a candidate before touching the table again.
        if (Candidates* held = find(h)) return *held;
        // Grows before the table is more than 70 percent full. With 16 slots the 11th hash still
        // fits (110 against 112), the 12th does not (120) and doubles the table to 32. An empty
        // table starts at 16, so the capacity stays a power of two, as the mask requires.
        if ((m_size + 1) * 10 > m_slots.size() * 7) rehash(std::max<std::size_t>(16, m_slots.size() * 2));
        Entry& slot = freeSlotOf(h);
        slot.key = h;
        ++m_size;
        return slot.candidates;
    }
    // Takes out the slot of `held`, which `find` answered (its candidates may be gone already).
    void erase(const Candidates& held) noexcept {
        // The list's distance in bytes from the first slot's list, divided by the size of an
        // Entry, is its slot number. This works only for a reference into m_slots, not for a copy.
        const auto* first = reinterpret_cast<const char*>(&m_slots.front().candidates);
        std::size_t i = static_cast<std::size_t>(reinterpret_cast<const char*>(&held) - first) / sizeof(Entry);
        m_slots[i].candidates.clear();
        --m_size;
        // Walks the run of occupied slots after the hole. A free slot left inside the run would
        // end find's probe early and hide the hashes stored behind it.
        for (std::size_t j = (i + 1) & m_mask; !m_slots[j].candidates.empty(); j = (j + 1) & m_mask) {
            // A slot may move back to the hole unless its home lies after the hole, up to it.
            const std::size_t home = m_slots[j].key & m_mask;
            // Compares distances modulo the table size, so runs that wrap round are covered. With
            // 16 slots, a hole at 15 and an entry at 0 whose home is 15, both distances are 1 and
            // the entry moves back; were its home 0, the distance 0 is below 1 and it stays.
            if (((j - home) & m_mask) < ((j - i) & m_mask)) continue;
            m_slots[i].key = m_slots[j].key;
            m_slots[i].candidates = std::move(m_slots[j].candidates);
            m_slots[j].candidates.clear();
            // The moved entry's old slot is the new hole, and the walk goes on from there.
            i = j;
        }
    }
    void clear() noexcept {
        // Shrinking asks for the memory back as well. The mask of 0 is not used while there are no
        // slots, since find returns early and operator[] grows first.
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_mask = 0;
        m_size = 0;
    }

private:
    // An empty candidate list is what marks a slot as free; the key of a free slot is left over
    // and means nothing.
    struct Entry {
        std::uint64_t key = 0;
        Candidates candidates;
    };
    // Expects that `h` is not in the table and that a free slot exists; it compares no keys.
    Entry& freeSlotOf(std::uint64_t h) {
        std::size_t i = h & m_mask;
        while (!m_slots[i].candidates.empty()) i = (i + 1) & m_mask;
        return m_slots[i];
    }
    void rehash(std::size_t capacity) {
        // The new slots are allocated before the swap, so a failed allocation leaves the table as
        // it was.
        std::vector<Entry> old(capacity);
        old.swap(m_slots);
        m_mask = capacity - 1;
        // The count starts over because only slots that really hold candidates are carried across.
        m_size = 0;
        for (Entry& e : old) {
            if (e.candidates.empty()) continue;
            Entry& slot = freeSlotOf(e.key);
            slot.key = e.key;
            slot.candidates = std::move(e.candidates);
            ++m_size;
        }
    }

    std::vector<Entry> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_size = 0;  // slots holding candidates, or given out by operator[]
};

// The index of one definitions. It may hold too many candidates but must not lack one: each answer
// filters out entries that were renamed, moved or removed, whereas an entry that was never filed
// cannot be found. When completeness is in doubt, m_stale forces a rebuild from the collections.
class DefinitionsIndex {
public:
    explicit DefinitionsIndex(const C_Definitions& owner) : m_owner(owner) {}
    const ElementImpl* owner() const noexcept { return m_owner.impl(); }

    // Runs inside model changes and must not make them fail, hence noexcept and the catch below.
    void note(const ElementImpl& entry) noexcept {
        if (m_stale) return;  // the next answer rebuilds
        try {
            add(entry, slotOfIndex(entry.containmentIndex()));
        } catch (...) {
            // The failed add may have filed the entry under one key and not the other, or taken a
            // slot it did not fill; the rebuild clears all of that.
            m_stale = true;
        }
    }

    std::vector<ModelElement> find(EntryKey key, const std::u16string& text) {
        std::vector<ModelElement> out;
        match(key, text, [&](const ModelElement& e) { out.push_back(e); });
        // Candidates stand in the order they were filed. If B was named "x" before A, which
        // precedes B in the collection, was renamed to "x", the list reads B, A and the answer
        // must be A, B.
        if (out.size() > 1) inCollectionOrder(out, slotOf(key));
        return out;
    }

    // Of a large index each look-up misses the cache: the slots of the texts
    // a few ahead are fetched while the one at hand is looked up.
    void addCounts(EntryKey key, const std::vector<std::u16string>& texts, std::vector<int>& counts) {
        ensureBuilt();
        constexpr std::size_t kAhead = 8;
        // All hashes are computed up front because the prefetch needs those of later texts. With
        // 10 texts only the first two rounds prefetch, for texts 8 and 9.
        std::vector<std::uint64_t> hashes(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) hashes[i] = hashOf(key, texts[i]);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i + kAhead < texts.size()) m_byKey.prefetch(hashes[i + kAhead]);
            matchHashed(key, texts[i], hashes[i], [&](const ModelElement&) { ++counts[i]; });
        }
    }

    // Gives the packages in ascending order and without repeats, and trims outdated candidates on
    // the way, also those of kinds not asked for.
    std::vector<std::u16string> packages(LegacyKinds kinds) {
        ensureBuilt();
        std::vector<std::u16string> out;
        const bool drop = mayDrop();
        for (auto it = m_byPackage.begin(); it != m_byPackage.end();) {
            // The map sorts by package and then by kind, so a package used by both storage classes
            // and memory sections comes up twice in a row, and comparing with the last output is
            // enough to list it once.
            const auto& [package, kind] = it->first;
            auto& candidates = it->second;
            // Up to the first candidate that holds the package: those before it no longer do.
            const auto holder = std::find_if(candidates.begin(), candidates.end(),
                                             [&](const ModelElement& e) { return holdsPackage(e, package); });
            // Decided before the erase below, which invalidates `holder`.
            const bool held = holder != candidates.end();
            if (held && (static_cast<unsigned>(kinds) & kind) != 0 && (out.empty() || out.back() != package))
                out.push_back(package);
            if (drop) {
                // If no candidate holds the package any more, `holder` is the end, the whole list
                // goes and the map entry with it.
                m_stored -= static_cast<std::size_t>(holder - candidates.begin());
                candidates.erase(candidates.begin(), holder);
            }
            it = candidates.empty() ? m_byPackage.erase(it) : std::next(it);
        }
        return out;
    }

private:
    // Calls `found` once for each candidate that holds the key's text now
    // (in candidate order). Outside a transaction the candidates that no
    // longer hold a key of this hash are dropped; one that holds the text
    // does, so only a mismatch sends the candidates through that check.
    template <class Found>
    void match(EntryKey key, const std::u16string& text, Found&& found) {
        ensureBuilt();
        matchHashed(key, text, hashOf(key, text), found);
    }
    template <class Found>
    void matchHashed(EntryKey key, const std::u16string& text, std::uint64_t h, Found&& found) {
        // From here on `candidates` refers into the table, so nothing may be inserted while it is
        // in use.
        Candidates* held = m_byKey.find(h);
        if (!held) return;
        Candidates& candidates = *held;
        const Slot slot = slotOf(key);
        bool mismatch = false;
        for (auto c = candidates.begin(); c != candidates.end(); ++c) {
            // The slot test has to come first: it rejects null handles, proxies and entries that
            // have left the definitions, on which textUnder must not be called.
            if (!inSlot(*c, slot) || textUnder(*c->impl(), key) != text) {
                mismatch = true;
                continue;
            }
            // A candidate met before is the same element in the same state.
            if (std::find(candidates.begin(), c, *c) == c) found(*c);
        }
        // The test goes by hash rather than by text. A candidate whose different text shares this
        // hash is a mismatch here but still correctly filed, and removing it would lose it for
        // later look-ups.
        if (mismatch && mayDrop()) {
            const std::size_t before = candidates.size();
            candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                            [&](const ModelElement& e) { return !stillUnder(e, h); }),
                             candidates.end());
            m_stored -= before - candidates.size();
            // An emptied list reads as a free slot and would cut probe runs, so it is taken out at
            // once. This comes last because it ends the use of `candidates`.
            if (candidates.empty()) m_byKey.erase(candidates);
        }
    }

    const C_Definitions::Impl& definitions() const { return *m_owner.impl(); }
    qe::zero::Model::Impl* model() const { return m_owner->getModelImpl(); }
    // Candidates are dropped only where no roll-back can bring their pair back.
    bool mayDrop() const { return model() && !model()->isInTransaction(); }

    // A filed entry may since have been removed, put under another owner or turned into a proxy;
    // none of these withdraws its candidates.
    bool inSlot(const ModelElement& e, Slot slot) const {
        return e && !e->isProxy() && e->container().impl() == owner() && slotOfIndex(e->containmentIndex()) == slot;
    }
    // Tries each key of the entry's present slot, since the hash alone does not tell which key it
    // was filed under.
    bool stillUnder(const ModelElement& e, std::uint64_t h) const {
        if (!e || e->isProxy() || e->container().impl() != owner()) return false;
        for (const std::optional<EntryKey>& key : keysOf(slotOfIndex(e->containmentIndex()))) {
            if (!key) continue;
            const std::optional<std::u16string> text = textUnder(*e.impl(), *key);
            if (text && hashOf(*key, *text) == h) return true;
        }
        return false;
    }
    // An entry without a package yields nullopt, which is unequal even to an empty package.
    bool holdsPackage(const ModelElement& e, const std::u16string& package) const {
        if (!e || e->isProxy() || e->container().impl() != owner()) return false;
        return packageOf(*e.impl(), slotOfIndex(e->containmentIndex())) == package;
    }

    void inCollectionOrder(std::vector<ModelElement>& found, Slot slot) const {
        const qe::zero::AbstractElementCollection& collection = collectionOf(definitions(), slot);
        std::vector<std::pair<std::ptrdiff_t, ModelElement>> ranked;
        // Positions are looked up once per entry and then sorted by, instead of being searched for
        // in each comparison.
        for (const ModelElement& e : found) ranked.emplace_back(collection.find(e), e);
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < found.size(); ++i) found[i] = ranked[i].second;
    }

    // Files the entry under its present texts: a legacy entry gets up to three candidates (name,
    // class name, package), another entry one. Proxies are left out, as inSlot would reject them
    // anyway.
    void add(const ElementImpl& entry, Slot slot) {
        if (slot == Slot::None || entry.isProxy()) return;
        const ModelElement e(const_cast<ElementImpl*>(&entry));
        for (const std::optional<EntryKey>& key : keysOf(slot)) {
            if (!key) continue;
            const std::optional<std::u16string> text = textUnder(entry, *key);
            if (text) push(m_byKey[hashOf(*key, *text)], e);
        }
        if (const std::optional<std::u16string> package = packageOf(entry, slot)) {
            const auto kind = static_cast<unsigned>(slot == Slot::StorageClasses ? LegacyKinds::StorageClasses
                                                                                 : LegacyKinds::MemorySections);
            push(m_byPackage[{*package, kind}], e);
        }
    }
    template <class Candidates>
    void push(Candidates& candidates, const ModelElement& e) {
        // Catches only an immediate repeat. If E and F are both named "a" and E is renamed to "b"
        // and back with no look-up in between, the list becomes E, F, E; matchHashed then reports
        // E once.
        if (!candidates.empty() && candidates.back() == e) return;
        candidates.push_back(e);
        ++m_stored;
    }

    // Counts the collections as they are now; it sets the limit for leftovers in ensureBuilt.
    std::size_t members() const {
        const C_Definitions::Impl& d = definitions();
        return d.getStorageClasses().size() + d.getMemorySections().size() + d.getFunctionClasses().size() +
               d.getSoftwareComponentTemplates().size();
    }

    void ensureBuilt() {
        // Renames leave candidates behind; a rebuild outside a transaction
        // bounds them to a few per member.
        if (!m_stale && !(m_stored > 4 * members() + 1024 && mayDrop())) return;
        // With 100 members the size limit is 1424 candidates. A fresh build files at most three
        // per member, here 300, so it cannot exceed the limit itself and set off another rebuild.
        build();
    }
    void build() {
        m_byKey.clear();
        m_byPackage.clear();
        m_stored = 0;
        const C_Definitions::Impl& d = definitions();
        // Null members are skipped here, proxies in add.
        const auto addAll = [this](const auto& collection, Slot slot) {
            for (const auto& member : collection)
                if (member) add(*member.impl(), slot);
        };
        addAll(d.getStorageClasses(), Slot::StorageClasses);
        addAll(d.getMemorySections(), Slot::MemorySections);
        addAll(d.getFunctionClasses(), Slot::FunctionClasses);
        addAll(d.getSoftwareComponentTemplates(), Slot::Templates);
        // Say an entry "a" was renamed to "b" in the open transaction before this build, which
        // then files only "b". A roll-back makes it "a" again, and the undo step below marks the
        // index stale so that the next answer finds it.
        m_stale = false;
        // Built from the state inside a transaction: rolling back past here
        // may bring back pairs this state does not hold.
        if (qe::zero::Model::Impl* m = model(); m && m->isInTransaction())
            m->logUndo(*m_owner.impl(),
                       std::make_unique<qe::zero::detail::UndoBy<std::function<void()>>>([this] { m_stale = true; }));
    }

    C_Definitions m_owner;
    CandidateTable m_byKey;
    std::map<std::pair<std::u16string, unsigned>, std::vector<ModelElement>> m_byPackage;  // by package and kind
    // Candidates in both m_byKey and m_byPackage, outdated ones and repeats included. Each push
    // and each removal must keep it in step, as ensureBuilt decides by it.
    std::size_t m_stored = 0;
    // True at first, so nothing is built before the first question, and notes until then cost
    // nothing.
    bool m_stale = true;
};

// The indexes of the definitions of one model, owned by the model.
class EntryIndexes final : public qe::zero::ClientIndex {
public:
    void elementContained(ElementImpl& element) noexcept override { noteIn(element); }

    void noteIn(const ElementImpl& element) noexcept {
        const ElementImpl* container = element.container().impl();
        // An element whose container has no index here is ignored: an index created later starts
        // stale and reads the collections itself.
        if (!container) return;
        for (const auto& index : m_indexes)
            if (index->owner() == container) index->note(element);
    }

    DefinitionsIndex& of(const C_Definitions& definitions) {
        for (const auto& index : m_indexes)
            if (index->owner() == definitions.impl()) return *index;
        return *m_indexes.emplace_back(std::make_unique<DefinitionsIndex>(definitions));
    }

private:
    // Held by pointer so that an index keeps its address when the vector grows; indexOf hands that
    // address out, and the undo step in build captures it.
    std::vector<std::unique_ptr<DefinitionsIndex>> m_indexes;
};

// The index of the definitions; none for definitions outside a model, whose
// answers come from a scan.
DefinitionsIndex* indexOf(const C_Definitions& definitions) {
    if (definitions.isNull() || definitions->isProxy() || !definitions->isInModel()) return nullptr;
    qe::zero::Model::Impl* model = definitions->getModelImpl();
    if (!model || !model->isValid()) return nullptr;
    qe::zero::ClientIndex* held = model->getClientIndex();
    auto* indexes = dynamic_cast<EntryIndexes*>(held);
    if (!indexes) {
        // The model has room for one client index. One of another type is left in place, and the
        // answers then come from a scan.
        if (held) return nullptr;
        auto fresh = std::make_unique<EntryIndexes>();
        // The plain pointer is taken before the move, which leaves `fresh` empty; the model owns
        // the indexes from then on.
        indexes = fresh.get();
        model->setClientIndex(std::move(fresh));
    }
    return &indexes->of(definitions);
}

// Walks the collection from front to back, so the result already has the order that
// DefinitionsIndex::find has to restore.
std::vector<ModelElement> scan(const C_Definitions& definitions, EntryKey key, const std::u16string& text) {
    std::vector<ModelElement> out;
    const auto match = [&](const auto& collection) {
        for (const auto& member : collection)
            if (member && textUnder(*member.impl(), key) == text) out.emplace_back(member);
    };
    switch (slotOf(key)) {
        case Slot::StorageClasses: match(definitions->getStorageClasses()); break;
        case Slot::MemorySections: match(definitions->getMemorySections()); break;
        case Slot::FunctionClasses: match(definitions->getFunctionClasses()); break;
        default: match(definitions->getSoftwareComponentTemplates()); break;
    }
    return out;
}

}  // namespace

std::vector<ModelElement> indexedEntries(const C_Definitions& definitions, EntryKey key, const std::u16string& text) {
    if (definitions.isNull()) return {};
    if (DefinitionsIndex* index = indexOf(definitions)) return index->find(key, text);
    return scan(definitions, key, text);
}

// Adds to `counts` instead of overwriting it, so several definitions can be summed; it needs at
// least as many elements as `texts`. For texts "a" and "b", counts 1 and 0 and two entries named
// "a", the result is 3 and 0.
void addIndexedCounts(const C_Definitions& definitions, EntryKey key, const std::vector<std::u16string>& texts,
                      std::vector<int>& counts) {
    if (definitions.isNull()) return;
    if (DefinitionsIndex* index = indexOf(definitions)) {
        index->addCounts(key, texts, counts);
        return;
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        counts[i] += static_cast<int>(scan(definitions, key, texts[i]).size());
}

// The first in collection order, not the first filed, since indexedEntries returns its matches in
// that order.
ModelElement firstIndexedEntry(const C_Definitions& definitions, EntryKey key, const std::u16string& text) {
    const std::vector<ModelElement> found = indexedEntries(definitions, key, text);
    return found.empty() ? ModelElement() : found.front();
}

std::vector<std::u16string> indexedLegacyPackages(const C_Definitions& definitions, LegacyKinds kinds) {
    if (definitions.isNull()) return {};
    if (DefinitionsIndex* index = indexOf(definitions)) return index->packages(kinds);
    std::vector<std::u16string> out;
    const auto wanted = [kinds](LegacyKinds kind) {
        return (static_cast<unsigned>(kinds) & static_cast<unsigned>(kind)) != 0;
    };
    if (wanted(LegacyKinds::StorageClasses))
        for (const AbstractStorageClass& sc : definitions->getStorageClasses())
            if (const auto legacy = qe::zero::handle_cast<LegacyStorageClass>(sc)) out.push_back(legacy->getPackage());
    if (wanted(LegacyKinds::MemorySections))
        for (const AbstractMemorySection& ms : definitions->getMemorySections())
            if (const auto legacy = qe::zero::handle_cast<LegacyMemorySection>(ms)) out.push_back(legacy->getPackage());
    // Sorting and removing repeats gives the same ascending, distinct list that the index reads
    // from its sorted map.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Reads the entry's texts as they are now, so it belongs after the change. The filing under the
// old text stays until a look-up or rebuild drops it. A model without indexes needs no note,
// because the first question builds from the collections.
void noteEntryKeys(const ElementImpl& entry) {
    qe::zero::Model::Impl* model = entry.getModelImpl();
    if (!model) return;
    if (auto* indexes = dynamic_cast<EntryIndexes*>(model->getClientIndex())) indexes->noteIn(entry);
}

}  // namespace velmark::data::detail
