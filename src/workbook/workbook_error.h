// EXLSError: the exceptions of the workbook model and its readers, each with
// a code and a fixed English message chosen by that code; what() answers it.
#pragma once

#include <string>
#include <vector>

#include "common/core_error.h"

namespace quill {

enum TXLSErrorCode {
    EXLS_NOERROR,
    EXLS_NOTENOUGHBUFFER,
    EXLS_STREAMNOTFOUND,
    EXLS_BADCELLVALUE,
    EXLS_BADCELLPROPERTY,
    EXLS_BADROWCOL,
    EXLS_BADSHEETNAME,
    EXLS_BADSHEETNAMELENGTH,
    EXLS_BADFORMULA,
    EXLS_BADFORMULAFUNCTION,
    EXLS_FMLASTRINGTOOLONG,
    EXLS_INVALIDNAME,
    EXLS_NOSHEETS,
    EXLS_UNKNOWNFORMULA,
    EXLS_INVALIDLINKTABLE,
    EXLS_INVALIDDRAWING,
    EXLS_INVALIDHLINK,
};

// The message of a code as it stands in the table, with any %s unformatted.
const char* XLSErrorMessage(TXLSErrorCode code);

class EXLSError : public ECoreError {
public:
    // The table's message.
    explicit EXLSError(TXLSErrorCode code);

    static EXLSError Create(TXLSErrorCode code) { return EXLSError(code); }
    // The table's message with each %s replaced by the next argument in turn
    // (a missing argument counts as empty text).
    static EXLSError CreateFmt(TXLSErrorCode code, const std::vector<std::string>& args);
    // The table's message, one space, then the text.
    static EXLSError CreateWithText(TXLSErrorCode code, const std::string& text);

    TXLSErrorCode ErrorCode() const { return FErrorCode; }

private:
    EXLSError(TXLSErrorCode code, const std::string& message);
    TXLSErrorCode FErrorCode;
};

}  // namespace quill
