// The phase texts of a run and its progress points.
#include "common/run_context.h"

namespace quill {

// Gives each phase of a run its Russian text, and builds the callback through which a file reader
// reports progress and notices a stop request. The callback carries the last position shown from
// one call to the next.
const char* RunPhaseText(RunPhase phase) {
    switch (phase) {
    case RunPhase::ReadingFile: return "чтение файла";
    case RunPhase::SearchingHeader: return "поиск заголовка";
    case RunPhase::FillingData: return "заполнение данными";
    case RunPhase::WritingFile: return "запись файла";
    }
    return "";
}

std::function<void(double)> FileReadingProgress(ProgressSink* sink, std::stop_token stop) {
    constexpr int64_t kMax = 1000;
    ThrowIfStopRequested(stop);
    if (sink) {
        sink->SetPhase(RunPhase::ReadingFile);
        sink->SetMax(kMax);
        sink->SetPosition(0);
    }
    return [sink, stop = std::move(stop), shown = int64_t(0)](double fraction) mutable {
        ThrowIfStopRequested(stop);  // one atomic load
        if (!sink) return;
        const double clamped = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
        const auto position = static_cast<int64_t>(clamped * kMax);
        // Fractions 0.5 to 0.5009 all give 500, so only the first of them reaches the sink; shown
        // starts at 0, the position set above.
        if (position == shown) return;
        shown = position;
        sink->SetPosition(position);
    };
}

}  // namespace quill
