// The pieces of the OpenDocument loader: the styles (number styles turned
// into format codes, cell styles pointing at them), the value texts of the
// cells, and the table reader. Internal to the loader (ods_reader.h is the
// public side).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xlsx/xml_part_reader.h"

namespace quill {

class TWorkbook;

// Caps on the parts: styles.xml is small, content.xml is streamed and bounded
// by its cell count.
inline constexpr uint64_t kMaxOdsStylesBytes = uint64_t(256) << 20;
inline constexpr uint64_t kMaxOdsContentBytes = uint64_t(8) << 30;
// Styles of either kind in one document; LibreOffice writes a few hundred.
inline constexpr size_t kMaxOdsStyles = size_t(1) << 16;

enum class TOdsStyleKind { Number, Currency, Percentage, Date, Time, Boolean, Text };

// One number style (number:number-style, date-style, ...) as read: its own
// format code and the styles it maps to by condition ("value()>=0").
struct TOdsNumberStyle {
    TOdsStyleKind Kind = TOdsStyleKind::Number;
    std::string Code;
    std::vector<std::pair<std::string, std::string>> Maps;  // condition, style name
};

// The styles of a document: number styles by name, cell styles by name with
// their data style and parent, hidden table styles.
class TOdsStyles {
public:
    // True when the reader stands on a style element this class reads; the
    // element is then consumed (the reader is left on its end).
    bool ReadStyleElement(TXmlPartReader& reader);

    // The format code of a number style, its mapped sections joined in;
    // empty for an unknown name.
    std::string FormatCode(const std::string& dataStyle) const;
    // The data style of a cell style, following its parents; empty if none.
    const std::string& DataStyleOf(const std::string& cellStyle) const;
    const TOdsNumberStyle* NumberStyle(const std::string& name) const;
    bool IsHiddenTableStyle(const std::string& name) const { return FHiddenTables.count(name) != 0; }

private:
    struct TCellStyle {
        std::string DataStyle;
        std::string Parent;
    };
    void CountStyle(TXmlPartReader& reader);
    void ReadNumberStyle(TXmlPartReader& reader, TOdsStyleKind kind);
    void ReadStyle(TXmlPartReader& reader);

    std::unordered_map<std::string, TOdsNumberStyle> FNumberStyles;
    std::unordered_map<std::string, TCellStyle> FCellStyles;
    std::unordered_set<std::string> FHiddenTables;
    size_t FCount = 0;
};

// The value text of office:time-value ("PT10H30M00S") -> days; false when
// malformed. Dates and numbers: numfmt/iso_value_text.h.
bool ParseOdsDuration(std::string_view text, double& days);

struct TOdsTableContext {
    TWorkbook& Workbook;
    const TOdsStyles& Styles;
    bool AllSheetCells = false;
    uint64_t MaxCells = 0;
    // Days to add to a float serial of a date style (the document's null
    // date: 0 for 30 December 1899, 1462 for 1 January 1904).
    double NullDateOffset = 0;
};

// Streams the body of content.xml: each table becomes a sheet; the cells of
// the first (or of every) table are stored. The reader stands after the
// automatic styles.
void ReadOdsBody(TXmlPartReader& reader, TOdsTableContext& context);

}  // namespace quill
