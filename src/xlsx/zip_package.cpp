// Zip container access over libzip with the checks of zip_package.h.
#include "xlsx/zip_package.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "xlsx/xlsx_error.h"
#include "xlsx/zip_library.h"

namespace quill {

namespace {

// Opens a zip archive from a path or from memory, indexes its entries under folded names, and
// hands out single parts as streams. Both openers build the package first and index it second, so
// the destructor releases the archive if indexing throws. A part's directory record is checked
// before its data is opened, and the stream then holds the data to the size declared there. A
// stream keeps a reference to its package and reports errors through it, so the package must
// outlive its streams.
std::string ZipErrorText(int code) {
    zip_error_t error;
    Zip().errorInitWithCode(&error, code);
    std::string text = Zip().errorStrerror(&error);
    Zip().errorFini(&error);
    return text;
}

// True when a component of the name is "..", or the name is absolute.
bool ClimbsOut(std::string_view name) {
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return true;
    size_t start = 0;
    // The bound includes size() itself, where substr gives an empty component, and the next start
    // of size() + 1 ends the loop. For "a/.." the components are "a" and then "..", which is
    // refused; "a..b" is one component and passes.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

TZipPackage::TZipPackage(zip* archive, uint64_t archiveSize, std::string fileName)
    : FArchive(archive), FArchiveSize(archiveSize), FFileName(std::move(fileName)) {}

TZipPackage::~TZipPackage() {
    if (FArchive) Zip().discard(FArchive);
}

void TZipPackage::Fail(const std::string& reason) const { throw EXLSXError(FFileName, reason); }

std::unique_ptr<TZipPackage> TZipPackage::OpenFile(const std::string& path) {
    // The error_code overload keeps a missing file from raising filesystem_error, so callers see
    // EXLSXError.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw EXLSXError(path, "the file cannot be opened (" + ec.message() + ")");
    int code = 0;
    zip* archive = Zip().open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) throw EXLSXError(path, "not a readable zip package (" + ZipErrorText(code) + ")");
    std::unique_ptr<TZipPackage> package(new TZipPackage(archive, size, path));
    package->IndexEntries();
    return package;
}

std::unique_ptr<TZipPackage> TZipPackage::OpenMemory(const void* data, size_t size, const std::string& displayName) {
    zip_error_t error;
    Zip().errorInit(&error);
    // The 0 tells libzip not to free the bytes, which stay the caller's.
    zip_source_t* source = Zip().sourceBufferCreate(data, size, 0, &error);
    if (!source) {
        Zip().errorFini(&error);
        throw EXLSXError(displayName, "not a readable zip package");
    }
    zip* archive = Zip().openFromSource(source, ZIP_RDONLY, &error);
    if (!archive) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it and it must not be freed here.
        Zip().sourceFree(source);
        const std::string text = Zip().errorStrerror(&error);
        Zip().errorFini(&error);
        throw EXLSXError(displayName, "not a readable zip package (" + text + ")");
    }
    Zip().errorFini(&error);
    std::unique_ptr<TZipPackage> package(new TZipPackage(archive, size, displayName));
    package->IndexEntries();
    return package;
}

// Folds a name for lookup: "/XL/Workbook.xml" becomes "xl/workbook.xml". Only one leading slash is
// dropped, and bytes outside A-Z stay as they are, whatever the locale.
std::string TZipPackage::Key(std::string_view name) {
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return key;
}

void TZipPackage::IndexEntries() {
    const zip_int64_t count = Zip().getNumEntries(FArchive, 0);
    if (count < 0) Fail("the zip directory cannot be read");
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = Zip().getName(FArchive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw) Fail("the zip directory cannot be read");
        const std::string_view name(raw);
        if (ClimbsOut(name)) Fail("the zip entry name \"" + std::string(name) + "\" points outside the package");
        // emplace keeps the first entry and reports the clash, so "A.xml" beside "a.xml" is
        // refused rather than leaving one of them unreachable.
        if (!FEntries.emplace(Key(name), static_cast<uint64_t>(i)).second)
            Fail("the zip entry \"" + std::string(name) + "\" occurs twice");
    }
}

