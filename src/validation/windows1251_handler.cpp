// The windows-1251 converter registered with libxml2 (table-driven, no iconv).
#include "validation/windows1251_handler.h"

#include <libxml/encoding.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace quill {

namespace {

// The characters of bytes 0x80..0xFF; 0 for 0x98, which has none.
constexpr char16_t kUpper[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0..0xFF: А..я in order.
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443,
    0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// An upper byte's character as UTF-8: its length (0: none) and bytes.
struct Utf8Char {
    unsigned char bytes[4] = {};  // the fourth only pads a four-byte store
    unsigned char size = 0;
};

constexpr std::array<Utf8Char, 128> MakeUtf8Table() {
    std::array<Utf8Char, 128> table{};
    for (int i = 0; i < 128; ++i) {
        const char16_t c = kUpper[i];
        Utf8Char& u = table[i];
        if (c == 0) continue;
        if (c < 0x800) {
            u.size = 2;
            u.bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
            u.bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            u.size = 3;
            u.bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
            u.bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            u.bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    return table;
}

constexpr std::array<Utf8Char, 128> kUtf8 = MakeUtf8Table();

// The byte of a character outside U+0400..U+04FF, or 0 when windows-1251 has
// none (and for U+0000).
unsigned char ByteOf(char32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    for (int i = 0; i < 128; ++i)
        if (kUpper[i] == c) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

// Cyrillic U+0400..U+04FF (the bulk of a Russian text) by one lookup.
constexpr std::array<unsigned char, 256> MakeCyrillicTable() {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 128; ++i)
        if (kUpper[i] >= 0x400 && kUpper[i] <= 0x4FF) table[kUpper[i] - 0x400] = static_cast<unsigned char>(0x80 + i);
    return table;
}

constexpr std::array<unsigned char, 256> kFromCyrillic = MakeCyrillicTable();

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// How many bytes of an eight-byte word, in memory order, come before the
// first one whose high bit is set in `high` (not 0).
int LeadingAsciiBytes(std::uint64_t high) {
    if constexpr (std::endian::native == std::endian::little)
        return std::countr_zero(high) / 8;
    else
        return std::countl_zero(high) / 8;
}

int Decode(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    if (out == nullptr || outlen == nullptr || in == nullptr || inlen == nullptr) {
        if (outlen != nullptr) *outlen = 0;
        return -1;
    }
    return Windows1251ToUtf8(out, outlen, in, inlen);
}

int Encode(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    if (out == nullptr || outlen == nullptr || in == nullptr || inlen == nullptr) {
        if (outlen != nullptr) *outlen = 0;
        return -1;
    }
    return Utf8ToWindows1251(out, outlen, in, inlen);
}

}  // namespace

int Windows1251ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    const unsigned char* const inStart = in;
    const unsigned char* const inEnd = in + *inlen;
    unsigned char* const outStart = out;
    unsigned char* const outEnd = out + *outlen;
    int result = 0;
    while (in < inEnd) {
        if (inEnd - in >= 8 && outEnd - out >= 8) {
            // Eight bytes at a time: the ASCII ones before the first upper
            // byte are copied as they are.
            std::uint64_t word;
            std::memcpy(&word, in, 8);
            std::memcpy(out, in, 8);
            const std::uint64_t high = word & kHighBits;
            if (high == 0) {
                in += 8;
                out += 8;
                continue;
            }
            const int ascii = LeadingAsciiBytes(high);
            in += ascii;
            out += ascii;
            // A run of upper bytes (a Cyrillic word), each by one lookup and
            // one four-byte store while there is room for it.
            while (in < inEnd && *in >= 0x80 && outEnd - out >= 4) {
                const Utf8Char& u = kUtf8[*in - 0x80];
                if (u.size == 0) break;
                std::memcpy(out, u.bytes, 4);
                out += u.size;
                ++in;
            }
            // Stopped by 0x98 or the room left: the byte-wise way below.
            if (in == inEnd || *in < 0x80) continue;
        }
        const unsigned char b = *in;
        if (b < 0x80) {
            if (out == outEnd) {
                result = -1;
                break;
            }
            *out++ = b;
            ++in;
            continue;
        }
        const Utf8Char& u = kUtf8[b - 0x80];
        if (u.size == 0) {
            result = -2;
            break;
        }
        if (outEnd - out < u.size) {
            result = -1;
            break;
        }
        std::memcpy(out, u.bytes, u.size);
        out += u.size;
        ++in;
    }
    *inlen = static_cast<int>(in - inStart);
    *outlen = static_cast<int>(out - outStart);
    return result;
}

int Utf8ToWindows1251(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    const unsigned char* const inStart = in;
    const unsigned char* const inEnd = in + *inlen;
    unsigned char* const outStart = out;
    unsigned char* const outEnd = out + *outlen;
    int result = 0;
    while (in < inEnd) {
        // The form is checked first, then the room, then the table, as iconv
        // does (it reads the five- and six-byte forms of old UTF-8 too).
        const unsigned char lead = *in;
        std::size_t size;
        char32_t c;
        if (lead < 0x80) {
            size = 1;
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            size = 4;
            c = lead & 0x07;
        } else if (lead >= 0xF8 && lead <= 0xFB) {
            size = 5;
            c = lead & 0x03;
        } else if (lead >= 0xFC && lead <= 0xFD) {
            size = 6;
            c = lead & 0x01;
        } else {
            result = -2;
            break;
        }
        // Below it the form is overlong.
        static constexpr char32_t kLeast[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
        const char32_t least = kLeast[size];
        std::size_t have = 1;
        bool bad = false;
        for (; have < size && in + have < inEnd; ++have) {
            if ((in[have] & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            c = (c << 6) | (in[have] & 0x3F);
        }
        if (bad) {
            result = -2;
            break;
        }
        if (have < size) {
            result = -3;
            break;
        }
        if (c < least || (c >= 0xD800 && c <= 0xDFFF)) {
            result = -2;
            break;
        }
        if (out == outEnd) {
            result = -1;
            break;
        }
        const unsigned char byte = c >= 0x400 && c <= 0x4FF ? kFromCyrillic[c - 0x400] : ByteOf(c);
        if (byte == 0 && c != 0) {
            result = -2;
            break;
        }
        *out++ = byte;
        in += size;
    }
    *inlen = static_cast<int>(in - inStart);
    *outlen = static_cast<int>(out - outStart);
    return result;
}

void RegisterWindows1251Handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        // libxml2 keeps a registered handler for the life of the process and
        // never frees it. Making one registers it too.
        xmlInitParser();
        xmlCharEncodingHandlerPtr handler = xmlNewCharEncodingHandler("windows-1251", Decode, Encode);
        if (handler == nullptr) return;
        xmlCharEncodingHandlerPtr found = xmlFindCharEncodingHandler("windows-1251");
        if (found == handler) return;
        if (found != nullptr) xmlCharEncCloseFunc(found);  // an iconv one, made for this question
        xmlRegisterCharEncodingHandler(handler);
    });
}

}  // namespace quill
