// The automation rules over our readers: the reader is chosen by the first bytes.
#include "conversion/automation_source.h"

#include <cstring>
#include <fstream>

#include "xls/xls_file.h"
#include "xlsx/xlsx_reader.h"

namespace quill {

WorkbookFormat SniffWorkbookFormat(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};
    if (!in.read(head, sizeof head)) return WorkbookFormat::Unknown;
    if (std::memcmp(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0) return WorkbookFormat::Compound;
    if (std::memcmp(head, "PK\x03\x04", 4) == 0) return WorkbookFormat::Zip;
    return WorkbookFormat::Unknown;
}

AutomationSource::AutomationSource() = default;
AutomationSource::~AutomationSource() = default;

void AutomationSource::Open(const std::string& path) {
    file_ = std::make_unique<TXLSFile>();
    if (SniffWorkbookFormat(path) == WorkbookFormat::Zip)
        LoadXlsxWorkbook(path, file_->Workbook());
    else  // anything else goes to the .xls reader, which refuses what it cannot read
        file_->OpenFile(path);
    cells_.Attach(file_->Workbook());
}

void AutomationSource::Close() {
    cells_.Detach();
    file_.reset();
}

}  // namespace quill
