#pragma once
// An in-memory dictionary for tests, and a counter of its committed transactions.

#include <memory>

#include "qe0/Listener.hpp"
#include "qe0/Model.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"

namespace velmark_test {

// A model and its initialised container with empty definitions.
struct InMemoryDictionary {
    qe::zero::Model model = qe::zero::Model::create();
    velmark::data::Container container = velmark::data::Container::create(model);

    InMemoryDictionary() { container->init(); }
    velmark::data::C_Definitions defs() const { return container->getCDefinitions(); }
};

// Counts the transactions that commit at the outermost level.
struct CommitCounter : qe::zero::Listener {
    int commits = 0;
    void transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>&) { ++commits; }
};
inline std::shared_ptr<CommitCounter> countCommits(const qe::zero::Model& model) {
    auto counter = std::make_shared<CommitCounter>();
    model->addDeepListener(counter);
    return counter;
}

}  // namespace velmark_test
