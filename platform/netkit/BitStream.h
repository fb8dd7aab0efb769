#pragma once
// The kit's bit stream: the one buffer every message is built in and read from.
//
// Bit order: single bits and bytes fill the stream from the highest bit of each
// stream byte. Whole-byte integers and floats go most significant byte first
// (network order). `WriteBits` with right alignment is the raw form the compact
// fields use: the value's bytes in memory order (lowest first), each whole byte
// from its highest bit down, then the remaining n mod 8 low bits of the next
// byte, from the highest of them down.
//
// Every read checks what is left first: a short read returns false, leaves the
// read position where it was and never touches memory past the written bits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{
struct SystemAddress;

class BitStream
{
public:
    BitStream() = default;
    // A copy of `length` bytes, ready to be read from the start.
    BitStream(const uint8_t* data, size_t length);

    // Empties the stream (write and read positions back to 0).
    void Reset();
    void ResetReadPointer() { readBit_ = 0; }

    size_t GetNumberOfBitsUsed() const { return bitCount_; }
    size_t GetNumberOfBytesUsed() const { return (bitCount_ + 7) / 8; }
    size_t GetReadOffset() const { return readBit_; }
    size_t GetNumberOfUnreadBits() const { return bitCount_ - readBit_; }
    const uint8_t* GetData() const { return bytes_.data(); }

    // Moves the read position forward; false (and no move) past the end.
    bool IgnoreBits(size_t bits);
    // Sets the read position; false (and no move) past the written bits.
    bool SetReadOffset(size_t bit);

    // Writing.
    void WriteBit(bool value);
    void WriteBits(const uint8_t* data, size_t bitCount, bool rightAligned = true);
    // `length` bytes at the current bit position (not aligned first).
    void WriteBytes(const uint8_t* data, size_t length);
    void WriteUInt8(uint8_t value) { WriteBytes(&value, 1); }
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteUInt64(uint64_t value);
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    void WriteFloat(float value);
    // The complement of the IPv4 address (as held, network order), then the port.
    void WriteAddress(const SystemAddress& address);
    // Every written bit of `other`, appended at the current position.
    void WriteStream(const BitStream& other);
    // The kit's compressed text (FORMATS.md): 16-bit byte count, a 7-bit flag,
    // then each byte in 7 or 8 bits. Texts longer than 65535 bytes are cut there.
    void WriteCompressedString(const std::string& text);

    // Reading; each returns false on a short stream and then reads nothing.
    bool ReadBit(bool& value);
    bool ReadBits(uint8_t* out, size_t bitCount, bool rightAligned = true);
    bool ReadBytes(uint8_t* out, size_t length);
    bool ReadUInt8(uint8_t& value) { return ReadBytes(&value, 1); }
    bool ReadUInt16(uint16_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadUInt64(uint64_t& value);
    bool ReadInt32(int32_t& value);
    bool ReadFloat(float& value);
    bool ReadAddress(SystemAddress& address);
    // Decodes a compressed text into `out` of `capacity` bytes, NUL-terminated.
    // False when the stream runs short or the text and its NUL do not fit.
    bool ReadCompressedString(char* out, size_t capacity);

private:
    void Reserve(size_t bits);

    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
    size_t readBit_ = 0;
};
} // namespace netkit
