// The reader-wide code page for 8-bit text in workbooks (sheet names, format
// strings, 8-bit cell text). The most recently made workbook file decides it.
#pragma once

#include <string>
#include <string_view>

namespace quill {

// Windows code page number; 1251 (the Russian ANSI code page) by default.
int WorkbookCodePage();
void SetWorkbookCodePage(int codePage);

// 8-bit text in WorkbookCodePage() -> UTF-8.
std::string DecodeAnsi(std::string_view bytes);

}  // namespace quill
