#pragma once
// A transaction on one model: every change between its opening and its
// commit forms one undoable step.
//
// Transactions nest: one opened while another is open on the same model is a
// savepoint inside it. Its commit joins its changes to the enclosing one; its
// roll-back undoes exactly its own changes; a roll-back of the enclosing
// transaction undoes the inner committed work too. Listeners run when the
// outermost transaction commits. Transactions of different models are
// independent.

#include <cstdint>
#include <optional>

#include "qe0/ModelHandle.hpp"
#include "qe0/Value.hpp"

namespace qe::zero {

class Transaction {
public:
    // An inactive transaction (nothing to commit or roll back).
    Transaction() noexcept = default;
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&& other);  // rolls back an open target first
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Rolls back when still open; never throws.
    ~Transaction();

    // Keeps the changes. The innermost open transaction only: committing one
    // that still has an open inner transaction is refused ("TransactionNotInnermost").
    // At the outermost level the "modify-on-commit" listeners run first (their
    // changes join this commit; an exception from one rolls everything back and
    // propagates), then the commit is final and the "transaction committed"
    // listeners run. `result` is the operation's result, which the framework ignores.
    void commit(const std::optional<Value>& result = std::nullopt);
    // Undoes this transaction's changes (and those of any still-open inner one).
    void rollBack() noexcept;

    bool isActive() const noexcept;
    bool isReadOnly() const noexcept { return m_readOnly; }
    const Model& getModel() const noexcept { return m_model; }

private:
    friend class Model;
    Transaction(const Model& model, std::uint64_t serial, bool readOnly) noexcept
        : m_model(model), m_serial(serial), m_readOnly(readOnly) {}

    Model m_model;
    std::uint64_t m_serial = 0;
    bool m_readOnly = false;
};

}  // namespace qe::zero
