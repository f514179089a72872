// The report of a run's findings, one row per message with where it was
// found: CSV for a spreadsheet opened by double-click (UTF-8 with a byte
// order mark, ";" between fields), an .xlsx workbook (a frozen header,
// fitted column widths, an autofilter, every value as text), or JSON lines
// for programs.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/core_error.h"
#include "common/message_record.h"

namespace quill {

// A report that could not be written; the message names the file.
class EReportError : public ECoreError {
public:
    using ECoreError::ECoreError;
};

enum class ReportFormat { Csv, Xlsx, JsonLines };

// .xlsx (any case) gives the workbook, anything else CSV.
ReportFormat ReportFormatOf(const std::string& path);

// The column titles of the CSV and .xlsx reports, in their order.
const std::vector<std::string>& ReportColumnTitles();

void WriteCsvReport(std::ostream& out, const std::vector<MessageRecord>& records);
// One JSON object per line with the keys severity, row, sheet, cell, column,
// field, attribute, message.
std::string JsonLine(const MessageRecord& record);
void WriteJsonLinesReport(std::ostream& out, const std::vector<MessageRecord>& records);

// Writes the report in the format of the path's extension. The file appears
// whole or not at all (it is written beside and renamed into place); a
// failure raises EReportError.
void WriteReportFile(const std::string& path, const std::vector<MessageRecord>& records);

}  // namespace quill
