// A progress sink for cancellation tests: it records like RecordingProgress
// and requests a stop at its `call`-th call in one phase (the SetPhase call
// that starts the phase is call 0).
#pragma once

#include <stop_token>

#include "common/message_log.h"

namespace quill {

class StoppingProgress : public RecordingProgress {
public:
    StoppingProgress(std::stop_source& source, RunPhase phase, int call)
        : source_(source), phase_(phase), call_(call) {}
    void SetPhase(RunPhase phase) override {
        RecordingProgress::SetPhase(phase);
        current_ = phase;
        started_ = true;
        calls_ = 0;
        Count();
    }
    void SetMax(int64_t max) override {
        RecordingProgress::SetMax(max);
        Count();
    }
    void SetPosition(int64_t position) override {
        RecordingProgress::SetPosition(position);
        Count();
    }

private:
    void Count() {
        if (started_ && current_ == phase_ && calls_++ == call_) source_.request_stop();
    }
    std::stop_source& source_;
    RunPhase phase_;
    int call_;
    RunPhase current_ = RunPhase::ReadingFile;
    bool started_ = false;
    int calls_ = 0;
};

}  // namespace quill
