// Defined names and external references of a workbook, kept as the reader
// found them. Names are decoded as far as the reader needs them: their text,
// the sheet they belong to, and areas given as plain 3-D references.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/ranges.h"

namespace quill {

struct TDefinedName {
    std::string Name;  // UTF-8; a built-in name as its text ("Print_Area")
    bool BuiltIn = false;
    int SheetIndex = -1;  // -1: a workbook-wide name
    std::vector<TRangeRect> Areas;
};

class TXLSLinkTable {
public:
    // Raise EXLS_INVALIDLINKTABLE for data they cannot parse.
    void AddExternSheet(std::string_view data);
    // 8-bit names are decoded with codePage.
    void AddName(std::string_view data, int codePage);
    void AddExternName(std::string_view data);
    void AddSupBook(std::string_view data);
    // Sheets are numbered with 16 bits in the link table: a 65536th sheet
    // raises EXLS_INVALIDLINKTABLE.
    void AddLocalSheetName(std::string_view name);

    const std::vector<TDefinedName>& Names() const { return FNames; }
    // Drops what only reading needs.
    void ClearLocalDocumentData();
    void Clear();

private:
    struct XTI {
        uint16_t SupBook, FirstTab, LastTab;
    };
    std::vector<std::string> FSupBooks;
    std::vector<XTI> FXTIs;
    std::vector<std::string> FExternNames;
    std::vector<std::string> FLocalSheets;
    std::vector<TDefinedName> FNames;
};

}  // namespace quill
