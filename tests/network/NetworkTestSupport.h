/*
 * Lets a test drive a network manager packet by packet and check what it sent, what it logged and
 * which script messages came out of it. A test takes a manager from the fixture, queues packets on
 * the scripted peer, calls the manager's Update to have them handled, and then reads the records.
 * Tests clear those records before the step whose output they count. Log entries can come from a
 * manager's worker thread, so the log guards its list with a lock, while the peer's records have
 * none.
 */
#pragma once
// Helpers of the network manager suite: a behaviour that records the network
// script messages its game object receives, a log that keeps every entry, a
// scripted peer that delivers the packets a test gives it and keeps what the
// manager sends, and a fixture with a receiving game object.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log/LogReport.h"
#include "engine/network/NetworkManager.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

namespace networktest
{
struct Received
{
    std::string message;
    int32_t argument = 0;
    // Lets a test compare a whole list of messages with EXPECT_EQ, so order and count are checked
    // along with name and argument.
    bool operator==(const Received& o) const { return message == o.message && argument == o.argument; }
};

class NetworkMessageLog : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkMessageLog, Behaviour)
public:
    NetworkMessageLog(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void Register();
    std::vector<Received> received;
};

// Googletest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Received.
void PrintTo(const Received& r, std::ostream* os);

class KeptLog
{
public:
    // The callback is registered together with this object's address. The destructor must pass the
    // same pair, or later log entries would be written into a dead object.
    KeptLog() { RegisterLogEntryCallback(&KeptLog::OnEntry, this); }
    ~KeptLog() { UnregisterLogEntryCallback(&KeptLog::OnEntry, this); }
    // Counts entries that contain the text, not occurrences: an entry holding it twice adds one.
    // An empty text matches every entry.
    size_t Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        size_t n = 0;
        for (const std::string& e : entries)
            n += e.find(text) != std::string::npos;
        return n;
    }
    size_t Size() const
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return entries.size();
    }
    std::vector<std::string> entries;

private:
    // Static because the log takes a plain function; the object comes back through the first
    // argument.
    static void OnEntry(void* self, const LogEntry& entry, LogType, bool)
    {
        KeptLog& log = *static_cast<KeptLog*>(self);
        std::lock_guard<std::mutex> hold(log.m_Lock);
        log.entries.push_back(entry.message);
    }
    // Mutable so that the const readers can lock it too.
    mutable std::mutex m_Lock;
};

// A peer without a network: `Deliver` queues a packet as if it came from
// `from`; every send, connect and close is kept.
class ScriptedPeer : public netkit::Peer
{
public:
    struct Sent
    {
        std::vector<uint8_t> bytes;
        netkit::SystemAddress target;
    };
    struct Connected
    {
        std::string host;
        uint16_t port;
    };

    void Deliver(const std::vector<uint8_t>& bytes, const netkit::SystemAddress& from, uint64_t guid = 7);

    netkit::StartupResult Startup(uint16_t, uint32_t, uint16_t, const char*) override;
    // Only the flag changes here; packets and records from before the shutdown stay readable.
    void Shutdown(uint32_t, uint8_t, int) override { active = false; }
    bool IsActive() const override { return active; }
    netkit::ConnectResult Connect(const char* host, uint16_t port, const char*, int, unsigned, unsigned, unsigned,
                                  uint32_t) override;
    void CloseConnection(const netkit::SystemAddress& target, bool, uint8_t, int) override { closed.push_back(target); }
    bool IsConnected(const netkit::SystemAddress&) const override { return false; }
    unsigned NumberOfConnections() const override { return 0; }
    netkit::Packet* Receive() override;
    void DeallocatePacket(netkit::Packet* packet) override;
    bool Send(const netkit::BitStream& stream, int, int, uint8_t, const netkit::SystemAddress& target, bool) override;
    // A send addressed by GUID fails and leaves no record, so `sent` shows only sends addressed by
    // system address.
    bool Send(const netkit::BitStream&, int, int, uint8_t, const netkit::Guid&) override { return false; }
    void SetIncomingPassword(const char* password, int length) override { incoming.assign(password, length); }
    std::string GetIncomingPassword() const override { return incoming; }
    void AddToBanList(const char*) override {}
    void RemoveFromBanList(const char*) override {}
    bool IsBanned(const char*) const override { return false; }
    netkit::Guid GetMyGuid() const override { return {1}; }
    netkit::SystemAddress GetInternalID() const override { return {0x0100007Fu, 1}; }
    // The empty GUID reads as "0" in the player queries.
    netkit::Guid GetGuidFromSystemAddress(const netkit::SystemAddress&) const override { return {}; }

    bool active = false;
    bool refuseConnect = false;
    std::string incoming;
    std::vector<Sent> sent;
    std::vector<Connected> connects;
    std::vector<netkit::SystemAddress> closed;
    size_t given = 0;
    // Compared with `given` after an Update to show that each packet handed out was also given
    // back.
    size_t returned = 0;

private:
    struct Queued
    {
        netkit::Packet packet;
        std::vector<uint8_t> bytes;
    };
    std::deque<Queued*> m_Queue;
    std::vector<Queued*> m_Out;
};

// 127.0.0.1 with the given port.
netkit::SystemAddress Loopback(uint16_t port);

class NetworkFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    NetworkManager* MakeManager();
    // A manager over a scripted peer (owned by the manager).
    NetworkManager* MakeScriptedManager(ScriptedPeer*& peer);
    // A reference into the log component, so clearing it empties the record itself. The pointer
    // starts out null, so this needs SetUp to have run.
    std::vector<Received>& Messages() { return log->received; }

    GameObject* receiver = nullptr;
    NetworkMessageLog* log = nullptr;
    std::vector<NetworkManager*> managers;
};
} // namespace networktest
