// The exception of the OpenDocument loader: every failure to read an .ods
// package (a damaged or hostile zip container, refused XML, a cell outside
// the sheet's limits) ends in one EODSError whose message names the file.
#pragma once

#include <string>

#include "common/core_error.h"

namespace quill {

class EODSError : public ECoreError {
public:
    // what(): "Cannot read the OpenDocument workbook \"FILE\": REASON."
    EODSError(const std::string& fileName, const std::string& reason);

    const std::string& FileName() const { return FFileName; }
    const std::string& Reason() const { return FReason; }

private:
    std::string FFileName;
    std::string FReason;
};

}  // namespace quill
