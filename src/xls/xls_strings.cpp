// BIFF8 string layouts, strings continued in CONTINUE records, 8-bit text to Unicode.
#include "xls/xls_strings.h"

#include <algorithm>

#include "common/code_page.h"
#include "common/text.h"

namespace quill {

// Reads the character arrays of BIFF8 records into a TXLSString, held as 8-bit bytes or UTF-16,
// and converts that to UTF-8 on request. Strings confined to one record go through
// ReadCharsInRecord. ReadSSTString handles a shared string: it reads the header, then
// ReadSplitChars and GatherContinued cross into CONTINUE records through the caller's
// fetchContinue. They share the record's read position, so characters, formatting runs and
// extension data must be taken in that order.
std::string TXLSString::DecodedUtf8(int codePage) const {
    return IsWide ? Utf16ToUtf8(Wide) : DecodeAnsi(Bytes, codePage);
}

std::string TXLSString::Latin1Utf8() const { return Utf16ToUtf8(IsWide ? Wide : WidenLatin1(Bytes)); }

std::u16string WidenLatin1(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    // The unsigned cast keeps byte 0xE9 at U+00E9; where char is signed, it would otherwise extend
    // to 0xFFE9.
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
    return out;
}

namespace {

void AppendWide(std::u16string& out, const uint8_t* p, size_t count) {
    size_t at = out.size();
    out.resize(at + count);
    // Low byte first, whatever the host's byte order: 0x1A 0x04 gives 0x041A.
    for (size_t i = 0; i < count; ++i) out[at + i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
}

TXLSString ReadCharsInRecord(TEasyStream& data, int cch) {
    TXLSString s;
    uint8_t flags = 0;
    data.ReadByte(flags);
    s.IsWide = flags & 1;
    std::string raw;
    // cch counts characters, so 5 wide ones need 10 bytes. If the read fails, only the width
    // survives in the result.
    if (!data.ReadString(raw, s.IsWide ? 2 * int64_t(cch) : cch)) return TXLSString{s.IsWide, {}, {}};
    if (s.IsWide)
        AppendWide(s.Wide, reinterpret_cast<const uint8_t*>(raw.data()), size_t(cch));
    else
        s.Bytes = std::move(raw);
    return s;
}

}  // namespace

TXLSString ReadShortXLUnicodeString(TEasyStream& data) {
    uint8_t cch = 0;
    data.ReadByte(cch);
    return ReadCharsInRecord(data, cch);
}

TXLSString ReadXLUnicodeString(TEasyStream& data) {
    uint16_t cch = 0;
    data.ReadWord(cch);
    return ReadCharsInRecord(data, cch);
}

TXLSString ReadSplitChars(TBIFFRecord& record, int cch, bool wide, const TFetchContinue& fetchContinue,
                          bool* continueFailed) {
    TXLSString s;
    int read = 0;
    while (read < cch) {
        TEasyStream& data = record.Data;
        int64_t r = std::max<int64_t>(data.ReadableSize(), 0);
        if (r == 0) {
            // An empty record has no option byte to read, so one more is fetched in its place.
            if (!fetchContinue() || (record.Data.Size() == 0 && !fetchContinue())) {
                if (continueFailed) *continueFailed = true;
                break;
            }
            uint8_t option = 0;
            record.Data.ReadByte(option);
            wide = option & 1;
            r = std::max<int64_t>(record.Data.ReadableSize(), 0);
        }
        // Taken only after a possible fetch, which changes the record's data.
        const uint8_t* at = record.Data.Memory() + record.Data.Position();
        if (wide) {
            if (!s.IsWide) {
                // Narrow characters read so far are widened here so the string has a single width:
                // 3 narrow and then 2 wide characters end as 5 code units.
                s.Wide = WidenLatin1(s.Bytes);
                s.Bytes.clear();
                s.IsWide = true;
            }
            // Whole characters only: 7 bytes left with 10 characters wanted give k = 3, and the
            // odd byte comes back on the next pass as r == 1.
            int k = static_cast<int>(std::min<int64_t>(r / 2, cch - read));
            if (k == 0 && r == 1) {
                // Half a character before the record ends: it cannot be
                // read, so skip it and go on with the next record.
                record.Data.SkipBytes(1);
                continue;
            }
            AppendWide(s.Wide, at, size_t(k));
            record.Data.SkipBytes(2 * int64_t(k));
            read += k;
        } else {
            int k = static_cast<int>(std::min<int64_t>(r, cch - read));
            if (s.IsWide) {
                size_t base = s.Wide.size();
                s.Wide.resize(base + size_t(k));
                for (int i = 0; i < k; ++i) s.Wide[base + size_t(i)] = at[i];
            } else {
                s.Bytes.append(reinterpret_cast<const char*>(at), size_t(k));
            }
            record.Data.SkipBytes(k);
            read += k;
        }
    }
    return s;
}

namespace {

// Takes size bytes from the current record and its CONTINUE records (no option
// byte in between); out == nullptr skips them. Stops when a fetch fails.
void GatherContinued(TBIFFRecord& record, const TFetchContinue& fetchContinue, int64_t size, std::string* out,
                     bool& continueFailed) {
    // A failure already flagged by ReadSplitChars makes this do nothing, so the record that is not
    // a CONTINUE is not consumed as run or extension data.
    while (size > 0 && !continueFailed) {
        int64_t r = std::max<int64_t>(record.Data.ReadableSize(), 0);
        if (r == 0) {
            if (!fetchContinue()) {
                continueFailed = true;
                break;
            }
            // Measures again instead of assuming data, so empty CONTINUE records are passed over.
            continue;
        }
        int64_t k = std::min(r, size);
        if (out) out->append(reinterpret_cast<const char*>(record.Data.Memory() + record.Data.Position()), size_t(k));
        record.Data.SkipBytes(k);
        size -= k;
    }
}

}  // namespace

bool ReadSSTString(TBIFFRecord& record, const TFetchContinue& fetchContinue, TSSTString& out, bool& continueFailed) {
    continueFailed = false;
    out = TSSTString{};
    if (record.Data.ReadableSize() < 2 && !fetchContinue()) {
        continueFailed = true;
        return false;
    }
    uint16_t cch = 0;
    record.Data.ReadWord(cch);
    if (record.Data.ReadableSize() <= 0 && !fetchContinue()) {
        continueFailed = true;
        return false;
    }
    uint8_t flags = 0;
    record.Data.ReadByte(flags);
    bool wide = flags & 0x01, ext = flags & 0x04, rich = flags & 0x08;
    uint16_t cRun = 0;
    int32_t cbExtRst = 0;
    if (rich) record.Data.ReadWord(cRun);
    if (ext) record.Data.ReadInt(cbExtRst);

    // The declared count is kept separately because Text ends up shorter when a CONTINUE is
    // missing.
    out.Cch = cch;
    out.Text = ReadSplitChars(record, cch, wide, fetchContinue, &continueFailed);
    if (rich) {
        std::string runs;
        GatherContinued(record, fetchContinue, 4 * int64_t(cRun), &runs, continueFailed);
        // A cut-off tail of fewer than four bytes is dropped. Bytes 05 00 02 00 give CharIndex 5
        // and FontIndex 2.
        for (size_t i = 0; i + 4 <= runs.size(); i += 4) {
            auto b = [&](size_t k) { return static_cast<unsigned char>(runs[i + k]); };
            out.Runs.push_back({static_cast<uint16_t>(b(0) | (b(1) << 8)), static_cast<uint16_t>(b(2) | (b(3) << 8))});
        }
    }
    // Stepping over the extension data leaves the position at the next string; a zero or negative
    // size skips nothing.
    if (ext && cbExtRst >= 1) GatherContinued(record, fetchContinue, cbExtRst, nullptr, continueFailed);
    return true;
}

}  // namespace quill
