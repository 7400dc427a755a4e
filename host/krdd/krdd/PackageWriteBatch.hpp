#pragma once
// Saving several parts as one write: while a batch is active on a thread,
// every write through KrDDPackager (and every change of package references)
// on that thread changes an in-memory copy of the package instead of the
// file, and reads on that thread see those copies. commit() then writes each
// package file once, atomically; a batch that ends without commit() writes
// nothing, so the files stay byte for byte as they were.

#include <string>

namespace krdd {

class PackageWriteBatch {
public:
    // Begins a batch, or joins the batch already active on this thread (the joined
    // one's commit() does nothing; the outermost batch writes).
    PackageWriteBatch();
    // Discards what the outermost batch staged when it was not committed.
    ~PackageWriteBatch();
    PackageWriteBatch(const PackageWriteBatch&) = delete;
    PackageWriteBatch& operator=(const PackageWriteBatch&) = delete;

    // Writes every staged package file atomically, in the order of their first
    // change, and ends the batch. A failure throws that write's message exception:
    // that file and the later ones are unchanged, earlier ones are written; the batch
    // has ended either way.
    void commit();

private:
    bool m_outermost;
    bool m_done = false;
};

}  // namespace krdd
