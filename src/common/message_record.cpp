// Severity texts of the message records and the log that keeps them.
#include "common/message_record.h"

#include "common/report_log.h"

namespace quill {

// Passes log calls on to an inner log while keeping a copy of each finding, with a flag that tells
// whether the last line is one.
const char* SeverityText(MessageSeverity severity) {
    return severity == MessageSeverity::Warning ? "warning" : "error";
}

void ReportingLog::Clear() {
    inner_.Clear();
    records_.clear();
    lastIsRecord_ = false;
}

void ReportingLog::Append(const std::string& line) {
    inner_.Append(line);
    lastIsRecord_ = false;
}

void ReportingLog::ReplaceLast(const std::string& line) {
    inner_.ReplaceLast(line);
    lastIsRecord_ = false;
}

void ReportingLog::AppendToLast(const std::string& text) {
    inner_.AppendToLast(text);
    // After a plain line the newest record belongs to an earlier line, so it must not grow.
    if (lastIsRecord_) records_.back().message += text;
}

void ReportingLog::AppendRecord(const MessageRecord& record) {
    inner_.AppendRecord(record);
    records_.push_back(record);
    lastIsRecord_ = true;
}

}  // namespace quill
