// LargeAllocator: the allocator of the few containers that grow to many
// megabytes (a sheet's cells and text pool, the column map's columns).
// Blocks of 2 MiB and more come straight from the system, aligned for
// transparent huge pages and marked for them, so that filling a block costs
// one page fault per 2 MiB instead of one per 4 KiB; smaller ones come from
// operator new as usual.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "common/platform.h"

namespace quill {

template <class T>
struct LargeAllocator {
    using value_type = T;

    LargeAllocator() noexcept = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes >= platform::kLargeBlockBytes) return static_cast<T*>(platform::AllocateLarge(bytes));
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* p, size_t n) noexcept {
        const size_t bytes = n * sizeof(T);
        if (bytes >= platform::kLargeBlockBytes)
            platform::FreeLarge(p, bytes);
        else
            ::operator delete(p);
    }

    friend bool operator==(const LargeAllocator&, const LargeAllocator&) noexcept { return true; }
};

template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;
using LargeString = std::basic_string<char, std::char_traits<char>, LargeAllocator<char>>;

}  // namespace quill
