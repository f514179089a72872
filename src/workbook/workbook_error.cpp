// The message table of EXLSError.
#include "workbook/workbook_error.h"

namespace quill {

// Turns error codes into fixed messages and builds the exceptions that carry them. The public
// constructor and both factories below take their text from this table, then end in the private
// constructor, which stores message and code together. Some entries hold a %s, which only
// CreateFmt fills in; the other ways leave it in the text.
const char* XLSErrorMessage(TXLSErrorCode code) {
    switch (code) {
    case EXLS_NOERROR: return "";
    case EXLS_NOTENOUGHBUFFER: return "Buffer size is too small.";
    case EXLS_STREAMNOTFOUND: return "Stream not found: %s. File format is not Excel 97 or higher.";
    case EXLS_BADCELLVALUE: return "Invalid cell value or type.";
    case EXLS_BADCELLPROPERTY: return "Invalid cell property value.";
    case EXLS_BADROWCOL: return "Invalid row or column number.";
    case EXLS_BADSHEETNAME: return "Invalid or duplicated sheet name.";
    case EXLS_BADSHEETNAMELENGTH: return "Sheet name must have a length 1..255.";
    case EXLS_BADFORMULA: return "Invalid formula.";
    case EXLS_BADFORMULAFUNCTION: return "Invalid function in formula: %s.";
    case EXLS_FMLASTRINGTOOLONG: return "String constants in formula must have a length 0..255.";
    case EXLS_INVALIDNAME: return "Invalid range name: %s.";
    case EXLS_NOSHEETS: return "There are no sheets in the workbook.";
    case EXLS_UNKNOWNFORMULA: return "Formula not recognized.";
    case EXLS_INVALIDLINKTABLE: return "Invalid data. Error in link table.";
    case EXLS_INVALIDDRAWING: return "Invalid data. Error in drawing stream.";
    case EXLS_INVALIDHLINK: return "Invalid data. Error in hyperlink.";
    }
    // A value outside the list gets empty text, never null, so a std::string can be built from it.
    return "";
}

EXLSError::EXLSError(TXLSErrorCode code) : EXLSError(code, XLSErrorMessage(code)) {}

EXLSError::EXLSError(TXLSErrorCode code, const std::string& message) : ECoreError(message), FErrorCode(code) {}

EXLSError EXLSError::CreateFmt(TXLSErrorCode code, const std::vector<std::string>& args) {
    const std::string pattern = XLSErrorMessage(code);
    std::string message;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Arguments are appended without being scanned again, so a %s inside one stays as it is.
        // EXLS_INVALIDNAME with "a b" gives "Invalid range name: a b." A % not followed by s is
        // copied.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            if (next < args.size()) message += args[next];
            // Counted even when the argument is missing; surplus arguments are ignored.
            ++next;
            ++i;
        } else {
            message += pattern[i];
        }
    }
    return EXLSError(code, message);
}

EXLSError EXLSError::CreateWithText(TXLSErrorCode code, const std::string& text) {
    return EXLSError(code, std::string(XLSErrorMessage(code)) + " " + text);
}

}  // namespace quill
