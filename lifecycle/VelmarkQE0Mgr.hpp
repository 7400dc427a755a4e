/*
 * Declares the class of the object that VelmarkMgr::getInstance() hands out. It has no data
 * members, so what a call changes lives in the registry, and several calls come in two forms, one
 * taking a string and one a package connection.
 */
#pragma once
// The one implementation of the facade, on the model registry.

#include "velmark/VelmarkMgr.hpp"

namespace velmark {

class VelmarkQE0Mgr : public VelmarkMgr {
public:
    VelmarkQE0Mgr() = default;
    ~VelmarkQE0Mgr() override;

    // When the dictionary cannot be opened, out normally receives a null container in place of its
    // former content, so test it before use.
    void getContainer(const std::u16string& fileSpec, data::ConnectionOrContainer& out) override;
    void getContainer(const krdd::DDConnection& connection, data::ConnectionOrContainer& out) override;
    // The argument is only read, but given a connection the call may open the dictionary.
    bool isDictionaryEmpty(data::ConnectionOrContainer& dictionary) override;
    void unregisterListener(const std::u16string& id, const std::string& name) override;
    void unregisterListener(const krdd::DDConnection& connection, const std::string& name) override;
    void registerListener(const std::u16string& id, std::shared_ptr<qe::zero::Listener> listener,
                          const std::string& name) override;
    void registerListener(const krdd::DDConnection& connection, std::shared_ptr<qe::zero::Listener> listener,
                          const std::string& name) override;
    void deleteModelInstance(const std::u16string& id) override;
    void deleteModelInstance(const krdd::DDConnection& connection) override;
    void addHandler(data::VelmarkEventHandler* handler) override;
    void removeHandler(data::VelmarkEventHandler* handler) override;
};

}  // namespace velmark
