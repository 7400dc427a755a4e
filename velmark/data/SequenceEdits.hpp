#pragma once
// Walks and edits of element sequences that the container and the
// definitions share. Reading a member through them replaces a proxy member
// by its resolved element first (the collections' own behaviour).

#include <vector>

#include "qe0/Collections.hpp"

namespace velmark::data::detail {

template <class T, class Range>
std::vector<T> members(const Range& range) {
    std::vector<T> out;
    for (T member : range) out.push_back(member);
    return out;
}

// The first member whose Name equals `name`, else an empty handle.
template <class T, class Range, class Name>
T findByName(const Range& range, const Name& name) {
    for (T member : range)
        if (!member.isNull() && member->getName() == name) return member;
    return T();
}

// Takes every member named `name` out in one pass, then destroys them in the
// order they were found; the others keep their order.
template <class T, class Name>
void removeByName(qe::zero::ElementSequence<T>& sequence, const Name& name) {
    std::vector<T> found;
    for (T member : sequence)
        if (!member.isNull() && member->getName() == name) found.push_back(member);
    for (const T& member : found) sequence.remove(member);
    for (const T& member : found) member->destroy();
}

// Takes exactly `member` out and destroys it; members of the same name stay.
// Nothing happens when the sequence does not hold it.
template <class T>
void removeMember(qe::zero::ElementSequence<T>& sequence, const T& member) {
    if (member.isNull() || !sequence.contains(member)) return;
    sequence.remove(member);
    member->destroy();
}

// Destroys every member in sequence order, then erases what is still held.
template <class T>
void destroyAll(qe::zero::ElementSequence<T>& sequence) {
    for (const T& member : members<T>(sequence))
        if (member) member->destroy();
    sequence.clear();
}

}  // namespace velmark::data::detail
