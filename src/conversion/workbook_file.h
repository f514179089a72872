// Opening a workbook file of either kind, chosen by its content rather than
// its name: a compound file (.xls) goes to the .xls reader, an OpenDocument
// spreadsheet (.ods) to the .ods loader, any other zip package (.xlsx, .xlsm)
// to the .xlsx loader. The automation-style cell source of the
// conversion and `quillbook-cli inspect` open workbooks through this.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "workbook/file_kind.h"
#include "xlsx/xlsx_reader.h"

namespace quill {

class TWorkbook;
class TXLSFile;

// The .xls reader set to read values, not formats: formatted empty cells
// (borders, fill) and the rows' and columns' own records (heights, widths,
// hidden flags, formats, outline) would only take time and memory. Merged
// areas are the sheet's and are still read.
void XlsReadValuesOnly(TXLSFile& file);

// A workbook loaded from a file, with whatever reader holds it.
class TWorkbookFile {
public:
    TWorkbookFile();
    ~TWorkbookFile();
    TWorkbookFile(const TWorkbookFile&) = delete;
    TWorkbookFile& operator=(const TWorkbookFile&) = delete;

    // An OpenDocument spreadsheet is read by the .ods loader (EODSError on
    // failure), any other zip package by the .xlsx loader (EXLSXError);
    // anything else by the .xls reader, which refuses what is not a
    // compound file with its own errors. The password is for encrypted .xls.
    void Open(const std::string& path, std::string_view password = {}, const TXLSXReadOptions& options = {});

    // The workbook of the last Open (an empty one before).
    TWorkbook& Workbook();
    TWorkbookFileKind Kind() const { return FKind; }

    // Handed to the reader of the next Open: called with the fraction of the
    // file read (0..1); what it throws ends the loading.
    std::function<void(double progressRate)> OnProgress;

private:
    TXLSXReadOptions WithProgress(const TXLSXReadOptions& options) const;

    std::unique_ptr<TXLSFile> FXls;
    std::unique_ptr<TWorkbook> FLoaded;  // .xlsx or .ods
    TWorkbookFileKind FKind = TWorkbookFileKind::Other;
};

// Opens path with TWorkbookFile::Open.
std::unique_ptr<TWorkbookFile> LoadWorkbookFile(const std::string& path, std::string_view password = {},
                                                const TXLSXReadOptions& options = {});

}  // namespace quill
