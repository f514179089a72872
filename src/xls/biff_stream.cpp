// The BIFF record stream: records cut out of their blocks, RC4-decrypted when needed.
#include "xls/biff_stream.h"

#include <algorithm>
#include <cstring>

#include "xls/xls_error.h"

namespace quill {

namespace {

// The RC4 key of one 1024-byte block: MD5 of the first 5 bytes of the key base
// and the block number, then the RC4 state initialised with it.
void BlockKey(const TMD5Digest& base, uint32_t block, TRC4Key& key) {
    uint8_t material[9];
    std::memcpy(material, base.data(), 5);
    for (int i = 0; i < 4; ++i) material[5 + i] = uint8_t(block >> (8 * i));
    TMD5Digest k = MD5(material, sizeof material);
    RC4Init(key, k.data(), k.size());
}

}  // namespace

TBIFFStream::TBIFFStream(TCFileStream* aCFileStream) : FCFileStream(aCFileStream) {}

void TBIFFStream::Reset() { FCFileStream->SetPosition(0); }

bool TBIFFStream::LoadNextBlock() {
    std::memset(FRawBlock, 0, sizeof FRawBlock);
    int got = FCFileStream->Read(FRawBlock, FBlockSize);
    if (got <= 0) return false;
    FBlockFill = got;
    ++FBlockNum;
    FOffsetInBlock = 0;
    FBlockInProcess = true;
    if (FBIFF8Encryption) DecryptBlock();
    return true;
}

void TBIFFStream::StartAt(int64_t position) {
    const int64_t block = position / FBlockSize;
    FCFileStream->SetPosition(block * FBlockSize);
    FBlockNum = block - 1;
    FBlockInProcess = false;
    if (LoadNextBlock()) FOffsetInBlock = std::min(static_cast<int>(position - block * FBlockSize), FBlockFill);
}

void TBIFFStream::DecryptBlock() {
    BlockKey(FBIFF8Digest, static_cast<uint32_t>(FBlockNum), FBIFF8Key);
    RC4Crypt(FBIFF8Key, FRawBlock, FCryptBlock, FBlockSize);
}

bool TBIFFStream::Take(uint8_t* out, int n, bool data) {
    const uint8_t* block = data && FBIFF8Encryption ? FCryptBlock : FRawBlock;
    int taken = 0;
    for (;;) {
        int k = std::min(n - taken, FBlockFill - FOffsetInBlock);
        std::memcpy(out + taken, block + FOffsetInBlock, static_cast<size_t>(k));
        FOffsetInBlock += k;
        taken += k;
        if (taken == n) return true;
        // A short block is the last: what runs past it runs past the end of the stream.
        if (FBlockFill < FBlockSize || !LoadNextBlock()) return false;
    }
}

bool TBIFFStream::ReadBIFFRecord() {
    for (;;) {
        if (!FBlockInProcess || FOffsetInBlock == FBlockSize) {
            if (!LoadNextBlock()) return false;
        }
        FRecordOffset = FBlockNum * FBlockSize + FOffsetInBlock;
        // Most records lie whole in the current block: one copy, straight.
        if (!FBIFF8Encryption && FBlockFill - FOffsetInBlock >= 4) {
            const uint8_t* const at = FRawBlock + FOffsetInBlock;
            const int id = at[0] | (at[1] << 8);
            const int size = at[2] | (at[3] << 8);
            if (id != 0 && size <= FBlockFill - FOffsetInBlock - 4) {
                FBIFFRecord.RecNum = id;
                FBIFFRecord.Size = size;
                FBIFFRecord.Data.Assign(at + 4, size);
                FOffsetInBlock += 4 + size;
                return true;
            }
        }
        uint8_t header[4];
        if (!Take(header, 4, false)) return false;
        const int id = header[0] | (header[1] << 8);
        const int size = header[2] | (header[3] << 8);
        if (id != 0) {
            FBIFFRecord.RecNum = id;
            FBIFFRecord.Size = size;
            FBIFFRecord.Data.SetSize(size);
            FBIFFRecord.Data.SetPosition(0);
            if (size == 0) return true;
            return Take(FBIFFRecord.Data.Memory(), size, true);
        }
        // Id 0 with length 0 is the zero padding behind the last record. Id 0
        // with a length is a record blanked out in place (tools do this to
        // FILEPASS after decrypting): skip it and read on.
        if (size == 0) return false;
        uint8_t skipped[256];
        for (int left = size; left > 0;) {
            const int n = std::min(left, int(sizeof skipped));
            if (!Take(skipped, n, true)) return false;
            left -= n;
        }
    }
}

void TBIFFStream::SetBIFF8Encryption(const TMD5Digest& aDigest) {
    FBIFF8Digest = aDigest;
    FBIFF8Encryption = true;
    if (FBlockInProcess) DecryptBlock();
}

bool VerifyRC4Password(std::u16string_view password, const uint8_t salt[16], const uint8_t verifier[16],
                       const uint8_t verifierHash[16], TMD5Digest& digest) {
    if (password.size() > 15) throw EXLSEncryptionError(TXLSEncryptionFault::PasswordTooLong);
    uint8_t utf16[30];
    for (size_t i = 0; i < password.size(); ++i) {
        utf16[2 * i] = uint8_t(password[i] & 0xFF);
        utf16[2 * i + 1] = uint8_t(password[i] >> 8);
    }
    TMD5Digest h0 = MD5(utf16, password.size() * 2);
    uint8_t repeated[16 * 21];
    for (int i = 0; i < 16; ++i) {
        std::memcpy(repeated + 21 * i, h0.data(), 5);
        std::memcpy(repeated + 21 * i + 5, salt, 16);
    }
    TMD5Digest h1 = MD5(repeated, sizeof repeated);

    TRC4Key key;
    BlockKey(h1, 0, key);
    uint8_t plainVerifier[16], plainHash[16];
    RC4Crypt(key, verifier, plainVerifier, 16);
    RC4Crypt(key, verifierHash, plainHash, 16);
    TMD5Digest check = MD5(plainVerifier, 16);
    if (std::memcmp(check.data(), plainHash, 16) != 0) return false;
    digest = h1;
    return true;
}

}  // namespace quill
