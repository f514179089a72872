// Our reader of the compound file format: header, FAT chains, directory tree, streams.
#include "xls/cfile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/platform.h"
#include "common/text.h"

namespace quill {

// The document's bytes, shared by every stream of the tree: held in memory
// (a document from a stream or from bytes) or read from its file as the
// streams need them, so that a big workbook is not held twice, as the file
// and as the cells read from it. Its size is fixed when it is opened.
class TCFileImage {
public:
    explicit TCFileImage(std::vector<uint8_t> bytes) : FBytes(std::move(bytes)), FSize(FBytes.size()) {}
    explicit TCFileImage(std::unique_ptr<platform::ReadOnlyFile> file) : FFile(std::move(file)), FSize(FFile->Size()) {}

    uint64_t Size() const { return FSize; }
    // Copies n bytes at off; those past the end read as zeros. A file that
    // can no longer be read as it was opened (cut short, a read error) ends
    // in ECFileError ECFILE_OPEN_STREAM rather than in data that is not its own.
    void ReadAt(uint64_t off, uint8_t* out, size_t n) const {
        const uint64_t avail = off < FSize ? std::min<uint64_t>(n, FSize - off) : 0;
        if (avail && !FFile) std::memcpy(out, FBytes.data() + off, avail);
        if (avail && FFile && !FFile->ReadAt(off, out, static_cast<size_t>(avail)))
            throw ECFileError(ECFILE_OPEN_STREAM);
        if (avail < n) std::memset(out + avail, 0, n - avail);
    }

private:
    std::vector<uint8_t> FBytes;
    std::unique_ptr<platform::ReadOnlyFile> FFile;
    uint64_t FSize = 0;
};

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint64_t kMiniStreamCutoff = 4096;
constexpr uint32_t kDirEntrySize = 128;
constexpr uint32_t kHeaderDifatEntries = 109;

enum EntryType : uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRoot = 5 };

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const uint8_t* p) { return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }

// A fault in the document's structure; turned into the ECFileError code of the
// level where it was found.
struct Fault {};

struct DirEntry {
    std::string name;
    uint8_t type = kUnused;
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    uint32_t start = 0;
    uint64_t size = 0;
};

}  // namespace

// Parses the structure of one document and builds its tree.
class TCFileParser {
public:
    explicit TCFileParser(std::shared_ptr<const TCFileImage> image) : FImage(std::move(image)) {}

    std::unique_ptr<TCFileStorage> Build(TCFileErrorCode docError);

private:
    void ReadHeader();
    void ReadFat();
    void ReadDirectory();
    void ReadMiniStream();
    // Sector ids of a chain from start, claiming each in FUsed; stops after
    // maxCount sectors. A sector outside the file, a cycle or a sector claimed
    // before is a fault.
    std::vector<uint32_t> Chain(uint32_t start, uint64_t maxCount);
    std::vector<uint32_t> MiniChain(uint32_t start, uint64_t count);
    // Children of a storage entry in tree order; a bad index or a loop is a fault.
    std::vector<uint32_t> Children(uint32_t storageEntry);
    std::unique_ptr<TCFileStream> MakeStream(const DirEntry& e);
    void Fill(TCFileStorage& storage, uint32_t entry, TCFileErrorCode error, int depth);

    uint64_t SectorOffset(uint32_t id) const { return (static_cast<uint64_t>(id) + 1) * FSectorSize; }
    // Copies one sector; the part of a last sector that lies past the end of the file reads as zero.
    void ReadSector(uint32_t id, std::vector<uint8_t>& out) const;

    std::shared_ptr<const TCFileImage> FImage;
    uint8_t FHeader[512] = {};  // the first 512 bytes of the file
    uint32_t FSectorSize = 512;
    uint32_t FVersion = 3;
    uint32_t FSectorCount = 0;  // sectors that begin inside the file
    uint32_t FFatSectors = 0, FFirstDir = 0, FFirstMiniFat = 0, FMiniFatSectors = 0;
    uint32_t FFirstDifat = 0, FDifatSectors = 0;
    std::vector<uint32_t> FFat;
    std::vector<uint32_t> FMiniFat;
    std::vector<bool> FUsed;      // per sector: claimed by a chain
    std::vector<bool> FMiniUsed;  // per mini sector
    std::vector<DirEntry> FEntries;
    std::vector<bool> FVisited;            // per directory entry: reached in the tree
    std::vector<uint64_t> FMiniContainer;  // file offset of each sector of the mini stream
};

