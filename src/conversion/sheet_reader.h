// Sheet reading: finds the numbered header of the sales book on the chosen
// worksheet (the first by default), records the sheet columns of each column number and reads every
// numbered data row into the column map, with the duplicate and gap checks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/run_context.h"
#include "conversion/cell_source.h"
#include "conversion/column_map.h"
#include "conversion/conversion_options.h"
#include "conversion/message_location.h"

namespace quill {

// True for the 1С layout, and for the general layout with an existing file
// whose lower-cased path contains ".xlsx" or ".ods" (books that only the
// automation-style source opens).
bool UseAutomation(const ConversionOptions& options);

// The cell source of a run: the automation rules or our own reader's.
std::unique_ptr<CellSource> MakeCellSource(bool useAutomation,
                                           const LocaleFormatSettings& settings = DefaultFormatSettings());

// Reads the workbook at `path` (trimmed here) through `source` into `fields`,
// which must have been emptied by InitXMLFields. True when at least one data
// row was read. The source is closed on every way out; a sheet the workbook
// does not have escapes as MissingSheetError, before anything is logged. `place`, when given,
// learns where the data rows stand and the book's own totals row.
bool ReadSheet(CellSource& source, const std::string& path, TXMLFields& fields, RunContext& context,
               SheetPlace* place = nullptr);

// The run's reading: the source chosen by UseAutomation over the source path,
// the options' sheet and password.
bool ReadExcelFile(const ConversionOptions& options, TXMLFields& fields, RunContext& context,
                   SheetPlace* place = nullptr);

}  // namespace quill
