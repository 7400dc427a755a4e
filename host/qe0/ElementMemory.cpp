// Memory of element objects. A model is read, built and destroyed tens of
// thousands of elements at a time; through the general heap each of them
// costs a search of its free lists, and memory given back between two
// opens has to be faulted in again. Blocks of the common sizes are kept
// on lists of their own instead, carved from larger slabs, and serve the
// next elements of that size. The memory stays with the process for
// later elements. Under AddressSanitizer the general heap is used, so its
// checks see every element.

#include <array>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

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
constexpr std::size_t kSlab = std::size_t{64} << 10;

struct FreeBlock {
    FreeBlock* next;
};

class ElementPool {
public:
    void* allocate(std::size_t size) {
        SizeClass& c = m_classes[index(size)];
        std::lock_guard<std::mutex> lock(c.lock);
        if (!c.free) refill(c, blockSize(size));
        FreeBlock* b = c.free;
        c.free = b->next;
        return b;
    }

    void release(void* p, std::size_t size) noexcept {
        SizeClass& c = m_classes[index(size)];
        std::lock_guard<std::mutex> lock(c.lock);
        auto* b = static_cast<FreeBlock*>(p);
        b->next = c.free;
        c.free = b;
    }

private:
    struct SizeClass {
        std::mutex lock;
        FreeBlock* free = nullptr;
    };

    static std::size_t blockSize(std::size_t size) noexcept { return (size + kGrain - 1) / kGrain * kGrain; }
    static std::size_t index(std::size_t size) noexcept { return blockSize(size) / kGrain - 1; }

    void refill(SizeClass& c, std::size_t block) {
        char* slab = static_cast<char*>(::operator new(kSlab));
        {
            std::lock_guard<std::mutex> lock(m_slabsLock);
            try {
                m_slabs.push_back(slab);
            } catch (...) {
                ::operator delete(slab);
                throw;
            }
        }
        for (std::size_t offset = (kSlab / block - 1) * block;; offset -= block) {
            auto* b = reinterpret_cast<FreeBlock*>(slab + offset);
            b->next = c.free;
            c.free = b;
            if (offset == 0) break;
        }
    }

    std::array<SizeClass, kClasses> m_classes;
    std::mutex m_slabsLock;
    std::vector<char*> m_slabs;  // held for the life of the process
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
    pool().release(p, size);
}
#else
void* ElementImpl::operator new(std::size_t size) { return ::operator new(size); }
void ElementImpl::operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
#endif

}  // namespace qe::zero
