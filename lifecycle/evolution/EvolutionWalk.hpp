#pragma once
// What the five operations share: the walk over every element of the new model.

#include <vector>

#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/StorageClass.hpp"

namespace velmark::data::evolution_walk {

template <class T>
std::vector<T> elementsOf(const qe::zero::Model& model) {
    std::vector<T> out;
    for (const qe::zero::ModelElement& e : model->getAllElements())
        if (T typed = qe::zero::handle_cast<T>(e)) out.push_back(typed);
    return out;
}

// The four implementations in the fixed order of examination.
inline std::vector<GroupImplementation> implementationsOf(const StorageClass& s) {
    return {s->getComponentSingleInstance(), s->getComponentMultiInstance(), s->getSubcomponentSingleInstance(),
            s->getSubcomponentMultiInstance()};
}

}  // namespace velmark::data::evolution_walk
