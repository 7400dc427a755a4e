#pragma once
// Names of the class system: qualified class names interned once per
// process, so that equal texts give one handle and handles compare by
// identity.

#include <functional>
#include <string>
#include <string_view>

namespace ozal {

// An interned qualified class name. The empty handle names no class.
class ClassName {
public:
    ClassName() noexcept = default;
    // The handle of `qualifiedName`; an empty text gives the empty handle.
    static ClassName intern(std::string_view qualifiedName);

    // The text; empty for the empty handle. It lives as long as the process.
    const std::string& text() const noexcept;
    bool isEmpty() const noexcept { return m_text == nullptr; }

    friend bool operator==(ClassName a, ClassName b) noexcept { return a.m_text == b.m_text; }
    friend bool operator<(ClassName a, ClassName b) noexcept {
        return std::less<const std::string*>()(a.m_text, b.m_text);
    }

private:
    friend struct std::hash<ClassName>;
    explicit ClassName(const std::string* text) noexcept : m_text(text) {}
    const std::string* m_text = nullptr;
};

namespace internal {
// The interned name of `text`, as the class system's callers spell it.
inline ClassName makeInterned(std::string_view text) { return ClassName::intern(text); }
}  // namespace internal

}  // namespace ozal

template <>
struct std::hash<ozal::ClassName> {
    std::size_t operator()(ozal::ClassName name) const noexcept { return std::hash<const std::string*>()(name.m_text); }
};
