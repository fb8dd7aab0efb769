// The peer over ENet. ENet channel 0 carries the kit's own handshake frames;
// ordering channel c of the caller is ENet channel 1 + c. Packets handed to the
// caller are the sent bytes unchanged. The network thread waits on the socket
// without the lock and services the host under it; every send is flushed at
// once so a message does not wait for the thread's next pass.
#include <enet/enet.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "platform/netkit/KitFrames.h"
#include "platform/netkit/NetKit.h"

namespace netkit
{
namespace
{
// The disconnect data of a notified close; a time-out carries 0.
constexpr uint32_t kNotifiedDisconnect = 0x4E4B0013u;
// Connection slots beyond the limit, so a full server can still answer with
// the no-free-connections frame instead of staying silent.
constexpr size_t kSpareSlots = 4;
// An incoming connection that sends no hello within this time is dropped.
constexpr uint64_t kHelloDeadlineMs = 10000;
// Used for the host and for each outgoing connect, so that ENet channel 1 + c exists for every c
// that CheckSend admits.
constexpr size_t kEnetChannels = 1 + kOrderingChannels;

// ENet is initialised once per process, whichever peer starts first. The result is kept, so after
// a failure later Startup calls fail as well instead of trying again.
std::once_flag gEnetOnce;
bool gEnetReady = false;
// The first three bytes of every out-of-band datagram. An ENet datagram
// starting FF would have its compression flag set, which no peer of the kit
// uses, so the two never meet.
constexpr uint8_t kOutOfBandMagic[3] = {0xFF, 0x4E, 0x4B};
// Out-of-band datagrams waiting for the plugins; more are dropped.
constexpr size_t kMaxQueuedOutOfBand = 256;

class KitPeer;
// The peer whose host the current thread is servicing (ENet's intercept
// callback has no user pointer).
thread_local KitPeer* tServicing = nullptr;
int InterceptDatagram(ENetHost* host, ENetEvent* event);

// ENet holds the host in network order and the port in host order. Both are copied unchanged, and
// SendDatagram copies them back the same way.
SystemAddress FromEnet(const ENetAddress& a)
{
    SystemAddress s;
    s.address = a.host;
    s.port = a.port;
    return s;
}

// An outgoing connection goes kConnecting, kAwaitingAnswer, kConnected; an incoming one starts at
// kAwaitingHello. Every one of these states can drop to kSilent, and nothing leaves kSilent except
// the removal of the entry.
enum class ConnState
{
    kConnecting,     // outgoing, transport not yet connected
    kAwaitingAnswer, // outgoing, hello sent
    kAwaitingHello,  // incoming, no hello yet
    kConnected,      // handshake done
    kSilent,         // closing or refused: its end raises nothing
};

// What the kit knows about one ENet peer, beside ENet's own state. OnDatagram and PushPacket also
// build temporary ones, just to pass an address and GUID to Deliver.
struct Conn
{
    SystemAddress address;
    Guid guid;
    ConnState state = ConnState::kConnecting;
    // On the GetTimeMs clock. It is tested in the two attempt states and in kAwaitingHello; after
    // that it means nothing.
    uint64_t deadline = 0;
    // For outgoing connections: applied once the accept frame arrives, where 0 selects ENet's
    // defaults.
    uint32_t timeoutMs = 0;
};

// One ENet host with its network thread. The thread turns ENet events into queued packets and the
// caller collects them with Receive. The mutex is not recursive: public methods take it, while the
// private helpers and OnDatagram expect it to be held already, so a helper must not call a public
// method that locks.
class KitPeer final : public Peer
{
public:
    KitPeer()
    {
        std::random_device rd;
        // Zero is drawn again because DecodeFrame rejects a hello or accept that carries GUID 0.
        while (guid_.g == 0)
            guid_.g = (uint64_t(rd()) << 32) ^ rd();
    }
    // The thread has to be joined before its std::thread member is destroyed, or the program would
    // terminate. With a block time of 0 nothing waits for acknowledgements.
    ~KitPeer() override { Shutdown(0, 0, kLowPriority); }

