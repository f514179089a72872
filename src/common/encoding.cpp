// Code-page conversion through ICU: windows-1251 output and 8-bit workbook text.
#include "common/encoding.h"

#include <unicode/ucnv.h>

#include <charconv>
#include <memory>
#include <string>

#include "common/text.h"

namespace quill {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    return c;
}

// Table of the 128 upper windows-1251 bytes, built once from ICU.
struct Cp1251Table {
    char32_t toUnicode[128] = {};
    // Code points U+0400..U+04FF map straight through this table (0: none).
    unsigned char fromCyrillic[256] = {};
    Cp1251Table() {
        Converter c = OpenConverter("windows-1251");
        for (int b = 0; b < 128; ++b) {
            char in = static_cast<char>(0x80 + b);
            UChar out[4];
            UErrorCode status = U_ZERO_ERROR;
            int32_t n = c ? ucnv_toUChars(c.get(), out, 4, &in, 1, &status) : 0;
            toUnicode[b] = (U_SUCCESS(status) && n == 1 && out[0] != 0xFFFD && out[0] != 0x1A) ? out[0] : 0;
            if (toUnicode[b] >= 0x400 && toUnicode[b] <= 0x4FF)
                fromCyrillic[toUnicode[b] - 0x400] = static_cast<unsigned char>(0x80 + b);
        }
    }
};

const Cp1251Table& Table() {
    static const Cp1251Table table;
    return table;
}

}  // namespace

char32_t Windows1251Char(unsigned char byte) { return byte < 0x80 ? byte : Table().toUnicode[byte - 0x80]; }

unsigned char Windows1251Byte(char32_t cp) {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    // Written as a reference instead, so that every reader takes the file.
    if (cp == kWindows1251Unassigned) return 0;
    const Cp1251Table& t = Table();
    if (cp >= 0x400 && cp <= 0x4FF) return t.fromCyrillic[cp - 0x400];
    for (int b = 0; b < 128; ++b)
        if (t.toUnicode[b] == cp) return static_cast<unsigned char>(0x80 + b);
    return 0;
}

char* WriteWindows1251(char* p, char32_t cp) {
    if (const unsigned char byte = Windows1251Byte(cp); byte != 0 || cp == 0) {
        *p++ = static_cast<char>(byte);
        return p;
    }
    *p++ = '&';
    *p++ = '#';
    p = std::to_chars(p, p + 7, static_cast<uint32_t>(cp)).ptr;
    *p++ = ';';
    return p;
}

void AppendWindows1251(std::string& out, char32_t cp) {
    char bytes[kWindows1251CharRoom];
    out.append(bytes, static_cast<size_t>(WriteWindows1251(bytes, cp) - bytes));
}

void AppendWindows1251(std::string& out, std::string_view utf8) {
    // ASCII (most of a sales book: digits, dots, Latin letters) is the same in
    // both encodings and Cyrillic takes one table lookup; both go through a
    // small buffer appended at once. Anything else takes the general way.
    const Cp1251Table& t = Table();
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    char buffer[256];
    size_t filled = 0;
    const auto flush = [&] {
        out.append(buffer, filled);
        filled = 0;
    };
    for (size_t pos = 0; pos < utf8.size();) {
        const unsigned char c = byte(pos);
        if (c < 0x80) {
            buffer[filled++] = static_cast<char>(c);
            ++pos;
        } else if ((c & 0xFE) == 0xD0 && pos + 1 < utf8.size() && (byte(pos + 1) & 0xC0) == 0x80 &&
                   t.fromCyrillic[((c & 0x01) << 6) | (byte(pos + 1) & 0x3F)]) {
            // U+0400..U+04FF: lead byte D0 or D1.
            buffer[filled++] = static_cast<char>(t.fromCyrillic[((c & 0x01) << 6) | (byte(pos + 1) & 0x3F)]);
            pos += 2;
        } else {
            flush();
            AppendWindows1251(out, NextCodePoint(utf8, pos));
            continue;
        }
        if (filled == sizeof buffer) flush();
    }
    flush();
}

std::string EncodeWindows1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    AppendWindows1251(out, utf8);
    return out;
}

std::string DecodeWindows1251(std::string_view bytes) { return DecodeCodePage(bytes, 1251); }

std::string DecodeCodePage(std::string_view bytes, int codePage) {
    if (bytes.empty()) return {};
    if (codePage == 1200) {
        std::u16string u;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            u += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return Utf16ToUtf8(u);
    }
    if (codePage == 1251) {
        const Cp1251Table& t = Table();
        // Written in place: every character of the code page is below
        // U+10000, three bytes of UTF-8 at most (one more of room for the last).
        std::string out(bytes.size() * 3 + 1, '\0');
        char* p = out.data();
        for (char ch : bytes) {
            const unsigned char b = static_cast<unsigned char>(ch);
            if (b < 0x80)
                *p++ = ch;
            else
                p = WriteUtf8(p, t.toUnicode[b - 0x80] ? t.toUnicode[b - 0x80] : 0xFFFD);
        }
        out.resize(static_cast<size_t>(p - out.data()));
        return out;
    }
    Converter c;
    if (codePage == 367 || codePage == 20127) c = OpenConverter("US-ASCII");
    if (!c && codePage == 10000) c = OpenConverter("macintosh");
    if (!c && codePage == 32768) c = OpenConverter("macintosh");
    if (!c && codePage == 32769) c = OpenConverter("windows-1252");
    const std::string n = std::to_string(codePage);
    if (!c) c = OpenConverter(("windows-" + n).c_str());
    if (!c) c = OpenConverter(("cp" + n).c_str());
    if (!c) c = OpenConverter(("ibm-" + n).c_str());
    if (!c) c = OpenConverter("windows-1252");
    if (!c) return std::string(bytes);
    UErrorCode status = U_ZERO_ERROR;
    std::u16string u(bytes.size() * 2 + 4, u'\0');
    int32_t n16 = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(u.data()), static_cast<int32_t>(u.size()),
                                bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return std::string(bytes);
    u.resize(n16);
    return Utf16ToUtf8(u);
}

}  // namespace quill
