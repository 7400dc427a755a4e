#pragma once
// Names of the cases of parameterised tests (the fourth argument of
// INSTANTIATE_TEST_SUITE_P), taken from the case itself: the same in every
// build, and saying which case failed. A test name holds only ASCII letters,
// digits and '_'; googletest refuses two cases of one suite with one name.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmark_test {

inline bool isNameCharacter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Every other character becomes '_'; the empty text is "empty".
inline std::string caseName(std::string_view text) {
    std::string out;
    for (const char c : text) out += isNameCharacter(static_cast<unsigned char>(c)) ? c : '_';
    return out.empty() ? "empty" : out;
}

// A control character or one past ASCII is written as its code ("u00E9"), so that texts that differ
// only there keep apart; any other character that a name cannot hold becomes '_'.
inline std::string caseName(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c < 0x20 || c >= 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "u%04X", static_cast<unsigned>(c));
            out += code;
        } else {
            out += isNameCharacter(c) ? static_cast<char>(c) : '_';
        }
    }
    return out.empty() ? "empty" : out;
}

// A number as it is usually written, its point as '_' ("0_25").
template <class N>
requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>) std::string caseName(N number) {
    std::ostringstream text;
    text << number;
    return caseName(text.str());
}

// The cases of a table named by one field of each: NamedBy<&Case::name>().
template <auto Field>
struct NamedBy {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const {
        return caseName(info.param.*Field);
    }
};

// Cases that are plain texts or numbers, named by their value.
struct NamedByValue {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const {
        return caseName(info.param);
    }
};

// Blocks of seeds (::testing::Range(first, end, Count)), named by the seeds each runs: "seeds_1_to_10".
template <unsigned Count>
struct SeedBlock {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const {
        return "seeds_" + std::to_string(info.param) + "_to_" + std::to_string(info.param + Count - 1);
    }
};

}  // namespace velmark_test
