// MD5 and RC4 against the published test vectors.
#include "xls/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill {
namespace {

// Compares MD5 digests and RC4 key streams with known hex texts, then repeats the work in pieces
// to show that state carries over between calls. Hex writes two lower-case digits per byte, high
// half first, so 0x0A gives "0a" and 16 bytes give 32 digits. RC4Crypt moves its key along the
// stream, so each independent run starts with RC4Init.
std::string Hex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

TEST(CryptoTest, MD5MatchesTheTestSuiteOfRfc1321) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, hex] : cases) {
        TMD5Digest d = MD5(text.data(), text.size());
        EXPECT_EQ(Hex(d.data(), d.size()), hex) << text;
        // Fed in pieces that cross the 64-byte blocks the same digest comes out.
        TMD5 md5;
        // The 80-digit text has a piece at 63 to 69 that straddles the first block, and min cuts
        // its last piece to 3 bytes; the empty text makes no Update call at all.
        for (size_t i = 0; i < text.size(); i += 7) md5.Update(text.data() + i, std::min<size_t>(7, text.size() - i));
        TMD5Digest pieces = md5.Final();
        EXPECT_EQ(pieces, d) << text;
    }
}

// Key streams of RFC 6229 at the offsets 0, 16 and 4096.
TEST(CryptoTest, RC4MatchesTheKeyStreamsOfRfc6229) {
    struct Case {
        std::vector<uint8_t> key;
        const char* at0;
        const char* at16;
        const char* at4096;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5},
         "b2396305f03dc027ccc3524a0a1118a8",
         "6982944f18fc82d589c403a47a0d0919",
         "ff25b58995996707e51fbdf08b34d875"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         "9ac7cc9a609d1ef7b2932899cde41b97",
         nullptr,
         "a36a4c301ae8ac13610ccbc12256cacc"},
    };
    for (const Case& c : cases) {
        TRC4Key key;
        RC4Init(key, c.key.data(), c.key.size());
        // Zero bytes XORed with the key stream leave the stream itself; 4112 is 4096 plus the last
        // 16 bytes compared.
        std::vector<uint8_t> stream(4112, 0);
        RC4Crypt(key, stream.data(), stream.data(), stream.size());
        EXPECT_EQ(Hex(stream.data(), 16), c.at0);
        // A null text means no expectation here; comparing a string with it would be undefined.
        if (c.at16) {
            EXPECT_EQ(Hex(stream.data() + 16, 16), c.at16);
        }
        EXPECT_EQ(Hex(stream.data() + 4096, 16), c.at4096);

        // Encrypting twice with the same key gives the plain text back, also in pieces.
        std::vector<uint8_t> text(100, 'x'), out(100);
        // The key now stands 4112 bytes on, so it is set up again; 30 and 70 bytes then continue
        // one stream.
        RC4Init(key, c.key.data(), c.key.size());
        RC4Crypt(key, text.data(), out.data(), 30);
        RC4Crypt(key, text.data() + 30, out.data() + 30, 70);
        RC4Init(key, c.key.data(), c.key.size());
        RC4Crypt(key, out.data(), out.data(), 100);
        EXPECT_EQ(out, text);
    }
}

}  // namespace
}  // namespace quill
