// The cell source over the .xls reader.
#include "conversion/workbook_source.h"

#include "common/run_context.h"
#include "conversion/sheet_choice.h"
#include "conversion/workbook_file.h"
#include "xls/xls_file.h"

namespace quill {

WorkbookSource::WorkbookSource(const LocaleFormatSettings& settings) : cells_(settings) {}
WorkbookSource::~WorkbookSource() = default;

void WorkbookSource::Open(const std::string& path) {
    file_ = std::make_unique<TXLSFile>();
    // Progress and the values-only switches must be in place before `OpenProtectedFile`, which
    // does the loading.
    file_->OnProgress = FileReadingProgress(loadingSink_, loadingStop_);
    XlsReadValuesOnly(*file_);
    file_->OpenProtectedFile(path, password_);
    TWorkbook& workbook = file_->Workbook();
    cells_.Attach(workbook, ChosenSheetIndex(workbook, sheet_));
}

void WorkbookSource::Close() {
    // `cells_` points at a sheet owned by `file_`, so it lets go before the file is destroyed.
    cells_.Detach();
    file_.reset();
}

}  // namespace quill
