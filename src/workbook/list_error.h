// The range error of the workbook model's indexed lists (sheets, stored
// items, number formats): an index outside the list.
#pragma once

#include <string>

#include "common/core_error.h"

namespace quill {

class EListError : public ECoreError {
public:
    using ECoreError::ECoreError;
};

// "List index (N) out of bounds" — the message of a collection or format list.
[[noreturn]] inline void RaiseListIndexError(long long index) {
    throw EListError("List index (" + std::to_string(index) + ") out of bounds");
}

}  // namespace quill
