// Decoding a workbook's 8-bit text with its code page.
#include "common/code_page.h"

#include "common/encoding.h"
#include "common/text.h"

namespace quill {

// Text ends at the first zero byte, as the platform conversion takes it.
std::string DecodeAnsi(std::string_view bytes, int codePage) {
    return DecodeCodePage(bytes.substr(0, bytes.find('\0')), codePage);
}

bool AnsiIsUtf8AsItStands(std::string_view bytes, int codePage) {
    return codePage == 1251 && IsAscii(bytes) && bytes.find('\0') == std::string_view::npos;
}

}  // namespace quill
