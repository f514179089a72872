// The attribute count of a part's start tags, in the part's code units.
#include "xlsx/attribute_guard.h"

#include <libxml/encoding.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace quill {

namespace {

// The bytes that matter inside a tag.
constexpr std::array<bool, 256> MakeTagStops() {
    std::array<bool, 256> stops{};
    for (unsigned char c : {'"', '\'', '=', '>'}) stops[c] = true;
    return stops;
}
constexpr std::array<bool, 256> kTagStops = MakeTagStops();

std::string TooManyAttributes() {
    return "has an element with more than " + std::to_string(TAttributeGuard::kMaxAttributes) + " attributes";
}

}  // namespace

bool TAttributeGuard::Feed(std::string_view bytes) {
    if (!FRefusal.empty()) return false;
    if (FWidth == 0) {
        const size_t take = std::min<size_t>(bytes.size(), 4 - FPending.size());
        FPending.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (FPending.size() < 4) return true;
        Decide(FPending);
        if (!FRefusal.empty()) return false;
        std::string head;
        head.swap(FPending);
        if (!Feed(head)) return false;
    }
    if (FWidth == 1) return ScanBytes(bytes.data(), bytes.data() + bytes.size());
    // UTF-16 and UCS-4: whole code units, a cut one kept for the next bytes.
    while (!bytes.empty()) {
        const size_t take = std::min(bytes.size(), static_cast<size_t>(FWidth) - FPending.size());
        FPending.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (FPending.size() < static_cast<size_t>(FWidth)) break;
        uint32_t c = 0;
        for (int i = 0; i < FWidth; ++i) {
            const auto byte = static_cast<unsigned char>(FPending[FBigEndian ? i : FWidth - 1 - i]);
            c = c << 8 | byte;
        }
        FPending.clear();
        Unit(c);
        if (!FRefusal.empty()) return false;
    }
    return true;
}

void TAttributeGuard::Decide(std::string_view head) {
    unsigned char first[4];
    std::memcpy(first, head.data(), 4);
    FWidth = 1;
    switch (xmlDetectCharEncoding(first, 4)) {
    case XML_CHAR_ENCODING_UTF16LE: FWidth = 2; break;
    case XML_CHAR_ENCODING_UTF16BE: FWidth = 2, FBigEndian = true; break;
    case XML_CHAR_ENCODING_UCS4LE: FWidth = 4; break;
    case XML_CHAR_ENCODING_UCS4BE: FWidth = 4, FBigEndian = true; break;
    case XML_CHAR_ENCODING_EBCDIC:
    case XML_CHAR_ENCODING_UCS4_2143:
    case XML_CHAR_ENCODING_UCS4_3412: FRefusal = "is in an encoding that is not supported"; break;
    default: break;
    }
}

// One code unit: the whole rule. Every "=" outside quotes in a tag counts,
// unless the tag is a comment, declaration or processing instruction.
void TAttributeGuard::Unit(uint32_t c) {
    if (!FInTag) {
        if (c == '<') FInTag = FTagStart = true, FAttributes = 0;
        return;
    }
    if (FQuote) {
        if (c == FQuote) FQuote = 0;
        return;
    }
    if (FTagStart) {
        FCounting = c != '!' && c != '?';
        FTagStart = false;
    }
    if (c == '>') {
        FInTag = false;
    } else if (FCounting && (c == '"' || c == '\'')) {
        FQuote = c;
    } else if (FCounting && c == '=' && ++FAttributes > kMaxAttributes) {
        FRefusal = TooManyAttributes();
    }
}

// Bytes of an ASCII-compatible part: only the bytes that can change the
// state go to Unit, the runs between them are skipped in tight loops.
bool TAttributeGuard::ScanBytes(const char* p, const char* end) {
    while (p < end) {
        if (!FInTag) {
            p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        } else if (FQuote) {
            p = static_cast<const char*>(std::memchr(p, static_cast<int>(FQuote), static_cast<size_t>(end - p)));
        } else if (!FTagStart) {
            while (p < end && !kTagStops[static_cast<unsigned char>(*p)]) ++p;
            if (p == end) p = nullptr;
        }
        if (!p) break;
        Unit(static_cast<unsigned char>(*p++));
        if (!FRefusal.empty()) return false;
    }
    return true;
}

}  // namespace quill
