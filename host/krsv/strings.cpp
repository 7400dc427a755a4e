#include "krsv/strings.hpp"

#include <stdexcept>

#include "krdiag/text.hpp"
#include "krsv/messages.hpp"

krsvStringOrID::krsvStringOrID(const char* literal)
    : m_literal(literal == nullptr ? std::u16string() : krdiag::util::readableUString(literal)) {}

krsvStringOrID::krsvStringOrID(std::string literal) : m_literal(krdiag::util::readableUString(literal)) {}

krsvStringOrID::krsvStringOrID(std::u16string literal) : m_literal(std::move(literal)) {}

krsvStringOrID krsvStringOrID::fromMessageId(std::string_view messageId) {
    if (!krsv::parseMessageId(messageId)) krsv::detail::throwNotAMessageId(messageId);
    krsvStringOrID s;
    s.m_id = std::string(messageId);
    s.m_isId = true;
    return s;
}

std::u16string krsvStringOrID::resolve(bool resolveIdentifier) const {
    if (!m_isId) return m_literal;
    if (resolveIdentifier) return krsvGetMessageFromMessageIDAsUString(m_id);
    return krdiag::util::readableUString(m_id);
}

EnumMsgIds::EnumMsgIds(int count, const EnumMsgIdPairs rows[], bool flag) : m_flag(flag) {
    if (count < 0) throw std::invalid_argument("EnumMsgIds: negative row count");
    if (count > 0 && rows == nullptr) throw std::invalid_argument("EnumMsgIds: rows missing");
    m_rows.assign(rows, rows + count);
}

const EnumMsgIdPairs* EnumMsgIds::findFirstByValue(std::int32_t value) const {
    for (const auto& row : m_rows) {
        if (row.value == value) return &row;
    }
    return nullptr;
}
