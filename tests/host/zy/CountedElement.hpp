#pragma once
// An object element that counts the live instances, so a test sees when the
// arrays holding it let it go.

#include <memory>
#include <string>

#include "zy/ObjectElement.hpp"

namespace zy_test {

class CountedElement : public zy::ObjectElement {
public:
    explicit CountedElement(std::string className) : m_className(std::move(className)) { ++s_live; }
    ~CountedElement() override { --s_live; }
    const std::string& className() const noexcept override { return m_className; }

    static int live() { return s_live; }

private:
    std::string m_className;
    static inline int s_live = 0;
};

// A 1xn object array of `className`, each slot a new element of that class.
inline zy::ArrayPtr objects(const std::string& className, std::size_t n) {
    zy::ObjectPayload payload{className, {}, nullptr, false};
    for (std::size_t i = 0; i < n; ++i) payload.elements.push_back(std::make_shared<CountedElement>(className));
    return zy::makeObjectArray({1, n}, std::move(payload));
}

}  // namespace zy_test
