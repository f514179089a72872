// The BIFF record stream: cuts the records of a workbook stream out of its
// 1024-byte blocks, one current record at a time, and decrypts record data
// when the workbook is RC4-encrypted. Record headers are never encrypted.
#pragma once

#include <cstdint>
#include <string>

#include "xls/cfile.h"
#include "xls/crypto.h"
#include "xls/easy_stream.h"

namespace quill {

// The record that is current; refilled for every record.
struct TBIFFRecord {
    int RecNum = 0;    // record id
    int Size = 0;      // length of the data
    TEasyStream Data;  // a copy of the data, positioned at 0 when read
};

class TBIFFStream {
public:
    static constexpr int FBlockSize = 1024;

    // Binds the stream (not owned); encryption off, no block loaded.
    explicit TBIFFStream(TCFileStream* aCFileStream);
    TBIFFStream(const TBIFFStream&) = delete;
    TBIFFStream& operator=(const TBIFFStream&) = delete;

    // Positions the stream at 0 before the first record.
    void Reset();
    // Makes the next record current. False at the end of the stream, at a record
    // id of 0 with length 0 (zero padding), and when a record's header or data
    // runs past the end of the stream: a record cut off there is not delivered.
    // A record id of 0 with a length is a blanked-out record and is skipped.
    bool ReadBIFFRecord();
    TBIFFRecord& BIFFRecord() { return FBIFFRecord; }

    // A record read where it lies in the current block, not copied.
    struct TInPlaceRecord {
        int RecNum = 0;
        int Size = 0;
        const uint8_t* Data = nullptr;
    };
    // The next record when it lies whole in the current block and the stream
    // is not encrypted (the way most records come), with RecordOffset set to
    // it; the stream does not move until SkipInPlace. False when the record
    // must be read by ReadBIFFRecord, which then reads this same record.
    bool PeekInPlace(TInPlaceRecord& record) {
        if (!FBlockInProcess || FBIFF8Encryption || FBlockFill - FOffsetInBlock < 4) return false;
        const uint8_t* const at = FRawBlock + FOffsetInBlock;
        record.RecNum = at[0] | (at[1] << 8);
        record.Size = at[2] | (at[3] << 8);
        if (record.RecNum == 0 || record.Size > FBlockFill - FOffsetInBlock - 4) return false;
        record.Data = at + 4;
        FRecordOffset = FBlockNum * FBlockSize + FOffsetInBlock;
        return true;
    }
    // Moves past the record PeekInPlace gave.
    void SkipInPlace(const TInPlaceRecord& record) { FOffsetInBlock += 4 + record.Size; }
    // Offset in the stream of the header of the record read last; -1 before the first.
    int64_t RecordOffset() const { return FRecordOffset; }

    // Offset in the stream of the header of the record to be read next.
    int64_t NextRecordOffset() const {
        return FBlockInProcess ? FBlockNum * FBlockSize + FOffsetInBlock : FCFileStream->Position();
    }
    // Goes on reading at position (in the stream, not past its end), where a
    // record's header lies: the block that holds it is loaded. Not while the
    // stream is encrypted.
    void StartAt(int64_t position);
    bool Encrypted() const { return FBIFF8Encryption; }
    const TCFileStream& CFileStream() const { return *FCFileStream; }

    int64_t Size() const { return FCFileStream->Size(); }
    int64_t Position() const { return FCFileStream->Position(); }

    // Switches decryption on from the current block onward: the rest of the
    // current block and every later one are read decrypted with this key base.
    void SetBIFF8Encryption(const TMD5Digest& aDigest);

private:
    bool LoadNextBlock();
    void DecryptBlock();
    // Takes n bytes from the blocks: raw ones for headers, decrypted ones for data.
    bool Take(uint8_t* out, int n, bool data);

    TCFileStream* FCFileStream;
    TBIFFRecord FBIFFRecord;
    bool FBIFF8Encryption = false;
    TMD5Digest FBIFF8Digest{};
    TRC4Key FBIFF8Key{};
    bool FBlockInProcess = false;
    uint8_t FRawBlock[FBlockSize] = {};
    uint8_t FCryptBlock[FBlockSize] = {};
    int64_t FBlockNum = -1;
    int FOffsetInBlock = 0;
    int FBlockFill = 0;  // bytes of the current block that the stream really holds
    int64_t FRecordOffset = -1;
};

// The password Excel uses for a workbook encrypted without a password of the
// user's (write protection): the published value, the initial setting of the
// reader's DefaultPassword, tried when the given password does not fit.
inline constexpr std::u16string_view kDefaultFilePassword = u"VelvetSweatshop";

// Checks a password against the salt and the encrypted verifier and verifier
// hash of a FILEPASS record (RC4). On success digest holds the key base for
// SetBIFF8Encryption. A password of more than 15 characters raises
// EXLSEncryptionError "File protection password must have 0-15 characters."
bool VerifyRC4Password(std::u16string_view password, const uint8_t salt[16], const uint8_t verifier[16],
                       const uint8_t verifierHash[16], TMD5Digest& digest);

}  // namespace quill
