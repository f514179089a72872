// The BIFF record stream: records across blocks, cut-off records, decryption.
#include "xls/biff_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "xls/biff_test_util.h"

namespace quill {
namespace {

using test::Pattern;
using test::Rec;
using test::RecordLoop;
using test::WorkbookStream;

struct Expected {
    int id;
    std::string data;
};

std::vector<Expected> ReadAllRecords(TCFileStream* s) {
    TBIFFStream biff(s);
    biff.Reset();
    std::vector<Expected> out;
    while (biff.ReadBIFFRecord()) {
        auto& r = biff.BIFFRecord();
        EXPECT_EQ(r.Data.Size(), r.Size);
        EXPECT_EQ(r.Data.Position(), 0);
        out.push_back({r.RecNum, std::string(reinterpret_cast<const char*>(r.Data.Memory()), size_t(r.Size))});
    }
    return out;
}

TEST(BIFFStreamTest, RecordsAcrossBlockBoundariesAreCutWhole) {
    // The first record ends 2 bytes before the block end, so the next header
    // straddles the boundary; the third spans three blocks; one has no data.
    std::vector<Expected> records = {
        {0x0809, Pattern(1018, 1)}, {0x00FC, Pattern(10, 2)}, {0x003C, Pattern(3000, 3)}, {0x000A, ""},
        {0x0203, Pattern(14, 4)},
    };
    std::string bytes;
    for (auto& r : records) bytes += Rec(r.id, r.data);
    for (size_t tail : {size_t(0), size_t(1), size_t(700)}) {
        // The last block is short, or followed by zero padding: both end the records.
        WorkbookStream wb(bytes + std::string(tail, '\0'));
        auto got = ReadAllRecords(wb.stream);
        ASSERT_EQ(got.size(), records.size()) << tail;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].id, records[i].id);
            EXPECT_EQ(got[i].data, records[i].data) << i;
        }
    }
}

TEST(BIFFStreamTest, RecordCutOffByTheEndOfTheStreamIsNotDelivered) {
    std::string whole = Rec(0x0809, Pattern(16)) + Rec(0x0203, Pattern(14));
    for (size_t cut : {whole.size() - 1, whole.size() - 14, whole.size() - 17}) {
        WorkbookStream wb(whole.substr(0, cut));
        auto got = ReadAllRecords(wb.stream);
        ASSERT_EQ(got.size(), 1u) << cut;
        EXPECT_EQ(got[0].id, 0x0809);
    }
}

TEST(BIFFStreamTest, RecordIdZeroWithALengthIsSkippedNotTakenForTheEnd) {
    // A blanked-out FILEPASS (id 0, length 54) between BOF and a cell record,
    // and one spanning a block boundary; only id 0 with length 0 ends the loop.
    const std::string records = Rec(0x0809, Pattern(16)) + Rec(0x0000, std::string(54, '\0')) +
                                Rec(0x0203, Pattern(14)) + Rec(0x0000, Pattern(1500, 5)) + Rec(0x000A, "") +
                                Rec(0x0000, "") + Rec(0x0203, Pattern(14));
    WorkbookStream wb(records);
    auto got = ReadAllRecords(wb.stream);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, 0x0809);
    EXPECT_EQ(got[1].id, 0x0203);
    EXPECT_EQ(got[1].data, Pattern(14));
    EXPECT_EQ(got[2].id, 0x000A);

    // A blanked record cut off by the end of the stream ends the records quietly.
    WorkbookStream cut(Rec(0x0809, Pattern(16)) + Rec(0x0000, Pattern(40)).substr(0, 20));
    EXPECT_EQ(ReadAllRecords(cut.stream).size(), 1u);
}

TEST(BIFFStreamTest, PasswordLongerThan15CharactersIsRefused) {
    uint8_t zero[16] = {};
    TMD5Digest d;
    EXPECT_FALSE(VerifyRC4Password(u"123456789012345", zero, zero, zero, d));
    try {
        VerifyRC4Password(u"1234567890123456", zero, zero, zero, d);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "File protection password must have 0-15 characters.");
    }
    EXPECT_EQ(kDefaultFilePassword, u"VelvetSweatshop");
}

