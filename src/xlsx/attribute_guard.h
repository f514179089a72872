// A count of the attributes of every start tag in a package part's raw
// bytes, as they are read. libxml2 compares each attribute of a tag with
// every earlier one, so one tag with a few hundred thousand attributes (a
// file of a few hundred kilobytes) keeps the parser busy for minutes: a part
// with a tag of more than kMaxAttributes is refused before any parser sees
// it. Spreadsheet writers put a dozen at most on an element.
//
// Every "=" outside quotes in a tag that is not a comment, declaration or
// processing instruction counts; the bytes are read in the code units of the
// encoding libxml2 will detect from the first four (UTF-16 and UCS-4 too),
// and EBCDIC, whose markup cannot be found this way, is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

class TAttributeGuard {
public:
    static constexpr size_t kMaxAttributes = 256;

    // The next bytes of the part. False, from then on, once they break the
    // limit; Refusal() says how.
    bool Feed(std::string_view bytes);
    const std::string& Refusal() const { return FRefusal; }

private:
    void Decide(std::string_view head);
    void Unit(uint32_t c);
    bool ScanBytes(const char* p, const char* end);

    int FWidth = 0;  // bytes per code unit; 0 until the first four bytes came
    bool FBigEndian = false;
    std::string FPending;  // the first bytes, or a code unit cut by a chunk
    std::string FRefusal;
    bool FInTag = false;
    bool FTagStart = false;
    bool FCounting = false;
    uint32_t FQuote = 0;
    size_t FAttributes = 0;
};

}  // namespace quill
