// The NAT punch-through and type detection clients (NatPunchthrough.h).
#include "platform/netkit/NatPunchthrough.h"

#include <cstring>

namespace netkit
{
namespace
{
SystemAddress AddressAt(const uint8_t* p)
{
    // The four address bytes complemented, then the port.
    SystemAddress a;
    const uint8_t bytes[4] = {static_cast<uint8_t>(~p[0]), static_cast<uint8_t>(~p[1]), static_cast<uint8_t>(~p[2]),
                              static_cast<uint8_t>(~p[3])};
    uint32_t held = 0;
    std::memcpy(&held, bytes, 4);
    a.address = held;
    a.port = static_cast<uint16_t>(ReadBigEndian(p + 4, 2));
    return a;
}

std::vector<uint8_t> Bytes(const BitStream& s)
{
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

bool SendReliable(Peer& peer, const BitStream& s, const SystemAddress& to)
{
    return peer.Send(s, kHighPriority, kReliableOrdered, 0, to, false);
}
} // namespace

bool DecodeNatConnectNow(const uint8_t* data, size_t length, NatConnectNow& out)
{
    // 43, session 4, role 1, other GUID 8, other address 6.
    if (data == nullptr || length != 20 || data[0] != kIdNatConnectNow || data[5] > 1)
        return false;
    out.session = static_cast<uint32_t>(ReadBigEndian(data + 1, 4));
    out.initiator = data[5] == 1;
    out.other.g = ReadBigEndian(data + 6, 8);
    out.otherAddress = AddressAt(data + 14);
    return out.other.g != 0;
}

bool DecodeNatGetReady(const uint8_t* data, size_t length, uint32_t& session, Guid& initiator)
{
    if (data == nullptr || length != 13 || data[0] != kIdNatGetReady)
        return false;
    session = static_cast<uint32_t>(ReadBigEndian(data + 1, 4));
    initiator.g = ReadBigEndian(data + 5, 8);
    return true;
}

bool DecodeNatRequest(const uint8_t* data, size_t length, Guid& target)
{
    if (data == nullptr || length != 9 || data[0] != kIdNatPunchthroughRequest)
        return false;
    target.g = ReadBigEndian(data + 1, 8);
    return true;
}

bool DecodeNatReady(const uint8_t* data, size_t length, uint32_t& session)
{
    if (data == nullptr || length != 5 || data[0] != kIdNatReady)
        return false;
    session = static_cast<uint32_t>(ReadBigEndian(data + 1, 4));
    return true;
}

bool DecodePunch(const uint8_t* body, size_t length, uint32_t& session, Guid& sender)
{
    if (body == nullptr || length != 12)
        return false;
    session = static_cast<uint32_t>(ReadBigEndian(body, 4));
    sender.g = ReadBigEndian(body + 4, 8);
    return sender.g != 0;
}

std::vector<uint8_t> EncodeNatConnectNow(const NatConnectNow& m)
{
    BitStream s;
    s.WriteUInt8(kIdNatConnectNow);
    s.WriteUInt32(m.session);
    s.WriteUInt8(m.initiator ? 1 : 0);
    s.WriteUInt64(m.other.g);
    s.WriteAddress(m.otherAddress);
    return Bytes(s);
}

std::vector<uint8_t> EncodeNatGetReady(uint32_t session, const Guid& initiator)
{
    BitStream s;
    s.WriteUInt8(kIdNatGetReady);
    s.WriteUInt32(session);
    s.WriteUInt64(initiator.g);
    return Bytes(s);
}

// ---- punch-through client

bool NatPunchthroughClient::OpenNAT(const Guid& target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr || target.g == 0)
        return false;
    m_Facilitator = facilitator;
    BitStream s;
    s.WriteUInt8(kIdNatPunchthroughRequest);
    s.WriteUInt64(target.g);
    return SendReliable(*m_Peer, s, facilitator);
}

void NatPunchthroughClient::OnDetach()
{
    m_Attempts.clear();
    Plugin::OnDetach();
}

void NatPunchthroughClient::SendPunch(uint8_t kind, uint32_t session, const SystemAddress& to)
{
    BitStream s;
    s.WriteUInt32(session);
    s.WriteUInt64(m_Peer->GetMyGuid().g);
    m_Peer->SendOutOfBand(to, kind, s.GetData(), s.GetNumberOfBytesUsed());
}

void NatPunchthroughClient::Finish(Attempt& a, bool succeeded, const SystemAddress& route)
{
    a.finished = true;
    // 74 then a byte, set on the initiating side; 73 then one bit, the same.
    const uint8_t bytes[2] = {succeeded ? kIdNatPunchthroughSucceeded : kIdNatPunchthroughFailed,
                              static_cast<uint8_t>(a.message.initiator ? (succeeded ? 1 : 0x80) : 0)};
    m_Peer->PushPacket(route, a.message.other, bytes, 2);
}

bool NatPunchthroughClient::OnReceive(const Packet& packet)
{
    if (m_Peer == nullptr || packet.length == 0 || packet.systemAddress != m_Facilitator)
        return false;
    const uint8_t id = packet.data[0];
    if (id == kIdNatGetReady)
    {
        uint32_t session = 0;
        Guid initiator;
        if (DecodeNatGetReady(packet.data, packet.length, session, initiator))
        {
            BitStream s;
            s.WriteUInt8(kIdNatReady);
            s.WriteUInt32(session);
            SendReliable(*m_Peer, s, packet.systemAddress);
        }
        return true;
    }
    if (id != kIdNatConnectNow)
        return false;
    NatConnectNow m;
    if (!DecodeNatConnectNow(packet.data, packet.length, m) || m_Attempts.count(m.session) != 0 ||
        m_Attempts.size() >= kMaxPunchAttempts)
        return true;
    Attempt& a = m_Attempts[m.session];
    a.message = m;
    a.start = GetTimeMs();
    a.nextPunch = a.start;
    Update();
    return true;
}

void NatPunchthroughClient::Update()
{
    if (m_Peer == nullptr)
        return;
    const uint64_t now = GetTimeMs();
    for (auto it = m_Attempts.begin(); it != m_Attempts.end();)
    {
        Attempt& a = it->second;
        if (a.finished)
        {
            it = now >= a.start + kPunchLingerMs ? m_Attempts.erase(it) : std::next(it);
            continue;
        }
        if (now >= a.start + kPunchAttemptMs)
        {
            Finish(a, false, a.message.otherAddress);
            ++it;
            continue;
        }
        if (now >= a.nextPunch && a.punches < kPunchAttemptMs / kPunchIntervalMs)
        {
            SendPunch(kOutOfBandPunch, a.message.session, a.message.otherAddress);
            ++a.punches;
            a.nextPunch = now + kPunchIntervalMs;
        }
        ++it;
    }
}

void NatPunchthroughClient::OnOutOfBand(const SystemAddress& from, uint8_t kind, const uint8_t* body, size_t length)
{
    if (m_Peer == nullptr || (kind != kOutOfBandPunch && kind != kOutOfBandPunchAnswer))
        return;
    uint32_t session = 0;
    Guid sender;
    if (!DecodePunch(body, length, session, sender))
        return;
    auto it = m_Attempts.find(session);
    if (it == m_Attempts.end() || it->second.message.other != sender)
        return;
    // The route is where the datagram came from, which a translating router
    // may have changed from the address the facilitator saw.
    if (kind == kOutOfBandPunch)
        SendPunch(kOutOfBandPunchAnswer, session, from);
    else if (!it->second.finished)
        Finish(it->second, true, from);
}

// ---- type detection client

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return false;
    BitStream s;
    s.WriteUInt8(kIdNatTypeDetectionRequest);
    if (!m_Peer->Send(s, kHighPriority, kReliable, 0, tester, false))
        return false;
    m_Tester = tester;
    m_Running = true;
    m_Arrived = 0;
    return true;
}

