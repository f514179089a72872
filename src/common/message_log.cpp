// The log recorder that tests use: its replace and append-to-last operations.
#include "common/message_log.h"

namespace quill {

void RecordingLog::ReplaceLast(const std::string& line) {
    if (lines.empty())
        lines.push_back(line);
    else
        lines.back() = line;
}

void RecordingLog::AppendToLast(const std::string& text) {
    if (lines.empty())
        lines.push_back(text);
    else
        lines.back() += text;
}

}  // namespace quill
