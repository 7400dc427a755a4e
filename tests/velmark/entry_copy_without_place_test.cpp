// Copies of memory sections and function classes need a place: a clone of an
// entry that no definitions hold, and a copy into no definitions, are refused
// before anything is made.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "entries_fixture.hpp"

namespace {

using namespace entries_test;

struct Case {
    const char* title;
    std::function<qe::zero::ModelElement(Dictionary&)> unowned;  // an entry no definitions hold
    std::function<void(const qe::zero::ModelElement&)> clone;
    std::function<void(const qe::zero::ModelElement&)> copyToNothing;
    std::function<qe::zero::ModelElement(const qe::zero::ModelElement&, const vd::C_Definitions&)> copyTo;
};

template <class T>
Case caseOf(const char* title) {
    return {title,
            [](Dictionary& d) {
                typename T::Builder builder(d.model);
                builder.doSetName(u"Loose");
                return builder.create();
            },
            [](const qe::zero::ModelElement& e) { qe::zero::handle_cast<T>(e)->clone(); },
            [](const qe::zero::ModelElement& e) { qe::zero::handle_cast<T>(e)->copyTo(vd::C_Definitions()); },
            [](const qe::zero::ModelElement& e, const vd::C_Definitions& to) -> qe::zero::ModelElement {
                return qe::zero::handle_cast<T>(e)->copyTo(to);
            }};
}

TEST(EntryCopyWithoutPlace, is_refused_before_anything_is_made) {
    for (const Case& c : {caseOf<vd::MemorySection>("memory section"), caseOf<vd::FunctionClass>("function class")}) {
        SCOPED_TRACE(c.title);
        Dictionary d;
        const qe::zero::ModelElement loose = c.unowned(d);
        const std::size_t before = d.model->elementCount();
        EXPECT_EQ(refusalOf([&] { c.clone(loose); }), (Refusal{"qe0:messages:InvalidValue", {}}));
        EXPECT_EQ(refusalOf([&] { c.copyToNothing(loose); }), (Refusal{"qe0:messages:InvalidValue", {}}));
        EXPECT_EQ(d.model->elementCount(), before);
    }
}

// An entry that no definitions hold still has its settings to copy from.
TEST(EntryCopyWithoutPlace, an_unowned_source_is_copied_into_definitions) {
    for (const Case& c : {caseOf<vd::MemorySection>("memory section"), caseOf<vd::FunctionClass>("function class")}) {
        SCOPED_TRACE(c.title);
        Dictionary d, target;
        target.defs()->create(u"SoftwareComponentTemplate", u"Main");
        const qe::zero::ModelElement copy = c.copyTo(c.unowned(d), target.defs());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->getModel(), target.model);
        EXPECT_EQ(qe::zero::handle_cast<vd::CoderDataNamedEntry>(copy)->getName(), u"Loose");
    }
}

}  // namespace
