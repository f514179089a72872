// Code-page conversion through ICU: windows-1251 output for the tax file
// (characters it cannot hold become numeric character references) and the
// decoding of 8-bit text stored in workbooks with their code page.
#pragma once

#include <string>
#include <string_view>

namespace quill {

// UTF-8 -> windows-1251 bytes; every character without a windows-1251 byte is
// written as "&#N;" (N decimal), which keeps an XML file valid.
std::string EncodeWindows1251(std::string_view utf8);
// The same, appended to out.
void AppendWindows1251(std::string& out, std::string_view utf8);
// One decoded character, appended to out as its byte or its reference.
void AppendWindows1251(std::string& out, char32_t cp);
// The same written at p, which has room for kWindows1251CharRoom bytes
// ("&#1114111;"); returns the end.
inline constexpr size_t kWindows1251CharRoom = 10;
char* WriteWindows1251(char* p, char32_t cp);

// windows-1251 bytes -> UTF-8.
std::string DecodeWindows1251(std::string_view bytes);

// The byte that Microsoft's and iconv's windows-1251 leave without a
// character (ICU reads it as U+0098): readers of those tables refuse it.
inline constexpr unsigned char kWindows1251Unassigned = 0x98;

// The character of a windows-1251 byte as ICU reads it (0x98 is U+0098);
// 0 for a byte without one.
char32_t Windows1251Char(unsigned char byte);
// The windows-1251 byte of a character; 0 when it has none (and for U+0000
// and U+0098, whose byte other readers refuse).
unsigned char Windows1251Byte(char32_t cp);

// 8-bit text in a Windows code page (1251, 1252, 866, 10000 ...) -> UTF-8.
// 1200 means UTF-16LE bytes. An unknown code page falls back to windows-1252.
std::string DecodeCodePage(std::string_view bytes, int codePage);

}  // namespace quill
