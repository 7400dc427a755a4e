// Keeping the copy of the tracked model in step and recording its commits.

#include "Recorder.hpp"

#include <unordered_map>

namespace kes::detail {

using qe::zero::DeepChangeReport;
using qe::zero::ModelElement;

// Listens on the tracked model for its recorder; holds it by plain pointer
// since the recorder detaches it before it goes.
class TrackingListener : public qe::zero::Listener {
public:
    explicit TrackingListener(Recorder* recorder) noexcept : m_recorder(recorder) {}

    // Once the pointer is cleared, a late notification does nothing.
    void transactionCommitted(const DeepChangeReport<ModelElement>& report) {
        if (Recorder* r = m_recorder) r->committed(report);
    }
    // The pointer is cleared before the call because `removed` drops the recorder's shared
    // ownership of this listener. Nothing of the listener is touched after that call.
    void listenerRemoved() override {
        if (Recorder* r = m_recorder) {
            m_recorder = nullptr;
            r->removed();
        }
    }

private:
    friend class Recorder;
    Recorder* m_recorder;
};

Recorder::Recorder(Workspace::Impl& owner, const qe::zero::Model& tracked) : m_owner(owner), m_tracked(tracked) {}

Recorder::~Recorder() { stop(); }

// The copy is filled before the listener is added, because each later commit is compared with it.
// The tracked model should have no transaction open, or uncommitted values would enter the copy.
void Recorder::start() {
    m_copy.clear();
    m_copy.reserve(m_tracked->elementCount());
    for (const ModelElement& e : m_tracked->getAllElements()) {
        if (e->isProxy()) continue;
        const ClassLayout& layout = m_layouts.of(*e.impl());
        // The entry's layout pointer stays valid as long as the recorder, which owns `m_layouts`.
        m_copy.emplace(e->identifier(), Entry{&layout, readAll(*e.impl(), layout)});
    }
    auto listener = std::make_shared<TrackingListener>(this);
    m_tracked->addDeepListener(listener);
    // Set last, so `isRecording` stays false if reading or registering throws.
    m_listener = std::move(listener);
}

void Recorder::stop() noexcept {
    // Moving the pointer out makes a second call, such as the destructor's after an explicit stop,
    // skip the detaching.
    if (std::shared_ptr<TrackingListener> listener = std::move(m_listener)) {
        // Cleared before the removal, so that a `listenerRemoved` call coming out of it finds no
        // recorder and does not re-enter `removed`.
        listener->m_recorder = nullptr;
        if (m_tracked.impl()) m_tracked->removeListener(listener.get());
    }
    m_copy.clear();
    m_tracked.reset();
}

// The counterpart of `stop` for when the model itself let the listener go; there is nothing left
// to detach.
void Recorder::removed() noexcept {
    m_listener.reset();
    m_copy.clear();
    m_tracked.reset();
}

std::vector<std::pair<boost::uuids::uuid, std::vector<std::uint32_t>>> Recorder::referrersOf(
    const std::vector<boost::uuids::uuid>& targets) const {
    const std::unordered_set<boost::uuids::uuid, boost::hash<boost::uuids::uuid>> wanted(targets.begin(),
                                                                                         targets.end());
    // Proxy references carry a UUID too, so they are ruled out explicitly; only references held by
    // UUID count.
    auto names = [&](const Ref& r) { return r.proxy.isNull() && wanted.count(r.uuid) != 0; };
    std::vector<std::pair<boost::uuids::uuid, std::vector<std::uint32_t>>> out;
    for (const auto& [uuid, entry] : m_copy) {
        std::vector<std::uint32_t> indices;
        // Values and layout properties share positions, so i finds the stored index. A property is
        // listed once, however many of its entries match.
        for (std::size_t i = 0; i < entry.values.size(); ++i) {
            const PropertyValue& v = entry.values[i];
            bool refers = false;
            if (const auto* single = std::get_if<ElementValue>(&v)) refers = names(single->ref);
            if (const auto* list = std::get_if<ElementList>(&v))
                for (const Ref& r : list->refs) refers = refers || names(r);
            if (refers) indices.push_back(entry.layout->properties[i].index);
        }
        if (!indices.empty()) out.emplace_back(uuid, std::move(indices));
    }
    return out;
}

void Recorder::committed(const DeepChangeReport<ModelElement>& report) {
    // After one failed read the copy cannot serve as the earlier side of any comparison, so later
    // reports are ignored.
    if (m_outOfStep) return;
    ChangeSet changes;
    try {
        changes = absorb(report);
    } catch (...) {
        // Part of the copy may be stale now: recording ends here.
        m_outOfStep = true;
        m_copy.clear();
        throw;
    }
    // The copy is already up to date here, even when nothing is recorded. An empty set that is not
    // reversible still becomes a commit, so that undo stops at it.
    if (m_applying || (changes.empty() && changes.reversible)) return;
    m_owner.record(std::make_shared<const ChangeSet>(std::move(changes)));
}

// Destroyed elements come first, so that a UUID destroyed and created again in one transaction
// ends as a single change with both sides. The earlier side always comes from the copy, the later
// one from the live element.
ChangeSet Recorder::absorb(const DeepChangeReport<ModelElement>& report) {
    ChangeSet out;
    bool changed = false;  // a keyed collection alone may list no real difference
    // Holds positions in `out.elements` rather than pointers, since the vector may reallocate as
    // it grows.
    std::unordered_map<boost::uuids::uuid, std::size_t, boost::hash<boost::uuids::uuid>> destroyedAt;

    for (const ModelElement& e : report.getDestroyedElements()) {
        auto it = m_copy.find(e->identifier());
        // Without an entry there is no earlier state to restore, so the whole set is marked as not
        // reversible.
        if (it == m_copy.end()) {
            out.reversible = false;
            continue;
        }
        const ClassLayout& layout = *it->second.layout;
        destroyedAt.emplace(e->identifier(), out.elements.size());
        out.elements.push_back(
            ElementChange{e->identifier(), layout.metaClass, toState(layout, it->second.values), {}});
        // The state was copied out above; `layout` belongs to `m_layouts` and outlives the entry.
        m_copy.erase(it);
        changed = true;
    }

    for (const ModelElement& e : report.getCreatedElements()) {
        if (!e || e->isProxy()) continue;
        const ClassLayout& layout = m_layouts.of(*e.impl());
        Entry entry{&layout, readAll(*e.impl(), layout)};
        ElementState state = toState(layout, entry.values);
        auto reused = destroyedAt.find(e->identifier());
        if (reused != destroyedAt.end()) {
            // The identity went to a new element in the same transaction.
            ElementChange& c = out.elements[reused->second];
            // A change names one class for both sides, so it cannot describe an element that
            // switched class.
            if (c.metaClass != layout.metaClass) out.reversible = false;
            c.after = std::move(state);
        } else {
            out.elements.push_back(ElementChange{e->identifier(), layout.metaClass, {}, std::move(state)});
        }
        m_copy.insert_or_assign(e->identifier(), std::move(entry));
        changed = true;
    }

    for (const ModelElement& e : report.getModifiedElements()) {
        if (!e) continue;
        auto it = m_copy.find(e->identifier());
        // The element enters the copy with its present values, so its next modification can be
        // recorded normally.
        if (it == m_copy.end()) {
            out.reversible = false;
            const ClassLayout& layout = m_layouts.of(*e.impl());
            m_copy.emplace(e->identifier(), Entry{&layout, readAll(*e.impl(), layout)});
            continue;
        }
        Entry& entry = it->second;
        const ClassLayout& layout = *entry.layout;
        ElementState before, after;
        for (const qe::zero::meta::Property& p : report.getChangedPropertyObjects(e)) {
            const int position = layout.positionOf(p->getIndex());
            if (position < 0) continue;
            const RecordedProperty& rp = layout.properties[static_cast<std::size_t>(position)];
            PropertyValue now = readProperty(*e.impl(), rp);
            PropertyValue& was = entry.values[static_cast<std::size_t>(position)];
            const bool differs = !(now == was);
            // A keyed collection is kept even when its elements look the same:
            // their keys may have changed, and restoring keys needs it rebuilt.
            if (!differs && !rp.keyed) continue;
            changed = changed || differs;
            PropertyValue old = std::move(was);
            // The copy must take the whole value before trimming. Going from [A,B,C] to [A,C], the
            // copy keeps [A,C], while the change holds [B] before and [] after, with one entry
            // kept at each end.
            was = now;
            trimShared(old, now);
            before.properties.push_back(PropertyState{rp.index, std::move(old)});
            after.properties.push_back(PropertyState{rp.index, std::move(now)});
        }
        if (!before.properties.empty())
            out.elements.push_back(
                ElementChange{e->identifier(), layout.metaClass, std::move(before), std::move(after)});
    }
    // Drops keyed collections that were listed without a difference when nothing else changed. The
    // `reversible` flag is left as it is.
    if (!changed) out.elements.clear();
    return out;
}

}  // namespace kes::detail