    StartupResult Startup(uint16_t maxConnections, uint32_t threadSleepMs, uint16_t port, const char* host) override
    {
        std::call_once(gEnetOnce, [] { gEnetReady = enet_initialize() == 0; });
        std::lock_guard<std::mutex> lock(mutex_);
        if (host_ != nullptr)
            return StartupResult::kAlreadyStarted;
        if (!gEnetReady || maxConnections == 0)
            return StartupResult::kInvalidParameter;
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        address.port = port;
        // Takes a numeric address only, no host name; null or an empty text binds to all
        // interfaces.
        if (host != nullptr && host[0] != '\0' && enet_address_set_host_ip(&address, host) != 0)
            return StartupResult::kInvalidParameter;
        // A limit of 32 gives 36 ENet slots. The two zeros leave bandwidth unlimited in both
        // directions.
        host_ = enet_host_create(&address, maxConnections + kSpareSlots, kEnetChannels, 0, 0);
        if (host_ == nullptr)
            return StartupResult::kSocketFailed;
        host_->intercept = &InterceptDatagram;
        maxConnections_ = maxConnections;
        // At least 1 ms, since a wait of 0 would make ThreadMain spin.
        sleepMs_ = threadSleepMs == 0 ? 1 : threadSleepMs;
        running_ = true;
        // Started last, when the host and settings are in place. The new thread blocks on the
        // mutex until this method returns and releases it.
        thread_ = std::thread([this] { ThreadMain(); });
        return StartupResult::kStarted;
    }

    void Shutdown(uint32_t blockMs, uint8_t, int) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (host_ == nullptr)
                return;
            running_ = false;
        }
        // Joined without the lock: the thread needs it to see that running_ is false, so holding
        // it here would deadlock. The thread may first sit out its socket wait of up to sleepMs_.
        if (thread_.joinable())
            thread_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        bool waiting = false;
        for (size_t i = 0; i < host_->peerCount; ++i)
        {
            ENetPeer* p = &host_->peers[i];
            if (p->state == ENET_PEER_STATE_DISCONNECTED)
                continue;
            // An established peer gets a proper disconnect if there is time to wait for the
            // answer, otherwise a single notice that is not resent. Peers in any other state are
            // reset without a word.
            if (p->state == ENET_PEER_STATE_CONNECTED && blockMs > 0)
            {
                enet_peer_disconnect(p, kNotifiedDisconnect);
                waiting = true;
            }
            else if (p->state == ENET_PEER_STATE_CONNECTED)
                enet_peer_disconnect_now(p, kNotifiedDisconnect);
            else
                enet_peer_reset(p);
        }
        // Wait for the acknowledgements so the other sides hear a notified close.
        const uint64_t end = GetTimeMs() + blockMs;
        ENetEvent event;
        while (waiting && GetTimeMs() < end)
        {
            const uint64_t left = end - GetTimeMs();
            // Out-of-band datagrams can still arrive in this loop and are queued by OnDatagram;
            // the cleanup below discards them.
            tServicing = this;
            // Slices of at most 10 ms, so the peer states and the end time are looked at again
            // often.
            const int serviced =
                enet_host_service(host_, &event, static_cast<enet_uint32>(std::min<uint64_t>(left, 10)));
            tServicing = nullptr;
            if (serviced < 0)
                break;
            // A received packet belongs to us even though its content is no longer wanted.
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            waiting = false;
            for (size_t i = 0; i < host_->peerCount; ++i)
                waiting = waiting || host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED;
        }
        enet_host_flush(host_);
        enet_host_destroy(host_);
        host_ = nullptr;
        // The keys point into the host's peer array, which has just been freed, so no entry may
        // outlive it.
        conns_.clear();
        pendingPassword_.clear();
        // Packets not yet collected are lost here; those already returned by Receive still belong
        // to the caller.
        for (Packet* p : queue_)
            FreePacket(p);
        queue_.clear();
        outOfBand_.clear();
    }

