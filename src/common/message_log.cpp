// The log recorders: the one tests use (its replace and append-to-last
// operations) and the deferred one, which makes its calls again later.
#include "common/message_log.h"

namespace quill {

// Two recorders stand in for a real log: one edits its list of lines directly, the other stores
// each call as an entry and acts on none until Replay repeats them in order on the targets given.
// Edits of the last line are therefore resolved by the target log, against whatever it holds by
// then.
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

namespace {

// Fields other than the message keep their defaults; Replay passes on only the message for these
// entries.
MessageRecord TextRecord(const std::string& text) {
    MessageRecord record;
    record.message = text;
    return record;
}

}  // namespace

void DeferredLog::Append(const std::string& line) { calls_.push_back({Call::Append, TextRecord(line), {}, {}}); }

void DeferredLog::ReplaceLast(const std::string& line) {
    calls_.push_back({Call::ReplaceLast, TextRecord(line), {}, {}});
}

void DeferredLog::AppendToLast(const std::string& text) {
    calls_.push_back({Call::AppendToLast, TextRecord(text), {}, {}});
}

void DeferredLog::ShowMessage(const std::string& caption, PromptIcon icon, const std::string& text) {
    calls_.push_back({Call::Prompt, TextRecord(text), caption, icon});
}

// The entries are left in place, so a second Replay makes the same calls again.
void DeferredLog::Replay(MessageLog& log, Prompts& prompts) const {
    for (const Entry& e : calls_) {
        switch (e.call) {
            case Call::Clear: log.Clear(); break;
            case Call::Append: log.Append(e.record.message); break;
            case Call::ReplaceLast: log.ReplaceLast(e.record.message); break;
            case Call::AppendToLast: log.AppendToLast(e.record.message); break;
            // The whole record is passed, so the finding keeps its severity and location.
            case Call::Record: log.AppendRecord(e.record); break;
            case Call::Prompt: prompts.ShowMessage(e.caption, e.icon, e.record.message); break;
        }
    }
}

}  // namespace quill
