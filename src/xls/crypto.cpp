// MD5 and RC4 for the RC4 encryption of Excel 97-2003 workbooks.
#include "xls/crypto.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quill {

namespace {

constexpr uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                            14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                            4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// n must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined; kShift holds 4 to
// 23.
uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

TMD5::TMD5() : FState{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

// Mixes one 64-byte block into FState. Words are assembled with shifts, lowest byte first, so the
// result does not depend on the machine's byte order.
void TMD5::Block(const uint8_t* block) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) | (uint32_t(block[4 * i + 2]) << 16) |
               (uint32_t(block[4 * i + 3]) << 24);
    uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Every g formula visits all 16 words once per group of 16 steps, for example 1, 6, 11, 0
        // from step 16 on.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t next = b + Rotl(a + f + kK[i] + m[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
}

// Collects input in FBuffer and hashes it as soon as 64 bytes are there, so FBuffered is 0 to 63
// between calls and the input may be split anywhere.
void TMD5::Update(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    FLength += size;
    while (size > 0) {
        size_t n = std::min(size, 64 - FBuffered);
        std::memcpy(FBuffer + FBuffered, p, n);
        FBuffered += n;
        p += n;
        size -= n;
        if (FBuffered == 64) {
            Block(FBuffer);
            FBuffered = 0;
        }
    }
}

TMD5Digest TMD5::Final() {
    // Taken before padding, because Update also counts the padding bytes in FLength.
    uint64_t bits = FLength * 8;
    const uint8_t one = 0x80, zero = 0;
    // Padding is one 0x80 byte, then zeros up to offset 56, leaving 8 bytes for the length. A
    // 3-byte message gets 52 zeros; a 60-byte one fills its block with 3 zeros and needs 56 more
    // in the next.
    Update(&one, 1);
    while (FBuffered != 56) Update(&zero, 1);
    uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (8 * i));
    Update(len, 8);
    TMD5Digest out;
    for (int i = 0; i < 16; ++i) out[size_t(i)] = uint8_t(FState[i / 4] >> (8 * (i % 4)));
    return out;
}

TMD5Digest MD5(const void* data, size_t size) {
    TMD5 md5;
    md5.Update(data, size);
    return md5.Final();
}

// keySize must not be 0, as it is the divisor that repeats a short key over the 256 steps.
void RC4Init(TRC4Key& key, const uint8_t* keyBytes, size_t keySize) {
    for (int n = 0; n < 256; ++n) key.S[n] = uint8_t(n);
    uint8_t j = 0;
    for (int n = 0; n < 256; ++n) {
        j = uint8_t(j + key.S[n] + keyBytes[size_t(n) % keySize]);
        std::swap(key.S[n], key.S[j]);
    }
    key.i = 0;
    key.j = 0;
}

// Carries i and j over in key, so one 16-byte call gives the same output as calls of 10 and 6
// bytes. Encrypting and decrypting are the same operation, given a key in the same state.
void RC4Crypt(TRC4Key& key, const uint8_t* in, uint8_t* out, size_t size) {
    uint8_t i = key.i, j = key.j;
    for (size_t n = 0; n < size; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + key.S[i]);
        std::swap(key.S[i], key.S[j]);
        out[n] = in[n] ^ key.S[uint8_t(key.S[i] + key.S[j])];
    }
    key.i = i;
    key.j = j;
}

}  // namespace quill
