// Shared strings and inline strings: rich runs flattened, phonetic runs
// dropped, _xHHHH_ escapes decoded.
#include <cstring>

#include "common/text.h"
#include "xlsx/xlsx_parts.h"

namespace quill {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of "_xHHHH_" at text[i], or -1.
int EscapeAt(const std::string& text, size_t i) {
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return -1;
    int unit = 0;
    for (size_t k = 2; k < 6; ++k) {
        const int d = HexDigit(text[i + k]);
        if (d < 0) return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

}  // namespace

void DecodeXString(std::string& text) {
    if (text.find("_x") == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        int unit = EscapeAt(text, i);
        if (unit < 0) {
            out += text[i++];
            continue;
        }
        i += 7;
        char32_t cp = static_cast<char32_t>(unit);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = EscapeAt(text, i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
                i += 7;
            } else {
                cp = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    text.swap(out);
}

void ReadStringItem(TXmlPartReader& reader, std::string& out) {
    if (reader.IsEmptyElement()) return;
    const xmlChar* kT = reader.Intern("t");
    const xmlChar* kR = reader.Intern("r");
    const int depth = reader.Depth();
    while (reader.Read()) {
        if (reader.IsEnd() && reader.Depth() == depth) return;
        if (!reader.IsStart()) continue;
        if (reader.Name() == kT)
            reader.ReadElementText(out);
        else if (reader.Name() != kR)
            reader.SkipElement();  // rPh, phoneticPr, rPr
    }
    reader.Fail("ends inside a string item");
}

void TSharedStrings::Read(const TZipPackage& package, const std::string& part) {
    auto stream = package.OpenPart(part, kMaxSharedStringsBytes);
    TXmlPartReader reader(*stream);
    const xmlChar* kSi = reader.Intern("si");
    FStarts.assign(1, 0);
    std::string text;
    while (reader.Read()) {
        if (!reader.IsStart() || reader.Name() != kSi) continue;
        text.clear();
        ReadStringItem(reader, text);
        DecodeXString(text);
        FPool += text;
        FStarts.push_back(FPool.size());
    }
    FPool.shrink_to_fit();
    FStarts.shrink_to_fit();
}

}  // namespace quill
