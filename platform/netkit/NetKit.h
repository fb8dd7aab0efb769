#pragma once
// The networking kit: peers that connect over UDP, deliver their own events as
// packets whose first byte is an id below, and send bit streams with a
// priority, a reliability and an ordering channel. Connections, retries,
// channels, reliability and time-outs are ENet's; the handshake (password,
// bans, the no-free-connections answer) is ours. FORMATS.md has the wire forms.
//
// A peer runs its own network thread; the caller takes packets with `Receive`
// and gives each back with `DeallocatePacket`, from one thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/netkit/BitStream.h"

namespace netkit
{
// Ids of the packets the kit itself delivers, by number.
enum PacketId : uint8_t
{
    // An unconnected ping arrived (the kit has answered it with a pong).
    kIdPing = 1,
    kIdRemoteProcedureCall = 11,
    kIdConnectionRequestAccepted = 14,
    kIdConnectionAttemptFailed = 15,
    kIdAlreadyConnected = 16,
    kIdNewIncomingConnection = 17,
    kIdNoFreeIncomingConnections = 18,
    kIdDisconnectionNotification = 19,
    kIdConnectionLost = 20,
    kIdPublicKeyMismatch = 21,
    kIdConnectionBanned = 22,
    kIdInvalidPassword = 23,
    kIdModifiedPacket = 26,
    // Not an event: the marker the program puts before an 8-byte time.
    kIdTimestamp = 27,
    // The answer to an unconnected ping: 8 bytes of the pinging side's time follow.
    kIdPong = 28,
    // The NAT punch-through client's results (NatPunchthrough.h).
    kIdNatTargetNotConnected = 69,
    kIdNatTargetConnectionLost = 71,
    kIdNatPunchthroughFailed = 73,
    kIdNatPunchthroughSucceeded = 74,
    // The NAT type detection client's result: the type code in byte 1.
    kIdNatTypeDetectionResult = 108,
};

// Kinds of the kit's out-of-band datagrams, sent outside any connection
// (FORMATS.md). Pings and pongs the peer handles itself; the others go to
// the attached plugins.
enum OutOfBandKind : uint8_t
{
    kOutOfBandPing = 0x01,
    kOutOfBandPong = 0x1C,
    kOutOfBandPunch = 0x50,
    kOutOfBandPunchAnswer = 0x51,
    kOutOfBandTypeProbe = 0x54,
};
// The largest body an out-of-band datagram may carry.
constexpr size_t kMaxOutOfBandBody = 512;

enum Priority : int
{
    kHighPriority = 1,
    kMediumPriority = 2,
    kLowPriority = 3,
};

enum Reliability : int
{
    kUnreliable = 0,
    kUnreliableSequenced = 1,
    kReliable = 2,
    kReliableOrdered = 3,
    kReliableSequenced = 4,
};

// Ordering channels a caller may name (0 to 31).
constexpr uint8_t kOrderingChannels = 32;

// An IPv4 address (network order, as held) and a port.
struct SystemAddress
{
    uint32_t address = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    bool operator==(const SystemAddress& o) const { return address == o.address && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool IsAssigned() const { return !(address == 0xFFFFFFFFu && port == 0xFFFF); }
    // "a.b.c.d:port", or "a.b.c.d" without the port; "UNASSIGNED" when unassigned.
    std::string ToString(bool withPort = true) const;
    // Parses a dotted IPv4 text; false (address unchanged) for anything else.
    bool FromString(const char* text, uint16_t withPort);
};
inline const SystemAddress kUnassignedAddress{};

// The identity a peer picks at creation; 0 is never picked and means unknown.
struct Guid
{
    uint64_t g = 0;
    bool operator==(const Guid& o) const { return g == o.g; }
    bool operator!=(const Guid& o) const { return g != o.g; }
    // Decimal digits of the 64-bit value ("0" for unknown).
    std::string ToString() const;
};

struct Packet
{
    SystemAddress systemAddress;
    Guid guid;
    uint32_t length = 0;  // bytes
    uint32_t bitSize = 0; // length * 8
    uint8_t* data = nullptr;
};

enum class StartupResult
{
    kStarted,
    kAlreadyStarted,
    kInvalidParameter,
    kSocketFailed,
};

enum class ConnectResult
{
    kAttemptStarted,
    kInvalidParameter,
    kCannotResolveDomainName,
    kAlreadyConnectedToEndpoint,
    kAttemptAlreadyInProgress,
    kNoFreeConnections,
    kNotStarted,
};

// Milliseconds of a steady clock shared by every peer of the process.
uint64_t GetTimeMs();
void SleepMs(uint32_t ms);

class Peer;

// An addition a peer runs on its caller's thread, inside `Receive`: it sees
// each arrived packet before the caller (and may take it), every
// out-of-band datagram of the kinds the peer does not answer itself, and
// one `Update` per `Receive` for its timers. The peer does not own it.
class Plugin
{
public:
    virtual ~Plugin() = default;
    virtual void OnAttach(Peer& peer) { m_Peer = &peer; }
    virtual void OnDetach() { m_Peer = nullptr; }
    virtual void Update() {}
    // True: the plugin took the packet; the caller never sees it.
    virtual bool OnReceive(const Packet& packet)
    {
        (void)packet;
        return false;
    }
    virtual void OnOutOfBand(const SystemAddress& from, uint8_t kind, const uint8_t* body, size_t length)
    {
        (void)from;
        (void)kind;
        (void)body;
        (void)length;
    }
    Peer* GetPeer() const { return m_Peer; }

protected:
    Peer* m_Peer = nullptr;
};

// What a remote procedure's handler is given: the parameter bits (valid only
// during the call), the sender, the frame's time stamp when it had one, the
// receiving peer and the pointer given at registration.
struct RPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
    Peer* recipient = nullptr;
    void* user = nullptr;
    // The registered name the call arrived under.
    std::string name;
};
using RPCFunction = void (*)(RPCParameters* parameters);

// The unsigned number in `bytes` bytes at p, most significant first.
inline uint64_t ReadBigEndian(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// A remote procedure call frame as it travels (FORMATS.md), decoded.
struct RPCFrame
{
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
    std::string name;
    uint32_t parameterBits = 0;
    const uint8_t* parameters = nullptr; // into the decoded bytes
};
// Appends a frame to `out`; false (nothing written) for a name of 0 or more
// than 255 bytes.
bool EncodeRPCFrame(BitStream& out, const char* name, const BitStream* parameters, const uint64_t* timestamp);
// Reads a whole frame from `data`; false when any field is missing or the
// parameter bits run past the bytes.
bool DecodeRPCFrame(const uint8_t* data, size_t length, RPCFrame& frame);

class Peer
{
public:
    static Peer* Create();
    static void Destroy(Peer* peer);
    virtual ~Peer() = default;

    // Binds `host` ("" for any address) and `port` (0 for a free one) and starts
    // the network thread, which waits at most `threadSleepMs` between passes.
    // `maxConnections` bounds both incoming and outgoing connections.
    virtual StartupResult Startup(uint16_t maxConnections, uint32_t threadSleepMs, uint16_t port,
                                  const char* host = "") = 0;
    // Disconnects every system (notified), waits up to `blockMs` for them to
    // acknowledge, then stops the thread and closes the socket. Packets not yet
    // taken are dropped.
    virtual void Shutdown(uint32_t blockMs, uint8_t orderingChannel = 0, int priority = kLowPriority) = 0;
    virtual bool IsActive() const = 0;

    virtual ConnectResult Connect(const char* host, uint16_t port, const char* password, int passwordLength,
                                  unsigned socketIndex = 0, unsigned attempts = 12, unsigned attemptIntervalMs = 500,
                                  uint32_t timeoutMs = 0) = 0;
    // Closes one connection; with `notify` the other side gets id 19, without
    // it the other side finds out by time-out (id 20). No packet here.
    virtual void CloseConnection(const SystemAddress& target, bool notify, uint8_t orderingChannel = 0,
                                 int priority = kLowPriority) = 0;
    // True once the handshake has finished with that system.
    virtual bool IsConnected(const SystemAddress& target) const = 0;
    virtual unsigned NumberOfConnections() const = 0;

    // The next packet, or null; each one is given back with `DeallocatePacket`.
    virtual Packet* Receive() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;

    // Sends the written bytes of `stream` to `target`, or with `broadcast` to
    // every connected system except `target`. False when nothing was queued
    // (not started, empty stream, bad channel or reliability, unknown target).
    virtual bool Send(const BitStream& stream, int priority, int reliability, uint8_t orderingChannel,
                      const SystemAddress& target, bool broadcast) = 0;
    virtual bool Send(const BitStream& stream, int priority, int reliability, uint8_t orderingChannel,
                      const Guid& target) = 0;

    // The password an incoming connection must present (empty: none).
    virtual void SetIncomingPassword(const char* password, int length) = 0;
    virtual std::string GetIncomingPassword() const = 0;
    // Incoming connections from this IPv4 text are refused with id 22.
    virtual void AddToBanList(const char* ip) = 0;
    virtual void RemoveFromBanList(const char* ip) = 0;
    virtual bool IsBanned(const char* ip) const = 0;

    virtual Guid GetMyGuid() const = 0;
    // The bound address: 127.0.0.1 when bound to any address, with the real port.
    virtual SystemAddress GetInternalID() const = 0;
    // The GUID of a connected system (unknown when not connected); the
    // unassigned address names this peer itself.
    virtual Guid GetGuidFromSystemAddress(const SystemAddress& address) const = 0;
    // The address under which `target` sees this peer (the unassigned
    // address: any remote system). The kit's handshake does not report the
    // seen address, so this is the bound address.
    virtual SystemAddress GetExternalID(const SystemAddress& target) const
    {
        (void)target;
        return GetInternalID();
    }

    // ---- plugins and out-of-band datagrams
    // A plugin attached twice is kept once; detaching tells it so.
    void AttachPlugin(Plugin* plugin);
    void DetachPlugin(Plugin* plugin);
    bool IsAttached(const Plugin* plugin) const;
    // Sends the datagram of `kind` with `body` straight to `target`, outside
    // any connection. False when not started, the body is longer than
    // kMaxOutOfBandBody or the socket refuses it.
    virtual bool SendOutOfBand(const SystemAddress& target, uint8_t kind, const uint8_t* body, size_t length)
    {
        (void)target;
        (void)kind;
        (void)body;
        (void)length;
        return false;
    }
    // Pings `host` (a dotted IPv4 text) at `port` outside any connection; a
    // peer there answers with a pong, which arrives here as packet 28 and
    // there as packet 1. False when the text is no address or nothing was sent.
    bool Ping(const char* host, uint16_t port);
    // Queues a packet for the caller as if it came from `from` (how plugins
    // deliver their results).
    virtual void PushPacket(const SystemAddress& from, const Guid& guid, const uint8_t* data, size_t length)
    {
        (void)from;
        (void)guid;
        (void)data;
        (void)length;
    }

    // Remote procedures, carried as packets of id 11 through `Send`. A
    // handler runs inside `HandleRPCPacket`, on the thread that calls it.
    void RegisterRPC(const char* name, RPCFunction function, void* user);
    void UnregisterRPC(const char* name);
    // Sends the named call with the parameters' bits (none when null), with
    // the time stamp in front when one is given. False when the name is not
    // sendable or `Send` refuses.
    bool RPC(const char* name, const BitStream* parameters, int priority, int reliability, uint8_t orderingChannel,
             const SystemAddress& target, bool broadcast, const uint64_t* timestamp);
    // The same call sent to `relay` behind a one-byte marker and the final
    // destination's address; the relay forwards what follows.
    bool RPCRelayed(const char* name, const BitStream* parameters, int priority, int reliability,
                    uint8_t orderingChannel, const SystemAddress& relay, uint8_t marker,
                    const SystemAddress& destination, const uint64_t* timestamp);
    // Decodes an arrived call and runs its handler; an error text (and no
    // call) for a malformed frame or an unregistered name, else empty.
    std::string HandleRPCPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender);

private:
    struct RegisteredRPC
    {
        RPCFunction function = nullptr;
        void* user = nullptr;
    };
    std::map<std::string, RegisteredRPC> rpcs_;

protected:
    std::vector<Plugin*> plugins_;
};

struct PeerDeleter
{
    void operator()(Peer* p) const { Peer::Destroy(p); }
};
using PeerPtr = std::unique_ptr<Peer, PeerDeleter>;
} // namespace netkit
