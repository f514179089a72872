// Test helper: writes small compound files in memory (version 3 or 4), so the
// tests can take a sound document and break exactly one thing in it.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace quill::test {

// Lays out a tree of named items as a compound document in one string: a header block followed by
// equal-sized sectors. BuildCfb flattens the tree into directory entries, packs small streams into
// the mini stream, works out how many FAT sectors are needed, and then hands out sector ids in the
// order sectors are appended. Directory, FAT and header are written last, because they need the
// ids. A CfbLayout, if asked for, tells a test where things landed, so that Put16 and Put32 can
// damage a single field and Get32 can follow a chain.
struct CfbEntry {
    std::string name;  // ASCII
    bool storage = false;
    std::string data;                // streams only
    std::vector<CfbEntry> children;  // storages only
};

// Where the builder put things, for the tests that break them.
struct CfbLayout {
    uint32_t sectorSize = 512;
    std::vector<uint32_t> fatSectors;
    uint32_t firstDirSector = 0;
    // Keyed by bare name, without a path. Streams below 4096 bytes have no entry here, so at()
    // throws for them.
    std::map<std::string, uint32_t> streamStart;  // big streams: first sector
    std::map<std::string, uint32_t> entryIndex;   // directory entry of each item
    // The header takes up one sector-sized block before sector 0, hence the + 1: with 512-byte
    // sectors, sector 3 starts at byte 2048.
    uint64_t SectorOffset(uint32_t id) const { return (uint64_t(id) + 1) * sectorSize; }
    // Relies on the directory sectors lying next to each other, as addChain places them. With
    // 512-byte sectors a sector holds 4 entries, so entry 5 is at byte 128 of the second directory
    // sector.
    uint64_t EntryOffset(const std::string& name) const {
        uint32_t perSector = sectorSize / 128;
        uint32_t idx = entryIndex.at(name);
        return SectorOffset(firstDirSector + idx / perSector) + (idx % perSector) * 128;
    }
    // Finds the FAT slot that holds the successor of the given sector. With 512-byte sectors,
    // sector 300 is slot 44 of the third FAT sector, 176 bytes in.
    uint64_t FatEntryOffset(uint32_t sector) const {
        uint32_t per = sectorSize / 4;
        return SectorOffset(fatSectors.at(sector / per)) + (sector % per) * 4;
    }
};

