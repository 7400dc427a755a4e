#pragma once
// The slots of an element collection: a sequence of handles in blocks of at
// most kBlock, so that an insert or erase at any place moves at most one
// block's slots and shifts the blocks' starts, not the whole tail of a large
// collection. Up to kBlock elements it is one block, as a vector would be.
// A unique collection may also index its members by the block that holds
// each, so that telling whether it holds an element, and where, costs one
// look-up and a walk over one block. (The block size is a parameter for the
// tests, whose small blocks split and empty often.)

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "qe0/FlatIndex.hpp"
#include "qe0/ModelElement.hpp"

namespace qe::zero::detail {

template <std::size_t BlockSize>
class BasicElementStore {
public:
    static_assert(BlockSize >= 2);
    // A handle is one counted pointer: its bits moved to another slot keep the
    // one reference they hold, so a block's slots after an edit are relocated
    // by one memmove rather than one move per slot.
    static_assert(sizeof(ModelElement) == sizeof(ModelElement::Impl*));
    static constexpr std::size_t kBlock = BlockSize;

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }

    // The slot at `i` (< size()). Tries the block used last and the one after
    // it before halving, so a pass over the slots in order finds each block once.
    const ModelElement& operator[](std::size_t i) const noexcept {
        const Block& b = *m_blocks[m_cursor];
        if (i - b.start < b.items.size()) return b.items[i - b.start];
        const Block& held = *m_blocks[locate(i)];
        return held.items[i - held.start];
    }
    const ModelElement& at(std::size_t i) const {
        if (i >= m_size) throw std::out_of_range("element position out of range");
        return (*this)[i];
    }
    // Puts `element` in the slot at `i` (< size()).
    void replace(std::size_t i, const ModelElement& element) {
        Block& b = *m_blocks[locate(i)];
        ModelElement& slot = b.items[i - b.start];
        if (m_members && slot.impl() != element.impl()) {
            m_members->insertOrAssign(element.impl(), &b);  // may throw: before any change
            m_members->erase(slot.impl());
        }
        slot = element;
    }

    // Indexes the members from now on (for a collection that holds each element once).
    void indexMembers() {
        if (m_members) return;
        auto members = std::make_unique<MemberMap>();
        members->reserve(m_size * 2);
        for (const auto& b : m_blocks)
            for (const ModelElement& e : b->items) members->insertOrAssign(e.impl(), b.get());
        m_members = std::move(members);
    }
    bool indexesMembers() const noexcept { return m_members != nullptr; }
    // With the member index: whether the store holds `element`.
    bool holds(const ModelElement::Impl* element) const noexcept { return m_members->find(element) != nullptr; }
    // With the member index: the position of `element`, or -1.
    std::ptrdiff_t positionOf(const ModelElement::Impl* element) const noexcept {
        const Block* b = m_members->find(element);
        if (!b) return -1;
        for (std::size_t k = 0; k < b->items.size(); ++k)
            if (b->items[k].impl() == element) return static_cast<std::ptrdiff_t>(b->start + k);
        return -1;
    }

    void insert(std::size_t position, const ModelElement& element) {
        if (m_blocks.empty()) m_blocks.push_back(std::make_unique<Block>());
        std::size_t k = position == m_size ? m_blocks.size() - 1 : locate(position);
        if (m_blocks[k]->items.size() >= kBlock) {
            // Appended at the very end, a full last block is followed by a new one;
            // anywhere else it is split in two.
            if (position == m_size) {
                m_blocks.push_back(std::make_unique<Block>());
                m_blocks.back()->start = m_size;
                k = m_blocks.size() - 1;
            } else {
                split(k);
                if (position >= m_blocks[k + 1]->start) ++k;
            }
        }
        Block& b = *m_blocks[k];
        // Room first (growing as a vector grows), so that nothing after the index's update may fail.
        if (b.items.size() == b.items.capacity())
            b.items.reserve(std::min(kBlock, std::max<std::size_t>(8, 2 * b.items.size())));
        if (m_members) m_members->insertOrAssign(element.impl(), &b);
        const std::size_t offset = position - b.start;
        b.items.emplace_back();  // an empty last slot, overwritten by the relocation below
        ModelElement* slots = b.items.data();
        std::memmove(static_cast<void*>(slots + offset + 1), static_cast<const void*>(slots + offset),
                     (b.items.size() - 1 - offset) * sizeof(ModelElement));
        ::new (static_cast<void*>(slots + offset)) ModelElement(element);
        for (std::size_t j = k + 1; j < m_blocks.size(); ++j) ++m_blocks[j]->start;
        ++m_size;
        m_cursor = k;
    }

