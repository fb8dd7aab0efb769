#pragma once
// The kit's own handshake frames on ENet channel 0 (FORMATS.md). Decoding
// checks the exact length of each frame; anything else is not ours.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{
constexpr uint8_t kFrameHello = 0xC0;
constexpr uint8_t kFrameAccept = 0xC1;
constexpr uint8_t kFrameRefusal = 0xC2;
constexpr uint8_t kHandshakeVersion = 1;

struct Hello
{
    uint64_t guid = 0;
    std::string password;
};

struct Frame
{
    uint8_t tag = 0;
    Hello hello;
    uint64_t acceptGuid = 0;
    uint8_t refusal = 0;
};

std::vector<uint8_t> EncodeHello(uint64_t guid, const std::string& password);
std::vector<uint8_t> EncodeAccept(uint64_t guid);
std::vector<uint8_t> EncodeRefusal(uint8_t reason);
// False for a frame that is not one of the three, or malformed.
bool DecodeFrame(const uint8_t* data, size_t length, Frame& out);
} // namespace netkit
