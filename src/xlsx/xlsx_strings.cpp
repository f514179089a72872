// Shared strings and inline strings: rich runs flattened, phonetic runs
// dropped, _xHHHH_ escapes decoded.
#include <cstring>

#include "common/text.h"
#include "xlsx/sax_part_parser.h"
#include "xlsx/xlsx_parts.h"

namespace quill {

namespace {

// Turns the shared strings part into one text pool plus a list of offsets. The SAX handler gathers
// one item at a time, and at the item's end decodes its escapes, appends it to the pool and
// records the new end, so string i lies between starts i and i + 1. DecodeXString rewrites its
// argument in place and serves the styles reader's format codes too.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of "_xHHHH_" at text[i], or -1.
int EscapeAt(const std::string& text, size_t i) {
    // The length test comes first because the later ones read up to text[i + 6].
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
        // Decoded output is not scanned again: in "_x005F_x0041_" the first escape gives "_" and
        // the rest is copied, leaving the literal "_x0041_".
        i += 7;
        char32_t cp = static_cast<char32_t>(unit);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = EscapeAt(text, i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // A surrogate pair makes one character: D83D and DE00 give 0x10000 + 0xF400 +
                // 0x200 = 0x1F600.
                cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
                i += 7;
            } else {
                // The second escape, if there is one, is not consumed here; the next round decodes
                // it by itself.
                cp = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    text.swap(out);
}

namespace {

// The string items of the part as events: each <si>, wherever it stands,
// read as the text of each <t>, directly or in a rich run <r>; any other
// element (rPh, phoneticPr, rPr) passed over whole.
class TSharedStringsHandler : public TSaxHandler {
public:
    TSharedStringsHandler(std::string& pool, std::vector<uint64_t>& starts) : FPool(pool), FStarts(starts) {}

    void OnStart(std::string_view name, int depth, const TSaxAttribute*) override {
        if (FItemDepth < 0) {
            if (name != "si") return;
            FItemDepth = depth;
            FText.clear();
        } else if (FTextDepth < 0 && FSkipDepth < 0) {
            // An <r> sets no depth, so the <t> inside it is still seen as a start.
            if (name == "t")
                FTextDepth = depth;
            else if (name != "r")
                FSkipDepth = depth;  // rPh, phoneticPr, rPr
        }
    }
    void OnEnd(std::string_view, int depth) override {
        if (FItemDepth < 0) return;
        if (depth == FTextDepth) {
            FTextDepth = -1;
        } else if (depth == FSkipDepth) {
            FSkipDepth = -1;
        } else if (depth == FItemDepth) {
            DecodeXString(FText);
            FPool += FText;
            // An empty item repeats the previous offset, which keeps later string indexes in step.
            FStarts.push_back(FPool.size());
            FItemDepth = -1;
        }
    }
    void OnText(std::string_view text) override {
        if (FTextDepth >= 0 && FSkipDepth < 0) FText.append(text);
    }
    void Restart() override {
        FPool.clear();
        // The leading 0 is the start of the first string, so the list holds one entry more than
        // there are strings.
        FStarts.assign(1, 0);
        FItemDepth = FTextDepth = FSkipDepth = -1;
    }

private:
    std::string& FPool;
    std::vector<uint64_t>& FStarts;
    std::string FText;
    int FItemDepth = -1, FTextDepth = -1, FSkipDepth = -1;
};

}  // namespace

void TSharedStrings::Read(const TZipPackage& package, const std::string& part) {
    TSaxPartParser parser(package, part, kMaxSharedStringsBytes);
    TSharedStringsHandler handler(FPool, FStarts);
    handler.Restart();
    parser.Parse(handler);
    FPool.shrink_to_fit();
    FStarts.shrink_to_fit();
}

}  // namespace quill
