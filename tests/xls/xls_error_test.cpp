// Messages of the reader's errors.
#include "xls/xls_error.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

// The error code alone picks the message, and EXLS_NOERROR stands for an empty text, not a null
// one.
TEST(XLSErrorTest, MessagesComeFromTheCodeAndFormatArguments) {
    EXPECT_STREQ(EXLSError::Create(EXLS_BADROWCOL).what(), "Invalid row or column number.");
    EXPECT_EQ(EXLSError::Create(EXLS_NOSHEETS).ErrorCode(), EXLS_NOSHEETS);
    EXPECT_STREQ(EXLSError(EXLS_NOERROR).what(), "");

    // The listed arguments fill the gap in the template: "Workbook" lands between "Stream not
    // found: " and the full stop.
    EXLSError missing = EXLSError::CreateFmt(EXLS_STREAMNOTFOUND, {"Workbook"});
    EXPECT_STREQ(missing.what(), "Stream not found: Workbook. File format is not Excel 97 or higher.");
    EXPECT_EQ(missing.ErrorCode(), EXLS_STREAMNOTFOUND);

    // Extra text is appended to the code's own message after one space, so "at 3" follows "Invalid
    // formula.".
    EXPECT_STREQ(EXLSError::CreateWithText(EXLS_BADFORMULA, "at 3").what(), "Invalid formula. at 3");
}

TEST(XLSErrorTest, CompoundFileErrorsCarryTheirFixedMessage) {
    ECFileError e(ECFILE_OPEN_DOCFILE);
    EXPECT_EQ(e.ErrorCode(), ECFILE_OPEN_DOCFILE);
    EXPECT_STREQ(e.what(), "Can not open a file (probably it is already opened or does not exist)");
    EXPECT_STREQ(ECFileError(ECFILE_CREATE_DOCFILE).what(), "Can not create a file");
    // Both families are std::runtime_error so callers can show what() alike.
    const std::runtime_error& base = e;
    // Reading through the base reference must not lose the text, since callers may catch only
    // std::runtime_error.
    EXPECT_STREQ(base.what(), e.what());
}

}  // namespace
}  // namespace quill
