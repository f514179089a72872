// The built-in number formats of a spreadsheet: format number (ifmt) and
// format text. Every new format table starts with them, and the display text
// falls back on them for a format number a workbook does not define.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quill {

struct TNumberFormat {
    uint16_t ifmt = 0;
    std::string FormatString;  // UTF-8
};

// The built-in number formats every new table starts with, in list order.
const std::vector<TNumberFormat>& BuiltInFormats();

}  // namespace quill
