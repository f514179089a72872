// Our own windows-1251 converter for libxml2, in place of iconv: a table of the
// 128 upper bytes with the ASCII runs copied as they are. Registered once, it
// is the converter libxml2 finds for a document declaring "windows-1251" (any
// case); every other name goes the way it went before. Both directions answer
// exactly as libxml2's iconv wrapper does (what is written and consumed, and
// the codes for a full output, a byte or character without a counterpart, and
// a character cut off at the end of the input), so the parser's messages and
// line numbers stay the same.
#pragma once

namespace quill {

// Registers the converter with libxml2; later calls do nothing. libxml2's list
// of converters is global: call it before other threads use libxml2.
void RegisterWindows1251Handler();

// windows-1251 bytes -> UTF-8. On return *inlen holds the bytes consumed and
// *outlen the bytes written. 0: all consumed; -1: the output is full; -2:
// in[*inlen] (0x98) has no character.
int Windows1251ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen);

// UTF-8 -> windows-1251, counts as above. 0: all consumed; -1: the output is
// full; -2: the character at in[*inlen] has no byte or is not UTF-8; -3: it is
// cut off by the end of the input.
int Utf8ToWindows1251(unsigned char* out, int* outlen, const unsigned char* in, int* inlen);

}  // namespace quill
