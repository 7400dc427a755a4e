#pragma once
// The reader's view of a document: one pass checks the markup and notes
// where each element lies in the text; attributes and character data are
// then read from the text itself when asked for. Nothing of the text is
// copied or rewritten, so the outline costs a few words per element.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "XmlText.hpp"

namespace qe::zero::io::text {

// The attributes of one element, in document order; values are decoded
// (references, line ends, and white space turned to spaces).
class Attributes {
public:
    struct Attribute {
        std::string_view name, value;
    };
    const Attribute* begin() const noexcept { return m_list.data(); }
    const Attribute* end() const noexcept { return m_list.data() + m_list.size(); }
    // The first attribute of this name; null when there is none.
    const Attribute* find(std::string_view name) const noexcept;

private:
    friend class Outline;
    std::vector<Attribute> m_list;
    std::string m_decoded;
    std::size_t m_node = static_cast<std::size_t>(-1);
};

class Outline {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Reads the markup of `utf8` (which must outlive the outline); what makes
    // it no document when it is not one. Characters and references are
    // checked elsewhere (checkDocument); malformed references are kept as
    // text here.
    std::optional<Problem> build(std::string_view utf8);
    // The same made ahead while the text grows at its end: grown() after each
    // growth reads what the text holds whole so far; finish() of the whole
    // text (the grown text, its bytes unchanged) gives what build() gives.
    void grown(std::string_view textSoFar) noexcept;
    std::optional<Problem> finish(std::string_view utf8);
    // A problem that grown() found in what the text holds whole so far, so
    // that no text beginning so is a document: finish() gives it too.
    const std::optional<Problem>& refusal() const noexcept { return m_refusal; }
    // Every construct before this offset is read; a problem found later is
    // found at or past it.
    std::size_t readUpTo() const noexcept { return m_at; }

    std::string_view text() const noexcept { return m_text; }
    // The number of elements in the document.
    std::size_t size() const noexcept { return m_base + m_elements.size(); }
    // The first element outside all others, and the next one after `node`.
    std::size_t firstTop() const noexcept { return size() == 0 ? npos : 0; }
    std::size_t nextTop(std::size_t node) const noexcept {
        return element(node).end < size() ? element(node).end : npos;
    }

    std::string_view name(std::size_t node) const noexcept {
        return m_text.substr(element(node).name, element(node).nameLength);
    }
    // Offset of the element's name in the text.
    std::size_t offset(std::size_t node) const noexcept { return element(node).name; }

    // Whether the element's end tag has been read (always so once the text is whole).
    bool closed(std::size_t node) const noexcept { return element(node).end != 0; }

    // Lets go of the elements before `node`, but those still open: a reader
    // of a growing text is done with them. Elements keep their numbers.
    void forgetBefore(std::size_t node);

    // Fills `out` with the element's attributes; nothing to do when it holds them already.
    void attributes(std::size_t node, Attributes& out) const;

    enum class Kind { Element, Text, CData };
    // Calls `visit(kind, element, value)` for each child node in order:
    // elements, character data and CDATA sections (comments and processing
    // instructions are no nodes). A run of white space is a node only when it
    // is the element's only content. `value` holds until the next call.
    template <class Visit>
    void children(std::size_t node, Visit&& visit) const;

    // The same for an element whose end tag may be still to come, as the
    // text grows: each call visits the child nodes read since the last one
    // and tells whether the content is over. An element child may be visited
    // while still open; it must be closed when `visit` returns, which may
    // grow the outline meanwhile.
    struct ChildCursor {
        std::size_t next = npos;  // the next child element, once started
        std::size_t at = 0;       // where the text before it starts
        bool any = false;
    };
    template <class Visit>
    bool childrenSoFar(std::size_t node, ChildCursor& cursor, Visit&& visit) const;

private:
    struct Element {
        std::size_t name;          // offset of the name in the text
        std::size_t contentBegin;  // just past the start tag
        std::size_t contentEnd;    // the end tag's '<' (contentBegin for an empty-element tag)
        std::uint32_t end;         // index past the last element inside it
        std::uint32_t nameLength : 31;
        std::uint32_t empty : 1;  // an empty-element tag
    };
    // Just past the element's end tag.
    std::size_t after(const Element& e) const noexcept;