    bool IsActive() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return host_ != nullptr;
    }

    ConnectResult Connect(const char* host, uint16_t port, const char* password, int passwordLength, unsigned,
                          unsigned attempts, unsigned attemptIntervalMs, uint32_t timeoutMs) override
    {
        if (host == nullptr || host[0] == '\0' || port == 0 || passwordLength < 0 || passwordLength > 0xFFFF ||
            (passwordLength > 0 && password == nullptr))
            return ConnectResult::kInvalidParameter;
        ENetAddress address;
        address.port = port;
        // Numeric addresses are tried first to avoid a lookup. This happens before taking the lock
        // because resolving a name can block, which would hold up the network thread.
        if (enet_address_set_host_ip(&address, host) != 0 && enet_address_set_host(&address, host) != 0)
            return ConnectResult::kCannotResolveDomainName;
        std::lock_guard<std::mutex> lock(mutex_);
        if (host_ == nullptr)
            return ConnectResult::kNotStarted;
        const SystemAddress target = FromEnet(address);
        for (auto& [p, c] : conns_)
        {
            // A connection that is closing does not count, so a new attempt to the same address
            // may start beside it.
            if (c.address != target || c.state == ConnState::kSilent)
                continue;
            return c.state == ConnState::kConnected ? ConnectResult::kAlreadyConnectedToEndpoint
                                                    : ConnectResult::kAttemptAlreadyInProgress;
        }
        // The limit counts connections and attempts alike; the spare slots
        // are only for answering newcomers.
        unsigned used = 0;
        for (const auto& [q, c] : conns_)
            used += c.state != ConnState::kSilent && c.state != ConnState::kAwaitingHello ? 1 : 0;
        if (used >= maxConnections_)
            return ConnectResult::kNoFreeConnections;
        ENetPeer* p = enet_host_connect(host_, &address, kEnetChannels, 0);
        if (p == nullptr)
            return ConnectResult::kNoFreeConnections;
        // The attempts end after their whole span; ENet's own resends fill it.
        const uint32_t span = std::max(1u, attempts) * std::max(1u, attemptIntervalMs);
        // The 0 keeps ENet's default resend limit, while the equal minimum and maximum pin the
        // time-out to the span.
        enet_peer_timeout(p, 0, span, span);
        Conn c;
        c.address = target;
        c.state = ConnState::kConnecting;
        c.timeoutMs = timeoutMs;
        // ENet checks its time-outs only when a resend falls due (half a
        // second at first), so the span is held to here as well.
        c.deadline = GetTimeMs() + span;
        conns_[p] = c;
        // Kept until the transport connects, when OnEvent sends it in the hello. The explicit
        // length lets a password contain NUL bytes.
        pendingPassword_[p].assign(password != nullptr ? password : "", static_cast<size_t>(passwordLength));
        enet_host_flush(host_);
        // Says only that the attempt is under way. The outcome comes through Receive as an
        // accepted, failed or refusal packet.
        return ConnectResult::kAttemptStarted;
    }

    void CloseConnection(const SystemAddress& target, bool notify, uint8_t, int) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (host_ == nullptr)
            return;
        for (auto& [p, c] : conns_)
        {
            if (c.address != target || c.state == ConnState::kSilent)
                continue;
            // Set first, so that the disconnect event which follows raises no packet for a close
            // the caller asked for.
            c.state = ConnState::kSilent;
            if (notify && p->state == ENET_PEER_STATE_CONNECTED)
                enet_peer_disconnect(p, kNotifiedDisconnect);
            else
                enet_peer_reset(p);
        }
        // Reset peers raise no event: forget them now.
        for (auto it = conns_.begin(); it != conns_.end();)
            it = it->first->state == ENET_PEER_STATE_DISCONNECTED ? conns_.erase(it) : std::next(it);
        enet_host_flush(host_);
    }

    bool IsConnected(const SystemAddress& target) const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [p, c] : conns_)
            if (c.address == target && c.state == ConnState::kConnected)
                return true;
        return false;
    }

    unsigned NumberOfConnections() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return CountConnected();
    }

    Packet* Receive() override
    {
        // The plugins run here, on the caller's thread, without the lock:
        // first the datagrams for them, then their timers, then each packet.
        // Without a plugin the datagrams are dropped.
        std::deque<OutOfBand> datagrams;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Swapped out under the lock and handled after it: a plugin may call back into the
            // peer, and methods such as PushPacket take the same mutex.
            datagrams.swap(outOfBand_);
        }
        if (!plugins_.empty())
        {
            // Each loop runs over a copy of the plugin list, so a callback that changes the list
            // does not invalidate the iteration.
            for (const OutOfBand& d : datagrams)
                for (Plugin* plugin : std::vector<Plugin*>(plugins_))
                    plugin->OnOutOfBand(d.from, d.kind, d.body.data(), d.body.size());
            for (Plugin* plugin : std::vector<Plugin*>(plugins_))
                plugin->Update();
        }
        // Runs until a packet is left for the caller or the queue is empty. What a plugin pushes
        // meanwhile joins the queue and is met in this same call.
        for (;;)
        {
            Packet* p = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (queue_.empty())
                    return nullptr;
                p = queue_.front();
                queue_.pop_front();
            }
            bool taken = false;
            // The first plugin to take a packet ends the offer: the others do not see it, and it
            // is freed below. An untaken one goes to the caller, who returns it through
            // DeallocatePacket.
            for (Plugin* plugin : std::vector<Plugin*>(plugins_))
                if (!taken && plugin->OnReceive(*p))
                    taken = true;
            if (!taken)
                return p;
            FreePacket(p);
        }
    }

    bool SendOutOfBand(const SystemAddress& target, uint8_t kind, const uint8_t* body, size_t length) override
    {
        // No connection to the target is needed, just a started host and an assigned address.
        if (length > kMaxOutOfBandBody || (length > 0 && body == nullptr) || !target.IsAssigned())
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        if (host_ == nullptr)
            return false;
        return SendDatagram(target, kind, body, length);
    }

    void PushPacket(const SystemAddress& from, const Guid& guid, const uint8_t* data, size_t length) override
    {
        if (length == 0 || data == nullptr)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        // A temporary record, not entered in conns_, so `from` need not be a connected address.
        Conn c;
        c.address = from;
        c.guid = guid;
        Deliver(c, data, length);
    }

    // ENet's intercept: a datagram that starts with the kit's magic is ours
    // (1), anything else goes on to ENet (0). Runs under the lock, inside
    // the host's service.
    int OnDatagram(ENetHost* host)
    {
        // Four bytes are the least: three of magic and the kind. The body may therefore be empty.
        if (host != host_ || host->receivedDataLength < 4 ||
            std::memcmp(host->receivedData, kOutOfBandMagic, sizeof(kOutOfBandMagic)) != 0)
            return 0;
        const SystemAddress from = FromEnet(host->receivedAddress);
        const uint8_t kind = host->receivedData[3];
        const uint8_t* body = host->receivedData + 4;
        const size_t length = host->receivedDataLength - 4;
        Conn c;
        c.address = from;
        // A ping is 3 + 1 + 8 = 12 bytes on the wire and a pong 20. Either kind with another body
        // length is counted as dropped and does not reach the plugins.
        if (kind == kOutOfBandPing && length == 8)
        {
            // Packet 1 for the caller; the pong echoes the time with our GUID.
            uint8_t packet[9] = {kIdPing};
            std::memcpy(packet + 1, body, 8);
            // Deliver, not PushPacket: the servicing thread already holds the lock.
            Deliver(c, packet, sizeof(packet));
            uint8_t pong[16];
            std::memcpy(pong, body, 8);
            // Most significant byte first: i = 0 shifts by 56, i = 7 by 0. The pong branch
            // rebuilds the GUID in the same order.
            for (int i = 0; i < 8; ++i)
                pong[8 + i] = static_cast<uint8_t>(guid_.g >> (56 - 8 * i));
            SendDatagram(from, kOutOfBandPong, pong, sizeof(pong));
        }
        else if (kind == kOutOfBandPong && length == 16)
        {
            uint8_t packet[9] = {kIdPong};
            std::memcpy(packet + 1, body, 8);
            for (int i = 0; i < 8; ++i)
                c.guid.g = (c.guid.g << 8) | body[8 + i];
            Deliver(c, packet, sizeof(packet));
        }
        else if (kind != kOutOfBandPing && kind != kOutOfBandPong && length <= kMaxOutOfBandBody &&
                 outOfBand_.size() < kMaxQueuedOutOfBand)
            outOfBand_.push_back(OutOfBand{from, kind, std::vector<uint8_t>(body, body + length)});
        else
            ++droppedFrames_;
        return 1;
    }

    void DeallocatePacket(Packet* packet) override { FreePacket(packet); }

    bool Send(const BitStream& stream, int priority, int reliability, uint8_t channel, const SystemAddress& target,
              bool broadcast) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!CheckSend(stream, priority, reliability, channel))
            return false;
        // A broadcast succeeds when no recipient refused it (also when there
        // is none); a single send needs its connected target.
        bool found = false, failed = false;
        for (auto& [p, c] : conns_)
        {
            // In a broadcast `target` is the one connection to leave out; otherwise it is the only
            // one to send to.
            if (c.state != ConnState::kConnected || (broadcast ? c.address == target : c.address != target))
                continue;
            found = true;
            // SendTo stands first so that it still runs after an earlier failure; swapped, the ||
            // would skip the remaining recipients.
            failed = !SendTo(p, stream, reliability, channel) || failed;
            if (!broadcast)
                break;
        }
        enet_host_flush(host_);
        return broadcast ? !failed : found && !failed;
    }

    bool Send(const BitStream& stream, int priority, int reliability, uint8_t channel, const Guid& target) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!CheckSend(stream, priority, reliability, channel))
            return false;
        for (auto& [p, c] : conns_)
        {
            // Only connected peers qualify, since an incoming connection has no GUID before its
            // hello is accepted.
            if (c.state == ConnState::kConnected && c.guid == target)
            {
                const bool ok = SendTo(p, stream, reliability, channel);
                enet_host_flush(host_);
                return ok;
            }
        }
        return false;
    }

    void SetIncomingPassword(const char* password, int length) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Null or a length of 0 or less clears the password. It is compared when a hello arrives,
        // so a change does not touch existing connections.
        incomingPassword_.assign(password != nullptr && length > 0 ? password : "",
                                 password != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
    }

    std::string GetIncomingPassword() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return incomingPassword_;
    }

    void AddToBanList(const char* ip) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ip != nullptr)
            bans_.insert(ip);
    }
    void RemoveFromBanList(const char* ip) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ip != nullptr)
            bans_.erase(ip);
    }
    bool IsBanned(const char* ip) const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ip != nullptr && bans_.count(ip) != 0;
    }

    // Needs no lock, as the GUID does not change after construction.
    Guid GetMyGuid() const override { return guid_; }

    SystemAddress GetInternalID() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (host_ == nullptr)
            return kUnassignedAddress;
        SystemAddress s = FromEnet(host_->address);
        // A host bound to all interfaces has no single address of its own, so loopback is given,
        // in network order like the rest.
        if (s.address == ENET_HOST_ANY)
            s.address = htonl(INADDR_LOOPBACK);
        return s;
    }

    Guid GetGuidFromSystemAddress(const SystemAddress& address) const override
    {
        // The unassigned address stands for this peer itself.
        if (address == kUnassignedAddress)
            return guid_;
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [p, c] : conns_)
            if (c.address == address && c.state == ConnState::kConnected)
                return c.guid;
        return Guid{};
    }

