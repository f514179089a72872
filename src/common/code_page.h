// Decoding 8-bit text of workbooks (sheet names, format strings, 8-bit cell
// text) with the code page of the workbook it came from.
#pragma once

#include <string>
#include <string_view>

namespace quill {

// The Russian ANSI code page: what a workbook's 8-bit text is taken to be
// until its reader is told otherwise.
inline constexpr int kDefaultCodePage = 1251;

// 8-bit text in the Windows code page codePage -> UTF-8.
std::string DecodeAnsi(std::string_view bytes, int codePage);
// True when DecodeAnsi gives the bytes as they are (ASCII without a NUL in
// windows-1251), so that a reader may take them without decoding.
bool AnsiIsUtf8AsItStands(std::string_view bytes, int codePage);

}  // namespace quill