// Overwrites in place, low byte first, and never grows the string: both bytes must already exist.
inline void Put16(std::string& b, uint64_t at, uint16_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
inline void Put32(std::string& b, uint64_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
inline uint32_t Get32(const std::string& b, uint64_t at) {
    uint32_t v = 0;
    // The cast to uint8_t keeps a byte such as 0xFE from being sign-extended over the higher bytes
    // where char is signed.
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

// Builds a document whose root holds the given items. Streams of 4096 bytes or
// more go to the FAT, smaller ones to the mini stream. Siblings are chained
// through their right links.
inline std::string BuildCfb(const std::vector<CfbEntry>& items, int version = 3, CfbLayout* layoutOut = nullptr) {
    const uint32_t ss = version == 4 ? 4096 : 512;
    // End of a chain, unused sector or absent directory link, and the mark of the FAT's own
    // sectors.
    const uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFat = 0xFFFFFFFD;
    CfbLayout layout;
    layout.sectorSize = ss;

    // Flatten the tree: entry 0 is the root.
    struct Flat {
        // Borrowed from items or rootEntry, which both outlive flat.
        const CfbEntry* e;
        uint32_t left = kFree, right = kFree, child = kFree;
        uint32_t start = kEnd;
        uint64_t size = 0;
    };
    std::vector<Flat> flat;
    CfbEntry rootEntry{"Root Entry", true, "", items};
    flat.push_back({&rootEntry});
    // Parents are kept as indices, not pointers, since flat may move its elements when it grows.
    std::vector<std::pair<size_t, const std::vector<CfbEntry>*>> work{{0, &items}};
    while (!work.empty()) {
        auto [parent, kids] = work.back();
        work.pop_back();
        uint32_t prev = kFree;
        for (size_t i = 0; i < kids->size(); ++i) {
            uint32_t idx = uint32_t(flat.size());
            flat.push_back({&(*kids)[i]});
            layout.entryIndex[(*kids)[i].name] = idx;
            if (i == 0)
                flat[parent].child = idx;
            else
                flat[prev].right = idx;
            prev = idx;
            if ((*kids)[i].storage) work.push_back({idx, &(*kids)[i].children});
        }
    }

    // Mini stream content and mini FAT.
    std::string mini;
    std::vector<uint32_t> miniFat;
    for (auto& f : flat) {
        // An empty stream keeps start kEnd and size 0 and takes no mini sector.
        if (f.e->storage || f.e->data.empty() || f.e->data.size() >= 4096) continue;
        uint32_t first = uint32_t(mini.size() / 64);
        uint32_t n = uint32_t((f.e->data.size() + 63) / 64);
        // A 300-byte stream takes 5 mini sectors: four entries point to the next one and the fifth
        // holds kEnd.
        for (uint32_t k = 0; k < n; ++k) miniFat.push_back(k + 1 < n ? first + k + 1 : kEnd);
        std::string padded = f.e->data;
        padded.resize(size_t(n) * 64, '\0');
        mini += padded;
        f.start = first;
        f.size = f.e->data.size();
    }

    auto sectorsFor = [&](uint64_t bytes) { return uint32_t((bytes + ss - 1) / ss); };
    uint32_t dirSectors = sectorsFor(uint64_t(flat.size()) * 128);
    uint32_t miniFatSectors = sectorsFor(uint64_t(miniFat.size()) * 4);
    uint32_t miniSectors = sectorsFor(mini.size());
    uint32_t bigSectors = 0;
    for (auto& f : flat)
        if (!f.e->storage && f.e->data.size() >= 4096) bigSectors += sectorsFor(f.e->data.size());
    uint32_t other = dirSectors + miniFatSectors + miniSectors + bigSectors;
    // FAT and DIFAT sectors need FAT entries themselves, so the count grows until it covers them
    // too. With 512-byte sectors and 128 other sectors, one FAT sector (128 entries) is too small
    // for 129, so two are used.
    uint32_t fatSectors = 1, difatSectors = 0;
    // The header lists 109 FAT sectors; each DIFAT sector lists ss / 4 - 1 more and keeps its last
    // slot for the link. 130 FAT sectors at 512 bytes give (21 + 126) / 127 = 1.
    auto difatFor = [&](uint32_t f) { return f <= 109 ? 0u : (f - 109 + ss / 4 - 2) / (ss / 4 - 1); };
    while (fatSectors * (ss / 4) < fatSectors + difatFor(fatSectors) + other) ++fatSectors;
    difatSectors = difatFor(fatSectors);

    std::vector<uint32_t> fat(size_t(fatSectors) * (ss / 4), kFree);
    std::vector<std::string> sectors;
    // Appends the bytes as consecutive linked sectors, the last one padded with zeros, and returns
    // the first id. An id is the index in sectors, so the order of these calls fixes the file's
    // layout. It doesn't enlarge fat, which must already cover all sectors.
    auto addChain = [&](const std::string& bytes) -> uint32_t {
        uint32_t n = sectorsFor(bytes.size());
        if (n == 0) return kEnd;
        uint32_t first = uint32_t(sectors.size());
        for (uint32_t k = 0; k < n; ++k) {
            std::string s = bytes.substr(size_t(k) * ss, ss);
            s.resize(ss, '\0');
            sectors.push_back(s);
            fat[first + k] = k + 1 < n ? first + k + 1 : kEnd;
        }
        return first;
    };
    for (uint32_t k = 0; k < fatSectors; ++k) {
        layout.fatSectors.push_back(uint32_t(sectors.size()));
        fat[sectors.size()] = kFat;
        sectors.push_back(std::string(ss, '\0'));
    }
    std::vector<uint32_t> difatIds;
    for (uint32_t k = 0; k < difatSectors; ++k) {
        difatIds.push_back(uint32_t(sectors.size()));
        fat[sectors.size()] = 0xFFFFFFFC;
        sectors.push_back(std::string(ss, '\0'));
    }
    // Directory sectors are laid out now and filled once the starts are known.
    layout.firstDirSector = uint32_t(sectors.size());
    std::string dirPlaceholder(size_t(dirSectors) * ss, '\0');
    addChain(dirPlaceholder);
    std::string miniFatBytes;
    for (uint32_t v : miniFat) {
        miniFatBytes.append(4, '\0');
        Put32(miniFatBytes, miniFatBytes.size() - 4, v);
    }
    uint32_t firstMiniFat = addChain(miniFatBytes);
    // The root entry has no data of its own; its start and size describe the mini stream.
    flat[0].start = addChain(mini);
    flat[0].size = mini.size();
    for (auto& f : flat) {
        if (f.e->storage || f.e->data.size() < 4096) continue;
        f.start = addChain(f.e->data);
        f.size = f.e->data.size();
        layout.streamStart[f.e->name] = f.start;
    }

    // Directory entries.
    std::string dir(size_t(dirSectors) * ss, '\0');
    for (size_t i = 0; i < flat.size(); ++i) {
        uint64_t at = i * 128;
        const std::string& name = flat[i].e->name;
        for (size_t k = 0; k < name.size() && k < 31; ++k) Put16(dir, at + 2 * k, uint8_t(name[k]));
        // The length is in bytes and counts the terminator: "Workbook" gives (8 + 1) * 2 = 18.
        Put16(dir, at + 64, uint16_t((std::min<size_t>(name.size(), 31) + 1) * 2));
        dir[at + 66] = char(i == 0 ? 5 : flat[i].e->storage ? 1 : 2);
        dir[at + 67] = 1;  // black
        Put32(dir, at + 68, flat[i].left);
        Put32(dir, at + 72, flat[i].right);
        Put32(dir, at + 76, flat[i].child);
        Put32(dir, at + 116, flat[i].start);
        Put32(dir, at + 120, uint32_t(flat[i].size));
    }
    // Unused slots need explicit kFree links, because a zero would refer to entry 0, the root.
    for (size_t i = flat.size(); i < dir.size() / 128; ++i) {
        Put32(dir, i * 128 + 68, kFree);
        Put32(dir, i * 128 + 72, kFree);
        Put32(dir, i * 128 + 76, kFree);
    }
    for (uint32_t k = 0; k < dirSectors; ++k) sectors[layout.firstDirSector + k] = dir.substr(size_t(k) * ss, ss);

    // FAT sectors.
    for (uint32_t k = 0; k < fatSectors; ++k) {
        std::string s(ss, '\0');
        for (uint32_t i = 0; i < ss / 4; ++i) Put32(s, i * 4, fat[size_t(k) * (ss / 4) + i]);
        sectors[layout.fatSectors[k]] = s;
    }

    // DIFAT sectors: FAT sector ids beyond the header's 109, then the next DIFAT sector.
    for (uint32_t k = 0; k < difatSectors; ++k) {
        std::string s(ss, '\0');
        uint32_t per = ss / 4 - 1;
        for (uint32_t i = 0; i < per; ++i) {
            // The first DIFAT sector continues at FAT sector 109, the second, with 512-byte
            // sectors, at 236.
            size_t f = 109 + size_t(k) * per + i;
            Put32(s, i * 4, f < fatSectors ? layout.fatSectors[f] : kFree);
        }
        Put32(s, per * 4, k + 1 < difatSectors ? difatIds[k + 1] : kEnd);
        sectors[difatIds[k]] = s;
    }

    std::string header(ss, '\0');
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), sig, 8);
    Put16(header, 0x18, 0x3E);
    Put16(header, 0x1A, uint16_t(version));
    Put16(header, 0x1C, 0xFFFE);
    // Sector sizes are stored as powers of two: 9 means 512, 12 means 4096, and the 6 below means
    // mini sectors of 64 bytes.
    Put16(header, 0x1E, version == 4 ? 12 : 9);
    Put16(header, 0x20, 6);
    if (version == 4) Put32(header, 0x28, dirSectors);
    Put32(header, 0x2C, fatSectors);
    Put32(header, 0x30, layout.firstDirSector);
    // Must equal the limit that divided the streams above, or a reader would look for them in the
    // wrong chain.
    Put32(header, 0x38, 4096);
    Put32(header, 0x3C, miniFat.empty() ? kEnd : firstMiniFat);
    Put32(header, 0x40, miniFatSectors);
    Put32(header, 0x44, difatSectors ? difatIds[0] : kEnd);
    Put32(header, 0x48, difatSectors);
    for (uint32_t i = 0; i < 109; ++i) Put32(header, 0x4C + 4 * i, i < fatSectors ? layout.fatSectors[i] : kFree);

    std::string out = header;
    for (auto& s : sectors) out += s;
    if (layoutOut) *layoutOut = layout;
    return out;
}

// A stream's content with recognisable bytes: byte i is (i * 7 + seed) mod 251.
inline std::string Pattern(size_t n, int seed = 0) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + size_t(seed)) % 251);
    return s;
}

}  // namespace quill::test
