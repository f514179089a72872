// The zip container of an .xlsx package, read through libzip. Nothing in the
// archive is trusted: entry names that climb out of the package, encrypted
// or unusually compressed entries, and entries whose declared size is far
// beyond what their compressed bytes can hold (zip bombs) are refused; a part
// is streamed in pieces and never yields more than it declared, nor a tag
// with more attributes than its parser can check in reasonable time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "xlsx/attribute_guard.h"

struct zip;
struct zip_file;

namespace quill {

class TZipPartStream;

class TZipPackage {
public:
    // Deflate cannot expand data by more than about 1032 to 1; a declared size
    // beyond this ratio of the compressed size is a lie.
    static constexpr uint64_t kMaxDeflateRatio = 1100;

    // The archive at path; failures raise EXLSXError naming the path.
    static std::unique_ptr<TZipPackage> OpenFile(const std::string& path);
    // An archive held in memory (the bytes must outlive the package);
    // displayName stands for the file in messages.
    static std::unique_ptr<TZipPackage> OpenMemory(const void* data, size_t size, const std::string& displayName);

    ~TZipPackage();
    TZipPackage(const TZipPackage&) = delete;
    TZipPackage& operator=(const TZipPackage&) = delete;

    const std::string& FileName() const { return FFileName; }
    // Part names are compared without regard to ASCII case and without a
    // leading "/", as the packaging conventions say.
    bool HasPart(std::string_view name) const;
    // Opens a part for streaming; raises EXLSXError when it is missing, when
    // its declared size exceeds maxBytes or the zip-bomb ratio, or when it
    // is encrypted or compressed other than stored or deflated.
    std::unique_ptr<TZipPartStream> OpenPart(std::string_view name, uint64_t maxBytes) const;

    // Raises EXLSXError naming the package's file.
    [[noreturn]] void Fail(const std::string& reason) const;

private:
    TZipPackage(zip* archive, uint64_t archiveSize, std::string fileName);
    void IndexEntries();
    static std::string Key(std::string_view name);

    zip* FArchive;
    uint64_t FArchiveSize;
    std::string FFileName;
    std::unordered_map<std::string, uint64_t> FEntries;  // Key(name) -> entry index
};

class TZipPartStream {
public:
    ~TZipPartStream();
    TZipPartStream(const TZipPartStream&) = delete;
    TZipPartStream& operator=(const TZipPartStream&) = delete;

    // Up to size bytes of the part; 0 at its end. Raises EXLSXError on a
    // damaged entry, when it yields more bytes than it declared, or when a
    // tag holds more attributes than TAttributeGuard allows.
    size_t Read(char* buffer, size_t size);
    const std::string& PartName() const { return FPartName; }
    const TZipPackage& Package() const { return FPackage; }
    // Bytes handed out so far and the size the entry declares (for progress,
    // which may ask from another thread than the one reading).
    uint64_t BytesRead() const { return FRead.load(std::memory_order_relaxed); }
    uint64_t DeclaredSize() const { return FDeclaredSize; }
    // For a reader that gives up on a tag of more attributes than the guard
    // allows (the quick XML scanner) and leaves the part to a guarded
    // reading: the bytes go out unchecked. Before the first Read.
    void LeaveAttributesUnchecked() { FGuarded = false; }

private:
    friend class TZipPackage;
    TZipPartStream(const TZipPackage& package, zip_file* file, std::string partName, uint64_t declaredSize);

    const TZipPackage& FPackage;
    zip_file* FFile;
    std::string FPartName;
    uint64_t FDeclaredSize;
    std::atomic<uint64_t> FRead{0};
    TAttributeGuard FGuard;
    bool FGuarded = true;
};

}  // namespace quill
