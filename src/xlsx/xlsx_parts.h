// The pieces of an .xlsx package that the loader reads, each parsed by its own
// small reader: relationships, shared strings, styles and worksheet cells.
// Internal to the loader (xlsx_reader.h is the public side).
#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/xml_part_reader.h"
#include "xlsx/zip_package.h"

namespace quill {

class TWorkbook;
class TSheet;

// Size caps of the parts read whole into memory (the worksheet itself is
// streamed and bounded by its cell count).
inline constexpr uint64_t kMaxSmallPartBytes = uint64_t(256) << 20;
inline constexpr uint64_t kMaxSharedStringsBytes = uint64_t(2) << 30;
inline constexpr uint64_t kMaxSheetBytes = uint64_t(8) << 30;

struct TXlsxRelationship {
    std::string Id;
    std::string Type;    // the last segment of the type URI ("worksheet", "styles", ...)
    std::string Target;  // part name resolved against the source part, no leading "/"
    bool External = false;
};

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" -> "_rels/.rels".
std::string RelationshipsPartName(std::string_view sourcePart);
// Resolves a relationship target against its source part's folder; ".."
// climbing above the package root raises EXLSXError.
std::string ResolvePartTarget(const TZipPackage& package, std::string_view sourcePart, std::string_view target);
// The relationships of a part; none when the package has no .rels for it.
std::vector<TXlsxRelationship> ReadRelationships(const TZipPackage& package, std::string_view sourcePart);

// A number that fills the whole text in the C form std::from_chars reads (no
// sign for unsigned types, no spaces, no "+"); false when it does not fit T.
template <class T>
bool ParseWholeText(std::string_view text, T& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Decodes the _xHHHH_ escapes of OOXML strings in place.
void DecodeXString(std::string& text);

class TSharedStrings {
public:
    void Read(const TZipPackage& package, const std::string& part);
    size_t Count() const { return FStarts.empty() ? 0 : FStarts.size() - 1; }
    std::string_view Get(size_t index) const {
        return std::string_view(FPool.data() + FStarts[index], FStarts[index + 1] - FStarts[index]);
    }

private:
    std::string FPool;
    std::vector<uint64_t> FStarts;  // Count() + 1 offsets into FPool
};

// Cell formats of the styles part: per cellXfs entry, the model's XF index
// and whether its number format classifies as a date.
struct TXlsxCellFormats {
    std::vector<uint32_t> XF;
    std::vector<bool> IsDate;
};
void ReadStyles(const TZipPackage& package, const std::string& part, TWorkbook& workbook, TXlsxCellFormats& formats);

struct TXlsxSheetContext {
    const TZipPackage& Package;
    const TSharedStrings& Strings;
    const TXlsxCellFormats& Formats;
    bool Date1904 = false;
    uint64_t MaxCells = 0;
    // Called now and then with the fraction of the sheet part read; it may
    // throw to end the loading.
    const std::function<void(double)>* OnProgress = nullptr;
    uint64_t TwoThreadsFrom = 0;  // as in TXLSXReadOptions
    size_t StretchBytes = 0;
};
// Streams one worksheet part into the sheet: cells and merged areas.
void ReadWorksheet(const TXlsxSheetContext& context, const std::string& part, TSheet& sheet);

// "B12" -> row 11, column 1; false when malformed or beyond the sheet limits.
bool ParseCellRef(std::string_view ref, uint32_t& row, uint32_t& col);

}  // namespace quill
