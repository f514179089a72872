// The OpenDocument loader's exception.
#include "ods/ods_error.h"

namespace quill {

EODSError::EODSError(const std::string& fileName, const std::string& reason)
    : ECoreError("Cannot read the OpenDocument workbook \"" + fileName + "\": " + reason + "."),
      FFileName(fileName),
      FReason(reason) {
    // The base error's place also gets the file, so code can read it without parsing the message.
    Place().File = fileName;
}

}  // namespace quill
