// The worker-to-window link: batched log, progress counters, boxes shown
// while the run waits, and the stop request.
#include "ui/run_channel.h"

namespace quill::ui {

// Log edits are queued under one mutex for the window to take in batches, while the counters and
// phase pass through atomics without it. Posts and boxes call the poster with that mutex held, and
// a box's function locks it again, so the poster must queue its function and return instead of
// running it inline.
RunChannel::RunChannel(Poster poster, Presenter presenter)
    : poster_(std::move(poster)), presenter_(std::move(presenter)) {}

void RunChannel::Clear() {
    std::lock_guard lock(mutex_);
    clear_ = true;
    // The clear is applied before the rest of a batch, so edits still waiting from before it would
    // have no effect.
    replaceShown_.reset();
    lines_.clear();
    anyLine_ = false;
    last_.clear();
}

void RunChannel::AppendLocked(const std::string& line) {
    lines_.push_back(line);
    anyLine_ = true;
    last_ = line;
}

// Edits the newest queued line, or, once the window has taken them all, records a replacement for
// the line it shows. After "a" is taken, replacing with "b", appending "c" and replacing with "d"
// leaves replaceShown_ at "b" and "d" queued.
void RunChannel::ReplaceLastLocked(const std::string& line) {
    if (!anyLine_) return AppendLocked(line);
    if (!lines_.empty())
        lines_.back() = line;
    else
        replaceShown_ = line;
    last_ = line;
}

void RunChannel::Append(const std::string& line) {
    std::lock_guard lock(mutex_);
    AppendLocked(line);
}

void RunChannel::ReplaceLast(const std::string& line) {
    std::lock_guard lock(mutex_);
    ReplaceLastLocked(line);
}

void RunChannel::AppendToLast(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (!anyLine_) return AppendLocked(text);
    // The line may already have left the queue, so its full text is rebuilt from last_.
    ReplaceLastLocked(last_ + text);
}

void RunChannel::SetPhase(RunPhase phase) { phase_.store(static_cast<int>(phase), std::memory_order_relaxed); }

std::optional<RunPhase> RunChannel::Phase() const {
    const int phase = phase_.load(std::memory_order_relaxed);
    if (phase < 0) return std::nullopt;
    return static_cast<RunPhase>(phase);
}

void RunChannel::SetMax(int64_t max) {
    max_.store(max, std::memory_order_relaxed);
    position_.store(0, std::memory_order_relaxed);
}

void RunChannel::SetPosition(int64_t position) { position_.store(position, std::memory_order_relaxed); }

void RunChannel::Post(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    if (!abandoned_) poster_(std::move(action));
}

void RunChannel::ShowMessage(const std::string& caption, PromptIcon icon, const std::string& text) {
    std::unique_lock lock(mutex_);
    if (abandoned_) return;
    bool done = false;
    poster_([this, caption, icon, text, &done] {
        presenter_(caption, icon, text);
        std::lock_guard inner(mutex_);
        done = true;
        answered_.notify_all();
    });
    // Waiting releases the mutex, which the posted function needs to set done.
    answered_.wait(lock, [&] { return done || abandoned_; });
}

RunChannel::LogBatch RunChannel::TakeLog(size_t maxLines) {
    std::lock_guard lock(mutex_);
    LogBatch batch;
    batch.clear = clear_;
    batch.lastLine = std::move(replaceShown_);
    clear_ = false;
    // A moved-from optional still counts as set; without the reset the next batch would replace
    // the last line again.
    replaceShown_.reset();
    const size_t n = std::min(maxLines, lines_.size());
    batch.lines.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        batch.lines.push_back(std::move(lines_.front()));
        lines_.pop_front();
    }
    return batch;
}

bool RunChannel::HasPendingLog() const {
    std::lock_guard lock(mutex_);
    return clear_ || replaceShown_ || !lines_.empty();
}

std::stop_token RunChannel::BeginRun() {
    stop_ = std::stop_source();
    max_.store(0);
    position_.store(0);
    phase_.store(-1);
    return stop_.get_token();
}

void RunChannel::Abandon() {
    // Post checks the flag under this same mutex, so once Abandon returns no further action
    // reaches the poster.
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    answered_.notify_all();
}

}  // namespace quill::ui
