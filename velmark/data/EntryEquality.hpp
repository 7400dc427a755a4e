#pragma once
// The comparisons of held elements that the entries' isEqual operations share.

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

}  // namespace velmark::data
