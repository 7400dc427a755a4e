#pragma once
// An exception that carries a message and the failures that led to it: the
// form in which a diagnostics collection is thrown as one exception, and the
// form in which warnings and refusals are placed into a collection.

#include <memory>
#include <string>
#include <vector>

#include "fl/except.hpp"

namespace krdiag::except {

// A cause is an immutable copy of a caught exception; copies of the exception share it.
using Cause = std::shared_ptr<const foundation::core::except::IException>;

class ExceptionWithCauses : public foundation::core::except::IMsgIDException {
public:
    // One message, no causes.
    explicit ExceptionWithCauses(foundation::core::except::Message message);
    // A message with its causes, in order; null causes are left out.
    ExceptionWithCauses(foundation::core::except::Message message, std::vector<Cause> causes);
    // Causes only: the exception is identified by the message of its first cause that
    // carries one (an empty message when none does); null causes are left out.
    explicit ExceptionWithCauses(std::vector<Cause> causes);

    // Appends a copy (IException::clone) of e as the last cause.
    void addCause(const foundation::core::except::IException& e);
    const std::vector<Cause>& getCauses() const { return m_causes; }
    // False for the causes-only form, whose identifier is borrowed from a cause.
    bool hasOwnMessage() const { return m_ownMessage; }

    // The own message, or for the causes-only form the first message-carrying cause's.
    const foundation::core::except::Message& getMessage() const override;
    // The readable text: the own message's sentence (when there is one), then the text
    // of every cause, one per line.
    std::u16string getText() const;
    // getText() in UTF-8; a text that cannot be converted gives the message identifier.
    const char* what() const noexcept override { return m_what.c_str(); }

    std::unique_ptr<foundation::core::except::IException> clone() const override;
    [[noreturn]] void rethrow() const override { throw *this; }

private:
    void refreshWhat();

    foundation::core::except::Message m_message;
    bool m_ownMessage = true;
    std::vector<Cause> m_causes;
    std::string m_what;
};

}  // namespace krdiag::except
