// The sheet a conversion reads: the first unless the user named another one,
// by its name exactly as in the workbook or by its index from 0.
#pragma once

#include <stdexcept>
#include <string>

namespace quill {

class TWorkbook;

// The workbook has no sheet of that name or index; the message names the
// choice and lists the sheets the workbook has.
class MissingSheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The index of the sheet `choice` names: empty for the first sheet; a sheet
// whose name is exactly the text; otherwise a text of digits as the index
// from 0; 0 for a workbook without sheets. Throws MissingSheetError when the
// workbook has no such sheet.
int ChosenSheetIndex(const TWorkbook& workbook, const std::string& choice);

}  // namespace quill
