// The windows-1251 converter registered with libxml2 (table-driven, no iconv).
#include "validation/windows1251_handler.h"

#include <libxml/encoding.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "common/encoding.h"
#include "common/text.h"

namespace quill {

namespace {

// An upper byte's character as UTF-8: its length (0: none) and bytes.
struct Utf8Char {
    unsigned char bytes[4] = {};  // the fourth only pads a four-byte store
    unsigned char size = 0;
};

// The UTF-8 of the bytes 0x80..0xFF, made once from the program's
// windows-1251 table.
const std::array<Utf8Char, 128>& Utf8Table() {
    static const std::array<Utf8Char, 128> table = [] {
        std::array<Utf8Char, 128> t{};
        for (int i = 0; i < 128; ++i) {
            const auto byte = static_cast<unsigned char>(0x80 + i);
            const char32_t c = Windows1251Char(byte);
            // As iconv, whose answers libxml2's messages are made of.
            if (c == 0 || byte == kWindows1251Unassigned) continue;
            std::string utf8;
            AppendUtf8(utf8, c);
            t[i].size = static_cast<unsigned char>(utf8.size());
            std::memcpy(t[i].bytes, utf8.data(), utf8.size());
        }
        return t;
    }();
    return table;
}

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
    const std::array<Utf8Char, 128>& utf8Of = Utf8Table();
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
                const Utf8Char& u = utf8Of[*in - 0x80];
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
        const Utf8Char& u = utf8Of[b - 0x80];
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
        const unsigned char byte = Windows1251Byte(c);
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
