// The automation rules over our readers: the reader is chosen by the first bytes.
#include "conversion/automation_source.h"

#include "common/run_context.h"
#include "conversion/workbook_file.h"

namespace quill {

AutomationSource::AutomationSource(const LocaleFormatSettings& settings) : cells_(settings) {}
AutomationSource::~AutomationSource() = default;

void AutomationSource::Open(const std::string& path) {
    // A zip package goes to the .xlsx loader, anything else to the .xls
    // reader, which refuses what it cannot read.
    file_ = std::make_unique<TWorkbookFile>();
    file_->OnProgress = FileReadingProgress(loadingSink_, loadingStop_);
    file_->Open(path);
    cells_.Attach(file_->Workbook());
}

void AutomationSource::Close() {
    cells_.Detach();
    file_.reset();
}

}  // namespace quill
