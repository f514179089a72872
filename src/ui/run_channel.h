// The link between a run on the worker thread and the window: the core writes
// its log, progress and boxes here; the window takes the log in batches on its
// own thread, reads the progress, shows the boxes while the run waits, and
// asks the run to stop. Consecutive replacements of the last line collapse, so
// a million "Строка" updates cost the window a few repaints.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "common/message_log.h"

namespace quill::ui {

class RunChannel : public MessageLog, public ProgressSink, public Prompts {
public:
    // Runs a function on the window's thread (set by the window).
    using Poster = std::function<void(std::function<void()>)>;
    // Shows a box on the window's thread; the run waits until it returns.
    using Presenter = std::function<void(const std::string& caption, PromptIcon icon, const std::string& text)>;

    RunChannel(Poster poster, Presenter presenter);

    // Worker side: the core's interfaces.
    void Clear() override;
    void Append(const std::string& line) override;
    void ReplaceLast(const std::string& line) override;
    void AppendToLast(const std::string& text) override;
    void SetPhase(RunPhase phase) override;
    void SetMax(int64_t max) override;
    void SetPosition(int64_t position) override;
    void ShowMessage(const std::string& caption, PromptIcon icon, const std::string& text) override;
    // Runs `action` on the window's thread, without waiting.
    void Post(std::function<void()> action);

    // Window side.
    struct LogBatch {
        bool clear = false;                   // clear the shown log first
        std::optional<std::string> lastLine;  // then replace its last line
        std::vector<std::string> lines;       // then append these
    };
    // Takes what the run wrote since the last call, at most maxLines new lines.
    LogBatch TakeLog(size_t maxLines);
    bool HasPendingLog() const;
    int64_t Max() const { return max_.load(std::memory_order_relaxed); }
    int64_t Position() const { return position_.load(std::memory_order_relaxed); }
    // The phase the run is in; none before the first.
    std::optional<RunPhase> Phase() const;
    // A new stop source for the next run; its token goes into the run.
    std::stop_token BeginRun();
    void RequestStop() { stop_.request_stop(); }
    bool StopRequested() const { return stop_.stop_requested(); }
    // The window is going away: no more posts; a waiting box returns at once.
    void Abandon();

private:
    void AppendLocked(const std::string& line);
    void ReplaceLastLocked(const std::string& line);

    Poster poster_;
    Presenter presenter_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    bool abandoned_ = false;
    // Pending log operations, and a mirror of the log's state as the run sees it.
    bool clear_ = false;
    std::optional<std::string> replaceShown_;
    std::deque<std::string> lines_;
    bool anyLine_ = false;
    std::string last_;
    std::atomic<int64_t> max_{0};
    std::atomic<int64_t> position_{0};
    std::atomic<int> phase_{-1};
    std::stop_source stop_;
};

}  // namespace quill::ui
