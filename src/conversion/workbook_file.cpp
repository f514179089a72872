// Choosing the reader of a workbook file by its first bytes.
#include "conversion/workbook_file.h"

#include "ods/ods_reader.h"
#include "workbook/workbook.h"
#include "xls/xls_file.h"

namespace quill {

void XlsReadValuesOnly(TXLSFile& file) {
    file.SetReadEmptyCells(false);
    file.SetReadRowFormats(false);
    file.SetReadColumnFormats(false);
}

// Defined here, where `TXLSFile` and `TWorkbook` are complete types, as the `unique_ptr` members
// need for deletion.
TWorkbookFile::TWorkbookFile() = default;
TWorkbookFile::~TWorkbookFile() = default;

// The reader's options with this file's progress callback, when it has one.
TXLSXReadOptions TWorkbookFile::WithProgress(const TXLSXReadOptions& options) const {
    TXLSXReadOptions withProgress = options;
    // Without a callback of its own, the file leaves the one in `options` in force.
    if (OnProgress) withProgress.OnProgress = OnProgress;
    return withProgress;
}

void TWorkbookFile::Open(const std::string& path, std::string_view password, const TXLSXReadOptions& options) {
    // Both holders are emptied before the new file is looked at, so `Workbook()` cannot return the
    // previous book even when this call throws.
    FXls.reset();
    FLoaded.reset();
    FKind = DetectWorkbookFileKind(path);
    if (FKind == TWorkbookFileKind::Zip) {
        FLoaded = std::make_unique<TWorkbook>(0);
        LoadXlsxWorkbook(path, *FLoaded, WithProgress(options));
    } else if (FKind == TWorkbookFileKind::OpenDocument) {
        FLoaded = std::make_unique<TWorkbook>(0);
        LoadOdsWorkbook(path, *FLoaded, WithProgress(options));
    } else {
        FXls = std::make_unique<TXLSFile>();
        FXls->OnProgress = OnProgress;
        // Set before opening, because `OpenProtectedFile` does the reading that these switches
        // limit. The password is used on this branch alone.
        if (options.XlsValuesOnly) XlsReadValuesOnly(*FXls);
        FXls->OpenProtectedFile(path, password);
    }
}

TWorkbook& TWorkbookFile::Workbook() {
    if (FLoaded) return *FLoaded;
    // Before the first `Open` neither holder is set; an empty .xls workbook is made once and kept,
    // so the returned reference stays valid.
    if (!FXls) FXls = std::make_unique<TXLSFile>();
    return FXls->Workbook();
}

std::unique_ptr<TWorkbookFile> LoadWorkbookFile(const std::string& path, std::string_view password,
                                                const TXLSXReadOptions& options) {
    auto file = std::make_unique<TWorkbookFile>();
    file->Open(path, password, options);
    return file;
}

}  // namespace quill
