// String building blocks of the record handlers: the three BIFF8 string
// layouts, character arrays that continue in CONTINUE records (each piece with
// its own width), and the two ways 8-bit text becomes Unicode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "xls/biff_stream.h"

namespace quill {

// Text as read: UTF-16 code units when wide, else one byte per character.
struct TXLSString {
    bool IsWide = false;
    std::u16string Wide;  // IsWide: the code units as stored
    std::string Bytes;    // !IsWide: the bytes as stored

    size_t Length() const { return IsWide ? Wide.size() : Bytes.size(); }
    // UTF-8: wide text as it stands, 8-bit text decoded with the code page.
    std::string DecodedUtf8(int codePage) const;
    // UTF-8: wide text as it stands, 8-bit text widened byte by byte (WidenLatin1).
    std::string Latin1Utf8() const;
};

// One formatting run of a shared string.
struct TRichRun {
    uint16_t CharIndex = 0;
    uint16_t FontIndex = 0;
};

// One entry of the shared string table as read.
struct TSSTString {
    TXLSString Text;
    std::vector<TRichRun> Runs;
    int Cch = 0;  // the character count the string declared
};

// The reader's step that consumes the current record, fetches the next and
// answers true only when that one is a CONTINUE record; otherwise the fetched
// record stays current and unconsumed.
using TFetchContinue = std::function<bool()>;

// Each byte becomes the UTF-16 code unit of its own value.
std::u16string WidenLatin1(std::string_view bytes);

// ShortXLUnicodeString (1-byte count) and XLUnicodeString (2-byte count) read
// from within one record. A string cut short by the end of the record reads
// as empty.
TXLSString ReadShortXLUnicodeString(TEasyStream& data);
TXLSString ReadXLUnicodeString(TEasyStream& data);

// Reads cch characters that begin in the current record with the given width
// and may continue in CONTINUE records, each beginning with an option byte
// whose bit 0 gives that piece's width. Once a piece is wide the whole string
// is. A string cut short by a missing CONTINUE keeps what was read; then
// continueFailed (when given) is set and the record fetched stays untouched.
TXLSString ReadSplitChars(TBIFFRecord& record, int cch, bool wide, const TFetchContinue& fetchContinue,
                          bool* continueFailed = nullptr);

// Reads one XLUnicodeRichExtendedString of the shared string table, continuing
// into CONTINUE records. False when no data is left and no CONTINUE follows.
// continueFailed is set when a FetchContinue answered false: the table ends
// there (after the string in hand, if one was yielded).
bool ReadSSTString(TBIFFRecord& record, const TFetchContinue& fetchContinue, TSSTString& out, bool& continueFailed);

}  // namespace quill
