// The conversion command's entries and its input checks. The checks return
// what to show and which entry it concerns instead of showing it: the window
// maps the entry to its tab and widget, the command line to its option.
#pragma once

#include <optional>
#include <string>

#include "conversion/conversion_entries.h"
#include "conversion/conversion_options.h"

namespace quill {

struct InputCheckFailure {
    std::string message;
    EntryField field;
};

// The checks in their fixed order; the first failing one is returned.
std::optional<InputCheckFailure> CheckConversionInputs(const ConversionEntries& entries);

// The options of a run from entries that passed the checks.
ConversionOptions OptionsFromEntries(const ConversionEntries& entries);

}  // namespace quill
