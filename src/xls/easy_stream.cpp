// An in-memory byte buffer with little-endian reads that never leave the buffer.
#include "xls/easy_stream.h"

#include <algorithm>
#include <cstring>

namespace quill {

// Clamps the count to 0 when the position is past the end or size is negative; with 3 bytes left
// and size 4 it copies 3.
int64_t TEasyStream::Take(void* buffer, int64_t size) {
    int64_t n = std::clamp<int64_t>(ReadableSize(), 0, std::max<int64_t>(size, 0));
    if (n > 0) std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

bool TEasyStream::ReadByte(uint8_t& value) {
    value = 0;
    return Take(&value, 1) == 1;
}

// A failed read still uses up what was left: with one byte remaining, value is 0 and the position
// moves to the end.
bool TEasyStream::ReadWordAtEnd(uint16_t& value) {
    uint8_t b[2] = {0, 0};
    bool ok = Take(b, 2) == 2;
    value = ok ? static_cast<uint16_t>(b[0] | (b[1] << 8)) : 0;
    return ok;
}

bool TEasyStream::ReadDWordAtEnd(uint32_t& value) {
    uint8_t b[4] = {0, 0, 0, 0};
    bool ok = Take(b, 4) == 4;
    value = ok ? uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24) : 0;
    return ok;
}

bool TEasyStream::ReadInt(int32_t& value) {
    uint32_t d;
    bool ok = ReadDWord(d);
    value = static_cast<int32_t>(d);
    return ok;
}

bool TEasyStream::ReadBytes(void* buffer, int64_t size) {
    // A size of 0 succeeds and a negative one fails, both without touching buffer.
    if (size <= 0) return size == 0;
    int64_t n = Take(buffer, size);
    if (n < size) std::memset(static_cast<uint8_t*>(buffer) + n, 0, static_cast<size_t>(size - n));
    return n == size;
}

bool TEasyStream::ReadString(std::string& s, int64_t size) {
    // The whole length is checked first, so a failure consumes nothing, unlike the other reads.
    if (size < 0 || ReadableSize() < size) return false;
    s.assign(reinterpret_cast<const char*>(FData.data() + FPosition), static_cast<size_t>(size));
    FPosition += size;
    return true;
}

void TEasyStream::WriteWord(uint16_t value) {
    uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    WriteBytes(b, 2);
}

void TEasyStream::WriteDWord(uint32_t value) {
    uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    WriteBytes(b, 4);
}

void TEasyStream::WriteBytes(const void* buffer, int64_t size) {
    if (size <= 0) return;
    // Only a write past the end grows the buffer; one inside it overwrites. With size 4 and
    // position 6, writing 2 bytes resizes to 8 and leaves bytes 4 and 5 zero.
    if (FPosition + size > Size()) FData.resize(static_cast<size_t>(FPosition + size));
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(size));
    FPosition += size;
}

}  // namespace quill
