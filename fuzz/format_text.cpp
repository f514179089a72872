// Number-format texts come from workbook files: any text must render without
// a crash, a hang or undefined behaviour (a bad fraction denominator raises
// EConvertError, which is the documented outcome).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "numfmt/display_text.h"
#include "numfmt/format_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    double x;
    std::memcpy(&x, data, sizeof x);
    const std::string_view format(reinterpret_cast<const char*>(data) + 9, size - 9);
    const int ifmt = data[8];
    using namespace quill;
    try {
        FormatCellValue({TCellValueKind::Number, false, x, {}}, ifmt, format);
        FormatCellValue({TCellValueKind::DateTime, false, x, {}}, ifmt, format);
        FormatCellValue({TCellValueKind::Number, false, x, {}}, ifmt, {});
        ApplyNumberPattern(format, x);
        ApplyDatePattern(format, x);
    } catch (const EConvertError&) {
    }
    return 0;
}
