// TEasyStream: an in-memory byte buffer with a read/write position, from which
// the record handlers read little-endian fields. A read that finds fewer bytes
// than it needs answers false and reads the field as zero; nothing is ever read
// outside the buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quill {

class TEasyStream {
public:
    int64_t Size() const { return static_cast<int64_t>(FData.size()); }
    int64_t Position() const { return FPosition; }
    void SetPosition(int64_t position) { FPosition = position < 0 ? 0 : position; }
    // Size minus position; negative once the position has passed the end.
    int64_t ReadableSize() const { return Size() - FPosition; }
    // Resizes the buffer keeping its capacity, so a reused stream allocates
    // only when it must hold more than ever before.
    void SetSize(int64_t size) { FData.resize(static_cast<size_t>(size < 0 ? 0 : size)); }
    uint8_t* Memory() { return FData.data(); }
    // Holds a copy of these bytes, positioned at 0.
    void Assign(const uint8_t* bytes, int size) {
        FData.assign(bytes, bytes + size);
        FPosition = 0;
    }
    const uint8_t* Memory() const { return FData.data(); }

    bool ReadByte(uint8_t& value);
    bool ReadWord(uint16_t& value) {
        if (FPosition >= 0 && Size() - FPosition >= 2) {  // the common case, inline
            const uint8_t* b = FData.data() + FPosition;
            value = static_cast<uint16_t>(b[0] | (b[1] << 8));
            FPosition += 2;
            return true;
        }
        return ReadWordAtEnd(value);
    }
    bool ReadDWord(uint32_t& value) {
        if (FPosition >= 0 && Size() - FPosition >= 4) {
            const uint8_t* b = FData.data() + FPosition;
            value = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
            FPosition += 4;
            return true;
        }
        return ReadDWordAtEnd(value);
    }
    bool ReadInt(int32_t& value);
    // True when all size bytes were read; a short read fills the rest with zeros.
    bool ReadBytes(void* buffer, int64_t size);
    // When fewer than size bytes remain: false, s and the position unchanged.
    // Otherwise s becomes the next size bytes.
    bool ReadString(std::string& s, int64_t size);
    // Moves the position forward; it may pass the end.
    void SkipBytes(int64_t size) { FPosition += size < 0 ? 0 : size; }

    void WriteByte(uint8_t value) { WriteBytes(&value, 1); }
    void WriteWord(uint16_t value);
    void WriteDWord(uint32_t value);
    void WriteBytes(const void* buffer, int64_t size);

private:
    // Reads that run past the end: the bytes there, then zeros.
    bool ReadWordAtEnd(uint16_t& value);
    bool ReadDWordAtEnd(uint32_t& value);
    // Copies up to size bytes at the position and advances past them; answers the count.
    int64_t Take(void* buffer, int64_t size);

    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

}  // namespace quill