    void erase(std::size_t position) noexcept {
        const std::size_t k = locate(position);
        Block& b = *m_blocks[k];
        const std::size_t offset = position - b.start;
        if (m_members) m_members->erase(b.items[offset].impl());
        b.items[offset].reset();
        ModelElement* slots = b.items.data();
        const std::size_t last = b.items.size() - 1;
        std::memmove(static_cast<void*>(slots + offset), static_cast<const void*>(slots + offset + 1),
                     (last - offset) * sizeof(ModelElement));
        ::new (static_cast<void*>(slots + last)) ModelElement();  // its bits live on one slot down
        b.items.pop_back();
        for (std::size_t j = k + 1; j < m_blocks.size(); ++j) --m_blocks[j]->start;
        --m_size;
        if (b.items.empty() && m_blocks.size() > 1) {
            m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(k));
            m_cursor = 0;
        }
    }

    // Clears the member index too: a cleared collection indexes again when it grows.
    void clear() noexcept {
        m_blocks.clear();
        m_members.reset();
        m_size = 0;
        m_cursor = 0;
    }
    void reserve(std::size_t n) {
        if (m_blocks.empty()) m_blocks.push_back(std::make_unique<Block>());
        Block& last = *m_blocks.back();
        last.items.reserve(std::min(kBlock, last.items.size() + (n > m_size ? n - m_size : 0)));
    }
    // How many slots from the first on, and from the last back, hold the
    // elements `other` names in the same places (at most n, compared by
    // identity a block at a time).
    std::size_t samePrefix(const ModelElement::Impl* const* other, std::size_t n) const noexcept {
        std::size_t done = 0;
        for (const auto& b : m_blocks) {
            const std::size_t len = std::min(b->items.size(), n - done);
            const std::size_t same = sameRun(b->items.data(), other + done, len);
            done += same;
            if (same < len || done == n) break;
        }
        return done;
    }
    std::size_t sameSuffix(const ModelElement::Impl* const* other, std::size_t n) const noexcept {
        std::size_t done = 0;
        for (auto b = m_blocks.rbegin(); b != m_blocks.rend() && done < n; ++b) {
            const std::size_t len = std::min((*b)->items.size(), n - done);
            const ModelElement* slots = (*b)->items.data() + (*b)->items.size() - len;
            const ModelElement::Impl* const* theirs = other + (n - done - len);
            const std::size_t same = sameRunBack(slots, theirs, len);
            done += same;
            if (same < len) break;
        }
        return done;
    }
    std::vector<ModelElement> toVector() const {
        std::vector<ModelElement> out;
        out.reserve(m_size);
        for (const auto& b : m_blocks) out.insert(out.end(), b->items.begin(), b->items.end());
        return out;
    }

    class const_iterator {
    public:
        using value_type = ModelElement;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        const_iterator(const BasicElementStore* store, std::size_t block, std::size_t offset)
            : m_store(store), m_block(block), m_offset(offset) {}
        const ModelElement& operator*() const { return m_store->m_blocks[m_block]->items[m_offset]; }
        const ModelElement* operator->() const { return &**this; }
        const_iterator& operator++() {
            if (++m_offset == m_store->m_blocks[m_block]->items.size() && m_block + 1 < m_store->m_blocks.size()) {
                ++m_block;
                m_offset = 0;
            }
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_block == o.m_block && m_offset == o.m_offset; }

    private:
        const BasicElementStore* m_store = nullptr;
        std::size_t m_block = 0, m_offset = 0;
    };
    const_iterator begin() const {
        // Blocks are never empty unless the store is, so the first slot is the first block's.
        return m_size == 0 ? end() : const_iterator(this, 0, 0);
    }
    const_iterator end() const {
        return m_blocks.empty() ? const_iterator(this, 0, 0)
                                : const_iterator(this, m_blocks.size() - 1, m_blocks.back()->items.size());
    }

    friend bool operator==(const BasicElementStore& a, const BasicElementStore& b) {
        if (a.m_size != b.m_size) return false;
        auto j = b.begin();
        for (const ModelElement& e : a) {
            if (!(e == *j)) return false;
            ++j;
        }
        return true;
    }

