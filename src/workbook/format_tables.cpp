// Workbook-wide format tables: XF, font and number-format tables.
#include "workbook/format_tables.h"

#include <algorithm>

#include "workbook/workbook_error.h"

namespace quill {

// ---- number formats -------------------------------------------------------

TFormatStrings::TFormatStrings() : FFormats(BuiltInFormats()), FMaxIfmt(49) {}

std::string TFormatStrings::GetFormatByIfmt(int ifmt) const {
    const int i = GetIndexByIfmt(ifmt);
    return i < 0 ? std::string() : FFormats[i].FormatString;
}

int TFormatStrings::GetIndexByIfmt(int ifmt) const {
    for (size_t i = 0; i < FFormats.size(); ++i)
        if (FFormats[i].ifmt == ifmt) return static_cast<int>(i);
    return -1;
}

int TFormatStrings::AddFormatAndIfmt(std::string_view fmt, int ifmt) {
    if (ifmt < 0 || ifmt > 0xFFFF) throw EXLSError(EXLS_BADCELLPROPERTY);
    const int i = GetIndexByIfmt(ifmt);
    if (i >= 0) {
        FFormats[i].FormatString = std::string(fmt);
        return i;
    }
    FFormats.push_back({static_cast<uint16_t>(ifmt), std::string(fmt)});
    FMaxIfmt = std::max<uint16_t>(FMaxIfmt, static_cast<uint16_t>(ifmt));
    return FormatsCount() - 1;
}

int TFormatStrings::AddFormat(std::string_view fmt) {
    const int ifmt = std::max<int>(FMaxIfmt + 1, 164);
    // Format numbers are 16-bit; a table that already holds 65535 is full.
    if (ifmt > 0xFFFF) throw EXLSError(EXLS_BADCELLPROPERTY);
    FFormats.push_back({static_cast<uint16_t>(ifmt), std::string(fmt)});
    FMaxIfmt = static_cast<uint16_t>(ifmt);
    return FormatsCount() - 1;
}

int TFormatStrings::AddOrFindFormat(std::string_view fmt) {
    for (size_t i = 0; i < FFormats.size(); ++i)
        if (FFormats[i].FormatString == fmt) return static_cast<int>(i);
    return AddFormat(fmt);
}

// ---- colours --------------------------------------------------------------

namespace {

constexpr std::array<uint32_t, 59> kDefaultColors = {
    0x000000,  // 0: unused
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
    0x000000,  // 57: automatic foreground
    0xFFFFFF,  // 58: automatic background
};

}  // namespace

std::array<uint32_t, 59>& ColorTable() {
    static std::array<uint32_t, 59> table = kDefaultColors;
    return table;
}

void ResetColorTable() { ColorTable() = kDefaultColors; }

TXLColorIndex NearestColorIndex(uint32_t rgb) {
    const auto& table = ColorTable();
    int best = 1;
    long bestDistance = -1;
    for (int i = 1; i <= 56; ++i) {
        const long dr = long(rgb >> 16 & 0xFF) - long(table[i] >> 16 & 0xFF);
        const long dg = long(rgb >> 8 & 0xFF) - long(table[i] >> 8 & 0xFF);
        const long db = long(rgb & 0xFF) - long(table[i] & 0xFF);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<TXLColorIndex>(best);
}

}  // namespace quill
