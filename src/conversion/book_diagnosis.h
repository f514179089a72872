// What was found nearest to a sales-book header when reading found no book:
// the older form numbered 1…19, a header on another sheet or outside the
// searched range, Latin letters in the column numbers, row numbers that are
// not digits. One line for the log, or nothing when no such cause is seen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversion/column_map.h"

namespace quill {

class TWorkbook;

// Looks at sheet `sheetIndex` of the workbook as the cell source of `kind`
// reads it, and at the other sheets for a header.
std::optional<std::string> DiagnoseMissingBook(TWorkbook& workbook, CellSourceKind kind, int sheetIndex = 0);
// Loads the file first (with the password of an encrypted .xls) and looks at
// the chosen sheet (see ChosenSheetIndex); nothing when it cannot be loaded
// (the opening failure has been reported already).
std::optional<std::string> DiagnoseMissingBook(const std::string& path, CellSourceKind kind,
                                               const std::string& sheet = {}, std::string_view password = {});

}  // namespace quill
