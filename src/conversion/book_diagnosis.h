// What was found nearest to a sales-book header when reading found no book:
// the older form numbered 1…19, a header on another sheet or outside the
// searched range, Latin letters in the column numbers, row numbers that are
// not digits. One line for the log, or nothing when no such cause is seen.
#pragma once

#include <optional>
#include <string>

#include "conversion/column_map.h"

namespace quill {

class TWorkbook;

// Looks at the workbook as the cell source of `kind` reads it.
std::optional<std::string> DiagnoseMissingBook(TWorkbook& workbook, CellSourceKind kind);
// Loads the file first; nothing when it cannot be loaded (the opening
// failure has been reported already).
std::optional<std::string> DiagnoseMissingBook(const std::string& path, CellSourceKind kind);

}  // namespace quill