void TCFileParser::ReadSector(uint32_t id, std::vector<uint8_t>& out) const {
    out.assign(FSectorSize, 0);
    uint64_t off = SectorOffset(id);
    if (off >= FImage->Size()) throw Fault{};
    FImage->ReadAt(off, out.data(), FSectorSize);
}

void TCFileParser::ReadHeader() {
    if (FImage->Size() < 512) throw Fault{};
    FImage->ReadAt(0, FHeader, sizeof FHeader);
    if (std::memcmp(FHeader, kSignature, 8) != 0) throw Fault{};
    const uint8_t* h = FHeader;
    FVersion = Le16(h + 0x1A);
    if (Le16(h + 0x1C) != 0xFFFE) throw Fault{};  // little-endian byte order only
    uint16_t sectorShift = Le16(h + 0x1E);
    if (FVersion == 3 && sectorShift == 9) {
        FSectorSize = 512;
    } else if (FVersion == 4 && sectorShift == 12) {
        FSectorSize = 4096;
    } else {
        throw Fault{};
    }
    if (Le16(h + 0x20) != 6) throw Fault{};  // 64-byte mini sectors
    FFatSectors = Le32(h + 0x2C);
    FFirstDir = Le32(h + 0x30);
    FFirstMiniFat = Le32(h + 0x3C);
    FMiniFatSectors = Le32(h + 0x40);
    FFirstDifat = Le32(h + 0x44);
    FDifatSectors = Le32(h + 0x48);

    uint64_t body = FImage->Size() > FSectorSize ? FImage->Size() - FSectorSize : 0;
    uint64_t count = (body + FSectorSize - 1) / FSectorSize;
    FSectorCount = static_cast<uint32_t>(std::min<uint64_t>(count, kMaxRegSect));
    FUsed.assign(FSectorCount, false);
}

void TCFileParser::ReadFat() {
    // Each FAT sector must be a distinct sector of the file, so their number
    // cannot exceed the sectors the file has.
    if (FFatSectors == 0 || FFatSectors > FSectorCount) throw Fault{};
    std::vector<uint32_t> fatIds;
    fatIds.reserve(FFatSectors);
    const uint8_t* h = FHeader;
    for (uint32_t i = 0; i < kHeaderDifatEntries && fatIds.size() < FFatSectors; ++i)
        fatIds.push_back(Le32(h + 0x4C + 4 * i));

    // The DIFAT continues in a chain of its own sectors, each ending with the next one's id.
    uint32_t next = FFirstDifat;
    uint32_t perSector = FSectorSize / 4 - 1;
    std::vector<uint8_t> sector;
    for (uint32_t n = 0; fatIds.size() < FFatSectors; ++n) {
        if (n >= FDifatSectors || next >= FSectorCount || FUsed[next]) throw Fault{};
        FUsed[next] = true;
        ReadSector(next, sector);
        for (uint32_t i = 0; i < perSector && fatIds.size() < FFatSectors; ++i)
            fatIds.push_back(Le32(sector.data() + 4 * i));
        next = Le32(sector.data() + 4 * perSector);
    }

    for (uint32_t id : fatIds) {
        if (id >= FSectorCount || FUsed[id]) throw Fault{};
        FUsed[id] = true;
    }
    // FAT sectors that follow each other in the file (the common case) are
    // read at once; the part of a last sector past the end reads as zero.
    const uint32_t perFatSector = FSectorSize / 4;
    std::vector<uint8_t> bytes(static_cast<size_t>(FFatSectors) * FSectorSize);
    for (size_t at = 0; at < fatIds.size();) {
        size_t run = 1;
        while (at + run < fatIds.size() && fatIds[at + run] == fatIds[at] + run) ++run;
        FImage->ReadAt(SectorOffset(fatIds[at]), bytes.data() + at * FSectorSize, run * FSectorSize);
        at += run;
    }
    FFat.resize(static_cast<size_t>(FFatSectors) * perFatSector);
    for (size_t i = 0; i < FFat.size(); ++i) FFat[i] = Le32(bytes.data() + 4 * i);
}

