#pragma once
// Expectations on the message exceptions of the library and the framework.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "fl/except.hpp"

namespace velmark_test {

// The text of a message argument, whichever width it was given in.
inline std::u16string argumentText(const foundation::core::except::MessageArgument& argument) {
    if (const auto* wide = std::get_if<std::u16string>(&argument)) return *wide;
    const std::string& narrow = std::get<std::string>(argument);
    return std::u16string(narrow.begin(), narrow.end());
}

// Runs `action` and expects the message exception catalog:key with exactly these arguments.
inline void expectMessage(const std::function<void()>& action, const std::string& catalog, const std::string& key,
                          const std::vector<std::u16string>& arguments = {}) {
    try {
        action();
    } catch (const foundation::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.getMessageId().catalog, catalog);
        EXPECT_EQ(e.getMessageId().key, key);
        std::vector<std::u16string> got;
        for (const auto& a : e.getArguments()) got.push_back(argumentText(a));
        EXPECT_EQ(got, arguments) << "arguments of " << key;
        return;
    }
    ADD_FAILURE() << "expected " << catalog << ":" << key << ", nothing was thrown";
}

inline void expectFramework(const std::function<void()>& action, const std::string& key,
                            const std::vector<std::u16string>& arguments = {}) {
    expectMessage(action, "qe0:messages", key, arguments);
}

}  // namespace velmark_test
