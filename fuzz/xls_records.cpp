// Fuzz target: a compound file from bytes, its Workbook stream cut into records
// (decrypted with the default password when a FILEPASS asks for it), and the
// strings of the records that hold them.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "xls/biff_stream.h"
#include "xls/cfile.h"
#include "xls/xls_error.h"
#include "xls/xls_strings.h"

using namespace quill;

namespace {

// Walks the records to the end of the stream. The decoded strings are thrown away: the point is to
// run the readers over them.
void ReadRecords(TCFileStream* stream) {
    TBIFFStream biff(stream);
    biff.Reset();
    bool pending = false;  // the current record was fetched ahead and not used yet
    // Lets a string run on into the next record. If that record is not 0x003C, the string ends
    // there, but pending stays true and the main loop handles the fetched record instead of
    // reading past it.
    auto fetchContinue = [&] {
        pending = biff.ReadBIFFRecord();
        return pending && biff.BIFFRecord().RecNum == 0x003C;
    };
    while (pending || biff.ReadBIFFRecord()) {
        // Cleared before the switch, so that afterwards it tells only of a fetch made by this
        // record.
        pending = false;
        TBIFFRecord& r = biff.BIFFRecord();
        switch (r.RecNum) {
        case 0x0085:
            r.Data.SkipBytes(6);
            ReadShortXLUnicodeString(r.Data).DecodedUtf8(kDefaultCodePage);
            break;
        case 0x0204:
        case 0x041E:
            // The two records differ only in the bytes before the string: six for 0x0204, two for
            // 0x041E.
            r.Data.SkipBytes(r.RecNum == 0x0204 ? 6 : 2);
            ReadXLUnicodeString(r.Data).Latin1Utf8();
            break;
        case 0x0207: {
            uint16_t cch = 0;
            uint8_t flags = 0;
            r.Data.ReadWord(cch);
            r.Data.ReadByte(flags);
            // Only the lowest flag bit is passed on.
            ReadSplitChars(r, cch, flags & 1, fetchContinue).DecodedUtf8(kDefaultCodePage);
            break;
        }
        case 0x00FC: {
            r.Data.SkipBytes(8);
            TSSTString s;
            bool failed = false;
            while (ReadSSTString(r, fetchContinue, s, failed) && !failed) s.Text.DecodedUtf8(kDefaultCodePage);
            break;
        }
        case 0x002F: {
            uint16_t type = 0, major = 0, minor = 0;
            r.Data.ReadWord(type);
            r.Data.ReadWord(major);
            r.Data.ReadWord(minor);
            // Another scheme, or below a password that does not verify, ends the walk, as the
            // records that follow could not be decrypted.
            if (type != 1 || minor != 1) return;
            uint8_t salt[16], verifier[16], hash[16];
            r.Data.ReadBytes(salt, 16);
            r.Data.ReadBytes(verifier, 16);
            r.Data.ReadBytes(hash, 16);
            TMD5Digest digest;
            if (!VerifyRC4Password(kDefaultFilePassword, salt, verifier, hash, digest)) return;
            // Has to be set before the loop reads the next record, which is already encrypted.
            biff.SetBIFF8Encryption(digest);
            break;
        }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto file = TCFile::CreateFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
        TCFileItem* item = file->Root().FindItem("Workbook");
        // The item may be absent or a storage; the cast to a stream is made only after both are
        // ruled out.
        if (item && !item->IsStorage()) ReadRecords(static_cast<TCFileStream*>(item));
    } catch (const ECFileError&) {
    }
    return 0;
}
