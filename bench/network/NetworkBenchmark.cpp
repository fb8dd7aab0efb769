// Loopback throughput of the networking kit against ENet used directly, with
// the same payloads: 10,000 small reliable ordered messages from a client to a
// server, and 1,000 named remote calls (the kit decodes each frame and runs
// its handler; the peer carries the same frame bytes and only counts them).
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/netkit/NetKit.h"

namespace
{
// Each benchmark builds a connected pair over loopback, prepares its payloads outside the timed
// loop, and then times whole batches from the first send until the server side has the last item.
// The pair's constructor returns when both ends have seen the connection or when setup fails or
// times out, so the benchmarks test its ok flag before sending. On the kit side one thread sends
// the batch and then drains the server; on the ENet side a second thread receives while the first
// sends. A batch that falls short is reported as an error.
constexpr int kMessages = 10000;
constexpr int kCalls = 1000;
constexpr uint8_t kBenchId = 140; // an id of the program's range the kit passes on
// Limits each single wait, in milliseconds, so that a lost connection or packet ends in a reported
// error after 20 seconds and not in a hang.
constexpr uint64_t kWaitMs = 20000;

// A 16-byte message: the id, then a counter and filler.
std::vector<uint8_t> SmallMessage(uint32_t n)
{
    std::vector<uint8_t> m(16, 0x5A);
    m[0] = kBenchId;
    // Copied as bytes because offset 1 is not aligned for a uint32_t. The counter fills bytes 1 to
    // 4 in the machine's own byte order; bytes 5 to 15 stay filler.
    std::memcpy(&m[1], &n, sizeof(n));
    return m;
}

// Three 32-bit values make 96 bits, the exact size CountCall accepts, so a value added or removed
// here needs the same change there.
netkit::BitStream CallParameters(uint32_t n)
{
    netkit::BitStream p;
    p.WriteUInt32(n);
    p.WriteFloat(1.5f);
    p.WriteFloat(-2.25f);
    return p;
}

// Two kit peers in one process. An early return in the constructor leaves ok false, and
// serverAddress is filled in only once the client has been accepted.
struct KitPair
{
    netkit::PeerPtr server{netkit::Peer::Create()};
    netkit::PeerPtr client{netkit::Peer::Create()};
    netkit::SystemAddress serverAddress;
    bool ok = false;

