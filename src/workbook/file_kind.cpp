// Choosing the reader of a workbook file by its first bytes.
#include "workbook/file_kind.h"

#include <fstream>

namespace quill {

TWorkbookFileKind DetectWorkbookKind(std::string_view firstBytes) {
    static constexpr std::string_view kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (firstBytes.substr(0, 8) == kCompound) return TWorkbookFileKind::Compound;
    const std::string_view zip = firstBytes.substr(0, 4);
    if (zip == std::string_view("PK\x03\x04", 4)) {
        // Local header: name length at 26, extra length at 28, name at 30.
        static constexpr std::string_view kMimetype = "mimetype";
        static constexpr std::string_view kSpreadsheet = "application/vnd.oasis.opendocument.spreadsheet";
        const auto u16 = [&](size_t at) {
            return firstBytes.size() < at + 2 ? 0u
                                              : unsigned(static_cast<unsigned char>(firstBytes[at])) |
                                                    unsigned(static_cast<unsigned char>(firstBytes[at + 1])) << 8;
        };
        const size_t dataAt = 30 + u16(26) + u16(28);
        if (u16(26) == kMimetype.size() && firstBytes.substr(30, kMimetype.size()) == kMimetype &&
            u16(8) == 0 /* stored */ && firstBytes.size() >= dataAt &&
            firstBytes.substr(dataAt, kSpreadsheet.size()) == kSpreadsheet)
            return TWorkbookFileKind::OpenDocument;
        return TWorkbookFileKind::Zip;
    }
    if (zip == std::string_view("PK\x05\x06", 4)) return TWorkbookFileKind::Zip;
    return TWorkbookFileKind::Other;
}

TWorkbookFileKind DetectWorkbookFileKind(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[kWorkbookKindProbeBytes] = {};
    in.read(head, sizeof head);
    return DetectWorkbookKind(std::string_view(head, static_cast<size_t>(in.gcount())));
}

}  // namespace quill
