// Test helpers for the record layer: BIFF records as bytes, a workbook stream
// inside a compound document, and a record loop with the CONTINUE step.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xls/biff_stream.h"
#include "xls/cfb_builder.h"
#include "xls/cfile.h"

namespace quill::test {

inline std::string Rec(int id, const std::string& data) {
    std::string r(4, '\0');
    Put16(r, 0, uint16_t(id));
    Put16(r, 2, uint16_t(data.size()));
    return r + data;
}

inline std::string U16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
inline std::string U32(uint32_t v) { return U16(uint16_t(v)) + U16(uint16_t(v >> 16)); }
// UTF-16LE bytes of ASCII or Cyrillic text given as char16_t.
inline std::string Wide(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += U16(c);
    return out;
}

// A compound document whose "Workbook" stream holds the given bytes, with one
// stream of it open for reading.
struct WorkbookStream {
    std::unique_ptr<TCFile> file;
    TCFileStream* stream = nullptr;
    explicit WorkbookStream(const std::string& bytes, const char* name = "Workbook") {
        file = TCFile::CreateFromBytes(BuildCfb({{name, false, bytes, {}}}));
        stream = dynamic_cast<TCFileStream*>(file->Root().FindItem(name));
    }
};

// The reader's record loop in small: one current record, consumed or not, and
// FetchContinue as the handlers use it.
struct RecordLoop {
    TBIFFStream biff;
    bool consumed = true;
    bool atEnd = false;
    explicit RecordLoop(TCFileStream* s) : biff(s) { biff.Reset(); }
    TBIFFRecord& Record() { return biff.BIFFRecord(); }
    bool Fetch() {
        if (atEnd) return false;
        if (!consumed) return true;
        consumed = false;
        atEnd = !biff.ReadBIFFRecord();
        return !atEnd;
    }
    bool FetchContinue() {
        consumed = true;
        return Fetch() && Record().RecNum == 0x003C;
    }
};

}  // namespace quill::test
