// ECFileError: the exceptions of the compound document, with a code and a
// fixed English message chosen by that code. EXLSError comes with it, since
// the reader raises both.
#pragma once

#include <stdexcept>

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

class ECFileError : public std::runtime_error {
public:
    explicit ECFileError(TCFileErrorCode code);
    TCFileErrorCode ErrorCode() const { return FErrorCode; }

private:
    TCFileErrorCode FErrorCode;
};

}  // namespace quill
