// The .xlsx loader's exception.
#include "xlsx/xlsx_error.h"

namespace quill {

// The reason comes without its final period, since the message adds one after it for the base
// class.
EXLSXError::EXLSXError(const std::string& fileName, const std::string& reason)
    : ECoreError("Cannot read the .xlsx workbook \"" + fileName + "\": " + reason + "."),
      FFileName(fileName),
      FReason(reason) {
    Place().File = fileName;
}

}  // namespace quill
