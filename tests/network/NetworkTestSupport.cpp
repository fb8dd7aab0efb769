/*
 * Lets network tests run without a real connection and see which messages the manager raises. A
 * test queues bytes on the scripted peer, which gives them out as packets and takes them back,
 * while outgoing sends and connection attempts are stored for checking. Messages that reach the
 * receiver object are appended to its log component. The log's type must be registered before the
 * fixture can add that component.
 */
#include "tests/network/NetworkTestSupport.h"

#include <ostream>

#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"

ORVEX_DEFINE_OBJECT_CLASS(networktest::NetworkMessageLog, "NetworkMessageLog", "", 9461, false, false)

namespace networktest
{
namespace
{
// Shared by all the registered messages, so the ID supplies the name. The argument is read only
// when the data is an int; a recorded 0 can therefore also mean that no int was sent.
void Record(void* receiver, int32_t messageID, MessageData& data)
{
    auto* log = static_cast<NetworkMessageLog*>(receiver);
    Received r;
    r.message = MessageDescriptor::GetMessage(messageID)->name;
    r.argument = data.type == &kTypeRecordInt ? data.GetData<int32_t>() : 0;
    log->received.push_back(r);
}
} // namespace

// GoogleTest finds this by argument-dependent lookup and uses it to print entries when a
// comparison fails.
void PrintTo(const Received& r, std::ostream* os)
{
    *os << r.message << "(" << r.argument << ")";
}

void NetworkMessageLog::Register()
{
    TypeRegistry::RegisterType({&s_TypeRecord});
    for (const MessageDescriptor* m :
         {&kOnFailedToConnectToMasterServer, &kOnDisconnectedFromMasterServer, &kOnMasterServerEvent,
          &kOnServerInitialized, &kOnPlayerConnected, &kOnConnectedToServer, &kOnPlayerDisconnected,
          &kOnDisconnectedFromServer, &kOnFailedToConnect})
        MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, *m, &Record, nullptr, m->parameterType);
}

void ScriptedPeer::Deliver(const std::vector<uint8_t>& bytes, const netkit::SystemAddress& from, uint64_t guid)
{
    auto* q = new Queued;
    q->bytes = bytes;
    q->packet.systemAddress = from;
    q->packet.guid.g = guid;
    q->packet.length = static_cast<uint32_t>(bytes.size());
    // The size in bits follows from whole bytes: 5 bytes give a bitSize of 40.
    q->packet.bitSize = q->packet.length * 8;
    // An exact-size copy, so a read past the end is an address-sanitizer error.
    q->packet.data = bytes.empty() ? nullptr : new uint8_t[bytes.size()];
    for (size_t i = 0; i < bytes.size(); ++i)
        q->packet.data[i] = bytes[i];
    m_Queue.push_back(q);
}

netkit::StartupResult ScriptedPeer::Startup(uint16_t, uint32_t, uint16_t, const char*)
{
    if (active)
        return netkit::StartupResult::kAlreadyStarted;
    active = true;
    return netkit::StartupResult::kStarted;
}

netkit::ConnectResult ScriptedPeer::Connect(const char* host, uint16_t port, const char*, int, unsigned, unsigned,
                                            unsigned, uint32_t)
{
    // Recorded before the result is chosen, so refused attempts are listed too.
    connects.push_back({host, port});
    return refuseConnect ? netkit::ConnectResult::kInvalidParameter : netkit::ConnectResult::kAttemptStarted;
}

netkit::Packet* ScriptedPeer::Receive()
{
    if (m_Queue.empty())
        return nullptr;
    Queued* q = m_Queue.front();
    m_Queue.pop_front();
    // The entry stays allocated here because the caller holds a pointer into it until
    // DeallocatePacket.
    m_Out.push_back(q);
    ++given;
    return &q->packet;
}

void ScriptedPeer::DeallocatePacket(netkit::Packet* packet)
{
    // Matched by address; a packet that is not outstanding is neither freed nor counted in
    // returned.
    for (size_t i = 0; i < m_Out.size(); ++i)
        if (&m_Out[i]->packet == packet)
        {
            delete[] m_Out[i]->packet.data;
            delete m_Out[i];
            m_Out.erase(m_Out.begin() + static_cast<std::ptrdiff_t>(i));
            ++returned;
            return;
        }
}

bool ScriptedPeer::Send(const netkit::BitStream& stream, int, int, uint8_t, const netkit::SystemAddress& target, bool)
{
    const uint8_t* d = stream.GetData();
    sent.push_back({std::vector<uint8_t>(d, d + stream.GetNumberOfBytesUsed()), target});
    return true;
}

netkit::SystemAddress Loopback(uint16_t port)
{
    netkit::SystemAddress a;
    a.FromString("127.0.0.1", port);
    return a;
}

void NetworkFixture::SetUp()
{
    receiver = CreateGameObject("NetworkReceiver", "Transform", nullptr);
    log = static_cast<NetworkMessageLog*>(AddComponent(*receiver, &NetworkMessageLog::s_TypeRecord, nullptr, nullptr));
}

void NetworkFixture::TearDown()
{
    // Managers go first, while the receiver and its log still exist.
    for (NetworkManager* m : managers)
        DestroyObjectWithChecks(m);
    managers.clear();
    DestroyObjectWithChecks(receiver);
}

NetworkManager* NetworkFixture::MakeManager()
{
    Object* o = Object::ProduceFromFactory(&NetworkManager::s_TypeRecord, &NetworkManager::s_TypeRecord, 0, kMemNetwork,
                                           kCreateObjectDefault);
    auto* m = static_cast<NetworkManager*>(o);
    m->Reset();
    m->AwakeAfterLoad(kAwakeDefault);
    managers.push_back(m);
    return m;
}

NetworkManager* NetworkFixture::MakeScriptedManager(ScriptedPeer*& peer)
{
    NetworkManager* m = MakeManager();
    peer = new ScriptedPeer;
    // The manager gets the peer, and the caller keeps a raw pointer for scripting it.
    m->ReplacePeer(netkit::PeerPtr(peer));
    return m;
}
} // namespace networktest
