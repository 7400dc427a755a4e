#pragma once
// The base of the handlers that the data-dictionary manager tells about its
// package files (KrDataDictionaryMgr::addEventHandler). Every slot of the base
// does nothing. Handlers are called in the order they were added, on the
// thread of the operation that causes the event, while no lock is held: a
// handler may use the manager. What a handler throws is reported into the
// diagnostics of that operation (and passes out of operations without any);
// the handlers after it are not called for that event. File specs are
// normalised (FileSpec.hpp).
//
// When each slot is called:
//   notifyDictionaryPreClose      before a package closes (its custom parts are still registered)
//   notifyDictionaryPreSave       before a connection saves; throwing cancels the save
//   notifyDictionaryPostSave      after a save wrote its files
//   notifyDictionaryReferenceAdded, notifyDictionaryReferenceRemoved
//                                 after a reference between two packages was written
//   notifyDictionaryPostClose     after a package closed
//   notifyDictionaryOpen          after connectToDD opened a package that was not open
//   checkOneDictionaryPerClosure  before a reference from first to second is written;
//                                 throwing refuses the reference and nothing is written
//   loadDictionaryOfFile          after a reference from first to second was written:
//                                 first's closure now holds second's
//   notifyDictionaryDirtyStateChanged
//                                 when a package's dirty state (getHasDirtyCustomParts) flips

#include <string>

namespace krdd {

class DDMgrEventHandler {
public:
    DDMgrEventHandler();
    // A handler destroyed while it is added is removed from the manager first.
    virtual ~DDMgrEventHandler();
    DDMgrEventHandler(const DDMgrEventHandler&) = delete;
    DDMgrEventHandler& operator=(const DDMgrEventHandler&) = delete;

    virtual void notifyDictionaryPreClose(const std::u16string& fileSpec);
    virtual void notifyDictionaryPreSave(const std::u16string& fileSpec);
    virtual void notifyDictionaryPostSave(const std::u16string& fileSpec);
    virtual void notifyDictionaryReferenceAdded(const std::u16string& referencing, const std::u16string& referenced);
    virtual void notifyDictionaryReferenceRemoved(const std::u16string& referencing, const std::u16string& referenced);
    virtual void notifyDictionaryPostClose(const std::u16string& fileSpec);
    virtual void notifyDictionaryOpen(const std::u16string& fileSpec);
    virtual void checkOneDictionaryPerClosure(const std::u16string& first, const std::u16string& second);
    virtual void loadDictionaryOfFile(const std::u16string& first, const std::u16string& second);
    virtual void notifyDictionaryDirtyStateChanged(const std::u16string& fileSpec, bool dirty);
    // True hands the handler to the manager: removeEventHandler then deletes it.
    virtual bool ownByEventMgr() const;
};

}  // namespace krdd
