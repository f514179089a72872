// The reader-wide code page for 8-bit workbook text.
#include "common/code_page.h"

#include "common/encoding.h"

namespace quill {

namespace {
int gCodePage = 1251;
}

int WorkbookCodePage() { return gCodePage; }
void SetWorkbookCodePage(int codePage) { gCodePage = codePage; }

// Text ends at the first zero byte, as the platform conversion takes it.
std::string DecodeAnsi(std::string_view bytes) {
    return DecodeCodePage(bytes.substr(0, bytes.find('\0')), gCodePage);
}

}  // namespace quill
