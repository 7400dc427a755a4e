#pragma once
// Per-dictionary services keyed by container ID: change tracking with a
// versioned repository, undo and redo with the business rules suspended, and
// freeze and thaw. Registry, repository and framework errors pass to the caller.

#include <string>

#include "velmark/export.hpp"

namespace velmark::data {

class VELMARK_API ModelServices {
public:
    ModelServices() = delete;

    // Records every committed change of the dictionary from now on, in a
    // fresh repository whose baseline is the current state; a tracking that
    // runs already is stopped first. An unregistered ID gets an empty dictionary.
    static void startChangeTracking(const std::u16string& id);
    // Destroys the workspace and the change-tracking model; nothing without tracking.
    static void stopChangeTracking(const std::u16string& id);
    // One step back, never past the baseline; nothing without tracking. The
    // ignore-business-rule switch is on during the step and off afterwards,
    // also when the step throws.
    static void undo(const std::u16string& id);
    // One step forward; the same frame as undo.
    static void redo(const std::u16string& id);
    static void freeze(const std::u16string& id);
    static void thaw(const std::u16string& id);
};

}  // namespace velmark::data
