// The standard colour palette of a workbook and the nearest-colour search.
#include "workbook/palette.h"

namespace quill {

namespace {

constexpr std::array<uint32_t, TXLPalette::kSize> kDefaultColors = {
    0x000000,  // 0: unused
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
    0x000000,  // 57: automatic foreground
    0xFFFFFF,  // 58: automatic background
};

}  // namespace

TXLPalette::TXLPalette() : FColors(kDefaultColors) {}

void TXLPalette::Reset() { FColors = kDefaultColors; }

// Compares squared distances over red, green and blue; the top byte of rgb is masked away. The
// search runs on the current FColors, so entries changed by SetColor count. Entry 0 and the
// automatic colours 57 and 58 are left out.
TXLColorIndex TXLPalette::NearestColorIndex(uint32_t rgb) const {
    int best = 1;
    long bestDistance = -1;
    for (int i = 1; i <= 56; ++i) {
        const uint32_t c = FColors[std::size_t(i)];
        const long dr = long(rgb >> 16 & 0xFF) - long(c >> 16 & 0xFF);
        const long dg = long(rgb >> 8 & 0xFF) - long(c >> 8 & 0xFF);
        const long db = long(rgb & 0xFF) - long(c & 0xFF);
        const long d = dr * dr + dg * dg + db * db;
        // The negative start value makes entry 1 the first candidate. The strict comparison keeps
        // the lowest index among equals: 0x0000FF stands at 5 and 32 in the standard table, and 5
        // is returned.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<TXLColorIndex>(best);
}

}  // namespace quill