std::vector<uint32_t> TCFileParser::Chain(uint32_t start, uint64_t maxCount) {
    std::vector<uint32_t> ids;
    uint32_t id = start;
    while (ids.size() < maxCount && id != kEndOfChain) {
        if (id >= FSectorCount || id >= FFat.size() || FUsed[id]) throw Fault{};
        FUsed[id] = true;
        ids.push_back(id);
        id = FFat[id];
    }
    return ids;
}

void TCFileParser::ReadDirectory() {
    std::vector<uint32_t> ids = Chain(FFirstDir, UINT64_MAX);
    if (ids.empty()) throw Fault{};
    std::vector<uint8_t> sector;
    uint32_t perSector = FSectorSize / kDirEntrySize;
    FEntries.reserve(ids.size() * perSector);
    for (uint32_t id : ids) {
        ReadSector(id, sector);
        for (uint32_t i = 0; i < perSector; ++i) {
            const uint8_t* p = sector.data() + i * kDirEntrySize;
            DirEntry e;
            uint16_t nameBytes = std::min<uint16_t>(Le16(p + 64), 64);
            std::u16string name;
            for (uint16_t k = 0; k + 1 < nameBytes; k += 2) {
                char16_t c = Le16(p + k);
                if (c == 0) break;
                name.push_back(c);
            }
            e.name = Utf16ToUtf8(name);
            e.type = p[66];
            e.left = Le32(p + 68);
            e.right = Le32(p + 72);
            e.child = Le32(p + 76);
            e.start = Le32(p + 116);
            // Version 3 files keep only 32 bits of size; the high part may hold rubbish.
            e.size = FVersion == 3 ? Le32(p + 120) : Le64(p + 120);
            FEntries.push_back(std::move(e));
        }
    }
    FVisited.assign(FEntries.size(), false);
    if (FEntries[0].type != kRoot) throw Fault{};
    FVisited[0] = true;
}

void TCFileParser::ReadMiniStream() {
    const DirEntry& root = FEntries[0];
    if (root.size == 0) return;
    uint64_t needed = (root.size + FSectorSize - 1) / FSectorSize;
    if (needed > FSectorCount) throw Fault{};
    std::vector<uint32_t> ids = Chain(root.start, needed);
    if (ids.size() < needed) throw Fault{};
    for (uint32_t id : ids) FMiniContainer.push_back(SectorOffset(id));

    std::vector<uint32_t> fatIds = Chain(FFirstMiniFat, FMiniFatSectors);
    std::vector<uint8_t> sector;
    for (uint32_t id : fatIds) {
        ReadSector(id, sector);
        for (uint32_t i = 0; i < FSectorSize / 4; ++i) FMiniFat.push_back(Le32(sector.data() + 4 * i));
    }
    uint64_t miniSectors = root.size / kMiniSectorSize;
    FMiniUsed.assign(static_cast<size_t>(std::min<uint64_t>(miniSectors, FMiniFat.size())), false);
}

std::vector<uint32_t> TCFileParser::MiniChain(uint32_t start, uint64_t count) {
    std::vector<uint32_t> ids;
    uint32_t id = start;
    while (ids.size() < count) {
        if (id >= FMiniUsed.size() || FMiniUsed[id]) throw Fault{};
        FMiniUsed[id] = true;
        ids.push_back(id);
        id = FMiniFat[id];
    }
    return ids;
}

std::unique_ptr<TCFileStream> TCFileParser::MakeStream(const DirEntry& e) {
    std::vector<uint64_t> offsets;
    uint32_t unit;
    if (e.size < kMiniStreamCutoff) {
        unit = kMiniSectorSize;
        uint64_t count = (e.size + unit - 1) / unit;
        if (count > FMiniUsed.size()) throw Fault{};
        for (uint32_t id : MiniChain(e.start, count)) {
            uint64_t inContainer = static_cast<uint64_t>(id) * kMiniSectorSize;
            offsets.push_back(FMiniContainer[inContainer / FSectorSize] + inContainer % FSectorSize);
        }
    } else {
        unit = FSectorSize;
        uint64_t count = (e.size + unit - 1) / unit;
        if (count > FSectorCount) throw Fault{};
        std::vector<uint32_t> ids = Chain(e.start, count);
        if (ids.size() < count) throw Fault{};
        for (uint32_t id : ids) offsets.push_back(SectorOffset(id));
    }
    return std::unique_ptr<TCFileStream>(new TCFileStream(e.name, FImage, std::move(offsets), unit, e.size));
}

