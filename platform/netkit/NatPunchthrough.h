#pragma once
// The kit's NAT plugins. The punch-through client asks a facilitator both
// sides are connected to for a route to a target GUID; the facilitator tells
// each side the other's address and both send punch datagrams until one is
// answered. The type detection client asks a tester which of its probe
// datagrams reached this peer. FORMATS.md has their messages; the results
// arrive as packets 69, 71, 73, 74 and 108.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/netkit/NetKit.h"

namespace netkit
{
// Packets between a punch-through client and its facilitator.
enum NatMessageId : uint8_t
{
    kIdNatPunchthroughRequest = 64, // client to facilitator: the target GUID
    kIdNatGetReady = 65,            // facilitator to target: session, initiator GUID
    kIdNatReady = 66,               // target to facilitator: session
    kIdNatConnectNow = 67,          // facilitator to both: session, role, other GUID and address
    kIdNatTypeDetectionRequest = 107,
    kIdNatTypeDetectionAnswer = 110, // tester to client: the address it saw
};

// Punch datagrams go out this often, this many times; an attempt without an
// answer fails after kPunchAttemptMs, and a finished one still answers the
// other side's punches until kPunchLingerMs.
constexpr uint32_t kPunchIntervalMs = 100;
constexpr uint32_t kPunchAttemptMs = 1000;
constexpr uint32_t kPunchLingerMs = 2000;
// At most this many attempts run at once; a further one is refused.
constexpr size_t kMaxPunchAttempts = 16;

// The facilitator's connect-now message, decoded.
struct NatConnectNow
{
    uint32_t session = 0;
    bool initiator = false;
    Guid other;
    SystemAddress otherAddress;
};
// Exact-length decoders of the messages a client or facilitator receives;
// false for anything else.
bool DecodeNatConnectNow(const uint8_t* data, size_t length, NatConnectNow& out);
bool DecodeNatGetReady(const uint8_t* data, size_t length, uint32_t& session, Guid& initiator);
bool DecodeNatRequest(const uint8_t* data, size_t length, Guid& target);
bool DecodeNatReady(const uint8_t* data, size_t length, uint32_t& session);
// A punch or punch answer body: session (4 bytes), sender GUID (8 bytes).
bool DecodePunch(const uint8_t* body, size_t length, uint32_t& session, Guid& sender);
std::vector<uint8_t> EncodeNatConnectNow(const NatConnectNow& message);
std::vector<uint8_t> EncodeNatGetReady(uint32_t session, const Guid& initiator);

class NatPunchthroughClient : public Plugin
{
public:
    // Asks `facilitator` (connected) for a route to `target`. False when not
    // attached, the GUID is 0 or the request could not be sent.
    bool OpenNAT(const Guid& target, const SystemAddress& facilitator);
    // The facilitator whose 41 and 43 this client takes (OpenNAT names it
    // too); those of any other system reach the caller untouched.
    void UseFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }
    void OnDetach() override;
    void Update() override;
    bool OnReceive(const Packet& packet) override;
    void OnOutOfBand(const SystemAddress& from, uint8_t kind, const uint8_t* body, size_t length) override;
    size_t RunningAttempts() const { return m_Attempts.size(); }

private:
    struct Attempt
    {
        NatConnectNow message;
        uint64_t start = 0;
        uint64_t nextPunch = 0;
        unsigned punches = 0;
        bool finished = false;
    };
    void SendPunch(uint8_t kind, uint32_t session, const SystemAddress& to);
    void Finish(Attempt& attempt, bool succeeded, const SystemAddress& route);
    std::map<uint32_t, Attempt> m_Attempts;
    SystemAddress m_Facilitator;
};

// The NAT type codes of the detection result.
enum NatType : uint8_t
{
    kNatTypeNone = 0,
    kNatTypeFullCone = 1,
    kNatTypeAddressRestricted = 2,
    kNatTypePortRestricted = 3,
    kNatTypeSymmetric = 4,
    // The tester's answer was malformed.
    kNatTypeUnknown = 255,
};

// The probes a tester sends, by number: 1 from another address and port, 2
// from the same address but another port, 3 from the socket this peer is
// connected to.
class NatTypeDetectionClient : public Plugin
{
public:
    // Sends the request to `tester` (connected). False when not attached or
    // the request could not be sent.
    bool DetectNATType(const SystemAddress& tester);
    bool OnReceive(const Packet& packet) override;
    void OnOutOfBand(const SystemAddress& from, uint8_t kind, const uint8_t* body, size_t length) override;
    // The type the probes that arrived give, when the tester saw `seen`
    // and this peer is bound to `own`.
    static NatType TypeOf(uint8_t arrivedProbes, const SystemAddress& seen, const SystemAddress& own);

private:
    SystemAddress m_Tester;
    bool m_Running = false;
    uint8_t m_Arrived = 0; // bit n - 1: probe n arrived
};
} // namespace netkit
