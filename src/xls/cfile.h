// Compound document access: our own reader of the compound file format that
// holds an .xls workbook (version 3 and 4 files, 512- and 4096-byte sectors).
// TCFile opens a document from a file or from bytes and presents it as a tree
// of named storages and streams; every stream can then be read and positioned.
// Nothing in the file is trusted: a fault in its structure ends in ECFileError.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xls/xls_error.h"

namespace quill {

class TCFileImage;
class TCFileParser;

enum TCFileCreateMode {
    cfCreateNew,  // writer side, not supported by this reader
    cfCreateFromFile,
    cfCreateNewInMemory,  // writer side, not supported by this reader
};

class TCFileItem {
public:
    explicit TCFileItem(std::string name) : FName(std::move(name)) {}
    virtual ~TCFileItem() = default;
    TCFileItem(const TCFileItem&) = delete;
    TCFileItem& operator=(const TCFileItem&) = delete;

    // The item's name as stored in the document (UTF-8).
    const std::string& Name() const { return FName; }
    virtual bool IsStorage() const = 0;

private:
    std::string FName;
};

// One stream of the document: a byte sequence that can be read and positioned.
class TCFileStream : public TCFileItem {
public:
    bool IsStorage() const override { return false; }

    // Reads up to count bytes at the position; answers the number read.
    int Read(void* buffer, int count);
    bool ReadWord(uint16_t& value);   // exactly 2 bytes read
    bool ReadDWord(uint32_t& value);  // exactly 4 bytes read
    // True when at least one byte was read: a short read counts as success.
    bool ReadBytes(void* buffer, int size);

    // Origin 0 from the start, 1 from the position, 2 from the end. A position
    // before the start is refused and leaves the position as it was. Answers
    // the low 32 bits of the new position.
    uint32_t Seek(int32_t offset, int origin);
    int64_t Size() const { return static_cast<int64_t>(FSize); }
    int64_t Position() const { return static_cast<int64_t>(FPosition); }
    // Raises ECFileError ECFILE_STREAM_SETPOSITION when the position cannot be reached.
    void SetPosition(int64_t position);
    // A second reader of the same bytes, with a position and a window of its
    // own: another thread may read with it while this one is read.
    std::unique_ptr<TCFileStream> Twin() const;

private:
    friend class TCFileParser;
    TCFileStream(std::string name, std::shared_ptr<const TCFileImage> image, std::vector<uint64_t> unitOffsets,
                 uint32_t unitSize, uint64_t size);

    // Reads the window that holds the stream's byte at pos.
    void FillWindow(uint64_t pos);

    std::shared_ptr<const TCFileImage> FImage;
    std::vector<uint64_t> FUnitOffsets;  // file offset of each sector of the stream, in order
    uint32_t FUnitSize;                  // 512/4096, or 64 for a stream in the mini stream
    uint64_t FSize;
    uint64_t FPosition = 0;
    std::vector<uint8_t> FWindow;  // the stream's bytes from FWindowStart on, read ahead
    uint64_t FWindowStart = 0;
};

// A storage with its child storages and streams, in the document's order.
class TCFileStorage : public TCFileItem {
public:
    explicit TCFileStorage(std::string name) : TCFileItem(std::move(name)) {}
    bool IsStorage() const override { return true; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TCFileItem* Items(int i) const { return FItems.at(static_cast<size_t>(i)).get(); }
    // The first direct child whose name equals aName, letter case ignored; nullptr when none.
    TCFileItem* FindItem(std::string_view aName) const;

private:
    friend class TCFileParser;
    std::vector<std::unique_ptr<TCFileItem>> FItems;
};

// One open compound document; owns the whole tree of its items.
class TCFile {
public:
    // Opens an existing file (cfCreateFromFile). A missing file or one that is
    // not a sound compound document raises ECFileError ECFILE_OPEN_DOCFILE; the
    // writer modes are not supported and raise ECFILE_CREATE_DOCFILE.
    TCFile(TCFileCreateMode aCreateMode, const std::string& aFileName);
    ~TCFile();
    TCFile(const TCFile&) = delete;
    TCFile& operator=(const TCFile&) = delete;

    // Reads the whole stream from position 0 and opens the document from that
    // copy. Not a sound compound document: ECFileError ECFILE_CREATE_DOCFILE.
    static std::unique_ptr<TCFile> CreateFromStream(std::istream& aStream);
    static std::unique_ptr<TCFile> CreateFromBytes(std::string_view aBytes);

    TCFileStorage& Root() { return *FRoot; }
    const TCFileStorage& Root() const { return *FRoot; }
    // The file name it was opened with; empty for a document from a stream.
    const std::string& Name() const { return FName; }

private:
    TCFile() = default;
    void Open(std::vector<uint8_t> bytes, TCFileErrorCode docError);

    std::string FName;
    std::unique_ptr<TCFileStorage> FRoot;
};

}  // namespace quill