std::vector<uint32_t> TCFileParser::Children(uint32_t storageEntry) {
    // In-order walk of the siblings' tree, without recursion.
    std::vector<uint32_t> order, stack;
    uint32_t id = FEntries[storageEntry].child;
    while (id != kNoStream || !stack.empty()) {
        while (id != kNoStream) {
            if (id >= FEntries.size() || FVisited[id]) throw Fault{};
            FVisited[id] = true;
            stack.push_back(id);
            id = FEntries[id].left;
        }
        id = stack.back();
        stack.pop_back();
        order.push_back(id);
        id = FEntries[id].right;
    }
    return order;
}

void TCFileParser::Fill(TCFileStorage& storage, uint32_t entry, TCFileErrorCode error, int depth) {
    // Each entry is reached once at most, so nesting is bounded by the entry
    // count; a sane limit keeps the stack small on hostile input.
    constexpr int kMaxDepth = 64;
    std::vector<uint32_t> children;
    try {
        if (depth > kMaxDepth) throw Fault{};
        children = Children(entry);
    } catch (const Fault&) {
        throw ECFileError(error);
    }
    for (uint32_t id : children) {
        const DirEntry& e = FEntries[id];
        if (e.type == kStorage) {
            auto child = std::make_unique<TCFileStorage>(e.name);
            TCFileStorage& ref = *child;
            storage.FItems.push_back(std::move(child));
            Fill(ref, id, ECFILE_OPEN_STORAGE, depth + 1);
        } else if (e.type == kStream) {
            try {
                storage.FItems.push_back(MakeStream(e));
            } catch (const Fault&) {
                throw ECFileError(ECFILE_OPEN_STREAM);
            }
        }
    }
}

std::unique_ptr<TCFileStorage> TCFileParser::Build(TCFileErrorCode docError) {
    try {
        ReadHeader();
        ReadFat();
        ReadDirectory();
        ReadMiniStream();
    } catch (const Fault&) {
        ECFileError error(docError);
        // Not a compound file at all: some other format given to this reader.
        uint8_t start[8] = {};
        if (FImage->Size() >= 8) FImage->ReadAt(0, start, sizeof start);
        if (FImage->Size() < 8 || std::memcmp(start, kSignature, 8) != 0) error.SetFault(TFileFault::ForeignFormat);
        throw error;
    }
    auto root = std::make_unique<TCFileStorage>("Root Entry");
    Fill(*root, 0, docError, 0);
    return root;
}

TCFileItem* TCFileStorage::FindItem(std::string_view aName) const {
    std::string wanted = UpperCase(aName);
    for (const auto& item : FItems)
        if (UpperCase(item->Name()) == wanted) return item.get();
    return nullptr;
}

TCFileStream::TCFileStream(std::string name, std::shared_ptr<const TCFileImage> image,
                           std::vector<uint64_t> unitOffsets, uint32_t unitSize, uint64_t size)
    : TCFileItem(std::move(name)),
      FImage(std::move(image)),
      FUnitOffsets(std::move(unitOffsets)),
      FUnitSize(unitSize),
      FSize(size) {}

std::unique_ptr<TCFileStream> TCFileStream::Twin() const {
    return std::unique_ptr<TCFileStream>(new TCFileStream(Name(), FImage, FUnitOffsets, FUnitSize, FSize));
}

int TCFileStream::Read(void* buffer, int count) {
    if (count <= 0 || FPosition >= FSize) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(count), FSize - FPosition);
    uint64_t done = 0;
    while (done < want) {
        const uint64_t pos = FPosition + done;
        if (pos < FWindowStart || pos >= FWindowStart + FWindow.size()) FillWindow(pos);
        const uint64_t within = pos - FWindowStart;
        const uint64_t n = std::min<uint64_t>(FWindow.size() - within, want - done);
        std::memcpy(out + done, FWindow.data() + within, n);
        done += n;
    }
    FPosition += done;
    return static_cast<int>(done);
}

