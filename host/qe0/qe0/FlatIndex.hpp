#pragma once
// Open-addressing indexes for the framework's hot lookups (element by UUID,
// the members of large unique collections by their block): one flat array, no allocation per
// entry. Values are non-null pointers; null marks a free slot.

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include <boost/uuid/uuid.hpp>

namespace qe::zero::detail {

inline std::uint64_t mix64(std::uint64_t x) noexcept {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

struct UuidHash {
    std::uint64_t operator()(const boost::uuids::uuid& u) const noexcept {
        std::uint64_t a, b;
        std::memcpy(&a, u.data, 8);
        std::memcpy(&b, u.data + 8, 8);
        return mix64(a ^ mix64(b));
    }
};

struct PointerHash {
    std::uint64_t operator()(const void* p) const noexcept { return mix64(reinterpret_cast<std::uintptr_t>(p)); }
};

// Map from K to a non-null pointer V*. Linear probing with tombstones.
template <class K, class V, class Hash>
class FlatPointerMap {
public:
    FlatPointerMap() = default;
    FlatPointerMap(const FlatPointerMap&) = delete;
    FlatPointerMap& operator=(const FlatPointerMap&) = delete;

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }

    V* find(const K& key) const noexcept {
        if (!m_slots) return nullptr;
        for (std::size_t i = Hash()(key) & m_mask;; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (!s.value) return nullptr;
            if (s.value != tombstone() && s.key == key) return s.value;
        }
    }
    // Brings the key's first slot towards the cache, for a find or insert soon after.
    void prefetch(const K& key) const noexcept {
        if (m_slots) __builtin_prefetch(&m_slots[Hash()(key) & m_mask]);
        // GCC otherwise takes a function that only prefetches for one without
        // effects and drops the call.
        asm volatile("");
    }
    // False (nothing changed) when the key is present.
    bool insert(const K& key, V* value) { return put(key, value, false); }
    // The key's value becomes `value`; a key already present takes no allocation.
    void insertOrAssign(const K& key, V* value) { put(key, value, true); }
    bool erase(const K& key) noexcept {
        if (!m_slots) return false;
        for (std::size_t i = Hash()(key) & m_mask;; i = (i + 1) & m_mask) {
            Slot& s = m_slots[i];
            if (!s.value) return false;
            if (s.value != tombstone() && s.key == key) {
                s.value = tombstone();
                --m_size;
                return true;
            }
        }
    }
    void clear() noexcept {
        m_slots.reset();
        m_mask = 0;
        m_size = m_used = 0;
    }
    void reserve(std::size_t n) {
        if (n * 10 > capacity() * 7) rehash(n);
    }

private:
    struct Slot {
        K key{};
        V* value = nullptr;
    };
    static V* tombstone() noexcept { return reinterpret_cast<V*>(std::uintptr_t{1}); }
    std::size_t capacity() const noexcept { return m_slots ? m_mask + 1 : 0; }
    // The slot holding `key`, or null with `free` set to the first slot a new
    // entry may take (a deleted one, or the free one that ends the probe).
    Slot* slotFor(const K& key, Slot*& free) const noexcept {
        free = nullptr;
        for (std::size_t i = Hash()(key) & m_mask;; i = (i + 1) & m_mask) {
            Slot& s = m_slots[i];
            if (!s.value) {
                if (!free) free = &s;
                return nullptr;
            }
            if (s.value == tombstone()) {
                if (!free) free = &s;
            } else if (s.key == key) {
                return &s;
            }
        }
    }
    // One probe, and a second only after the table grew.
    bool put(const K& key, V* value, bool assign) {
        Slot* free = nullptr;
        if (m_slots) {
            if (Slot* held = slotFor(key, free)) {
                if (assign) held->value = value;
                return false;
            }
        }
        if (!m_slots || (m_used + (free->value ? 0 : 1)) * 10 > capacity() * 7) {
            grow();
            slotFor(key, free);
        }
        if (!free->value) ++m_used;
        free->key = key;
        free->value = value;
        ++m_size;
        return true;
    }
    void grow() { rehash(m_size * 2 + 8); }
    void rehash(std::size_t entries) {
        std::size_t cap = 16;
        while (cap * 7 < entries * 10 + 10) cap *= 2;
        const std::size_t oldCap = capacity();
        std::unique_ptr<Slot[]> old = std::move(m_slots);
        m_slots = std::make_unique<Slot[]>(cap);
        m_mask = cap - 1;
        m_size = m_used = 0;
        for (std::size_t i = 0; i < oldCap; ++i) {
            const Slot& s = old[i];
            if (s.value && s.value != tombstone()) {
                for (std::size_t j = Hash()(s.key) & m_mask;; j = (j + 1) & m_mask) {
                    if (!m_slots[j].value) {
                        m_slots[j] = s;
                        ++m_size;
                        ++m_used;
                        break;
                    }
                }
            }
        }
    }

    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_size = 0;
    std::size_t m_used = 0;  // full and deleted slots
};

}  // namespace qe::zero::detail