bool TZipPackage::HasPart(std::string_view name) const { return FEntries.count(Key(name)) != 0; }

std::unique_ptr<TZipPartStream> TZipPackage::OpenPart(std::string_view name, uint64_t maxBytes) const {
    const std::string shown(name);
    const auto it = FEntries.find(Key(name));
    if (it == FEntries.end()) Fail("the part \"" + shown + "\" is missing");
    zip_stat_t st;
    Zip().statInit(&st);
    if (Zip().statIndex(FArchive, it->second, 0, &st) != 0) Fail("the part \"" + shown + "\" cannot be read");
    // libzip marks in valid which fields it filled in; the size checks below would mean nothing
    // without these three.
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if ((st.valid & needed) != needed) Fail("the part \"" + shown + "\" cannot be read");
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        Fail("the part \"" + shown + "\" is encrypted");
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
        Fail("the part \"" + shown + "\" uses an unsupported compression method");
    // This also bounds the multiplication below, which could otherwise wrap for a huge claimed
    // size and give a small limit.
    if (st.comp_size > FArchiveSize) Fail("the part \"" + shown + "\" claims more bytes than the file has");
    // Stored data cannot grow at all. For deflate, 100 compressed bytes allow 100 * 1100 + 4096 =
    // 114096; the constant gives very small parts some slack.
    const uint64_t limit = st.comp_method == ZIP_CM_STORE ? st.comp_size : st.comp_size * kMaxDeflateRatio + 4096;
    if (st.size > limit)
        Fail("the part \"" + shown + "\" declares " + std::to_string(st.size) + " bytes from " +
             std::to_string(st.comp_size) + " compressed bytes (a zip bomb)");
    if (st.size > maxBytes) Fail("the part \"" + shown + "\" is too large (" + std::to_string(st.size) + " bytes)");
    zip_file* file = Zip().fopenIndex(FArchive, it->second, 0);
    if (!file) Fail("the part \"" + shown + "\" cannot be opened (" + std::string(Zip().strerror(FArchive)) + ")");
    return std::unique_ptr<TZipPartStream>(new TZipPartStream(*this, file, shown, st.size));
}

TZipPartStream::TZipPartStream(const TZipPackage& package, zip_file* file, std::string partName, uint64_t declaredSize)
    : FPackage(package), FFile(file), FPartName(std::move(partName)), FDeclaredSize(declaredSize) {}

TZipPartStream::~TZipPartStream() {
    if (FFile) Zip().fclose(FFile);
}

size_t TZipPartStream::Read(char* buffer, size_t size) {
    // Ask for one byte more than is left, so that an entry that goes on past
    // its declared size is caught.
    const uint64_t read = FRead.load(std::memory_order_relaxed);
    // Cannot wrap below zero, because FRead advances only after the check against left has passed.
    const uint64_t left = FDeclaredSize - read;
    // With 10 bytes declared, 8 read and a large buffer, left is 2 and want is 3; getting all 3
    // proves an overrun. At the end want is 1 and a clean entry gives 0. The extra byte never
    // exceeds the caller's buffer, since size still caps the request.
    const uint64_t want = std::min<uint64_t>(size, left + 1);
    if (want == 0) return 0;
    const zip_int64_t got = Zip().fread(FFile, buffer, want);
    if (got < 0)
        FPackage.Fail("the part \"" + FPartName + "\" is damaged (" + std::string(Zip().fileStrerror(FFile)) + ")");
    if (static_cast<uint64_t>(got) > left)
        FPackage.Fail("the part \"" + FPartName + "\" holds more bytes than it declares");
    // The guard is fed every piece in reading order, before the caller gets it.
    if (FGuarded && !FGuard.Feed(std::string_view(buffer, static_cast<size_t>(got))))
        FPackage.Fail("the part \"" + FPartName + "\" " + FGuard.Refusal());
    // A plain load and store is enough with one reading thread; other threads only look at the
    // count.
    FRead.store(read + static_cast<uint64_t>(got), std::memory_order_relaxed);
    return static_cast<size_t>(got);
}

}  // namespace quill
