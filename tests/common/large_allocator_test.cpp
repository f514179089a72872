// The allocator of big containers: contents survive growth across the size
// where blocks start to come from the system, and those blocks are aligned.
#include "common/large_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quill {
namespace {

TEST(LargeAllocator, GrowthAcrossTheLargeBlockSizeKeepsEveryValue) {
    LargeVector<uint32_t> numbers;
    LargeString text;
    const size_t count = 3 * platform::kLargeBlockBytes / sizeof(uint32_t);
    for (size_t i = 0; i < count; ++i) {
        numbers.push_back(static_cast<uint32_t>(i * 2654435761u));
        text.push_back(static_cast<char>('a' + i % 26));
    }
    for (size_t i = 0; i < count; i += 4099) {
        ASSERT_EQ(numbers[i], static_cast<uint32_t>(i * 2654435761u)) << i;
        ASSERT_EQ(text[i], static_cast<char>('a' + i % 26)) << i;
    }
    EXPECT_EQ(numbers.back(), static_cast<uint32_t>((count - 1) * 2654435761u));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(numbers.data()) % platform::kLargeBlockBytes, 0u);

    LargeString copy = text;  // a copy of a large string is a large block of its own
    text.clear();
    text.shrink_to_fit();
    EXPECT_EQ(copy.size(), count);
    EXPECT_EQ(copy[count - 1], static_cast<char>('a' + (count - 1) % 26));
}

TEST(LargeAllocator, AnImpossibleSizeIsRefused) {
    LargeAllocator<uint64_t> allocator;
    EXPECT_THROW(static_cast<void>(allocator.allocate(SIZE_MAX / 4)), std::bad_array_new_length);
    EXPECT_THROW(static_cast<void>(allocator.allocate(SIZE_MAX / 8 - 1)), std::bad_alloc);
}

}  // namespace
}  // namespace quill
