// Handshake frames, built and read through the bit stream so they share its
// byte order (most significant first).
#include "platform/netkit/KitFrames.h"

#include "platform/netkit/BitStream.h"
#include "platform/netkit/NetKit.h"

namespace netkit
{
namespace
{
std::vector<uint8_t> Bytes(const BitStream& s)
{
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}
} // namespace

// The fixed part is 1 + 1 + 8 + 2 = 12 bytes, and DecodeFrame takes the password from that offset,
// so the two must change together. A password beyond 65535 bytes is cut to what the 16-bit length
// can hold.
std::vector<uint8_t> EncodeHello(uint64_t guid, const std::string& password)
{
    BitStream s;
    s.WriteUInt8(kFrameHello);
    s.WriteUInt8(kHandshakeVersion);
    s.WriteUInt64(guid);
    const size_t n = password.size() > 0xFFFF ? 0xFFFF : password.size();
    s.WriteUInt16(static_cast<uint16_t>(n));
    s.WriteBytes(reinterpret_cast<const uint8_t*>(password.data()), n);
    return Bytes(s);
}

std::vector<uint8_t> EncodeAccept(uint64_t guid)
{
    BitStream s;
    s.WriteUInt8(kFrameAccept);
    s.WriteUInt64(guid);
    return Bytes(s);
}

std::vector<uint8_t> EncodeRefusal(uint8_t reason)
{
    return {kFrameRefusal, reason};
}

bool DecodeFrame(const uint8_t* data, size_t length, Frame& out)
{
    if (data == nullptr || length == 0)
        return false;
    BitStream s(data, length);
    uint8_t tag = 0;
    s.ReadUInt8(tag);
    // From here on `out` is overwritten even when the frame is then rejected, so callers may use
    // it only after true.
    out = Frame{};
    out.tag = tag;
    switch (tag)
    {
    case kFrameHello:
    {
        uint8_t version = 0;
        uint16_t n = 0;
        // The rest must be exactly the announced password: for "abc" 15 bytes arrive and 24 bits
        // are left after the length. GUID 0 is rejected here and for an accept frame.
        if (!s.ReadUInt8(version) || version != kHandshakeVersion || !s.ReadUInt64(out.hello.guid) ||
            !s.ReadUInt16(n) || s.GetNumberOfUnreadBits() != size_t(n) * 8 || out.hello.guid == 0)
            return false;
        out.hello.password.assign(reinterpret_cast<const char*>(data) + 12, n);
        return true;
    }
    case kFrameAccept:
        return length == 9 && s.ReadUInt64(out.acceptGuid) && out.acceptGuid != 0;
    case kFrameRefusal:
        if (length != 2)
            return false;
        out.refusal = data[1];
        // KitPeer hands this byte to its caller as a packet id, so just these four reasons are let
        // through.
        return (out.refusal == kIdAlreadyConnected || out.refusal == kIdNoFreeIncomingConnections ||
                out.refusal == kIdConnectionBanned || out.refusal == kIdInvalidPassword);
    default:
        return false;
    }
}
} // namespace netkit
