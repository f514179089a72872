// A message log that passes every line on to another log and keeps each
// finding as a record, so that a report can be written after the run. Text
// appended to a finding's line (" / ИНН организации") joins its record.
#pragma once

#include <vector>

#include "common/message_log.h"

namespace quill {

class ReportingLog : public MessageLog {
public:
    explicit ReportingLog(MessageLog& inner) : inner_(inner) {}
    void Clear() override;
    void Append(const std::string& line) override;
    void ReplaceLast(const std::string& line) override;
    void AppendToLast(const std::string& text) override;
    void AppendRecord(const MessageRecord& record) override;
    const std::vector<MessageRecord>& Records() const { return records_; }

private:
    MessageLog& inner_;
    std::vector<MessageRecord> records_;
    bool lastIsRecord_ = false;
};

}  // namespace quill
