#pragma once
// Fixture of the binding tests: the package initialised, an in-memory
// dictionary, and the numeric environment that drives the classes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "InMemoryDictionary.hpp"
#include "MessageExpectations.hpp"
#include "ozal/Binding.hpp"
#include "ozal/Environment.hpp"
#include "ozal/ObjectManager.hpp"
#include "qe0ji/Elements.hpp"
#include "qe0ji/FrameworkClasses.hpp"
#include "velmark/binding/Package.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "zy/Literals.hpp"

namespace binding_test {

namespace vd = velmark::data;

using Dictionary = velmark_test::InMemoryDictionary;

// The object of an element, as the class system gives it.
inline zy::ArrayPtr objectOf(const qe::zero::ModelElement& element) {
    return qe::zero::ji::elementToArray(element, qe::zero::ji::classNameOf(element->getMetaClass()));
}

class BindingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QLInitialize_velmark_data(); }

    ozal::Environment& env = ozal::Environment::get();
    Dictionary dict;
    zy::ArrayPtr model = qe::zero::ji::toArray(dict.model);
    zy::ArrayPtr defs = objectOf(dict.defs());
    zy::ArrayPtr container = objectOf(dict.container);

    zy::ArrayPtr call(const char* method, ozal::Args args) { return std::move(env.call(method, args).at(0)); }
    std::size_t elements() const { return dict.model->elementCount(); }
    std::shared_ptr<velmark_test::CommitCounter> countCommits() { return velmark_test::countCommits(dict.model); }
    // The dictionary as text, to show that a refusal changed nothing.
    std::u16string dump() const {
        std::u16string text;
        vd::XMLSerializationHelper::serializeContainerAsUTF16String(dict.container, text);
        return text;
    }

    struct Refusal {
        const char* name;
        std::function<void()> action;
        const char* catalog;
        const char* key;
    };
    // Each refusal raises catalog:key and leaves the dictionary, its element count and the bindings as they were.
    void expectRefusalsChangeNothing(const std::vector<Refusal>& refusals);
};

// Runs `action` and expects the message exception catalog:key, whatever its arguments.
inline void expectKey(const std::function<void()>& action, const std::string& catalog, const std::string& key) {
    try {
        action();
    } catch (const foundation::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.getMessageId().catalog + ":" + e.getMessageId().key, catalog + ":" + key);
        return;
    }
    ADD_FAILURE() << "expected " << catalog << ":" << key << ", nothing was thrown";
}

inline void BindingTest::expectRefusalsChangeNothing(const std::vector<Refusal>& refusals) {
    const std::u16string before = dump();
    const std::size_t count = elements();
    const std::size_t bound = ozal::BindingRegistry::getInstance().size();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        expectKey(r.action, r.catalog, r.key);
        EXPECT_EQ(elements(), count) << "nothing created is left behind";
        EXPECT_EQ(ozal::BindingRegistry::getInstance().size(), bound);
        EXPECT_EQ(dump(), before);
    }
}

inline void expectClass(const std::function<void()>& action, const std::string& key,
                        const std::vector<std::u16string>& arguments = {}) {
    velmark_test::expectMessage(action, "Quillon:class", key, arguments);
}

// A static method as the api and feature classes declare it: word 8, no
// argument names, and the type words of its inputs and result.
struct StaticMethod {
    const char* name;
    std::vector<std::string> inputs;
    std::string result;
    int optional = 0;
};
inline void expectStaticMethods(const std::vector<ozal::ClassView::Method>& declared, std::size_t from,
                                const std::vector<StaticMethod>& expected) {
    ASSERT_EQ(declared.size(), from + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ozal::ClassView::Method& m = declared[from + i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(m.name, expected[i].name);
        EXPECT_TRUE(m.isStatic);
        EXPECT_EQ(m.attributes, 8u);
        EXPECT_EQ(m.argumentNames, "");
        EXPECT_EQ(m.inputs, expected[i].inputs);
        EXPECT_EQ(m.result, expected[i].result);
        EXPECT_EQ(m.optional, expected[i].optional);
    }
}

}  // namespace binding_test
