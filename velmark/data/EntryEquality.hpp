#pragma once
// The comparisons of held elements that the entries' isEqual operations share.

#include <cstddef>
#include <vector>

namespace velmark::data {

// Two optional elements: both missing is equal, exactly one missing is not;
// else the first one's own comparison with the second.
template <class T>
bool isEqualOrBothMissing(const T& first, const T& second) {
    if (!first || !second) return !first && !second;
    return first->isEqual(second);
}

// Whether every member of `first` has a partner in `second` by the member's
// own isEqual. Not symmetric: a partner may serve several members and sizes
// are not compared; an empty `first` matches only an empty `second`. The whole
// of `second` is read for each member, so its proxies are resolved as read.
template <class First, class Second>
bool isEqualUnordered(const First& first, const Second& second) {
    if (first.empty()) return second.empty();
    if (second.empty()) return false;
    for (const auto& member : first) {
        bool partnered = false;
        for (const auto& candidate : second)
            if (member->isEqual(candidate)) partnered = true;
        if (!partnered) return false;
    }
    return true;
}

// Whether the two sequences hold the same members in any order: of equal size,
// and each member of `first` paired with its own member of `second`, the two
// equal by both members' isEqual. Symmetric, unlike isEqualUnordered.
template <class First, class Second>
bool holdSameMembers(const First& first, const Second& second) {
    if (first.size() != second.size()) return false;
    std::vector<bool> paired(second.size(), false);
    for (const auto& member : first) {
        bool partnered = false;
        for (std::size_t i = 0; i < second.size() && !partnered; ++i) {
            if (paired[i] || !member->isEqual(second[i]) || !second[i]->isEqual(member)) continue;
            paired[i] = true;
            partnered = true;
        }
        if (!partnered) return false;
    }
    return true;
}

}  // namespace velmark::data
