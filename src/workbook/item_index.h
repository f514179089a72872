// Hash index from an item key (row/column coordinates) to the item's position
// in its collection's insertion-ordered list. Open addressing over 32-bit
// slots: the low 27 bits hold the position + 1, the high 5 bits a tag from
// the key's hash, so a probe rarely has to look at the list itself (a cache
// miss) to tell keys apart. The index costs 5-11 bytes per item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quill {

class TItemIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;
    // Positions must stay below this.
    static constexpr uint32_t kMaxItems = (1u << 27) - 1;

    // Position of the item whose key is key, or kNone. keyOf(pos) -> key.
    template <class KeyOf>
    uint32_t Find(uint64_t key, KeyOf keyOf) const {
        if (FSlots.empty()) return kNone;
        const size_t mask = FSlots.size() - 1;
        const uint64_t h = Hash(key);
        const uint32_t tag = Tag(h);
        for (size_t i = Start(key);; i = (i + 1) & mask) {
            const uint32_t s = FSlots[i];
            if (s == 0) return kNone;
            if ((s & kTagMask) == tag && keyOf((s & kPosMask) - 1) == key) return (s & kPosMask) - 1;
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
    static constexpr uint32_t kPosMask = kMaxItems;
    static constexpr uint32_t kTagMask = ~kPosMask;
    static uint64_t Hash(uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }
    static uint32_t Tag(uint64_t h) { return uint32_t(h) & kTagMask; }
    // Keys are (high part << 16 | low part): a row and its column. The items of
    // one high part start at one hashed slot and lie side by side from there,
    // so the cells of a row share cache lines when read row by row.
    size_t Start(uint64_t key) const {
        return (size_t(Hash(key >> 16) >> FShift) + size_t(key & 0xFFFF)) & (FSlots.size() - 1);
    }
    static int ShiftFor(size_t size) {
        int bits = 0;
        while ((size_t(1) << bits) < size) ++bits;
        return 64 - bits;
    }
    void Place(uint64_t key, uint32_t pos) {
        const size_t mask = FSlots.size() - 1;
        const uint64_t h = Hash(key);
        size_t i = Start(key);
        while (FSlots[i] != 0) i = (i + 1) & mask;
        FSlots[i] = (pos + 1) | Tag(h);
    }
    // Every position 0..FCount-1 is in the index: rebuilding from the list in
    // order reads it front to back instead of at random.
    template <class KeyOf>
    void Grow(KeyOf keyOf) {
        const size_t size = FSlots.empty() ? 16 : FSlots.size() * 2;
        FSlots.assign(size, 0);
        FShift = ShiftFor(size);
        for (uint32_t pos = 0; pos < FCount; ++pos) Place(keyOf(pos), pos);
    }

    std::vector<uint32_t> FSlots;
    size_t FCount = 0;
    int FShift = 60;
};

}  // namespace quill
