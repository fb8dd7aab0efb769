// The network manager's packet dispatch driven by arbitrary bytes through a
// peer of our own that has no network: the first byte makes the manager a
// server or leaves it a client, then each packet is a length byte and that
// many bytes, from one of four senders (relayed messages name further
// clients). No packet may read past its bytes, size anything by what it
// claims, or leave the player list inconsistent.
// fuzz-libs: network
// fuzz-seeds
// fuzz-covers: engine/network platform/netkit
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "engine/network/NetworkManager.h"
#include "engine/objects/TypeRegistry.h"
#include "fuzz/SeedCorpus.h"

namespace
{
class FuzzPeer : public netkit::Peer
{
public:
    struct Queued
    {
        netkit::Packet packet;
        std::vector<uint8_t> bytes;
    };
    std::deque<Queued> queue;
    std::deque<Queued> out;
    bool active = false;

    netkit::StartupResult Startup(uint16_t, uint32_t, uint16_t, const char*) override
    {
        active = true;
        return netkit::StartupResult::kStarted;
    }
    void Shutdown(uint32_t, uint8_t, int) override { active = false; }
    bool IsActive() const override { return active; }
    netkit::ConnectResult Connect(const char*, uint16_t, const char*, int, unsigned, unsigned, unsigned,
                                  uint32_t) override
    {
        return netkit::ConnectResult::kAttemptStarted;
    }
    void CloseConnection(const netkit::SystemAddress&, bool, uint8_t, int) override {}
    bool IsConnected(const netkit::SystemAddress&) const override { return false; }
    unsigned NumberOfConnections() const override { return 0; }
    netkit::Packet* Receive() override
    {
        if (queue.empty())
            return nullptr;
        out.push_back(std::move(queue.front()));
        queue.pop_front();
        Queued& q = out.back();
        q.packet.data = q.bytes.data();
        return &q.packet;
    }
    void DeallocatePacket(netkit::Packet*) override { out.clear(); }
    bool Send(const netkit::BitStream&, int, int, uint8_t, const netkit::SystemAddress&, bool) override { return true; }
    bool Send(const netkit::BitStream&, int, int, uint8_t, const netkit::Guid&) override { return true; }
    void SetIncomingPassword(const char*, int) override {}
    std::string GetIncomingPassword() const override { return {}; }
    void AddToBanList(const char*) override {}
    void RemoveFromBanList(const char*) override {}
    bool IsBanned(const char*) const override { return false; }
    netkit::Guid GetMyGuid() const override { return {1}; }
    netkit::SystemAddress GetInternalID() const override { return {0x0100007Fu, 1}; }
    netkit::Guid GetGuidFromSystemAddress(const netkit::SystemAddress&) const override { return {}; }
};

NetworkManager* s_Manager = nullptr;
FuzzPeer* s_Peer = nullptr;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    const std::vector<std::string> seeds = {
        // Server: a request, a second one, a disconnect of the first sender.
        std::string("\x01\x05\x83\x00\x00\x00\x01\x05\x83\x00\x00\x00\x01\x01\x13", 15),
        // Client: an accept, then a client init with two batches.
        std::string("\x00\x01\x0e\x1d\x81\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x32\x00\x00"
                    "\x00\x02\x00\x00\x00\x00\x00\x00\x00\x01",
                    33),
        // A timestamped packet and an unknown id.
        std::string("\x00\x0a\x1b\x00\x00\x00\x00\x00\x00\x00\x05\x15\x01\xc8", 14),
    };
    int n = 0;
    for (const std::string& s : seeds)
        WriteSeed(dir, n++, s);
    exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    RegisterAllNativeClasses();
    NetworkManager::RegisterModule();
    TypeRegistry::BuildRuntimeTypeIndices();
    Object* o = Object::ProduceFromFactory(&NetworkManager::s_TypeRecord, &NetworkManager::s_TypeRecord, 0, kMemNetwork,
                                           kCreateObjectDefault);
    s_Manager = static_cast<NetworkManager*>(o);
    s_Manager->Reset();
    s_Manager->m_DebugLevel = -1; // no log lines for millions of inputs
    s_Peer = new FuzzPeer;
    s_Manager->ReplacePeer(netkit::PeerPtr(s_Peer));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    s_Manager->Disconnect(0, true);
    if (size == 0)
        return 0;
    if (data[0] & 1)
        s_Manager->InitializeServer(8, 0);
    size_t at = 1;
    uint16_t sender = 0;
    while (at < size)
    {
        const size_t length = data[at++];
        FuzzPeer::Queued q;
        q.bytes.assign(data + at, data + (at + length <= size ? at + length : size));
        at += q.bytes.size();
        // Exact-size storage, so any overread is seen by the address sanitizer.
        q.bytes.shrink_to_fit();
        q.packet.systemAddress.address = 0x0100007Fu;
        q.packet.systemAddress.port = static_cast<uint16_t>(4000 + (sender++ & 3));
        q.packet.length = static_cast<uint32_t>(q.bytes.size());
        q.packet.bitSize = q.packet.length * 8;
        s_Peer->queue.push_back(std::move(q));
    }
    s_Manager->Update();
    Check(s_Peer->queue.empty());
    // Every listed player has an address of its own (a direct sender, or a
    // client the proxy relays), and on a server a scope index in use.
    const auto& players = s_Manager->GetPlayers();
    for (size_t i = 0; i < players.size(); ++i)
        for (size_t j = i + 1; j < players.size(); ++j)
            Check(players[i].address != players[j].address);
    for (const NetworkPlayerRecord& p : players)
        if (s_Manager->GetPeerType() == kServer)
            Check(p.scopeIndex >= 0 && static_cast<size_t>(p.scopeIndex) < s_Manager->GetScopeIndexSet().size() &&
                  s_Manager->GetScopeIndexSet()[static_cast<size_t>(p.scopeIndex)]);
    return 0;
}
