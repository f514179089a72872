// The three small interfaces through which the core speaks to a front end:
// the message log, the progress indicator and modal prompts. The window and
// the command line implement them; tests use the recorders below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/message_record.h"

namespace quill {

// The message log of the main window (or stdout of the CLI). Lines are UTF-8.
class MessageLog {
public:
    virtual ~MessageLog() = default;
    virtual void Clear() = 0;
    virtual void Append(const std::string& line) = 0;
    // Replaces the last line (appends one when the log is empty).
    virtual void ReplaceLast(const std::string& line) = 0;
    // Appends text to the end of the last line (a new line when empty).
    virtual void AppendToLast(const std::string& text) = 0;
    // Appends a finding: its message is the log line, the rest says where it
    // was found. A log that keeps no locations shows the line alone.
    virtual void AppendRecord(const MessageRecord& record) { Append(record.message); }
};

// What a run is doing, for a front end to name beside its progress bar.
enum class RunPhase { ReadingFile, SearchingHeader, FillingData, WritingFile };

// The phase's Russian text: "чтение файла", "поиск заголовка", "заполнение
// данными", "запись файла".
const char* RunPhaseText(RunPhase phase);

// The progress bar. A phase starts with SetPhase, then SetMax and positions
// up to that maximum. The window processes pending events in SetPosition.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void SetPhase(RunPhase) {}
    virtual void SetMax(int64_t max) = 0;
    virtual void SetPosition(int64_t position) = 0;
};

enum class PromptIcon { Information, Warning, Error };

// A modal message box with a caption, an icon and an OK button.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void ShowMessage(const std::string& caption, PromptIcon icon, const std::string& text) = 0;
};

// Keeps every line in memory; used by tests and by front ends that print later.
class RecordingLog : public MessageLog {
public:
    void Clear() override { lines.clear(); }
    void Append(const std::string& line) override { lines.push_back(line); }
    void ReplaceLast(const std::string& line) override;
    void AppendToLast(const std::string& text) override;
    std::vector<std::string> lines;
};

// Keeps every call made to it as a log and as prompts, in order, to be made
// again later on another log: the findings of rows converted beside the run,
// passed on in row order.
class DeferredLog : public MessageLog, public Prompts {
public:
    void Clear() override { calls_.push_back({Call::Clear, {}, {}, {}}); }
    void Append(const std::string& line) override;
    void ReplaceLast(const std::string& line) override;
    void AppendToLast(const std::string& text) override;
    void AppendRecord(const MessageRecord& record) override { calls_.push_back({Call::Record, record, {}, {}}); }
    void ShowMessage(const std::string& caption, PromptIcon icon, const std::string& text) override;
    // Makes the calls kept, in their order.
    void Replay(MessageLog& log, Prompts& prompts) const;

private:
    enum class Call { Clear, Append, ReplaceLast, AppendToLast, Record, Prompt };
    struct Entry {
        Call call;
        MessageRecord record;  // a line or text is its message
        std::string caption;
        PromptIcon icon;
    };
    std::vector<Entry> calls_;
};

class NullProgress : public ProgressSink {
public:
    void SetMax(int64_t) override {}
    void SetPosition(int64_t) override {}
};

class RecordingProgress : public ProgressSink {
public:
    void SetPhase(RunPhase phase) override { phases.push_back(phase); }
    void SetMax(int64_t max) override { this->max = max; }
    void SetPosition(int64_t position) override { positions.push_back(position); }
    int64_t max = 0;
    std::vector<int64_t> positions;
    std::vector<RunPhase> phases;
};

struct RecordedPrompt {
    std::string caption;
    PromptIcon icon;
    std::string text;
};

class RecordingPrompts : public Prompts {
public:
    void ShowMessage(const std::string& caption, PromptIcon icon, const std::string& text) override {
        shown.push_back({caption, icon, text});
    }
    std::vector<RecordedPrompt> shown;
};

}  // namespace quill