    // Calls `visit` for the nodes of the text between child elements.
    template <class Visit>
    void between(std::size_t from, std::size_t to, std::size_t contentEnd, bool& any, Visit& visit) const;
    std::string_view characterData(std::size_t from, std::size_t to) const;

    // Reads constructs from m_at on; of a growing text (`whole` false) it
    // stops before one that may read otherwise once the text is whole.
    std::optional<Problem> scan(std::string_view s, bool whole);

    const Element& element(std::size_t node) const noexcept {
        return node >= m_base ? m_elements[node - m_base] : kept(node);
    }
    Element& element(std::size_t node) noexcept {
        return const_cast<Element&>(static_cast<const Outline&>(*this).element(node));
    }
    const Element& kept(std::size_t node) const noexcept;

    std::string_view m_text;
    std::vector<Element> m_elements;  // from m_base on
    std::size_t m_base = 0;
    std::vector<std::pair<std::size_t, Element>> m_kept;  // let go of while open
    std::vector<std::uint32_t> m_open;                    // elements whose end tag is still to come
    std::size_t m_at = 0;                                 // every construct before it is read
    std::size_t m_retryAt = 0;                            // the size at which a cut construct is read again
    bool m_failed = false;                                // a growing text was refused: left to finish()
    std::optional<Problem> m_refusal;                     // why, where that is known
    mutable std::string m_value;
};

template <class Visit>
void Outline::children(std::size_t node, Visit&& visit) const {
    const Element& e = element(node);
    std::size_t at = e.contentBegin;
    bool any = false;
    for (std::size_t c = node + 1; c < e.end; c = element(c).end) {
        between(at, element(c).name - 1, e.contentEnd, any, visit);
        any = true;
        visit(Kind::Element, c, std::string_view());
        at = after(element(c));
    }
    between(at, e.contentEnd, e.contentEnd, any, visit);
}

template <class Visit>
bool Outline::childrenSoFar(std::size_t node, ChildCursor& cursor, Visit&& visit) const {
    if (cursor.next == npos) {
        cursor.next = node + 1;
        cursor.at = element(node).contentBegin;
    }
    // Indexes only: `visit` may grow the list.
    while (true) {
        const std::size_t end = element(node).end;
        if (cursor.next >= (end != 0 ? end : size())) break;
        const std::size_t c = cursor.next;
        between(cursor.at, element(c).name - 1, npos, cursor.any, visit);
        cursor.any = true;
        visit(Kind::Element, c, std::string_view());
        cursor.at = after(element(c));
        cursor.next = element(c).end;
    }
    if (element(node).end == 0) return false;
    const std::size_t contentEnd = element(node).contentEnd;
    between(cursor.at, contentEnd, contentEnd, cursor.any, visit);
    return true;
}

template <class Visit>
void Outline::between(std::size_t from, std::size_t to, std::size_t contentEnd, bool& any, Visit& visit) const {
    const std::string_view s = m_text;
    while (from < to) {
        if (s[from] == '<') {
            if (s.compare(from, 9, "<![CDATA[") == 0) {
                const std::size_t stop = s.find("]]>", from + 9);
                std::string_view value = s.substr(from + 9, stop - from - 9);
                if (value.find('\r') != std::string_view::npos) {
                    m_value.clear();
                    for (std::size_t k = 0; k < value.size(); ++k) {
                        if (value[k] != '\r') {
                            m_value.push_back(value[k]);
                            continue;
                        }
                        m_value.push_back('\n');
                        if (k + 1 < value.size() && value[k + 1] == '\n') ++k;
                    }
                    value = m_value;
                }
                any = true;
                visit(Kind::CData, npos, value);
                from = stop + 3;
            } else if (s.compare(from, 4, "<!--") == 0) {
                from = s.find("-->", from + 4) + 3;
            } else {
                from = s.find("?>", from + 2) + 2;
            }
            continue;
        }
        std::size_t stop = s.find('<', from);
        if (stop > to) stop = to;
        bool blank = true;
        for (std::size_t k = from; k < stop && blank; ++k)
            blank = s[k] == ' ' || s[k] == '\t' || s[k] == '\n' || s[k] == '\r';
        // White space is kept only as the whole content before the end tag.
        if (!blank || (stop == contentEnd && !any)) {
            any = true;
            visit(Kind::Text, npos, characterData(from, stop));
        }
        from = stop;
    }
}

}  // namespace qe::zero::io::text
