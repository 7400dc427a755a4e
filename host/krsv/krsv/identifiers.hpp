#pragma once
// The numeric environment's identifier and keyword tests, on UTF-16 text, in
// namespace krsv.

#include <string_view>

namespace krsv {

// True when text is an identifier: an ASCII letter first, then ASCII letters, digits and
// underscores. The empty text is none; no length limit is applied here; keywords pass.
bool isValidVariableName(std::u16string_view text);

// True when text is exactly (case-sensitive) one of the language's keywords: break case
// catch classdef continue else elseif end for function global if otherwise parfor
// persistent return spmd switch try while.
bool inIsKeyword(std::u16string_view text);

}  // namespace krsv
