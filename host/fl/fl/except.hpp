#pragma once
// Foundation exceptions: every failure the platform and the library report is a
// message exception carrying a message identifier (catalog and key) and ordered
// text arguments, each 8-bit (UTF-8) or UTF-16.

#include <exception>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace foundation::core::except {

using MessageArgument = std::variant<std::string, std::u16string>;

struct MessageId {
    std::string catalog;  // e.g. "CorvennaCoderApp:data"
    std::string key;      // e.g. "DuplicateName"
    std::string toString() const { return catalog + ":" + key; }
    bool operator==(const MessageId&) const = default;
};

// A message: identifier plus arguments, the value a message class holds.
class Message {
public:
    Message() = default;
    Message(MessageId id, std::vector<MessageArgument> args) : m_id(std::move(id)), m_args(std::move(args)) {}
    const MessageId& id() const { return m_id; }
    const std::vector<MessageArgument>& arguments() const { return m_args; }
    // The catalog's sentence with the arguments put in; the bare identifier and
    // arguments when the catalog has no text for the key.
    std::u16string text() const;
    bool operator==(const Message&) const = default;

private:
    MessageId m_id;
    std::vector<MessageArgument> m_args;
};

class IException : public std::exception {
public:
    ~IException() override = default;
    virtual std::unique_ptr<IException> clone() const = 0;
    [[noreturn]] virtual void rethrow() const = 0;
};

class IMsgIDException : public IException {
public:
    virtual const Message& getMessage() const = 0;
    const MessageId& getMessageId() const { return getMessage().id(); }
    const std::vector<MessageArgument>& getArguments() const { return getMessage().arguments(); }
    std::u16string getMessageText() const { return getMessage().text(); }
};

// The concrete message exception. what() gives the UTF-8 sentence.
class MsgIDException : public IMsgIDException {
public:
    explicit MsgIDException(Message msg);
    const Message& getMessage() const override { return m_msg; }
    const char* what() const noexcept override { return m_what.c_str(); }
    std::unique_ptr<IException> clone() const override { return std::make_unique<MsgIDException>(*this); }
    [[noreturn]] void rethrow() const override { throw *this; }

private:
    Message m_msg;
    std::string m_what;
};

// The thrown form of a message class Msg: catch it as Exception<Msg>, as
// IMsgIDException or as std::exception.
template <class Msg, class Base = std::exception>
class Exception : public MsgIDException {
public:
    explicit Exception(const Msg& msg) : MsgIDException(msg) {}
    std::unique_ptr<IException> clone() const override { return std::make_unique<Exception>(*this); }
    [[noreturn]] void rethrow() const override { throw *this; }
};

class bad_alloc : public IException {
public:
    const char* what() const noexcept override { return "out of memory"; }
    std::unique_ptr<IException> clone() const override { return std::make_unique<bad_alloc>(*this); }
    [[noreturn]] void rethrow() const override { throw *this; }
};

template <class Msg>
[[noreturn]] void throwMessage(const Msg& msg) {
    throw Exception<Msg>(msg);
}

}  // namespace foundation::core::except
