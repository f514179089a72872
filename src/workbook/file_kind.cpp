// Choosing the reader of a workbook file by its first bytes, and telling the
// user why a file could not be opened.
#include "workbook/file_kind.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "common/core_error.h"
#include "workbook/workbook_error.h"

namespace quill {

namespace {

// DetectWorkbookKind compares whole views, so a file shorter than a signature gives a shorter
// substr and does not match.
constexpr std::string_view kCompoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::string_view kZipLocalHeader("PK\x03\x04", 4);
constexpr std::string_view kZipEnd("PK\x05\x06", 4);

// The casts through uint8_t keep bytes from 0x80 up from sign-extending into the higher ones. The
// caller must ensure that at + 4 bytes exist.
uint32_t Le32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// A compound file whose header lists a FAT sector or a directory start past
// the end of the file has lost its tail. Ids beyond what the declared FAT can
// describe are damage, not a cut.
bool CompoundCut(std::string_view header, uint64_t fileSize) {
    // The signature has already matched, so a header this short means the file ends inside it,
    // which counts as cut. Past this check the highest read, the last table entry at 508..511,
    // stays in range.
    if (header.size() < 512) return fileSize >= 8;
    const unsigned shift = uint8_t(header[30]) | uint8_t(header[31]) << 8;
    if (shift != 9 && shift != 12) return false;
    const uint64_t sectorSize = uint64_t(1) << shift;
    // Sector 0 starts one sector into the file, and a partly present last sector counts as there.
    // With 512-byte sectors a 2000-byte file gives (2000 - 512 + 511) / 512 = 3, so ids 0 to 2
    // exist.
    const uint64_t sectors = fileSize > sectorSize ? (fileSize - sectorSize + sectorSize - 1) / sectorSize : 0;
    // A FAT entry takes 4 bytes, so one 512-byte FAT sector describes 128 ids. In the file of 3
    // sectors above, ids 3 to 127 then mean a cut, while id 128 is damage and is passed over.
    const uint64_t describable = uint64_t(Le32(header, 44)) * (sectorSize / 4);
    const auto past = [&](uint32_t id) { return id < 0xFFFFFFFA && id >= sectors && id < describable; };
    if (past(Le32(header, 48))) return true;  // directory start
    // The header holds the first 109 FAT sector ids from offset 76. Unused slots carry a marker at
    // the top of the id range, which past() excludes.
    for (size_t i = 0; i < 109; ++i)
        if (past(Le32(header, 76 + 4 * i))) return true;
    return false;
}

// The end of central directory record lies in the last 64 KiB + 22 bytes.
bool ZipHasEnd(std::ifstream& in, uint64_t fileSize) {
    // The record is 22 bytes followed by a comment of at most 65535. A smaller file is searched
    // whole.
    const uint64_t span = std::min<uint64_t>(fileSize, 65535 + 22);
    std::string tail(span, '\0');
    // Reading the 4096-byte head of a shorter file leaves the stream in a failed state, and
    // without this the seek and read would fail as well.
    in.clear();
    in.seekg(static_cast<std::streamoff>(fileSize - span));
    in.read(tail.data(), static_cast<std::streamsize>(span));
    return in && tail.find(kZipEnd) != std::string::npos;
}

// ODF packages begin with an uncompressed "mimetype" entry.
bool IsOpenDocument(std::string_view head) {
    // The type is expected at 38, directly after the 8-byte name, so an extra field defeats the
    // match. Only the common prefix is compared, which lets text documents and presentations match
    // too.
    return head.size() > 38 + 34 && head.substr(30, 8) == "mimetype" &&
           head.substr(38, 34) == "application/vnd.oasis.opendocument";
}

// A BIFF2-4 worksheet starts with its BOF record: id 0x0009, 0x0209, 0x0409.
bool IsOldWorksheet(std::string_view head) {
    if (head.size() < 4) return false;
    // The id is little-endian: 0x0409 is stored as 09 04.
    const uint8_t lo = uint8_t(head[0]), hi = uint8_t(head[1]);
    return lo == 0x09 && (hi == 0x00 || hi == 0x02 || hi == 0x04);
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Markup is looked for behind a byte order mark and leading blanks, but the text test runs over
// the whole head as it was read.
TFileContent MarkupOrText(std::string_view head) {
    std::string_view t = head;
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    while (!t.empty() && (t[0] == ' ' || t[0] == '\t' || t[0] == '\r' || t[0] == '\n')) t.remove_prefix(1);
    const std::string lower = LowerAscii(t.substr(0, 1024));
    // rfind with position 0 tests for a prefix. XHTML opens with an XML declaration too, so an
    // html tag further on decides for Html.
    if (lower.rfind("<?xml", 0) == 0) {
        return lower.find("<html") != std::string::npos ? TFileContent::Html : TFileContent::Xml;
    }
    // The first character must be '<', so a CSV line such as "name,<table>" stays Text.
    if (!lower.empty() && lower[0] == '<' &&
        (lower.rfind("<!doctype html", 0) == 0 || lower.find("<html") != std::string::npos ||
         lower.find("<table") != std::string::npos || lower.find("<meta") != std::string::npos))
        return TFileContent::Html;
    // Text: no control bytes other than tab, line ends and form feed.
    const bool text = std::none_of(head.begin(), head.end(), [](char c) {
        // Where char is signed, UTF-8 bytes would be negative and pass for control bytes without
        // this cast.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f';
    });
    return text ? TFileContent::Text : TFileContent::Other;
}

}  // namespace

TWorkbookFileKind DetectWorkbookKind(std::string_view firstBytes) {
    if (firstBytes.substr(0, 8) == kCompoundSignature) return TWorkbookFileKind::Compound;
    const std::string_view zip = firstBytes.substr(0, 4);
    if (zip == kZipLocalHeader) {
        // Local header: name length at 26, extra length at 28, name at 30.
        static constexpr std::string_view kMimetype = "mimetype";
        static constexpr std::string_view kSpreadsheet = "application/vnd.oasis.opendocument.spreadsheet";
        // A field past the end of the bytes reads as 0, so a head cut before offset 28 fails the
        // name length test.
        const auto u16 = [&](size_t at) {
            return firstBytes.size() < at + 2 ? 0u
                                              : unsigned(static_cast<unsigned char>(firstBytes[at])) |
                                                    unsigned(static_cast<unsigned char>(firstBytes[at + 1])) << 8;
        };
        // The entry's data follows the name and the extra field: a name of 8 and an extra field of
        // 4 put it at 42.
        const size_t dataAt = 30 + u16(26) + u16(28);
        if (u16(26) == kMimetype.size() && firstBytes.substr(30, kMimetype.size()) == kMimetype &&
            u16(8) == 0 /* stored */ && firstBytes.size() >= dataAt &&
            firstBytes.substr(dataAt, kSpreadsheet.size()) == kSpreadsheet)
            return TWorkbookFileKind::OpenDocument;
        // Other OpenDocument types end up here too; DetectFileContent tells them apart with
        // IsOpenDocument.
        return TWorkbookFileKind::Zip;
    }
    // An archive without entries consists of the end record alone.
    if (zip == kZipEnd) return TWorkbookFileKind::Zip;
    return TWorkbookFileKind::Other;
}

TWorkbookFileKind DetectWorkbookFileKind(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[kWorkbookKindProbeBytes] = {};
    in.read(head, sizeof head);
    // A file that cannot be opened gives a count of 0 and so the kind Other.
    return DetectWorkbookKind(std::string_view(head, static_cast<size_t>(in.gcount())));
}

TFileContent DetectFileContent(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return TFileContent::Missing;
    if (fs::is_directory(status)) return TFileContent::Directory;
    std::ifstream in(path, std::ios::binary);
    if (!in) return TFileContent::Unreadable;
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Without the trim, the zero padding of a short file would count as control bytes and turn
    // Text into Other.
    head.resize(static_cast<size_t>(in.gcount()));
    if (head.empty()) return TFileContent::Empty;
    const uint64_t size = fs::file_size(path, ec);
    if (ec) return TFileContent::Unreadable;

    switch (DetectWorkbookKind(head)) {
    case TWorkbookFileKind::Compound:
        return CompoundCut(std::string_view(head).substr(0, 512), size) ? TFileContent::CompoundCut
                                                                        : TFileContent::Compound;
    case TWorkbookFileKind::Zip:
        // This moves the stream's position; the later checks use only the head already in memory.
        if (!ZipHasEnd(in, size)) return TFileContent::ZipCut;
        return IsOpenDocument(head) ? TFileContent::OpenDocument : TFileContent::Zip;
    case TWorkbookFileKind::OpenDocument:
        return ZipHasEnd(in, size) ? TFileContent::OpenDocumentSheet : TFileContent::ZipCut;
    case TWorkbookFileKind::Other: break;
    }
    // This must precede MarkupOrText, which would report such a binary header as Other.
    if (IsOldWorksheet(head)) return TFileContent::OldWorksheet;
    return MarkupOrText(head);
}

std::string OpenFailureReason(const std::string& path, const std::exception* failure) {
    // A null failure casts to null, and the answer then rests on the file's content alone.
    const auto* core = dynamic_cast<const ECoreError*>(failure);
    if (core && core->Fault() == TFileFault::Encrypted) return "файл защищён паролем";
    static constexpr const char* kOpenDocument = "файл не является книгой Excel (это документ OpenDocument)";
    static constexpr const char* kResave = " не поддерживается; сохраните книгу в формате Excel 97–2003 или .xlsx";
    if (core && core->Fault() == TFileFault::OldFormat) return std::string("формат Excel 5.0/95") + kResave;
    if (core && core->Fault() == TFileFault::MissingLibrary) return core->what();

    // The file is examined afresh by its path. Cases that break look sound from outside, so the
    // reader's error code decides below.
    switch (DetectFileContent(path)) {
    case TFileContent::Missing: return "файл не найден";
    case TFileContent::Directory: return "указана папка, а не файл";
    case TFileContent::Unreadable: return "нет доступа к файлу";
    case TFileContent::Empty: return "файл пуст";
    case TFileContent::CompoundCut:
    case TFileContent::ZipCut: return "файл обрезан";
    case TFileContent::OpenDocument: return kOpenDocument;
    case TFileContent::OldWorksheet: return std::string("формат Excel 2.x–4.0") + kResave;
    case TFileContent::Html: return "файл не является книгой Excel (это веб-страница HTML)";
    case TFileContent::Xml: return "файл не является книгой Excel (это файл XML)";
    case TFileContent::Text: return "файл не является книгой Excel (это текстовый файл, например CSV)";
    case TFileContent::Other: return "файл не является книгой Excel";
    case TFileContent::Zip:
        // A package read by the .xls reader: only the name made it go there.
        if (core && core->Fault() == TFileFault::ForeignFormat)
            return "это книга Excel 2007 и новее (.xlsx) с расширением .xls; переименуйте файл в .xlsx";
        break;
    case TFileContent::OpenDocumentSheet:
        // Only the general layout's .xls reader refuses a spreadsheet of this kind.
        if (core && core->Fault() == TFileFault::ForeignFormat) return kOpenDocument;
        break;
    case TFileContent::Compound: break;
    }
    const auto* xls = dynamic_cast<const EXLSError*>(failure);
    if (xls && xls->ErrorCode() == EXLS_NOSHEETS) return "в книге нет ни одного листа";
    if (xls && xls->ErrorCode() == EXLS_STREAMNOTFOUND) return "файл не является книгой Excel";
    // This also answers for a container that looks whole when the failure is null or carries no
    // code handled above.
    return "файл повреждён";
}

}  // namespace quill
