// ECFileError: the exceptions of the compound document, with a code and a
// fixed English message chosen by that code; the reader's own exceptions of
// encrypted workbooks and unprocessable records. EXLSError comes with them,
// since the reader raises all of them.
#pragma once

#include "workbook/workbook_error.h"

namespace quill {

enum TCFileErrorCode {
    ECFILE_CREATE_DOCFILE,
    ECFILE_CREATE_STREAM,
    ECFILE_CREATE_STORAGE,
    ECFILE_OPEN_DOCFILE,
    ECFILE_OPEN_STREAM,
    ECFILE_OPEN_STORAGE,
    ECFILE_STREAM_SETPOSITION,
    ECFILE_COMMIT_STORAGE,
};

const char* CFileErrorMessage(TCFileErrorCode code);

class ECFileError : public ECoreError {
public:
    explicit ECFileError(TCFileErrorCode code);
    TCFileErrorCode ErrorCode() const { return FErrorCode; }

private:
    TCFileErrorCode FErrorCode;
};

// The failures of an encrypted workbook, with their fixed messages:
// "Error: file is protected, and password is invalid!" and the others.
enum class TXLSEncryptionFault {
    PasswordTooLong,   // "File protection password must have 0-15 characters."
    UnsupportedType,   // "Error: data is protected, and this encryption type not supported."
    StrongEncryption,  // "Error: strong encryption not supported."
    WrongPassword,     // "Error: file is protected, and password is invalid!"
};

class EXLSEncryptionError : public ECoreError {
public:
    explicit EXLSEncryptionError(TXLSEncryptionFault fault);
    TXLSEncryptionFault EncryptionFault() const { return FEncryptionFault; }

private:
    TXLSEncryptionFault FEncryptionFault;
};

// A record that a handler left unconsumed twice: "Error: BIFF record can not
// be processed".
class EXLSRecordError : public ECoreError {
public:
    EXLSRecordError();
};

}  // namespace quill