// Encrypts a stream as Excel does: record data behind FILEPASS is XORed with
// the key stream of its 1024-byte block, record headers are left as they are.
std::string EncryptAfter(const std::vector<std::pair<int, std::string>>& records, size_t filepassIndex,
                         const TMD5Digest& base) {
    std::string plain;
    std::vector<bool> encrypt;
    for (size_t i = 0; i < records.size(); ++i) {
        std::string r = Rec(records[i].first, records[i].second);
        plain += r;
        for (size_t k = 0; k < r.size(); ++k) encrypt.push_back(i > filepassIndex && k >= 4);
    }
    std::string out = plain;
    for (size_t block = 0; block * 1024 < out.size(); ++block) {
        uint8_t material[9];
        std::memcpy(material, base.data(), 5);
        for (int i = 0; i < 4; ++i) material[5 + i] = uint8_t(block >> (8 * i));
        TMD5Digest k = MD5(material, 9);
        TRC4Key key;
        RC4Init(key, k.data(), 16);
        uint8_t ks[1024] = {};
        RC4Crypt(key, ks, ks, 1024);
        for (size_t i = 0; i < 1024 && block * 1024 + i < out.size(); ++i)
            if (encrypt[block * 1024 + i]) out[block * 1024 + i] ^= char(ks[i]);
    }
    return out;
}

TEST(BIFFStreamTest, DataBehindFilepassIsDecryptedFromItsOwnPositionInTheBlock) {
    // FILEPASS made for the password "secret": the verifier and its MD5,
    // encrypted with the key of block 0 of that password.
    const std::u16string password = u"secret";
    uint8_t salt[16], verifier[16];
    for (int i = 0; i < 16; ++i) {
        salt[i] = uint8_t(i * 13 + 1);
        verifier[i] = uint8_t(200 - i);
    }
    uint8_t utf16[12] = {};
    for (size_t i = 0; i < 6; ++i) utf16[2 * i] = uint8_t(password[i]);
    TMD5Digest h0 = MD5(utf16, 12);
    uint8_t rep[336];
    for (int i = 0; i < 16; ++i) {
        std::memcpy(rep + 21 * i, h0.data(), 5);
        std::memcpy(rep + 21 * i + 5, salt, 16);
    }
    TMD5Digest base = MD5(rep, 336);
    uint8_t material[9] = {};
    std::memcpy(material, base.data(), 5);
    TMD5Digest k0 = MD5(material, 9);
    TRC4Key key;
    RC4Init(key, k0.data(), 16);
    TMD5Digest verifierHash = MD5(verifier, 16);
    uint8_t encVerifier[16], encHash[16];
    RC4Crypt(key, verifier, encVerifier, 16);
    RC4Crypt(key, verifierHash.data(), encHash, 16);
    std::string filepass = test::U16(1) + test::U16(1) + test::U16(1) + std::string((char*)salt, 16) +
                           std::string((char*)encVerifier, 16) + std::string((char*)encHash, 16);

    std::vector<std::pair<int, std::string>> records = {{0x0809, Pattern(16, 1)},   {0x0042, Pattern(300, 2)},
                                                        {0x002F, filepass},         {0x0085, Pattern(40, 3)},
                                                        {0x00FC, Pattern(2500, 4)}, {0x000A, ""},
                                                        {0x0203, Pattern(14, 5)}};
    WorkbookStream wb(EncryptAfter(records, 2, base));
    TBIFFStream biff(wb.stream);
    biff.Reset();
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_TRUE(biff.ReadBIFFRecord()) << i;
        auto& r = biff.BIFFRecord();
        EXPECT_EQ(r.RecNum, records[i].first);
        EXPECT_EQ(std::string((const char*)r.Data.Memory(), size_t(r.Size)), records[i].second) << i;
        if (r.RecNum == 0x002F) {
            uint8_t s[16], v[16], h[16];
            r.Data.SkipBytes(6);
            r.Data.ReadBytes(s, 16);
            r.Data.ReadBytes(v, 16);
            r.Data.ReadBytes(h, 16);
            TMD5Digest digest{};
            EXPECT_FALSE(VerifyRC4Password(u"Secret", s, v, h, digest));
            ASSERT_TRUE(VerifyRC4Password(password, s, v, h, digest));
            EXPECT_EQ(digest, base);
            biff.SetBIFF8Encryption(digest);
        }
    }
    EXPECT_FALSE(biff.ReadBIFFRecord());
}

}  // namespace
}  // namespace quill
