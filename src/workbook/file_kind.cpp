// Choosing the reader of a workbook file by its first bytes.
#include "workbook/file_kind.h"

#include <fstream>

namespace quill {

TWorkbookFileKind DetectWorkbookKind(std::string_view firstBytes) {
    static constexpr std::string_view kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (firstBytes.substr(0, 8) == kCompound) return TWorkbookFileKind::Compound;
    const std::string_view zip = firstBytes.substr(0, 4);
    if (zip == std::string_view("PK\x03\x04", 4) || zip == std::string_view("PK\x05\x06", 4))
        return TWorkbookFileKind::Zip;
    return TWorkbookFileKind::Other;
}

TWorkbookFileKind DetectWorkbookFileKind(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};
    in.read(head, sizeof head);
    return DetectWorkbookKind(std::string_view(head, static_cast<size_t>(in.gcount())));
}

}  // namespace quill
