// Hash index from an item key (row/column coordinates) to the item's position
// in its collection's insertion-ordered list. Open addressing over 32-bit
// slots; keys are compared through the list itself, so the index costs a few
// bytes per item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quill {

class TItemIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Position of the item whose key is key, or kNone. keyOf(pos) -> key.
    template <class KeyOf>
    uint32_t Find(uint64_t key, KeyOf keyOf) const {
        if (FSlots.empty()) return kNone;
        const size_t mask = FSlots.size() - 1;
        for (size_t i = Slot(key); ; i = (i + 1) & mask) {
            const uint32_t s = FSlots[i];
            if (s == 0) return kNone;
            if (keyOf(s - 1) == key) return s - 1;
        }
    }

    // Adds position pos (whose key is not in the index yet).
    template <class KeyOf>
    void Insert(uint64_t key, uint32_t pos, KeyOf keyOf) {
        if ((FCount + 1) * 4 > FSlots.size() * 3) Grow(keyOf);
        Place(key, pos);
        ++FCount;
    }

    // Rebuilds the index over positions 0..count-1.
    template <class KeyOf>
    void Rebuild(uint32_t count, KeyOf keyOf) {
        size_t size = 16;
        while (size * 3 < size_t(count) * 4 + 4) size *= 2;
        FSlots.assign(size, 0);
        FShift = ShiftFor(size);
        FCount = count;
        for (uint32_t pos = 0; pos < count; ++pos) Place(keyOf(pos), pos);
    }

    void Clear() {
        FSlots.clear();
        FCount = 0;
    }

private:
    size_t Slot(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> FShift); }
    static int ShiftFor(size_t size) {
        int bits = 0;
        while ((size_t(1) << bits) < size) ++bits;
        return 64 - bits;
    }
    void Place(uint64_t key, uint32_t pos) {
        const size_t mask = FSlots.size() - 1;
        size_t i = Slot(key);
        while (FSlots[i] != 0) i = (i + 1) & mask;
        FSlots[i] = pos + 1;
    }
    template <class KeyOf>
    void Grow(KeyOf keyOf) {
        const uint32_t count = static_cast<uint32_t>(FCount);
        size_t size = FSlots.empty() ? 16 : FSlots.size() * 2;
        std::vector<uint32_t> old;
        old.swap(FSlots);
        FSlots.assign(size, 0);
        FShift = ShiftFor(size);
        for (uint32_t s : old)
            if (s != 0) Place(keyOf(s - 1), s - 1);
        FCount = count;
    }

    std::vector<uint32_t> FSlots;
    size_t FCount = 0;
    int FShift = 60;
};

}  // namespace quill
