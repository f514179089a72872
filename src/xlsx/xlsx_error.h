// The exception of the .xlsx loader: every failure to read a package (a
// damaged or hostile zip container, malformed or refused XML, a cell outside
// the sheet's limits) ends in one EXLSXError whose message names the file.
#pragma once

#include <string>

#include "common/core_error.h"

namespace quill {

class EXLSXError : public ECoreError {
public:
    // what(): "Cannot read the .xlsx workbook \"FILE\": REASON."; the file
    // is also Place().File, the part and cell where known Place().Part, .Cell.
    EXLSXError(const std::string& fileName, const std::string& reason);

    const std::string& FileName() const { return FFileName; }
    const std::string& Reason() const { return FReason; }

private:
    std::string FFileName;
    std::string FReason;
};

}  // namespace quill
