// Memory of element objects. A model is read, built and destroyed tens of
// thousands of elements at a time; through the general heap each of them
// costs a search of its free lists, and memory given back between two
// opens has to be faulted in again. Elements of the common sizes live in
// slabs of their size instead: a slab serves blocks from its own free list,
// and a slab whose blocks are all free again waits, up to a bound, for the
// elements of the next model before it goes back to the heap. Under
// AddressSanitizer the general heap is used, so its checks see every element.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#include "qe0/ModelElement.hpp"

namespace qe::zero {

#if defined(__SANITIZE_ADDRESS__)
#define QE0_POOLED_ELEMENTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QE0_POOLED_ELEMENTS 0
#endif
#endif
#ifndef QE0_POOLED_ELEMENTS
#define QE0_POOLED_ELEMENTS 1
#endif

#if QE0_POOLED_ELEMENTS
namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);
constexpr std::size_t kLargest = 1024;  // larger objects use the general heap
constexpr std::size_t kClasses = kLargest / kGrain;
// A slab is aligned to its size, so a block finds its slab by its address.
constexpr std::size_t kSlab = std::size_t{64} << 10;
constexpr std::size_t kHeader = 64;
// Empty slabs kept for later elements, all sizes together.
constexpr std::size_t kKeptEmpty = 2048;  // 128 MB

struct FreeBlock {
    FreeBlock* next;
};

struct Slab;

struct SizeClass {
    std::uint32_t block = 0;
    Slab* open = nullptr;  // slabs with a free block, doubly linked
};

struct Slab {
    SizeClass* owner = nullptr;
    Slab* prev = nullptr;
    Slab* next = nullptr;
    FreeBlock* free = nullptr;  // blocks given back
    std::uint32_t fresh = 0;    // offset of the first block never handed out
    std::uint32_t used = 0;     // blocks handed out
    std::uint32_t capacity = 0;
};
static_assert(sizeof(Slab) <= kHeader && kHeader % kGrain == 0);

class ElementPool {
public:
    ElementPool() {
        for (std::size_t k = 0; k < kClasses; ++k) m_classes[k].block = static_cast<std::uint32_t>((k + 1) * kGrain);
    }

    void* allocate(std::size_t size) {
        std::lock_guard<std::mutex> lock(m_lock);
        SizeClass& c = m_classes[(size + kGrain - 1) / kGrain - 1];
        Slab* s = c.open;
        if (!s) {
            s = takeEmpty();
            s->owner = &c;
            s->free = nullptr;
            s->fresh = kHeader;
            s->used = 0;
            s->capacity = static_cast<std::uint32_t>((kSlab - kHeader) / c.block);
            link(c, *s);
        }
        void* b;
        if (s->free) {
            b = s->free;
            s->free = s->free->next;
        } else {
            b = reinterpret_cast<char*>(s) + s->fresh;
            s->fresh += c.block;
        }
        if (++s->used == s->capacity) unlink(c, *s);
        return b;
    }

    void release(void* p) noexcept {
        Slab* s = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t{kSlab} - 1));
        Slab* gone = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            SizeClass& c = *s->owner;
            auto* b = static_cast<FreeBlock*>(p);
            b->next = s->free;
            s->free = b;
            if (s->used-- == s->capacity) link(c, *s);
            if (s->used == 0) {
                unlink(c, *s);
                if (m_emptyCount < kKeptEmpty) {
                    s->next = m_empty;
                    m_empty = s;
                    ++m_emptyCount;
                } else {
                    gone = s;
                }
            }
        }
        if (gone) ::operator delete (gone, std::align_val_t{kSlab});
    }

private:
    Slab* takeEmpty() {
        if (Slab* s = m_empty) {
            m_empty = s->next;
            --m_emptyCount;
            return s;
        }
        return new (::operator new (kSlab, std::align_val_t{kSlab})) Slab;
    }
    static void link(SizeClass& c, Slab& s) noexcept {
        s.prev = nullptr;
        s.next = c.open;
        if (c.open) c.open->prev = &s;
        c.open = &s;
    }
    static void unlink(SizeClass& c, Slab& s) noexcept {
        if (s.prev) s.prev->next = s.next;
        else c.open = s.next;
        if (s.next) s.next->prev = s.prev;
        s.prev = s.next = nullptr;
    }

    std::mutex m_lock;
    SizeClass m_classes[kClasses];
    Slab* m_empty = nullptr;  // singly linked through next
    std::size_t m_emptyCount = 0;
};

// Never destroyed: elements may be released during static destruction.
ElementPool& pool() {
    static ElementPool* p = new ElementPool;
    return *p;
}

}  // namespace

void* ElementImpl::operator new(std::size_t size) {
    if (size == 0 || size > kLargest) return ::operator new(size);
    return pool().allocate(size);
}

void ElementImpl::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size == 0 || size > kLargest) return ::operator delete(p);
    pool().release(p);
}
#else
void* ElementImpl::operator new(std::size_t size) { return ::operator new(size); }
void ElementImpl::operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
#endif

}  // namespace qe::zero
