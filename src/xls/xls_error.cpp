// The message table of ECFileError.
#include "xls/xls_error.h"

namespace quill {

// Turns fault codes into fixed English messages and builds the exceptions that carry them. Each
// constructor with a code looks its text up, passes it to ECoreError and keeps the code in a
// field, so that a catcher can test the code instead of the wording.
const char* CFileErrorMessage(TCFileErrorCode code) {
    switch (code) {
    case ECFILE_CREATE_DOCFILE: return "Can not create a file";
    case ECFILE_CREATE_STREAM: return "Can not create a stream";
    case ECFILE_CREATE_STORAGE: return "Can not create a storage";
    case ECFILE_OPEN_DOCFILE: return "Can not open a file (probably it is already opened or does not exist)";
    case ECFILE_OPEN_STREAM: return "Can not open a stream";
    case ECFILE_OPEN_STORAGE: return "Can not open a storage";
    case ECFILE_STREAM_SETPOSITION: return "Can not set stream position";
    case ECFILE_COMMIT_STORAGE: return "Can not commit a storage";
    }
    // A value outside the enumeration ends here and gives an empty string, not null.
    return "";
}

ECFileError::ECFileError(TCFileErrorCode code) : ECoreError(CFileErrorMessage(code)), FErrorCode(code) {}

namespace {

const char* EncryptionMessage(TXLSEncryptionFault fault) {
    switch (fault) {
    case TXLSEncryptionFault::PasswordTooLong: return "File protection password must have 0-15 characters.";
    case TXLSEncryptionFault::UnsupportedType:
        return "Error: data is protected, and this encryption type not supported.";
    case TXLSEncryptionFault::StrongEncryption: return "Error: strong encryption not supported.";
    case TXLSEncryptionFault::WrongPassword: break;
    }
    // WrongPassword leaves the switch by its break and shares this return with values outside the
    // enumeration, so the result is a message on every path.
    return "Error: file is protected, and password is invalid!";
}

}  // namespace

EXLSEncryptionError::EXLSEncryptionError(TXLSEncryptionFault fault)
    : ECoreError(EncryptionMessage(fault), TFileFault::Encrypted), FEncryptionFault(fault) {}

EXLSRecordError::EXLSRecordError() : ECoreError("Error: BIFF record can not be processed") {}

}  // namespace quill
