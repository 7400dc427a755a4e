#pragma once
// The facade through which host code outside the library reaches the
// registry of open dictionaries. Every operation first makes sure the
// registry exists (its first use loads the shipping dictionaries).

#include <memory>
#include <mutex>
#include <string>

#include "krdd/DDConnection.hpp"
#include "qe0/Listener.hpp"
#include "velmark/data/DictionaryEvents.hpp"
#include "velmark/export.hpp"

namespace velmark {

class VELMARK_API VelmarkMgr {
public:
    // The process-wide facade, made on first use (a throwing first use is tried again).
    static std::shared_ptr<VelmarkMgr> getInstance();
    // Replaces the facade with a new one.
    static void init();

    virtual ~VelmarkMgr();

    // The dictionary of the package file into `out`: a null container when it
    // cannot be opened, except that "OneDictionaryPerClosure" is thrown.
    virtual void getContainer(const std::u16string& fileSpec, data::ConnectionOrContainer& out) = 0;
    virtual void getContainer(const krdd::DDConnection& connection, data::ConnectionOrContainer& out) = 0;
    // True for a connection whose closure holds no dictionary part (nothing is
    // opened then), for a null container and for an empty dictionary.
    virtual bool isDictionaryEmpty(data::ConnectionOrContainer& dictionary) = 0;
    virtual void unregisterListener(const std::u16string& id, const std::string& name) = 0;
    virtual void unregisterListener(const krdd::DDConnection& connection, const std::string& name) = 0;
    // The registry keeps the listener under the name (the first one of a name stays).
    virtual void registerListener(const std::u16string& id, std::shared_ptr<qe::zero::Listener> listener,
                                  const std::string& name) = 0;
    virtual void registerListener(const krdd::DDConnection& connection, std::shared_ptr<qe::zero::Listener> listener,
                                  const std::string& name) = 0;
    virtual void deleteModelInstance(const std::u16string& id) = 0;
    virtual void deleteModelInstance(const krdd::DDConnection& connection) = 0;
    virtual void addHandler(data::VelmarkEventHandler* handler) = 0;
    virtual void removeHandler(data::VelmarkEventHandler* handler) = 0;

protected:
    VelmarkMgr() = default;

private:
    static std::shared_ptr<VelmarkMgr> instance;
    static std::once_flag initialized;
};

}  // namespace velmark