private:
    // Owns a copy of the body, because ENet reuses its receive buffer before Receive gets to run.
    struct OutOfBand
    {
        SystemAddress from;
        uint8_t kind = 0;
        std::vector<uint8_t> body;
    };

    // Goes out through ENet's own socket, so the receiver sees the same address and port as for
    // connections, and replies come back to this host. A partial or refused send counts as
    // failure. Needs host_ to be set.
    bool SendDatagram(const SystemAddress& target, uint8_t kind, const uint8_t* body, size_t length)
    {
        std::vector<uint8_t> bytes(kOutOfBandMagic, kOutOfBandMagic + sizeof(kOutOfBandMagic));
        bytes.push_back(kind);
        if (length > 0)
            bytes.insert(bytes.end(), body, body + length);
        ENetAddress to;
        to.host = target.address;
        to.port = target.port;
        ENetBuffer buffer;
        buffer.data = bytes.data();
        buffer.dataLength = bytes.size();
        return enet_socket_send(host_->socket, &to, &buffer, 1) == static_cast<int>(bytes.size());
    }

    static void FreePacket(Packet* p)
    {
        if (p == nullptr)
            return;
        delete[] p->data;
        delete p;
    }

    unsigned CountConnected() const
    {
        unsigned n = 0;
        for (const auto& [p, c] : conns_)
            n += c.state == ConnState::kConnected ? 1 : 0;
        return n;
    }

    bool CheckSend(const BitStream& stream, int priority, int reliability, uint8_t channel) const
    {
        // Testing host_ here is what allows both Send methods to flush afterwards. Priority is
        // checked for range and goes no further.
        return host_ != nullptr && stream.GetNumberOfBytesUsed() > 0 && priority >= kHighPriority &&
               priority <= kLowPriority && reliability >= kUnreliable && reliability <= kReliableSequenced &&
               channel < kOrderingChannels;
    }

    static bool SendTo(ENetPeer* p, const BitStream& stream, int reliability, uint8_t channel)
    {
        // ENet orders every reliable packet within its channel and sequences
        // plain unreliable ones; unsequenced is its truly unordered form.
        enet_uint32 flags = 0;
        if (reliability == kUnreliable)
            flags = ENET_PACKET_FLAG_UNSEQUENCED;
        else if (reliability != kUnreliableSequenced)
            flags = ENET_PACKET_FLAG_RELIABLE;
        // ENet copies the bytes, so the stream may change afterwards. Whole bytes are sent: a
        // 13-bit stream travels as 2 bytes and arrives with a bitSize of 16.
        ENetPacket* packet = enet_packet_create(stream.GetData(), stream.GetNumberOfBytesUsed(), flags);
        if (packet == nullptr)
            return false;
        if (enet_peer_send(p, static_cast<enet_uint8>(1 + channel), packet) != 0)
        {
            // ENet takes over the packet only when the send succeeds; after a failure it is still
            // ours to destroy.
            enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    void SendFrame(ENetPeer* p, const std::vector<uint8_t>& frame)
    {
        ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet != nullptr && enet_peer_send(p, 0, packet) != 0)
            enet_packet_destroy(packet);
    }

    // Copies the data, since its sources (an ENet packet, the receive buffer, a local) do not live
    // until the caller collects it. FreePacket releases both allocations made here.
    void Deliver(const Conn& c, const uint8_t* data, size_t length)
    {
        Packet* p = new Packet;
        p->systemAddress = c.address;
        p->guid = c.guid;
        p->length = static_cast<uint32_t>(length);
        p->bitSize = static_cast<uint32_t>(length * 8);
        p->data = new uint8_t[length > 0 ? length : 1];
        if (length > 0)
            std::memcpy(p->data, data, length);
        queue_.push_back(p);
    }

    void DeliverId(const Conn& c, uint8_t id) { Deliver(c, &id, 1); }

    void Refuse(ENetPeer* p, Conn& c, uint8_t reason)
    {
        SendFrame(p, EncodeRefusal(reason));
        // The delayed form lets the refusal frame leave first; a plain disconnect would discard
        // what is still queued for the peer.
        enet_peer_disconnect_later(p, kNotifiedDisconnect);
        c.state = ConnState::kSilent;
    }

    // The order of the tests decides which reason a newcomer hears when several apply: ban,
    // password, duplicate GUID, then the limit. A banned address thus learns nothing about its
    // password.
    void OnHello(ENetPeer* p, Conn& c, const Hello& hello)
    {
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &c.address.address, ip, sizeof(ip));
        if (bans_.count(ip) != 0)
            return Refuse(p, c, kIdConnectionBanned);
        if (hello.password != incomingPassword_)
            return Refuse(p, c, kIdInvalidPassword);
        for (const auto& [q, other] : conns_)
            if (q != p && other.state == ConnState::kConnected && other.guid.g == hello.guid)
                return Refuse(p, c, kIdAlreadyConnected);
        // The newcomer is still kAwaitingHello and not in the count. With a limit of 2 and two
        // connected, the third is refused from a spare slot.
        if (CountConnected() >= maxConnections_)
            return Refuse(p, c, kIdNoFreeIncomingConnections);
        c.guid.g = hello.guid;
        c.state = ConnState::kConnected;
        SendFrame(p, EncodeAccept(guid_.g));
        DeliverId(c, kIdNewIncomingConnection);
    }

    // Each frame type counts in one state only. A second hello on an established connection, or an
    // accept nobody waits for, is dropped and changes nothing.
    void OnFrame(ENetPeer* p, Conn& c, const uint8_t* data, size_t length)
    {
        Frame frame;
        if (!DecodeFrame(data, length, frame))
        {
            ++droppedFrames_;
            return;
        }
        if (frame.tag == kFrameHello && c.state == ConnState::kAwaitingHello)
            return OnHello(p, c, frame.hello);
        if (frame.tag == kFrameAccept && c.state == ConnState::kAwaitingAnswer)
        {
            c.guid.g = frame.acceptGuid;
            c.state = ConnState::kConnected;
            // The connection's own time-out replaces the attempts' span.
            if (c.timeoutMs > 0)
                enet_peer_timeout(p, 0, c.timeoutMs, c.timeoutMs);
            else
                enet_peer_timeout(p, 0, 0, 0);
            return DeliverId(c, kIdConnectionRequestAccepted);
        }
        if (frame.tag == kFrameRefusal && c.state == ConnState::kAwaitingAnswer)
        {
            c.state = ConnState::kSilent;
            // This side disconnects as well instead of waiting for the other. As the state is
            // already kSilent, the caller gets the refusal reason and no second packet for the
            // end.
            enet_peer_disconnect(p, kNotifiedDisconnect);
            return DeliverId(c, frame.refusal);
        }
        ++droppedFrames_;
    }

    void OnEvent(const ENetEvent& event)
    {
        ENetPeer* p = event.peer;
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
        {
            // Connect enters its peers in the map beforehand, so a missing entry marks an incoming
            // connection. An entry in any other state is left alone.
            auto it = conns_.find(p);
            if (it != conns_.end() && it->second.state == ConnState::kConnecting)
            {
                auto pw = pendingPassword_.find(p);
                SendFrame(p, EncodeHello(guid_.g, pw != pendingPassword_.end() ? pw->second : std::string()));
                // The password is needed for this one hello and is not kept afterwards.
                if (pw != pendingPassword_.end())
                    pendingPassword_.erase(pw);
                it->second.state = ConnState::kAwaitingAnswer;
            }
            else if (it == conns_.end())
            {
                Conn c;
                c.address = FromEnet(p->address);
                c.state = ConnState::kAwaitingHello;
                c.deadline = GetTimeMs() + kHelloDeadlineMs;
                conns_[p] = c;
            }
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            auto it = conns_.find(p);
            if (it != conns_.end())
            {
                // Channel 0 never reaches the caller. Data on the other channels is accepted only
                // after the handshake; before it, or while closing, it is counted and discarded.
                if (event.channelID == 0)
                    OnFrame(p, it->second, event.packet->data, event.packet->dataLength);
                else if (it->second.state == ConnState::kConnected && event.packet->dataLength > 0)
                    Deliver(it->second, event.packet->data, event.packet->dataLength);
                else
                    ++droppedFrames_;
            }
            enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            auto it = conns_.find(p);
            if (it == conns_.end())
                break;
            // Copied, because the erase below destroys the entry and the packets still need its
            // address and GUID.
            const Conn c = it->second;
            conns_.erase(it);
            pendingPassword_.erase(p);
            // A failed attempt, a notified close and a lost connection each get their own id. An
            // incoming peer that never finished its hello ends unreported, as does a silent one.
            if (c.state == ConnState::kConnecting || c.state == ConnState::kAwaitingAnswer)
                DeliverId(c, kIdConnectionAttemptFailed);
            else if (c.state == ConnState::kConnected)
                DeliverId(c, event.data == kNotifiedDisconnect ? kIdDisconnectionNotification : kIdConnectionLost);
            break;
        }
        default:
            break;
        }
    }

    void ThreadMain()
    {
        ENetSocket socket;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            socket = host_->socket;
        }
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!running_)
                    return;
                ENetEvent event;
                tServicing = this;
                // A time-out of 0 only handles what has already arrived, so the lock is not held
                // while waiting.
                while (enet_host_service(host_, &event, 0) > 0)
                    OnEvent(event);
                tServicing = nullptr;
                const uint64_t now = GetTimeMs();
                // Deadlines are looked at once per pass, so one may be noticed late by about a
                // socket wait.
                for (auto it = conns_.begin(); it != conns_.end();)
                {
                    ENetPeer* p = it->first;
                    Conn& c = it->second;
                    const bool attempt = c.state == ConnState::kConnecting || c.state == ConnState::kAwaitingAnswer;
                    if (attempt && now >= c.deadline)
                    {
                        // The reset raises no ENet event: the failure is told here.
                        DeliverId(c, kIdConnectionAttemptFailed);
                        enet_peer_reset(p);
                        pendingPassword_.erase(p);
                        it = conns_.erase(it);
                        continue;
                    }
                    if (c.state == ConnState::kAwaitingHello && now >= c.deadline)
                    {
                        // The entry stays until ENet reports the disconnect, and being silent it
                        // raises no packet then.
                        c.state = ConnState::kSilent;
                        enet_peer_disconnect(p, kNotifiedDisconnect);
                    }
                    ++it;
                }
                enet_host_flush(host_);
            }
            // The socket outlives the thread (Shutdown joins first), so the
            // wait needs no lock.
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            // Returns when a datagram arrives or after sleepMs_. That time also bounds how soon
            // ENet's resends and a Shutdown are attended to on a quiet socket.
            enet_socket_wait(socket, &condition, sleepMs_);
        }
    }

    // Guards the members below that both threads use; mutable so the const getters can lock it.
    mutable std::mutex mutex_;
    // Null means not started, and Startup may be called again after a Shutdown.
    ENetHost* host_ = nullptr;
    std::thread thread_;
    bool running_ = false;
    uint32_t sleepMs_ = 30;
    unsigned maxConnections_ = 0;
    Guid guid_;
    std::map<ENetPeer*, Conn> conns_;
    std::map<ENetPeer*, std::string> pendingPassword_;
    // Owns its packets until Receive hands them out or Shutdown frees them.
    std::deque<Packet*> queue_;
    std::deque<OutOfBand> outOfBand_;
    std::string incomingPassword_;
    std::set<std::string> bans_;
    // Counts undecodable or untimely handshake frames, channel data outside a finished handshake,
    // and out-of-band datagrams that have a wrong size or find the queue full.
    uint64_t droppedFrames_ = 0;
};
// ThreadMain and Shutdown set tServicing around their service calls. If it is null, 0 leaves the
// datagram to ENet.
int InterceptDatagram(ENetHost* host, ENetEvent*)
{
    return tServicing != nullptr ? tServicing->OnDatagram(host) : 0;
}
} // namespace

// The caller owns the result and gives it back through Destroy, whose delete also shuts the peer
// down.
Peer* Peer::Create()
{
    return new KitPeer();
}

void Peer::Destroy(Peer* peer)
{
    delete peer;
}

uint64_t GetTimeMs()
{
    using namespace std::chrono;
    // Fixed at the first call, so times count from there and mean nothing to another process. The
    // steady clock keeps deadlines unaffected when the system time is changed.
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace netkit
