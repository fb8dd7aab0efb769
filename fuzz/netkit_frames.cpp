// The networking kit's readers of outside bytes: the handshake frame decoder,
// the remote procedure call frame decoder, the NAT plugins' message decoders
// and the type detection's verdict, and the bit stream's reads driven
// by the input itself. No input may read
// past the stream, move the read position past the written bits, or make the
// text reader write past its buffer.
// fuzz-libs: plat_netkit
// fuzz-seeds
// fuzz-covers: platform/netkit
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/SeedCorpus.h"
#include "platform/netkit/BitStream.h"
#include "platform/netkit/KitFrames.h"
#include "platform/netkit/NatPunchthrough.h"
#include "platform/netkit/NetKit.h"

namespace
{
using namespace netkit;

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    const std::vector<std::vector<uint8_t>> seeds = {
        EncodeHello(0x0102030405060708ull, "pw"),
        EncodeAccept(42),
        EncodeRefusal(kIdInvalidPassword),
        {0x00, 0x02, 0xC1, 0x84, 0x80, 0xFF, 0xFF, 0xFE, 0x61, 0xA8},
        {0x1B, 0, 0, 0, 0, 0, 0, 0, 9, 0x0B, 0x02, 0x61, 0x62, 0x00, 0x00, 0x00, 0x03, 0xA0},
        EncodeNatConnectNow(NatConnectNow{1, true, Guid{0x0102030405060708ull}, SystemAddress{0x0100007Fu, 25000}}),
        EncodeNatGetReady(2, Guid{9}),
        {0x40, 0, 0, 0, 0, 0, 0, 1, 2},
        {0x42, 0, 0, 0, 7},
        {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 4},
    };
    int n = 0;
    for (const std::vector<uint8_t>& s : seeds)
        WriteSeed(dir, n++, std::string(s.begin(), s.end()));
    exit(0);
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Frame frame;
    if (DecodeFrame(data, size, frame) && frame.tag == kFrameHello)
        Check(frame.hello.password.size() + 12 == size);
    RPCFrame call;
    if (DecodeRPCFrame(data, size, call))
    {
        const size_t header = (call.hasTimestamp ? 9 : 0) + 2 + call.name.size() + 4;
        Check(!call.name.empty() && header + (call.parameterBits + 7u) / 8u == size);
        Check(call.parameters == data + header);
    }

    NatConnectNow now;
    if (DecodeNatConnectNow(data, size, now))
    {
        Check(size == 20 && now.other.g != 0);
        Check(EncodeNatConnectNow(now) == std::vector<uint8_t>(data, data + size));
    }
    uint32_t session = 0;
    Guid guid;
    if (DecodeNatGetReady(data, size, session, guid))
        Check(EncodeNatGetReady(session, guid) == std::vector<uint8_t>(data, data + size));
    if (DecodeNatRequest(data, size, guid))
        Check(size == 9);
    if (DecodeNatReady(data, size, session))
        Check(size == 5);
    if (DecodePunch(data, size, session, guid))
        Check(size == 12 && guid.g != 0);
    if (size >= 7)
    {
        SystemAddress seen, own;
        BitStream a(data + 1, 6);
        if (a.ReadAddress(seen) && BitStream(data + 1, 6).ReadAddress(own))
            Check(NatTypeDetectionClient::TypeOf(data[0], seen, own) <= kNatTypeSymmetric);
    }

    // The bytes are the stream; read back to front, they are also the reads.
    BitStream s(data, size);
    for (size_t i = size; i-- > 0;)
    {
        const uint8_t op = data[i];
        const size_t before = s.GetReadOffset();
        bool ok = false;
        switch (op % 10)
        {
        case 0:
        {
            bool b;
            ok = s.ReadBit(b);
            break;
        }
        case 1:
        {
            uint8_t out[9];
            ok = s.ReadBits(out, (op / 10) % 73, op & 1);
            break;
        }
        case 2:
        {
            uint8_t out[8];
            ok = s.ReadBytes(out, (op / 10) % 9);
            break;
        }
        case 3:
        {
            uint16_t v;
            ok = s.ReadUInt16(v);
            break;
        }
        case 4:
        {
            uint32_t v;
            ok = s.ReadUInt32(v);
            break;
        }
        case 5:
        {
            uint64_t v;
            ok = s.ReadUInt64(v);
            break;
        }
        case 6:
        {
            SystemAddress a;
            ok = s.ReadAddress(a);
            break;
        }
        case 7:
        {
            // A buffer of exactly the capacity named: overruns show in the sanitizer.
            const size_t capacity = (op / 10) % 26;
            std::vector<char> out(capacity);
            ok = s.ReadCompressedString(out.data(), capacity);
            if (ok)
                Check(capacity > 0 && std::memchr(out.data(), 0, capacity) != nullptr);
            break;
        }
        case 8:
            ok = s.IgnoreBits((op / 10) % 26);
            break;
        default:
            ok = s.SetReadOffset(op);
            break;
        }
        Check(s.GetReadOffset() <= s.GetNumberOfBitsUsed());
        if (!ok)
            Check(s.GetReadOffset() == before);
    }
    return 0;
}