private:
    struct Block {
        std::size_t start = 0;  // the position of its first slot
        std::vector<ModelElement> items;
    };
    // The length of the common start of `len` slots and pointers; a handle's
    // bits are its pointer, so equal runs are found by comparing bytes.
    static std::size_t sameRun(const ModelElement* slots, const ModelElement::Impl* const* other,
                               std::size_t len) noexcept {
        if (len == 0 || std::memcmp(slots, other, len * sizeof(ModelElement)) == 0) return len;
        std::size_t same = 0;
        while (same < len && slots[same].impl() == other[same]) ++same;
        return same;
    }
    // The same for their common end.
    static std::size_t sameRunBack(const ModelElement* slots, const ModelElement::Impl* const* other,
                                   std::size_t len) noexcept {
        if (len == 0 || std::memcmp(slots, other, len * sizeof(ModelElement)) == 0) return len;
        std::size_t same = 0;
        while (same < len && slots[len - 1 - same].impl() == other[len - 1 - same]) ++same;
        return same;
    }
    using MemberMap = FlatPointerMap<const ModelElement::Impl*, Block, PointerHash>;

    // The block holding position `i` (< size()), which becomes the cursor.
    std::size_t locate(std::size_t i) const noexcept {
        const std::size_t c = m_cursor;
        const auto holds = [&](std::size_t k) { return i - m_blocks[k]->start < m_blocks[k]->items.size(); };
        if (c < m_blocks.size() && holds(c)) return c;
        if (c + 1 < m_blocks.size() && holds(c + 1)) return m_cursor = c + 1;
        const auto after =
            std::upper_bound(m_blocks.begin(), m_blocks.end(), i,
                             [](std::size_t p, const std::unique_ptr<Block>& b) { return p < b->start; });
        return m_cursor = static_cast<std::size_t>(after - m_blocks.begin()) - 1;
    }
    // Splits a full block into two halves.
    void split(std::size_t k) {
        auto half = std::make_unique<Block>();
        half->items.reserve(kBlock);
        Block& full = *m_blocks[k];
        const std::size_t keep = full.items.size() / 2;
        half->start = full.start + keep;
        half->items.assign(full.items.begin() + static_cast<std::ptrdiff_t>(keep), full.items.end());
        m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(k + 1), std::move(half));
        // Each of them is in the index already: pointing it elsewhere allocates nothing.
        Block& moved = *m_blocks[k + 1];
        if (m_members)
            for (const ModelElement& e : moved.items) m_members->insertOrAssign(e.impl(), &moved);
        full.items.resize(keep);  // no allocation: only a shrink, after everything that may throw
        m_cursor = k;
    }

    std::vector<std::unique_ptr<Block>> m_blocks;  // none when empty; otherwise none is empty
    std::unique_ptr<MemberMap> m_members;
    std::size_t m_size = 0;
    mutable std::size_t m_cursor = 0;
};

using ElementStore = BasicElementStore<2048>;

}  // namespace qe::zero::detail
