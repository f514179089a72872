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

// The progress callback of a file reader (called with the fraction of the
// file read, 0..1, once per record or every few hundred rows): starts the
// phase ReadingFile with the maximum 1000, moves the sink only when the
// permille changes and checks the token at every call, throwing RunCancelled.
// A null sink only checks.
std::function<void(double)> FileReadingProgress(ProgressSink* sink, std::stop_token stop);

}  // namespace quill
