#include "krsv/identifiers.hpp"

#include <algorithm>
#include <array>

namespace krsv {
namespace {

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

constexpr std::array<std::u16string_view, 20> kKeywords = {
    u"break",  u"case", u"catch",     u"classdef", u"continue",   u"else",   u"elseif", u"end",    u"for", u"function",
    u"global", u"if",   u"otherwise", u"parfor",   u"persistent", u"return", u"spmd",   u"switch", u"try", u"while",
};

}  // namespace

bool isValidVariableName(std::u16string_view text) {
    if (text.empty() || !isAsciiLetter(text.front())) return false;
    return std::all_of(text.begin() + 1, text.end(),
                       [](char16_t c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_'; });
}

bool inIsKeyword(std::u16string_view text) {
    return std::find(kKeywords.begin(), kKeywords.end(), text) != kKeywords.end();
}

}  // namespace krsv
