// A zip archive of stored (uncompressed) entries, built in memory, for the
// fuzz targets that replace one part of a small valid package.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill::fuzz {

// The CRC-32 that zip uses, taken a byte at a time through a table. Empty data gives 0, and
// "123456789" gives 0xCBF43926.
inline uint32_t Crc32(std::string_view data) {
    // Built once, on the first call; the language makes this initialisation safe across threads.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Low byte first, as zip requires; bits above the sixteenth are dropped. Through Put32, 0x04034b50
// comes out as the bytes 50 4B 03 04, which begin with "PK".
inline void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The archive of the parts (name, data), in their order.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& parts) {
    // The directory grows beside the entries because it repeats their fields but has to follow the
    // last of them.
    std::string out, directory;
    for (const auto& [name, data] : parts) {
        // Taken before the header is written, since the directory must point at the header's first
        // byte. A header is 30 bytes, so after a first entry with an 8-byte name and 10 bytes of
        // data the next offset is 48.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = Crc32(data);
        Put32(out, 0x04034b50);
        // Version 2.0, no flags, method 0 (stored), then a zero time and date.
        Put16(out, 20), Put16(out, 0), Put16(out, 0), Put16(out, 0), Put16(out, 0);
        // The compressed and the plain size are equal because nothing is compressed.
        Put32(out, crc), Put32(out, static_cast<uint32_t>(data.size())), Put32(out, static_cast<uint32_t>(data.size()));
        Put16(out, static_cast<uint32_t>(name.size())), Put16(out, 0);
        out += name;
        out += data;
        Put32(directory, 0x02014b50);
        Put16(directory, 20), Put16(directory, 20), Put16(directory, 0), Put16(directory, 0), Put16(directory, 0),
            Put16(directory, 0);
        Put32(directory, crc), Put32(directory, static_cast<uint32_t>(data.size())),
            Put32(directory, static_cast<uint32_t>(data.size()));
        Put16(directory, static_cast<uint32_t>(name.size())), Put16(directory, 0), Put16(directory, 0),
            Put16(directory, 0), Put16(directory, 0);
        Put32(directory, 0), Put32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended, or it would point past it.
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    const uint32_t count = static_cast<uint32_t>(parts.size());
    out += directory;
    Put32(out, 0x06054b50);
    // Both disk numbers are zero; the count is given twice, for this disk and for the whole
    // archive.
    Put16(out, 0), Put16(out, 0), Put16(out, count), Put16(out, count);
    Put32(out, static_cast<uint32_t>(directory.size())), Put32(out, directoryOffset), Put16(out, 0);
    return out;
}

// The smallest .xlsx package of one worksheet part, with a styles part when
// styles is given.
inline std::string OneSheetPackage(const std::string& sheet, const std::string& styles = {}) {
    const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml", "<Types/>"},
        {"_rels/.rels", "<Relationships><Relationship Id=\"r1\" Type=\"" + relationships +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"r1\" xmlns:r=\"" +
                                relationships + "\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"r1\" Type=\"" + relationships +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
             (styles.empty() ? "" : "<Relationship Id=\"r2\" Type=\"" + relationships +
                                        "/styles\" Target=\"styles.xml\"/>") +
             "</Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    // The relationship r2 above depends on the same test, so the styles part and the link to it
    // appear together or not at all.
    if (!styles.empty()) parts.emplace_back("xl/styles.xml", styles);
    return StoredZip(parts);
}

}  // namespace quill::fuzz
