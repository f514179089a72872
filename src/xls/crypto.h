// MD5 (RFC 1321) and RC4: the two primitives of the RC4 encryption of Excel
// 97-2003 workbooks. Small, dependency-free implementations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quill {

using TMD5Digest = std::array<uint8_t, 16>;

// Incremental MD5.
class TMD5 {
public:
    TMD5();
    void Update(const void* data, size_t size);
    TMD5Digest Final();

private:
    void Block(const uint8_t* block);
    uint32_t FState[4];
    uint64_t FLength = 0;  // bytes hashed so far
    uint8_t FBuffer[64];
    size_t FBuffered = 0;
};

TMD5Digest MD5(const void* data, size_t size);

// RC4 state: a permutation of the 256 byte values and two indexes.
struct TRC4Key {
    uint8_t S[256];
    uint8_t i = 0;
    uint8_t j = 0;
};

void RC4Init(TRC4Key& key, const uint8_t* keyBytes, size_t keySize);
// out = in XOR the next size bytes of the key stream (in and out may be the same).
void RC4Crypt(TRC4Key& key, const uint8_t* in, uint8_t* out, size_t size);

}  // namespace quill
