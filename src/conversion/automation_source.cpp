// The automation rules over our readers: the reader is chosen by the first bytes.
#include "conversion/automation_source.h"

#include "common/run_context.h"
#include "conversion/sheet_choice.h"
#include "conversion/workbook_file.h"

namespace quill {

AutomationSource::AutomationSource(const LocaleFormatSettings& settings) : cells_(settings) {}
AutomationSource::~AutomationSource() = default;

void AutomationSource::Open(const std::string& path) {
    // A zip package goes to the .xlsx loader, anything else to the .xls
    // reader, which refuses what it cannot read.
    file_ = std::make_unique<TWorkbookFile>();
    file_->OnProgress = FileReadingProgress(loadingSink_, loadingStop_);
    // The .xlsx and .ods loaders keep the cells of the first sheet only,
    // unless another sheet may be wanted.
    TXLSXReadOptions options;
    options.AllSheetCells = !sheet_.empty();
    options.XlsValuesOnly = true;
    file_->Open(path, password_, options);
    TWorkbook& workbook = file_->Workbook();
    cells_.Attach(workbook, ChosenSheetIndex(workbook, sheet_));
}

void AutomationSource::Close() {
    cells_.Detach();
    file_.reset();
}

}  // namespace quill
