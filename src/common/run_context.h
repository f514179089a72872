// The run context: what one run of a core command talks to (the message log,
// the progress sink, prompts), the token through which a front end cancels
// it, and the two parts of a file name that change from run to run
// (replaceable so that tests get a fixed name).
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "common/message_log.h"

namespace quill {

struct RunContext {
    MessageLog& log;
    ProgressSink& progress;
    Prompts& prompts;
    std::stop_token stop;                    // a run without a stop source is never cancelled
    std::function<std::string()> dateStamp;  // DateStamp when empty
    std::function<std::string()> guidText;   // GuidText when empty
};

// The log line of a cancelled run.
inline constexpr const char* kRunCancelledLine = "Выполнение прервано пользователем.";

// Thrown at a progress point once a stop was requested; the command that
// started the run catches it and ends with its cancelled outcome. It is not
// a std::exception, so that handlers of failures (a file that cannot be
// opened, a bad value) never take a cancel for one of them.
struct RunCancelled {};

inline void ThrowIfStopRequested(const std::stop_token& stop) {
    if (stop.stop_requested()) throw RunCancelled{};
}

// The progress points of one loop: names the phase, reports the position and
// checks the token every `step` positions (and at the last one), so that a
// loop over a million rows stays cheap. A null sink reports nothing.
class PhaseProgress {
public:
    PhaseProgress(ProgressSink* sink, std::stop_token stop, RunPhase phase, int64_t max, int64_t step);
    // Reports `position` when it is a multiple of the step or the maximum;
    // throws RunCancelled when a stop was requested.
    void At(int64_t position) {
        if (position % step_ == 0 || position == max_) Report(position);
    }
    // Reports and checks now, whatever the position.
    void Report(int64_t position);

private:
    ProgressSink* sink_;
    std::stop_token stop_;
    int64_t max_;
    int64_t step_;
};

}  // namespace quill
