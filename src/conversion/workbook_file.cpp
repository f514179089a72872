// Choosing the reader of a workbook file by its first bytes.
#include "conversion/workbook_file.h"

#include "workbook/workbook.h"
#include "xls/xls_file.h"

namespace quill {

TWorkbookFile::TWorkbookFile() = default;
TWorkbookFile::~TWorkbookFile() = default;

void TWorkbookFile::Open(const std::string& path, std::string_view password, const TXLSXReadOptions& options) {
    FXls.reset();
    FXlsx.reset();
    FKind = DetectWorkbookFileKind(path);
    if (FKind == TWorkbookFileKind::Zip) {
        FXlsx = std::make_unique<TWorkbook>(0);
        LoadXlsxWorkbook(path, *FXlsx, options);
    } else {
        FXls = std::make_unique<TXLSFile>();
        FXls->OpenProtectedFile(path, password);
    }
}

TWorkbook& TWorkbookFile::Workbook() {
    if (FXlsx) return *FXlsx;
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
