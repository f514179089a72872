// The general value-to-text conversion of cell values.
#include "numfmt/value_text.h"

#include <cmath>

#include "common/code_page.h"
#include "numfmt/format_render.h"

namespace quill {

namespace {

bool HasTimeOfDay(double t) {
    // Rounds to whole milliseconds before dropping the days, so a value a hair short of midnight
    // counts as midnight. 1.25 gives 108000000, leaving 21600000 (06:00), so it has a time; fabs
    // makes negative values work alike.
    const double ms = std::fmod(std::round(std::fabs(t) * 86400000.0), 86400000.0);
    return ms != 0;
}

}  // namespace

std::string GeneralValueText(const TCellValueView& value, const LocaleFormatSettings& settings) {
    switch (value.kind) {
    case TCellValueKind::Empty:
    case TCellValueKind::Null: return {};
    case TCellValueKind::Boolean: return value.boolean ? "True" : "False";
    case TCellValueKind::Number: return GeneralNumberText(value.number, settings);
    case TCellValueKind::DateTime: {
        std::string text = ApplyDatePattern(settings.ShortDateFormat, value.number, settings);
        // The unchanged value goes to both patterns; each picks its own parts from it.
        if (HasTimeOfDay(value.number)) text += " " + ApplyDatePattern(settings.LongTimeFormat, value.number, settings);
        return text;
    }
    case TCellValueKind::WideText: return std::string(value.text);
    case TCellValueKind::AnsiText: return DecodeAnsi(value.text, value.codePage);
    }
    return {};
}

}  // namespace quill
