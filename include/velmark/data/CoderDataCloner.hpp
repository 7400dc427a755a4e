#pragma once
// Copies one named entry into target definitions by the copy operation of the
// entry's own class; the copy rules (names, children, allowability) are those
// of that operation.

#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CoderDataNamedEntry.hpp"
#include "velmark/export.hpp"

namespace velmark::data {

class VELMARK_API CoderDataCloner {
public:
    // Holds a counted handle on the target until destroyed.
    explicit CoderDataCloner(const C_Definitions& target);
    virtual ~CoderDataCloner();

    // The copy the entry's copyTo returns; the empty handle (and nothing
    // copied) for an entry of a kind without copy, and for a timer service
    // when the target's container holds no runtime environment. Opens no
    // transaction; a copyTo failure passes on, earlier copies stay.
    virtual CoderDataNamedEntry operator()(const CoderDataNamedEntry& source) const;

private:
    C_Definitions m_target;
};

}  // namespace velmark::data
