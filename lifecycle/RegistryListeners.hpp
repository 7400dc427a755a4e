#pragma once
// The two model listeners of a dictionary opened from a package file, kept in
// its registry record under "dictionary_dirty_listener" and
// "velmark_data_listener". The model's listener holder owns each listener;
// the record detaches it from the model when it lets it go (see ModelRegistry).

#include <memory>
#include <string>
#include <vector>

#include "qe0/Listener.hpp"
#include "qe0/Model.hpp"
#include "velmark/data/CoderDataEntry.hpp"
#include "velmark/data/CalculatedStorageClasses.hpp"
#include "velmark/data/Container.hpp"

namespace velmark::data {

// Properties whose changes alone never make a dictionary dirty.
std::vector<std::u16string> dirtyExcludedProperties();
// True when the committed transaction created or destroyed an element, or
// changed a property outside the excluded ones.
bool makesDictionaryDirty(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report);

// After each committed transaction that changed the dictionary in more than
// its display-name cache switches, marks the dictionary part dirty on the
// package connection of its file. Never throws: a package that cannot be
// reached simply loses the mark.
class DirtyListenerKRDD : public qe::zero::Listener {
public:
    DirtyListenerKRDD(qe::zero::Model model, std::u16string fileSpec);
    ~DirtyListenerKRDD() override;
    void listenerRemoved() override;
    void transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report);

private:
    qe::zero::Model m_model;
    std::u16string m_fileSpec;
};

// While a transaction commits whose entries' creation, destruction or change
// can affect the dictionary's calculated data, brings that data in line once,
// at the cost of what the transaction changed; every commit's changes are
// noted for that. What the recomputation throws passes to the commit, which
// rolls back.
class ChangeListener : public qe::zero::Listener {
public:
    explicit ChangeListener(Container container);
    ~ChangeListener() override;
    void listenerRemoved() override;
    void modifyOnCommit(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report);
    void transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report);

private:
    qe::zero::Model m_model;
    Container m_container;
    std::unique_ptr<CalculatedStorageClasses> m_calculated;
};

}  // namespace velmark::data