void TCFileStream::FillWindow(uint64_t pos) {
    // The stream's bytes from the sector holding pos on, up to the window's
    // size; sectors that follow each other in the file are read at once.
    constexpr uint64_t kWindowSize = uint64_t(1) << 16;
    const uint64_t start = pos - pos % FUnitSize;
    const uint64_t size = std::min<uint64_t>(std::max<uint64_t>(kWindowSize, FUnitSize), FSize - start);
    FWindow.resize(size);
    FWindowStart = start;
    uint64_t done = 0;
    while (done < size) {
        const uint64_t unit = (start + done) / FUnitSize;
        const uint64_t offset = FUnitOffsets[unit];
        uint64_t run = std::min<uint64_t>(FUnitSize, size - done);
        for (uint64_t next = unit + 1; done + run < size && FUnitOffsets[next] == offset + run; ++next)
            run += std::min<uint64_t>(FUnitSize, size - done - run);
        FImage->ReadAt(offset, FWindow.data() + done, static_cast<size_t>(run));
        done += run;
    }
}

bool TCFileStream::ReadWord(uint16_t& value) {
    uint8_t b[2];
    if (Read(b, 2) != 2) return false;
    value = Le16(b);
    return true;
}

bool TCFileStream::ReadDWord(uint32_t& value) {
    uint8_t b[4];
    if (Read(b, 4) != 4) return false;
    value = Le32(b);
    return true;
}

bool TCFileStream::ReadBytes(void* buffer, int size) { return Read(buffer, size) > 0; }

uint32_t TCFileStream::Seek(int32_t offset, int origin) {
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(FPosition) : static_cast<int64_t>(FSize);
    int64_t target = base + offset;
    if (target >= 0) FPosition = static_cast<uint64_t>(target);
    return static_cast<uint32_t>(FPosition);
}

void TCFileStream::SetPosition(int64_t position) {
    if (position < 0) throw ECFileError(ECFILE_STREAM_SETPOSITION);
    FPosition = static_cast<uint64_t>(position);
}

TCFile::TCFile(TCFileCreateMode aCreateMode, const std::string& aFileName) : FName(aFileName) {
    if (aCreateMode != cfCreateFromFile) throw ECFileError(ECFILE_CREATE_DOCFILE);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(aFileName, ec)) throw ECFileError(ECFILE_OPEN_DOCFILE);
    std::unique_ptr<platform::ReadOnlyFile> file;
    try {
        file = std::make_unique<platform::ReadOnlyFile>(aFileName);
    } catch (const platform::FileError&) {
        throw ECFileError(ECFILE_OPEN_DOCFILE);
    }
    FRoot = TCFileParser(std::make_shared<TCFileImage>(std::move(file))).Build(ECFILE_OPEN_DOCFILE);
}

TCFile::~TCFile() = default;

std::unique_ptr<TCFile> TCFile::CreateFromStream(std::istream& aStream) {
    aStream.clear();
    aStream.seekg(0);
    if (!aStream) throw ECFileError(ECFILE_CREATE_DOCFILE);
    std::vector<uint8_t> bytes;
    constexpr size_t kChunk = 100000;
    for (;;) {
        size_t at = bytes.size();
        bytes.resize(at + kChunk);
        aStream.read(reinterpret_cast<char*>(bytes.data() + at), kChunk);
        size_t got = static_cast<size_t>(aStream.gcount());
        bytes.resize(at + got);
        if (got == 0 || !aStream) break;
    }
    std::unique_ptr<TCFile> file(new TCFile());
    file->Open(std::move(bytes), ECFILE_CREATE_DOCFILE);
    return file;
}

std::unique_ptr<TCFile> TCFile::CreateFromBytes(std::string_view aBytes) {
    std::unique_ptr<TCFile> file(new TCFile());
    file->Open(std::vector<uint8_t>(aBytes.begin(), aBytes.end()), ECFILE_CREATE_DOCFILE);
    return file;
}

void TCFile::Open(std::vector<uint8_t> bytes, TCFileErrorCode docError) {
    FRoot = TCFileParser(std::make_shared<TCFileImage>(std::move(bytes))).Build(docError);
}

}  // namespace quill
