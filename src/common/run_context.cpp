// The phase texts of a run and its progress points.
#include "common/run_context.h"

namespace quill {

const char* RunPhaseText(RunPhase phase) {
    switch (phase) {
    case RunPhase::ReadingFile: return "чтение файла";
    case RunPhase::SearchingHeader: return "поиск заголовка";
    case RunPhase::FillingData: return "заполнение данными";
    case RunPhase::WritingFile: return "запись файла";
    }
    return "";
}

PhaseProgress::PhaseProgress(ProgressSink* sink, std::stop_token stop, RunPhase phase, int64_t max, int64_t step)
    : sink_(sink), stop_(std::move(stop)), max_(max), step_(step > 0 ? step : 1) {
    ThrowIfStopRequested(stop_);
    if (!sink_) return;
    sink_->SetPhase(phase);
    sink_->SetMax(max);
    sink_->SetPosition(0);
}

void PhaseProgress::Report(int64_t position) {
    ThrowIfStopRequested(stop_);
    if (sink_) sink_->SetPosition(position);
}

}  // namespace quill
