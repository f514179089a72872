// Row conversion: names the output file, hands every data row of the column
// map to the sales-book document as calls in a fixed order, stops after 300
// errors unless forced, writes the totals and saves the file when no error
// was counted (or in force mode).
#pragma once

#include <string>

#include "common/run_context.h"
#include "conversion/column_map.h"
#include "conversion/conversion_options.h"
#include "conversion/message_location.h"

namespace quill {

inline constexpr int kErrorLimit = 300;

// The correction number typed as text; a text that is not a decimal integer
// raises EConvertError "'<text>' is not a valid integer value".
int CorrNumFromText(const std::string& text);

struct SalesBookResult {
    bool saved = false;
    std::string fileName;
    int errors = 0;    // errors counted by the document
    int warnings = 0;  // warnings of the extra checks
};

// Converts the rows read into `fields`. Errors the document raises (a bad
// correction number inside a row, a failed save) are not caught. `place`
// (where sheet reading found the rows) gives the findings their cells; with
// ExtraChecks on, the warnings follow each row's lines and their count ends
// the totals.
// A book of at least two runs of `rowRun` rows is converted run by run on
// two threads; the outcome is the same.
inline constexpr size_t kRowRun = 2048;
SalesBookResult CreateSalesBook(const ConversionOptions& options, bool useAutomation, const TXMLFields& fields,
                                RunContext& context, const SheetPlace* place = nullptr, size_t rowRun = kRowRun);

}  // namespace quill
