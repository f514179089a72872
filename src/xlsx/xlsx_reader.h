// Loads an .xlsx or .xlsm workbook into the workbook model: the worksheets in
// workbook order with their names and visibility, the number formats and cell
// formats, and the cells and merged areas of the first worksheet (or of every
// worksheet on request). Numbers whose format classifies as a date become
// date-times by the same rule as .xls, honouring the workbook's 1904 date
// system. Error values leave no value; cells without a value are not stored.
//
// The package is streamed: the sheet XML is never held whole, shared strings
// sit in one text pool, and every cell goes straight into the model's compact
// storage. Hostile input ends in EXLSXError naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quill {

class TWorkbook;

struct TXLSXReadOptions {
    // Cells of every worksheet, not only of the first.
    bool AllSheetCells = false;
    // An .xls file is read for its values only (XlsReadValuesOnly): without
    // its formatted empty cells and its row and column records. The .xlsx
    // and .ods loaders keep no empty cells at all.
    bool XlsValuesOnly = false;
    // Stored cells allowed in one sheet: 64 Mi cells, over twice a
    // 1,000,000 x 27 sales book, about 2.5 GB in the model.
    uint64_t MaxCells = uint64_t(1) << 26;
    // Called while the worksheet loads with the fraction read (0..1). It may
    // end the loading by throwing: what is not a std::exception passes
    // through unchanged (a cancelled run).
    std::function<void(double progressRate)> OnProgress;
    // A worksheet part of this many bytes or more is read in stretches of
    // SheetStretchBytes on two threads (the cells are the same); 0: never.
    uint64_t TwoThreadsFrom = uint64_t(8) << 20;
    size_t SheetStretchBytes = size_t(1) << 20;
};

// Sheet limits of the format: rows 0..1048575, columns 0..16383.
inline constexpr uint32_t kXlsxMaxRow = 1048575;
inline constexpr uint16_t kXlsxMaxColumn = 16383;

// Clears the workbook, raises its cell limits to the .xlsx ones and fills it
// from the package. Raises EXLSXError; the workbook is then left partly filled
// in the reading state.
void LoadXlsxWorkbook(const std::string& path, TWorkbook& workbook, const TXLSXReadOptions& options = {});
void LoadXlsxWorkbookFromMemory(const void* data, size_t size, const std::string& displayName, TWorkbook& workbook,
                                const TXLSXReadOptions& options = {});

}  // namespace quill
