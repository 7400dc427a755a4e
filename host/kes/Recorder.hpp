#pragma once
// The part of a workspace that watches its tracked model: a copy of the
// model's committed state and the deep listener that keeps it in step and
// turns each committed change into a change set.

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/functional/hash.hpp>
#include <boost/uuid/uuid.hpp>

#include "Capture.hpp"
#include "kes/Repository.hpp"
#include "qe0/Listener.hpp"
#include "qe0/Model.hpp"

namespace kes::detail {

class TrackingListener;

class Recorder {
public:
    Recorder(Workspace::Impl& owner, const qe::zero::Model& tracked);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Copies the committed state of the tracked model and starts listening.
    void start();
    // Leaves the tracked model and drops the copy; for good.
    void stop() noexcept;
    // False after stop, after the tracked model dropped the listener, and
    // after a committed change could not be read (the copy is then unreliable).
    bool isRecording() const noexcept { return m_listener != nullptr && !m_outOfStep; }
    const qe::zero::Model& tracked() const noexcept { return m_tracked; }
    // The elements of the copy whose references name one of `targets`, with
    // the stored indices of those properties.
    std::vector<std::pair<boost::uuids::uuid, std::vector<std::uint32_t>>> referrersOf(
        const std::vector<boost::uuids::uuid>& targets) const;

    // While it lives, committed changes of the tracked model only update the copy.
    class ApplyingScope {
    public:
        explicit ApplyingScope(Recorder& recorder) : m_recorder(recorder), m_was(recorder.m_applying) {
            recorder.m_applying = true;
        }
        ~ApplyingScope() { m_recorder.m_applying = m_was; }
        ApplyingScope(const ApplyingScope&) = delete;
        ApplyingScope& operator=(const ApplyingScope&) = delete;

    private:
        Recorder& m_recorder;
        bool m_was;
    };

private:
    friend class TrackingListener;
    struct Entry {
        const ClassLayout* layout;
        std::vector<PropertyValue> values;  // in layout order
    };

    void committed(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report);
    void removed() noexcept;
    // Brings the copy up to date and gives what changed.
    ChangeSet absorb(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report);

    Workspace::Impl& m_owner;
    qe::zero::Model m_tracked;
    std::shared_ptr<TrackingListener> m_listener;
    Layouts m_layouts;
    std::unordered_map<boost::uuids::uuid, Entry, boost::hash<boost::uuids::uuid>> m_copy;
    bool m_applying = false;
    bool m_outOfStep = false;
};

}  // namespace kes::detail