    KitPair()
    {
        if (server->Startup(4, 1, 0, "127.0.0.1") != netkit::StartupResult::kStarted ||
            client->Startup(4, 1, 0, "127.0.0.1") != netkit::StartupResult::kStarted)
            return;
        // The port is read back from the running server, so the client connects to whatever port
        // it really has.
        const uint16_t port = server->GetInternalID().port;
        if (client->Connect("127.0.0.1", port, "", 0) != netkit::ConnectResult::kAttemptStarted)
            return;
        // Connect has only started the attempt. Both peers are polled until each has reported its
        // own side, because either report may come first.
        bool accepted = false, incoming = false;
        const uint64_t end = netkit::GetTimeMs() + kWaitMs;
        while (!(accepted && incoming) && netkit::GetTimeMs() < end)
        {
            while (netkit::Packet* p = client->Receive())
            {
                if (p->length > 0 && p->data[0] == netkit::kIdConnectionRequestAccepted)
                {
                    accepted = true;
                    serverAddress = p->systemAddress;
                }
                // A packet goes back to the peer that handed it out, and only after its last use,
                // since its data is not to be read afterwards.
                client->DeallocatePacket(p);
            }
            while (netkit::Packet* p = server->Receive())
            {
                incoming = incoming || (p->length > 0 && p->data[0] == netkit::kIdNewIncomingConnection);
                server->DeallocatePacket(p);
            }
            std::this_thread::yield();
        }
        ok = accepted && incoming;
    }
};

// Takes the server's packets until `count` of id `id` arrived (or the wait ends).
template <typename OnPacket> bool DrainKit(netkit::Peer& server, int count, OnPacket onPacket)
{
    // Only packets the callback accepts are counted; others are freed and passed over, and an
    // empty queue just yields. The loop stops as soon as seen reaches count, so a smaller number
    // at the end means the time limit came first.
    int seen = 0;
    const uint64_t end = netkit::GetTimeMs() + kWaitMs;
    while (seen < count && netkit::GetTimeMs() < end)
    {
        netkit::Packet* p = server.Receive();
        if (p == nullptr)
        {
            std::this_thread::yield();
            continue;
        }
        seen += onPacket(*p) ? 1 : 0;
        server.DeallocatePacket(p);
    }
    return seen == count;
}

void KitMessages(benchmark::State& state)
{
    KitPair pair;
    if (!pair.ok)
    {
        state.SkipWithError("kit peers did not connect");
        return;
    }
    std::vector<netkit::BitStream> messages(kMessages);
    for (int i = 0; i < kMessages; ++i)
    {
        std::vector<uint8_t> m = SmallMessage(static_cast<uint32_t>(i));
        messages[static_cast<size_t>(i)].WriteBytes(m.data(), m.size());
    }
    for (auto _ : state)
    {
        for (const netkit::BitStream& m : messages)
            pair.client->Send(m, netkit::kHighPriority, netkit::kReliableOrdered, 0, pair.serverAddress, false);
        // Length and id together pick out the benchmark's own messages. The counter inside them is
        // not looked at, so this checks arrival and not order.
        if (!DrainKit(*pair.server, kMessages,
                      [](const netkit::Packet& p) { return p.length == 16 && p.data[0] == kBenchId; }))
            state.SkipWithError("messages lost");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

// The handler receives nothing but the call's parameters, so its tally lives in a global that
// KitCalls sets back to zero before each batch.
int gCallsRun = 0;
void CountCall(netkit::RPCParameters* parameters)
{
    gCallsRun += parameters->numberOfBitsOfData == 96 ? 1 : 0;
}

void KitCalls(benchmark::State& state)
{
    KitPair pair;
    if (!pair.ok)
    {
        state.SkipWithError("kit peers did not connect");
        return;
    }
    pair.server->RegisterRPC("MovePiece", &CountCall, nullptr);
    std::vector<netkit::BitStream> parameters;
    for (int i = 0; i < kCalls; ++i)
        parameters.push_back(CallParameters(static_cast<uint32_t>(i)));
    for (auto _ : state)
    {
        gCallsRun = 0;
        uint64_t stamp = 0;
        for (const netkit::BitStream& p : parameters)
        {
            // Stamps run from 1 to 1000 in every batch, the same values EnetCalls encodes into its
            // frames as i + 1.
            ++stamp;
            pair.client->RPC("MovePiece", &p, netkit::kHighPriority, netkit::kReliableOrdered, 0, pair.serverAddress,
                             false, &stamp);
        }
        netkit::Peer& server = *pair.server;
        // Here draining also does the work being measured: each call packet, which may open with
        // either of the two ids, is handed to HandleRPCPacket, and only an empty result counts it
        // as done.
        const bool all = DrainKit(
            server, kCalls,
            [&server](const netkit::Packet& p)
            {
                if (p.length == 0 || (p.data[0] != netkit::kIdRemoteProcedureCall && p.data[0] != netkit::kIdTimestamp))
                    return false;
                return server.HandleRPCPacket(p.data, p.length, p.systemAddress).empty();
            });
        // The second test catches what the drain cannot: a packet that was handled without
        // CountCall seeing 96 bits of parameters.
        if (!all || gCallsRun != kCalls)
            state.SkipWithError("calls lost");
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

struct EnetPair
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toServer = nullptr;
    bool ok = false;

    EnetPair()
    {
        // ENet is initialised once per process, however many pairs are built, and the static keeps
        // the result for later ones.
        static const bool ready = enet_initialize() == 0;
        if (!ready)
            return;
        ENetAddress bind;
        enet_address_set_host(&bind, "127.0.0.1");
        // Port 0 lets the system choose a free port, which is then read from the host or, if that
        // still shows 0, from its socket.
        bind.port = 0;
        server = enet_host_create(&bind, 4, 1, 0, 0);
        client = enet_host_create(nullptr, 1, 1, 0, 0);
        if (server == nullptr || client == nullptr)
            return;
        ENetAddress to;
        enet_address_set_host(&to, "127.0.0.1");
        to.port = server->address.port;
        if (to.port == 0)
        {
            ENetAddress seen;
            if (enet_socket_get_address(server->socket, &seen) == 0)
                to.port = seen.port;
        }
        toServer = enet_host_connect(client, &to, 1, 0);
        bool connected = false, incoming = false;
        const uint64_t end = netkit::GetTimeMs() + kWaitMs;
        ENetEvent e;
        // ENet makes progress only while a host is serviced, so both ends are serviced in turn
        // here. A timeout of 0 returns at once, and a result of 0 or below ends the inner loop.
        while (!(connected && incoming) && netkit::GetTimeMs() < end)
        {
            while (enet_host_service(client, &e, 0) > 0)
                connected = connected || e.type == ENET_EVENT_TYPE_CONNECT;
            while (enet_host_service(server, &e, 0) > 0)
                incoming = incoming || e.type == ENET_EVENT_TYPE_CONNECT;
            std::this_thread::yield();
        }
        ok = connected && incoming;
    }
    ~EnetPair()
    {
        // The null tests cover a constructor that returned early. Destroying the client host also
        // frees toServer, which belongs to it.
        if (client != nullptr)
            enet_host_destroy(client);
        if (server != nullptr)
            enet_host_destroy(server);
    }

    // Sends each payload reliably on channel 0, servicing the client after
    // each (which flushes it, as the kit does after every send), while the
    // server is serviced on a thread of its own.
    bool Run(const std::vector<std::vector<uint8_t>>& payloads)
    {
        const int count = static_cast<int>(payloads.size());
        // Atomic because the receiver thread raises it while the sending thread polls it. The
        // hosts themselves are not shared: during a run the server is serviced only by the
        // receiver and the client only by the caller.
        std::atomic<int> received{0};
        std::thread receiver(
            [this, count, &received]
            {
                const uint64_t end = netkit::GetTimeMs() + kWaitMs;
                ENetEvent e;
                while (received < count && netkit::GetTimeMs() < end)
                {
                    while (received < count && enet_host_service(server, &e, 1) > 0)
                    {
                        if (e.type == ENET_EVENT_TYPE_RECEIVE)
                        {
                            ++received;
                            // A received packet belongs to the receiver of the event, who has to
                            // destroy it.
                            enet_packet_destroy(e.packet);
                        }
                    }
                }
            });
        for (const std::vector<uint8_t>& p : payloads)
        {
            // Without a no-allocate flag ENet copies the bytes into the packet, so the same
            // payloads serve every iteration.
            enet_peer_send(toServer, 0, enet_packet_create(p.data(), p.size(), ENET_PACKET_FLAG_RELIABLE));
            // Taking the acknowledgements as they come keeps the reliable
            // window open, as the kit's network thread does.
            ENetEvent ack;
            while (enet_host_service(client, &ack, 0) > 0)
            {
            }
        }
        // The client answers acknowledgements until the server has everything.
        ENetEvent e;
        const uint64_t end = netkit::GetTimeMs() + kWaitMs;
        while (netkit::GetTimeMs() < end)
        {
            enet_host_service(client, &e, 1);
            if (received.load() >= count)
                break;
        }
        // The thread uses received by reference, so it must end before this function returns. Its
        // own time limit makes sure that it does.
        receiver.join();
        return received == count;
    }
};

void EnetMessages(benchmark::State& state)
{
    EnetPair pair;
    if (!pair.ok)
    {
        state.SkipWithError("ENet hosts did not connect");
        return;
    }
    std::vector<std::vector<uint8_t>> payloads;
    for (int i = 0; i < kMessages; ++i)
        payloads.push_back(SmallMessage(static_cast<uint32_t>(i)));
    for (auto _ : state)
        if (!pair.Run(payloads))
            state.SkipWithError("messages lost");
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void EnetCalls(benchmark::State& state)
{
    EnetPair pair;
    if (!pair.ok)
    {
        state.SkipWithError("ENet hosts did not connect");
        return;
    }
    // The very bytes the kit sends for each call.
    std::vector<std::vector<uint8_t>> payloads;
    for (int i = 0; i < kCalls; ++i)
    {
        netkit::BitStream p = CallParameters(static_cast<uint32_t>(i));
        netkit::BitStream frame;
        // Matches the stamp KitCalls gives to its call number i, so that both sides carry equal
        // frames.
        const uint64_t stamp = static_cast<uint64_t>(i) + 1;
        netkit::EncodeRPCFrame(frame, "MovePiece", &p, &stamp);
        payloads.emplace_back(frame.GetData(), frame.GetData() + frame.GetNumberOfBytesUsed());
    }
    for (auto _ : state)
        if (!pair.Run(payloads))
            state.SkipWithError("calls lost");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
} // namespace

// Real time is used because much of the work runs on threads other than the benchmark's own, whose
// CPU time alone would leave it out.
BENCHMARK(KitMessages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EnetMessages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EnetCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