void NatTypeDetectionClient::OnOutOfBand(const SystemAddress&, uint8_t kind, const uint8_t* body, size_t length)
{
    if (!m_Running || kind != kOutOfBandTypeProbe || length != 1 || body[0] < 1 || body[0] > 3)
        return;
    m_Arrived = static_cast<uint8_t>(m_Arrived | (1u << (body[0] - 1)));
}

NatType NatTypeDetectionClient::TypeOf(uint8_t arrived, const SystemAddress& seen, const SystemAddress& own)
{
    if (arrived & 1)
        return seen == own ? kNatTypeNone : kNatTypeFullCone;
    if (arrived & 2)
        return kNatTypeAddressRestricted;
    if (arrived & 4)
        return kNatTypePortRestricted;
    return kNatTypeSymmetric;
}

bool NatTypeDetectionClient::OnReceive(const Packet& packet)
{
    if (m_Peer == nullptr || !m_Running || packet.length == 0 || packet.data[0] != kIdNatTypeDetectionAnswer ||
        packet.systemAddress != m_Tester)
        return false;
    m_Running = false;
    NatType type = kNatTypeUnknown;
    if (packet.length == 7)
        type = TypeOf(m_Arrived, AddressAt(packet.data + 1), m_Peer->GetInternalID());
    const uint8_t bytes[2] = {kIdNatTypeDetectionResult, type};
    m_Peer->PushPacket(packet.systemAddress, packet.guid, bytes, 2);
    return true;
}
} // namespace netkit
