// Workbook-wide format tables: XF, font and number-format tables.
#include "workbook/format_tables.h"

#include <algorithm>

#include "workbook/workbook_error.h"

namespace quill {

// ---- number formats -------------------------------------------------------

TFormatStrings::TFormatStrings() : FFormats(BuiltInFormats()), FMaxIfmt(49) {}

// An unknown number gives an empty string, the same answer as for an entry whose text is empty.
std::string TFormatStrings::GetFormatByIfmt(int ifmt) const {
    const int i = GetIndexByIfmt(ifmt);
    return i < 0 ? std::string() : FFormats[i].FormatString;
}

// Scans for the first match, because list position and format number differ: the first AddFormat
// on a fresh table takes number 164, whatever its position.
int TFormatStrings::GetIndexByIfmt(int ifmt) const {
    for (size_t i = 0; i < FFormats.size(); ++i)
        if (FFormats[i].ifmt == ifmt) return static_cast<int>(i);
    return -1;
}

int TFormatStrings::AddFormatAndIfmt(std::string_view fmt, int ifmt) {
    if (ifmt < 0 || ifmt > 0xFFFF) throw EXLSError(EXLS_BADCELLPROPERTY);
    const int i = GetIndexByIfmt(ifmt);
    if (i >= 0) {
        // The entry keeps its index, so XF records that hold it in FormatIndex take on the new
        // text at once.
        FFormats[i].FormatString = std::string(fmt);
        return i;
    }
    FFormats.push_back({static_cast<uint16_t>(ifmt), std::string(fmt)});
    // Tracks the highest number so that AddFormat stays above it: after 200 is added here, the
    // next AddFormat takes 201.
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
    // Compares the exact text, built-in entries included; the first match wins.
    for (size_t i = 0; i < FFormats.size(); ++i)
        if (FFormats[i].FormatString == fmt) return static_cast<int>(i);
    return AddFormat(fmt);
}

}  // namespace quill
