// The conversion command as every front end runs it: clear the log, check the
// entries, fill the options, rebuild the column map, read the sheet, convert
// and save. The window and the command line only show what it returns.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "conversion/column_map.h"
#include "conversion/input_checks.h"
#include "conversion/row_conversion.h"

namespace quill {

enum class ConversionOutcome {
    InputRejected,  // an input check failed, or the book has no chosen sheet; see `failure`
    ReadFailed,     // no book read (opening failure, no header, numbering errors)
    NotSaved,       // errors found, nothing written
    Saved,
    Cancelled,  // stopped through the run's token; nothing written
};

struct ConversionResult {
    ConversionOutcome outcome = ConversionOutcome::InputRejected;
    std::optional<InputCheckFailure> failure;
    std::string fileName;  // the saved file
    int errors = 0;        // errors counted (a forced file may have some)
    int warnings = 0;      // warnings of the extra checks
    // The saved file against its schema, when ValidateAfterSave asked for it.
    std::optional<bool> schemaValid;
};

// Runs one conversion. `showLog` is called when the log should come to the
// front (before the workbook is read). A stop requested through the
// context's token ends the run at its next progress point with the outcome
// Cancelled and the log line "Выполнение прервано пользователем."; nothing is
// saved. Errors nobody handles (a correction number that is not an integer, a
// failed save ...) escape as exceptions; the log keeps the lines written so far.
ConversionResult RunConversion(const ConversionEntries& entries, TXMLFields& fields, RunContext& context,
                               const std::function<void()>& showLog = {});

}  // namespace quill
