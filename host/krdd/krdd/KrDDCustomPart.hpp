#pragma once
// The base of a custom part: an object that a client registers with a
// connection (DDConnection::registerCustomPart) to keep one part of a package
// file in step with its own in-memory state. The data dictionary calls back:
// doSave when a connection saves and the part is dirty, doClose(true) when the
// package closes, doClose(false) when another part is registered under the
// same name in its place. doLoad, doRevertToSaved and doExport are called by
// the part's clients; the part reads and writes its bytes with KrDDPackager.

#include <string>

namespace krdd {

class KrDDCustomPart {
public:
    // fileSpec: the package file that holds (or will hold) the part, as given.
    explicit KrDDCustomPart(std::u16string fileSpec);
    virtual ~KrDDCustomPart();
    KrDDCustomPart(const KrDDCustomPart&) = delete;
    KrDDCustomPart& operator=(const KrDDCustomPart&) = delete;

    virtual std::u16string partName() const = 0;
    virtual std::u16string relationshipType() const = 0;
    virtual std::u16string contentType() const = 0;
    // Loads the part again and marks it clean: doLoad(), then setDirty(false).
    virtual void doRevertToSaved();
    virtual void doSave() = 0;
    virtual void doLoad() = 0;
    // Writes the part, as the given release (a label such as "R2019a") reads it,
    // into the package targetFileSpec.
    virtual void doExport(const std::u16string& targetFileSpec, const std::u16string& release) = 0;
    virtual std::u16string fileSpec() const;
    // Connects to fileSpec() and sets the connection's dirty-custom-parts flag;
    // does nothing when the connection cannot be made; throws the diagnostics of
    // the flag call as one exception.
    virtual void setDirty(bool dirty);
    // The empty text.
    virtual std::u16string partClass() const;
    // Connects to fileSpec() and answers the connection's dirty-custom-parts flag;
    // false when the connection cannot be made.
    virtual bool isDirty() const;
    // Nothing.
    virtual void doClose(bool packageCloses);

private:
    std::u16string m_fileSpec;
};

}  // namespace krdd
