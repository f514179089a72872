// The styles part: the file's own number formats and the cell formats
// (cellXfs) that cells point at. Only the number format of each cell format
// is taken over; fonts, fills and borders play no part in reading values.
#include <unordered_map>

#include "numfmt/value_type.h"
#include "workbook/format_tables.h"
#include "workbook/workbook.h"
#include "xlsx/xlsx_parts.h"

namespace quill {

namespace {

// Excel allows a few hundred number formats in a workbook.
constexpr size_t kMaxNumberFormats = 4096;
// Excel allows 64,000 cell formats.
constexpr size_t kMaxCellFormats = size_t(1) << 20;

}  // namespace

void ReadStyles(const TZipPackage& package, const std::string& part, TWorkbook& workbook, TXlsxCellFormats& formats) {
    TFormatStrings& table = workbook.FormatStrings();
    TVirtualXFTable& xfs = workbook.XFTable();
    auto stream = package.OpenPart(part, kMaxSmallPartBytes);
    TXmlPartReader reader(*stream);
    size_t numberFormats = 0;
    // Format number -> list index in the table, for the numbers seen so far.
    std::unordered_map<uint32_t, int> listIndex;
    auto indexOf = [&](uint32_t ifmt) {
        const auto it = listIndex.find(ifmt);
        if (it != listIndex.end()) return it->second;
        int index = table.GetIndexByIfmt(static_cast<int>(ifmt));
        // A built-in number the table does not know keeps its number, no text.
        if (index < 0) {
            if (++numberFormats > kMaxNumberFormats) reader.Fail("has too many number formats");
            index = table.AddFormatAndIfmt("", static_cast<int>(ifmt));
        }
        listIndex.emplace(ifmt, index);
        return index;
    };

    const xmlChar* kNumFmt = reader.Intern("numFmt");
    const xmlChar* kNumFmtId = reader.Intern("numFmtId");
    const xmlChar* kFormatCode = reader.Intern("formatCode");
    const xmlChar* kCellXfs = reader.Intern("cellXfs");
    const xmlChar* kXf = reader.Intern("xf");
    const xmlChar* kNumFmts = reader.Intern("numFmts");
    // Number formats count only inside numFmts (dxfs hold others), cell
    // formats only inside cellXfs (cellStyleXfs hold the styles' own).
    bool inCellXfs = false;
    bool inNumFmts = false;
    while (reader.Read()) {
        if (reader.IsEnd() && reader.Name() == kCellXfs) inCellXfs = false;
        if (reader.IsEnd() && reader.Name() == kNumFmts) inNumFmts = false;
        if (!reader.IsStart()) continue;
        const xmlChar* name = reader.Name();
        if (name == kCellXfs) {
            inCellXfs = !reader.IsEmptyElement();
        } else if (name == kNumFmts) {
            inNumFmts = !reader.IsEmptyElement();
        } else if (name == kNumFmt && inNumFmts) {
            uint32_t id = 0;
            bool haveId = false;
            std::string code;
            reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                if (attr == kNumFmtId)
                    haveId = ParseWholeText(value, id);
                else if (attr == kFormatCode)
                    code = value;
            });
            if (!haveId || id > 0xFFFF) reader.Fail("has a number format with an invalid id");
            if (++numberFormats > kMaxNumberFormats) reader.Fail("has too many number formats");
            DecodeXString(code);
            listIndex[id] = table.AddFormatAndIfmt(code, static_cast<int>(id));
        } else if (name == kXf && inCellXfs) {
            uint32_t id = 0;
            reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                if (attr == kNumFmtId && (!ParseWholeText(value, id) || id > 0xFFFF))
                    reader.Fail("has a cell format with an invalid number format id");
            });
            if (formats.XF.size() == kMaxCellFormats) reader.Fail("has too many cell formats");
            const int index = indexOf(id);
            TXFData rec = xfs.DefaultRecord();
            rec.FormatIndex = static_cast<uint16_t>(index);
            formats.XF.push_back(static_cast<uint32_t>(xfs.AddRecord(rec)));
            // The same classification as .xls cells: by the format number,
            // and by the text only when the number says nothing.
            const TNumberFormat& entry = table.FormatAt(index);
            BaseValueType type = GetBaseValueTypeByIfmt(entry.ifmt);
            if (type == BaseValueType::None && !entry.FormatString.empty())
                type = GetBaseValueTypeByFormat(entry.FormatString);
            formats.IsDate.push_back(type == BaseValueType::Date);
        }
    }
}

}  // namespace quill
