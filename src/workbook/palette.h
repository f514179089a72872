// TXLPalette: a workbook's colour palette. Entry i (1..58) is an RGB value
// 0xRRGGBB; a PALETTE record replaces entries 1..58 of the workbook it is
// read into, and no other workbook sees the change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quill {

using TXLColorIndex = uint8_t;

class TXLPalette {
public:
    static constexpr int kSize = 59;

    // The standard colours (index 0 unused, 57 and 58 the automatic ones).
    TXLPalette();

    // 0 for an index outside the table.
    uint32_t Color(int index) const { return index >= 0 && index < kSize ? FColors[std::size_t(index)] : 0; }
    // Ignored for an index outside the table.
    void SetColor(int index, uint32_t rgb) {
        if (index >= 0 && index < kSize) FColors[std::size_t(index)] = rgb;
    }
    // Back to the standard colours.
    void Reset();
    // The palette index (1..56) nearest to an RGB colour.
    TXLColorIndex NearestColorIndex(uint32_t rgb) const;

private:
    std::array<uint32_t, kSize> FColors;
};

}  // namespace quill
