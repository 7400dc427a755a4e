#pragma once
// Texts that are either literal or a message identifier, and the tables that map
// enumeration values to such texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A literal text or a message identifier "catalog:key" resolved through the catalog.
class krsvStringOrID {
public:
    krsvStringOrID() = default;           // the empty literal
    krsvStringOrID(const char* literal);  // UTF-8; a null pointer is the empty literal
    krsvStringOrID(std::string literal);  // UTF-8
    krsvStringOrID(std::u16string literal);
    // An identifier "catalog:key"; a text that is no identifier throws std::invalid_argument.
    static krsvStringOrID fromMessageId(std::string_view messageId);

    bool isMessageId() const { return m_isId; }
    // The UTF-16 text. A literal gives itself (bytes that are not UTF-8 as U+FFFD) whatever
    // the flag. An identifier gives its catalog sentence when resolveIdentifier is true and
    // the identifier text "catalog:key" when it is false. Never throws for content.
    std::u16string resolve(bool resolveIdentifier) const;

private:
    std::u16string m_literal;
    std::string m_id;
    bool m_isId = false;
};

// A cached resolved text; empty until filled.
class krsvString {
public:
    krsvString() = default;
    krsvString(std::u16string text) : m_text(std::move(text)) {}
    const std::u16string& str() const { return m_text; }
    bool empty() const { return m_text.empty(); }
    bool operator==(const krsvString&) const = default;

private:
    std::u16string m_text;
};

// Visibility of a table row; every row of the library's tables is visible (0).
enum EnumStrValueVisibility : std::int32_t { EnumStrValueVisible = 0 };

// One row of an enumeration text table. The C strings must outlive the row (literals).
// The two cached texts are mutable so that a lookup on a constant table can fill them.
struct EnumMsgIdPairs {
    krsvStringOrID text;
    std::int32_t value = 0;
    EnumStrValueVisibility visibility = EnumStrValueVisible;
    const char* first = nullptr;   // may be null
    const char* second = nullptr;  // may be null
    mutable krsvString cache1{};
    mutable krsvString cache2{};
};

// A table of rows in a fixed order; the rows are copied at construction.
class EnumMsgIds {
public:
    // count rows from rows[0 .. count-1]; a negative count, or a null rows with a
    // positive count, throws std::invalid_argument. The flag is kept as given; no lookup
    // here depends on it.
    EnumMsgIds(int count, const EnumMsgIdPairs rows[], bool flag = false);

    std::size_t size() const { return m_rows.size(); }
    // The row at index; an index >= size() throws std::out_of_range.
    const EnumMsgIdPairs& at(std::size_t index) const { return m_rows.at(index); }
    std::vector<EnumMsgIdPairs>::const_iterator begin() const { return m_rows.begin(); }
    std::vector<EnumMsgIdPairs>::const_iterator end() const { return m_rows.end(); }
    // The first row, in table order, whose value equals value; null when none has it.
    const EnumMsgIdPairs* findFirstByValue(std::int32_t value) const;
    bool flag() const { return m_flag; }

private:
    std::vector<EnumMsgIdPairs> m_rows;
    bool m_flag;
};
