#pragma once
// The model handle, declared apart so that element headers can hold models.

#include <boost/uuid/uuid.hpp>

#include "qe0/meta/Fwd.hpp"

namespace qe::zero {

namespace detail {
// Counted-slot upkeep shared by the handle classes.
template <class T>
inline T* retain(T* p) noexcept {
    if (p) p->addRef();
    return p;
}
template <class T>
inline void reassign(T*& slot, T* next) noexcept {
    T* old = slot;
    slot = next;
    if (old) old->removeRef();
}
}  // namespace detail

// Tag arguments of Model::create, kept for the host's call form.
struct ModelConstellation {};
struct DefaultWorkQueueFactory {};

// Counted handle on a model. The model lives while a handle on it lives;
// when the last one goes, its elements are invalidated and released.
class Model {
public:
    class Impl;
    class Freezer;
    class Thawer;

    Model() noexcept = default;
    explicit Model(Impl* impl) noexcept;  // adds a reference
    Model(const Model& other) noexcept;
    Model(Model&& other) noexcept : m_impl(other.m_impl) { other.m_impl = nullptr; }
    Model& operator=(const Model& other) noexcept;
    Model& operator=(Model&& other) noexcept;
    ~Model();

    // A new empty model; the nil UUID gives a fresh identity.
    static Model create(const boost::uuids::uuid& uuid = {}, ModelConstellation = {}, DefaultWorkQueueFactory = {});

    // True when not empty and not destroyed.
    explicit operator bool() const noexcept;
    Impl* impl() const noexcept { return m_impl; }
    // An empty handle reaches a destroyed stand-in model: queries answer
    // empty, and transactions are refused with "ModelDestroyed".
    Impl* operator->() const noexcept;
    void reset() noexcept;

    // "qe.zero.Model".
    static meta::Class metaClass();

    friend bool operator==(const Model& a, const Model& b) noexcept { return a.m_impl == b.m_impl; }

private:
    Impl* m_impl = nullptr;
};

}  // namespace qe::zero
