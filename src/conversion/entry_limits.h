// The limits of the conversion's entries: maximum length in characters,
// digits only, and when an entry is required. One table for the window's
// widgets and the command line's checks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "conversion/conversion_entries.h"

namespace quill {

enum class Requirement {
    Optional,
    Always,       // not blank (the separator: not empty as typed)
    UnlessInn12,  // not blank unless the ИНН as typed has 12 characters or more
};

struct EntryLimit {
    size_t maxLength = 0;  // in characters; 0 for no limit
    bool digitsOnly = false;
    Requirement required = Requirement::Optional;
};

const EntryLimit& EntryLimitOf(EntryField field);

// The text of a text entry; nullptr for the choices and flags.
const std::string* EntryText(const ConversionEntries& entries, EntryField field);

// The first text entry whose text breaks its length or digits limit, in the
// order of EntryField.
std::optional<EntryField> FirstEntryBeyondLimit(const ConversionEntries& entries);

}  // namespace quill
