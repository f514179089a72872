// The kinds of value a workbook cell holds, and a light view of one value that
// the display-text functions take, so they do not depend on the cell storage.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/code_page.h"

namespace quill {

enum class TCellValueKind : uint8_t {
    Empty,  // no value: a format only, an error result, a new cell
    Null,   // never from a read
    Boolean,
    Number,    // IEEE double
    DateTime,  // days since 30 December 1899 00:00; fraction = time of day
    WideText,  // Unicode text, held as UTF-8
    AnsiText,  // 8-bit bytes in the workbook's code page (codePage below)
};

struct TCellValueView {
    TCellValueKind kind = TCellValueKind::Empty;
    bool boolean = false;             // Boolean
    double number = 0;                // Number, DateTime
    std::string_view text;            // WideText (UTF-8) or AnsiText (raw bytes)
    int codePage = kDefaultCodePage;  // the code page of AnsiText bytes
};

}  // namespace quill
