// The tables and settings every sheet, collection, cell, row and column of a
// workbook reaches without going through the workbook itself.
#pragma once

#include <cstdint>

#include "common/code_page.h"
#include "common/large_allocator.h"

namespace quill {

class TVirtualFontTable;
class TVirtualXFTable;
class TFormatStrings;
class TXLPalette;

enum TXLSProcessingState : uint8_t {
    psNothing,       // made or filled in memory
    psReading,       // a file is being read
    psDataFromFile,  // the last read of a file completed
};

// Highest row and column an .xls workbook can address.
inline constexpr uint32_t kXlsMaxRow = 65535;
inline constexpr uint16_t kXlsMaxColumn = 255;

struct TCommonWorkbookCellData {
    TVirtualFontTable* FontTable = nullptr;
    TVirtualXFTable* XFTable = nullptr;
    TFormatStrings* FormatStringsTable = nullptr;
    TXLPalette* Palette = nullptr;
    TXLSProcessingState ProcessingState = psNothing;
    // The Windows code page of the workbook's 8-bit text.
    int CodePage = kDefaultCodePage;
    // Cell lookups beyond these raise EXLS_BADROWCOL. The .xls limits by
    // default; a loader of larger workbooks raises them.
    uint32_t MaxRow = kXlsMaxRow;
    uint16_t MaxColumn = kXlsMaxColumn;
    // Texts the cells of every sheet may point into rather than hold a copy
    // of (a file's table of shared strings): only appended to, emptied with
    // the sheets.
    LargeString SharedText;
};

}  // namespace quill
