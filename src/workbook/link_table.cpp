// Defined names and external references as read from a workbook.
#include "workbook/link_table.h"

#include "common/code_page.h"
#include "common/text.h"
#include "workbook/workbook_error.h"

namespace quill {

namespace {

// Bytes are little-endian: 34 12 in hex gives 0x1234. The bounds are not checked here, so callers
// test the size first. The casts to unsigned char keep a byte of 0x80 or above from sign-extending
// over the other half.
uint16_t Word(std::string_view d, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8);
}

[[noreturn]] void Invalid() { throw EXLSError(EXLS_INVALIDLINKTABLE); }

// The code is the one character stored as the text of a built-in name, so 6 gives Print_Area. From
// 14 on the result is an empty text instead of a read past the table.
const char* BuiltInName(unsigned code) {
    static const char* const names[] = {
        "Consolidate_Area", "Auto_Open",       "Auto_Close",   "Extract",         "Database",
        "Criteria",         "Print_Area",      "Print_Titles", "Recorder",        "Data_Form",
        "Auto_Activate",    "Auto_Deactivate", "Sheet_Title",  "_FilterDatabase",
    };
    return code < std::size(names) ? names[code] : "";
}

}  // namespace

// Fills FXTIs, whose positions AddName uses to find the sheet of a reference, so these entries
// have to be loaded before the names that use them. The size is checked in full before the first
// push: a count of 3 needs 2 + 18 = 20 bytes, and a shorter record adds nothing.
void TXLSLinkTable::AddExternSheet(std::string_view data) {
    if (data.size() < 2) Invalid();
    const unsigned count = Word(data, 0);
    if (data.size() < 2 + size_t(count) * 6) Invalid();
    for (unsigned i = 0; i < count; ++i) {
        const size_t at = 2 + size_t(i) * 6;
        FXTIs.push_back({Word(data, at), Word(data, at + 2), Word(data, at + 4)});
    }
}

void TXLSLinkTable::AddName(std::string_view data, int codePage) {
    // grbit(2) chKey(1) cch(1) cce(2) reserved(2) itab(2) 4 lengths, then the
    // name (flags byte + characters) and the formula tokens.
    if (data.size() < 15) Invalid();
    TDefinedName name;
    const uint16_t grbit = Word(data, 0);
    const size_t cch = static_cast<unsigned char>(data[3]);
    const size_t cce = Word(data, 4);
    const unsigned itab = Word(data, 8);
    name.BuiltIn = (grbit & 0x20) != 0;
    const bool wide = (data[14] & 1) != 0;
    size_t at = 15;
    const size_t nameBytes = wide ? cch * 2 : cch;
    if (data.size() < at + nameBytes) Invalid();
    const std::string_view raw = data.substr(at, nameBytes);
    at += nameBytes;
    if (name.BuiltIn && cch >= 1) {
        name.Name = BuiltInName(static_cast<unsigned char>(raw[0]));
    } else if (wide) {
        std::u16string units;
        for (size_t i = 0; i + 1 < raw.size(); i += 2) units.push_back(static_cast<char16_t>(Word(raw, i)));
        name.Name = Utf16ToUtf8(units);
    } else {
        name.Name = DecodeAnsi(raw, codePage);
    }
    if (data.size() < at + cce) Invalid();
    const std::string_view rgce = data.substr(at, cce);
    // itab counts from 1 and 0 means no sheet: 3 becomes index 2, 0 becomes -1.
    name.SheetIndex = itab > 0 ? static_cast<int>(itab) - 1 : -1;

    // Areas: only plain lists of 3-D references (the usual print areas and
    // named cells); anything else leaves the name without areas.
    std::vector<TRangeRect> areas;
    int firstSheet = -1;
    bool plain = true;
    // Steps by the fixed token sizes: 11 bytes for an area, 7 for a cell, 1 for a union. The
    // length of another token is not known here, so the walk has to end at it. An empty formula
    // stays plain and gives no areas.
    for (size_t p = 0; p < rgce.size() && plain;) {
        const unsigned ptg = static_cast<unsigned char>(rgce[p]);
        if (ptg == 0x3B || ptg == 0x5B || ptg == 0x7B) {  // area 3-D
            if (p + 11 > rgce.size()) {
                plain = false;
                break;
            }
            const unsigned ixti = Word(rgce, p + 1);
            TRangeRect r;
            r.RowFrom = Word(rgce, p + 3);
            r.RowTo = Word(rgce, p + 5);
            // Only the low 8 bits are the column; the mask drops the relative-reference flags at
            // the top of the word.
            r.ColumnFrom = Word(rgce, p + 7) & 0xFF;
            r.ColumnTo = Word(rgce, p + 9) & 0xFF;
            if (firstSheet < 0 && ixti < FXTIs.size()) firstSheet = FXTIs[ixti].FirstTab;
            areas.push_back(r);
            p += 11;
        } else if (ptg == 0x3A || ptg == 0x5A || ptg == 0x7A) {  // cell 3-D
            if (p + 7 > rgce.size()) {
                plain = false;
                break;
            }
            const unsigned ixti = Word(rgce, p + 1);
            TRangeRect r;
            r.RowFrom = r.RowTo = Word(rgce, p + 3);
            r.ColumnFrom = r.ColumnTo = Word(rgce, p + 5) & 0xFF;
            if (firstSheet < 0 && ixti < FXTIs.size()) firstSheet = FXTIs[ixti].FirstTab;
            areas.push_back(r);
            p += 7;
        } else if (ptg == 0x29 || ptg == 0x49 || ptg == 0x69) {  // mem func: a size follows
            // Skips just the token and its size word, so the references it wraps are read by the
            // next rounds of the loop.
            p += 3;
        } else if (ptg == 0x10) {  // union
            p += 1;
        } else {
            plain = false;
        }
    }
    if (plain) name.Areas = std::move(areas);
    // A sheet given by itab wins; otherwise the first reference with a known FXTIs entry supplies
    // it. 0xFFFF is not a sheet index and leaves -1.
    if (name.SheetIndex < 0 && firstSheet >= 0 && firstSheet != 0xFFFF) name.SheetIndex = firstSheet;
    FNames.push_back(std::move(name));
}

void TXLSLinkTable::AddExternName(std::string_view data) {
    if (data.size() < 6) Invalid();
    FExternNames.emplace_back(data);
}

void TXLSLinkTable::AddSupBook(std::string_view data) {
    if (data.size() < 4) Invalid();
    FSupBooks.emplace_back(data);
}

void TXLSLinkTable::AddLocalSheetName(std::string_view name) {
    // The last index handed out is 0xFFFE, which keeps 0xFFFF free as the value AddName takes for
    // no sheet.
    if (FLocalSheets.size() >= 0xFFFF) Invalid();
    FLocalSheets.emplace_back(name);
}

void TXLSLinkTable::ClearLocalDocumentData() { FLocalSheets.clear(); }

void TXLSLinkTable::Clear() {
    FSupBooks.clear();
    FXTIs.clear();
    FExternNames.clear();
    FLocalSheets.clear();
    FNames.clear();
}

}  // namespace quill
