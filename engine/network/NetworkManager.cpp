// Sections: the class record and stored form, set-up and the log, the
// facilitator, NAT punch-through and message streams, the proxy server and
// connection tests, service addresses and quitting, clients, players and
// addresses, remote procedure calls (views, state, instantiation, removal),
// and the module's registration.
#include "engine/network/NetworkManager.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <type_traits>
#include <utility>

#include "Runtime/Nova/NovaScriptCache.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/network/ConnectionTester.h"
#include "engine/network/MasterServerInterface.h"
#include "engine/network/Ping.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"

// Runs the network session around one peer. Update takes packets from it, routes them by sender
// and message id, and then sends the state of the views at a paced rate. InitializeServer makes
// this a server at once, while a client becomes one when ReceiveClientInit has its player index
// and view id batches; Disconnect returns both to the start. Handlers share m_CurrentPacket, the
// player list and the scratch stream m_MessageStream, so one must finish with that stream before
// another fills it. Script messages may change the session while they run.
ORVEX_DEFINE_OBJECT_CLASS(NetworkManager, "NetworkManager", "", NetworkManager::kClassID, false, false)

// Options 1: delivered to scripts. The argument is an int32 that scripts see
// as the named managed type.
MessageDescriptor kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", 1, &kTypeRecordInt,
                                                   "NetworkConnectionError");
MessageDescriptor kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", 1, &kTypeRecordInt,
                                                  "NetworkDisconnection");
MessageDescriptor kOnMasterServerEvent("OnMasterServerEvent", 1, &kTypeRecordInt, "MasterServerEvent");
// HandleProxyServerInit raises it with -2 when the proxy gave a relay port and -1 when it had
// none.
MessageDescriptor kOnServerInitialized("OnServerInitialized", 1, &kTypeRecordInt, "NetworkPlayer");
MessageDescriptor kOnPlayerConnected("OnPlayerConnected", 1, &kTypeRecordInt, "NetworkPlayer");
// The one message here without an argument; RaiseScriptMessage is called with `hasArgument` false
// for it.
MessageDescriptor kOnConnectedToServer("OnConnectedToServer", 1);
MessageDescriptor kOnPlayerDisconnected("OnPlayerDisconnected", 1, &kTypeRecordInt, "NetworkPlayer");
MessageDescriptor kOnDisconnectedFromServer("OnDisconnectedFromServer", 1, &kTypeRecordInt, "NetworkDisconnection");
// The argument is -5 when pinged NAT targets stay silent, a code from 15 to 23 for a failed or
// refused connection, and 69, 71 or 73 for a failed punch-through.
MessageDescriptor kOnFailedToConnect("OnFailedToConnect", 1, &kTypeRecordInt, "NetworkConnectionError");

namespace
{
// The stored table from asset id to prefab: a counted array of pairs.
struct PrefabReference
{
    // Wrapped in a type of its own so that the id is transferred as an object reference and not as
    // a plain number.
    InstanceID instanceID = 0;
    static const char* GetTypeString() { return "PPtr<GameObject>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

struct StoredAssetPair
{
    NetworkAssetGUID first;
    PrefabReference second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The names and order of the two fields are part of the stored form.
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// A type of its own, so that the traits below give the "map" form to this table alone and not to
// other vectors of pairs.
class StoredAssetMap : public std::vector<StoredAssetPair>
{
};
} // namespace

template <> struct SerializeTraits<StoredAssetMap>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "map"; }
    typedef StoredAssetPair value_type;
};
// No padding follows a map.
template <> inline constexpr bool kSerializeUnalignedContainer<StoredAssetMap> = true;

namespace
{
// The default ports. They are put into addresses whose host part is still 0, and a later name
// lookup keeps them.
constexpr uint16_t kFacilitatorPort = 50005;
constexpr uint16_t kConnectionTesterPort = 10737;
constexpr uint16_t kProxyPort = 10746;
// Connections a client's peer needs: its server (or the proxy) and the
// facilitator of a NAT-assisted connect.
constexpr uint16_t kClientConnections = 2;

// Builds an unresolved address: host 0 means "not looked up yet" to the resolve methods, while the
// port is already final.
netkit::SystemAddress AddressZero(uint16_t port)
{
    netkit::SystemAddress a;
    a.address = 0;
    a.port = port;
    return a;
}

// Text beyond 1023 characters is cut; vsnprintf still ends the buffer with a zero.
std::string FormatV(const char* format, va_list args)
{
    char buffer[1024];
    vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

// The clock used when no `realTime` function is installed.
double KitSeconds()
{
    return static_cast<double>(netkit::GetTimeMs()) / 1000.0;
}
} // namespace

// Null while no manager is installed, which is why callers such as the frame step test the result.
NetworkManager* NetworkManager::Get()
{
    return static_cast<NetworkManager*>(GetGameManagerByIndex(kManagerNetworkManager));
}

NetworkManager* GetNetworkManager()
{
    return NetworkManager::Get();
}

// Needs the peer first: both RegisterRPCs and Disconnect work on it.
NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Peer(netkit::Peer::Create())
{
    RegisterRPCs();
    natPunchthroughAttached = false;
    minimumAllocatableViewIDs = 100;
    // Borrowed to set the session fields to their disconnected values, so that a new manager and
    // an ended session start out alike.
    Disconnect(0, true);
    m_ServerAddress = netkit::kUnassignedAddress;
    m_ServerPassword.clear();
    facilitatorAddress = AddressZero(kFacilitatorPort);
    connectionTesterAddress = AddressZero(kConnectionTesterPort);
    m_ConnectionTesterStatus = -1;
    m_MaxConnections = 0;
    proxyAddress = AddressZero(kProxyPort);
    useProxy = false;
    proxyPassword.clear();
}

// A std::thread destroyed while joinable ends the program, hence the join. After
// CleanupBeforeDestroy there is nothing left to join or release here.
NetworkManager::~NetworkManager()
{
    if (m_PingThread.joinable())
        m_PingThread.join();
    for (PingRecord* r : m_PingQueue)
        PingRecord::Release(r);
}

// Adds a ping to the queue that Update works off one at a time. The caller owns a reference to the
// returned record and has to release it.
PingRecord* NetworkManager::QueuePing(const char* ip)
{
    auto* record = new PingRecord;
    record->ipText = ip ? ip : "";
    record->Retain(); // one for the queue and the thread, one for the caller
    m_PingQueue.push_back(record);
    return record;
}

// The order matters: the ping thread uses this object and is waited for first, and the NAT plugin,
// a member of this class, is detached while the peer that refers to it still exists.
void NetworkManager::CleanupBeforeDestroy()
{
    if (m_PingThread.joinable())
        m_PingThread.join();
    for (PingRecord* r : m_PingQueue)
        PingRecord::Release(r);
    m_PingQueue.clear();
    DetachNatPunchthrough();
    m_Peer.reset();
    Super::CleanupBeforeDestroy();
}

// Moves the settings and the prefab table between memory and the stored form. The table passes
// through a plain array of pairs, because its stored form is not that of the map in memory.
template <class TransferFunction> void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    StoredAssetMap stored;
    // Only a transfer that does not read needs the entries from memory; a reading one fills the
    // array itself.
    if constexpr (!TransferFunction::kIsReading)
    {
        stored.reserve(m_AssetToPrefab.size());
        for (const auto& entry : m_AssetToPrefab)
            stored.push_back({entry.first, {entry.second}});
    }
    transfer.Transfer(stored, "m_AssetToPrefab", kHideInEditorMask);
    // A reference remap does not count as reading, yet it changes the ids in the array, so the map
    // has to be rebuilt from them as well.
    bool rebuild = TransferFunction::kIsReading || std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        rebuild = transfer.DidReadLastField(); // an absent table leaves the one in memory
    if (rebuild)
    {
        // Of two entries with one asset id the first stays.
        m_AssetToPrefab.clear();
        for (const StoredAssetPair& e : stored)
            m_AssetToPrefab.emplace(e.first, e.second.instanceID);
    }
}

ORVEX_IMPLEMENT_TRANSFERS(NetworkManager)

void NetworkManager::ReplacePeer(netkit::PeerPtr peer)
{
    // The plugin leaves the old peer before that one is shut down and destroyed.
    DetachNatPunchthrough();
    if (m_Peer)
        m_Peer->Shutdown(0, 0, netkit::kLowPriority);
    m_Peer = std::move(peer);
    // Registered calls belong to a peer, so a new one knows none until they are registered again.
    // The NAT plugin stays off until the next facilitator connect.
    RegisterRPCs();
}

// Restores the stored settings: an empty prefab table, 15 state sends a second and a log level
// that lets errors through.
void NetworkManager::Reset()
{
    Super::Reset();
    m_AssetToPrefab.clear();
    m_Sendrate = 15.0f;
    m_DebugLevel = 0;
}

// Builds the table from prefab to asset id that Instantiate searches. It has to follow each load,
// since Transfer fills just the forward table.
void NetworkManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset.emplace(entry.second, entry.first); // the first of equal prefabs is kept
}

// The debug level sets what is logged: errors from 0 up, NetworkInfo from 1 and NetworkLog from 2.
// A negative level silences all three.
void NetworkManager::NetworkError(const char* format, ...) const
{
    if (m_DebugLevel < 0)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    LogReport(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void NetworkManager::NetworkInfo(const char* format, ...) const
{
    if (m_DebugLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    LogReport(text.c_str(), 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
}

void NetworkManager::NetworkLog(const char* format, ...) const
{
    if (m_DebugLevel < 2)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    LogReport(text.c_str(), 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
}

// Same level test as NetworkError, but the entry is tied to the given object instead of the
// manager.
void NetworkManager::NetworkErrorFor(InstanceID context, const char* format, ...) const
{
    if (m_DebugLevel < 0)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    LogReport(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, context);
}

// Script code may run before this returns, and it can disconnect or change the player list.
// Callers look their records up again afterwards or make this their last step.
void NetworkManager::RaiseScriptMessage(const MessageDescriptor& message, int32_t argument, bool hasArgument)
{
    MessageData data;
    if (hasArgument)
        data = MessageData(&kTypeRecordInt, argument);
    SendMessageToAllActiveGameObjects(message, data);
}

// The flag set here is how HandleConnectionAccepted knows that a client's facilitator connection
// is meant for a punch-through.
void NetworkManager::AttachNatPunchthrough()
{
    m_Peer->AttachPlugin(&m_NatPunchthroughClient);
    natPunchthroughAttached = true;
}

// Works without a peer too, in which case it just clears the flag.
void NetworkManager::DetachNatPunchthrough()
{
    if (m_Peer)
        m_Peer->DetachPlugin(&m_NatPunchthroughClient);
    natPunchthroughAttached = false;
}

bool NetworkManager::ResolveFacilitatorAddress()
{
    if (facilitatorAddress.address != 0 && facilitatorAddress.IsAssigned())
        return true;
    // Copied first, because FromString is called on the very address that holds the port.
    const uint16_t port = facilitatorAddress.port;
    return !facilitatorHostName.empty() && facilitatorAddress.FromString(facilitatorHostName.c_str(), port);
}

// Starts connecting to the facilitator; true means the attempt is under way. The peer has to be
// started already. What follows happens in HandleConnectionAccepted once the answer is in.
bool NetworkManager::ConnectToFacilitator()
{
    if (!m_Peer->IsActive() || !ResolveFacilitatorAddress())
    {
        ErrorString("Cannot resolve facilitator address, make sure you are connected to the internet before "
                    "connecting to a server.");
        return false;
    }
    AttachNatPunchthrough();
    m_NatPunchthroughClient.UseFacilitator(facilitatorAddress);
    const std::string host = facilitatorAddress.ToString(false);
    if (m_Peer->Connect(host.c_str(), facilitatorAddress.port, "", 0, 0, 12, 500) !=
        netkit::ConnectResult::kAttemptStarted)
    {
        char text[128];
        snprintf(text, sizeof(text), "Failed to connect to NAT facilitator at %s\n",
                 facilitatorAddress.ToString().c_str());
        ErrorString(text);
        return false;
    }
    return true;
}

// Connects to a server known by its GUID: the facilitator first, then the punch-through, then the
// real connection from HandleNATPacket. Returns 0 once the first step is under way and -3 on
// failure.
int32_t NetworkManager::ConnectByGUID(const char* guidText, const char* password)
{
    // Decimal digits of a non-zero 64-bit value.
    netkit::Guid target;
    const std::string digits = guidText ? guidText : "";
    // The largest 64-bit value has 20 decimal digits.
    bool valid = !digits.empty() && digits.size() <= 20;
    for (char c : digits)
    {
        // Refuses a digit that would overflow. After 1844674407370955161 a 5 still fits and gives
        // the 64-bit maximum, but a 6 lowers the limit to 1844674407370955160 and is refused.
        if (c < '0' || c > '9' || target.g > (UINT64_MAX - static_cast<uint64_t>(c - '0')) / 10)
        {
            valid = false;
            break;
        }
        target.g = target.g * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!valid || target.g == 0)
    {
        NetworkError("Invalid GUID '%s' of the server to connect to.", digits.c_str());
        return -3;
    }
    // Local port 0 leaves the choice of port to the system, as a client needs no fixed one.
    if (!m_Peer->IsActive() && m_Peer->Startup(kClientConnections, 30, 0) != netkit::StartupResult::kStarted)
    {
        ErrorString("Failed to initialize network interface.");
        return -3;
    }
    // Kept for later packets: the GUID goes into the punch-through request, the password into the
    // connection after it.
    natTargetGUID = target;
    m_ServerPassword = password ? password : "";
    if (!ConnectToFacilitator())
    {
        // The plugin may have been attached before the connect failed.
        DetachNatPunchthrough();
        return -3;
    }
    NetworkInfo("Running as client. No player ID set yet.");
    return 0;
}

// Tries several internal addresses of one server at once. The first pong to arrive makes
// HandlePacket connect to its sender; if none comes, Update reports the failure. Returns 0 if at
// least one ping went out.
int32_t NetworkManager::PingNATTargets(const std::vector<std::string>& internalIPs, uint16_t port, const char* password)
{
    if (!m_Peer->IsActive() && m_Peer->Startup(kClientConnections, 30, 0) != netkit::StartupResult::kStarted)
    {
        ErrorString("Failed to initialize network interface.");
        return -3;
    }
    bool pinged = false;
    for (const std::string& ip : internalIPs)
    {
        const bool sent = m_Peer->Ping(ip.c_str(), port);
        if (!sent)
            NetworkError("Failed to ping NAT target %s:%u", ip.c_str(), static_cast<unsigned>(port));
        pinged = pinged || sent;
    }
    // Covers an empty list as well. The stored password and the waiting flag stay as they were.
    if (!pinged)
        return -3;
    m_ServerPassword = password ? password : "";
    pingingNATTargets = true;
    // Kept in whole seconds, the unit in which Update tests the timeout.
    pingingNATTargetsSince = netkit::GetTimeMs() / 1000;
    return 0;
}

// Starts listening and makes this peer the server, which is player 0.
bool NetworkManager::InitializeServer(int32_t connections, uint16_t port, const char* host, bool useNat)
{
    // The peer takes the number as 16 bits, so a larger one would be cut down by the cast.
    if (connections < 0 || connections > 0xFFFF)
    {
        NetworkError("Invalid number of connections %d.", connections);
        return false;
    }
    const netkit::StartupResult r = m_Peer->Startup(static_cast<uint16_t>(connections), 30, port, host ? host : "");
    if (r != netkit::StartupResult::kStarted)
    {
        NetworkError("Failed to initialize network interface. Is the listen port already in use?");
        return false;
    }
    m_PeerType = kServer;
    m_PlayerID = 0;
    m_MaxConnections = connections;
    m_SendGroupMask = 0xFFFFFFFFu; // every group's views send state
    // Server and own player are both 0 here; batches for players who join are allocated from this
    // same allocator.
    m_ViewIDAllocator.Clear(m_ViewIDAllocator.GetBatchSize(), minimumAllocatableViewIDs, 0, 0);
    NetworkInfo("Running as server. Player ID is 0.");
    // The result is not used: a server without its facilitator still runs and can be reached
    // directly.
    if (useNat)
        ConnectToFacilitator();
    return true;
}

// One frame of the network: a timeout test, one step of the ping queue and the connection test,
// then the waiting packets, and last the paced state sends.
void NetworkManager::Update()
{
    m_CurrentPacket = nullptr;
    // While the message queue is stopped, nothing is taken from the peer and the packets wait
    // there.
    if (messageQueueRunning)
        m_CurrentPacket = m_Peer->Receive();

    // Both times are cut to whole seconds. A start at 10.9 counts as 10 and fires once the clock
    // reads 16, so the wait lasts between 5 and 6 seconds.
    if (pingingNATTargets && netkit::GetTimeMs() / 1000 >= pingingNATTargetsSince + 6)
    {
        pingingNATTargets = false;
        NetworkError("Unable to connect internally to NAT target(s), no response.");
        RaiseScriptMessage(kOnFailedToConnect, -5);
    }
    // One ping thread at a time; the others stay in the queue for later frames.
    if (!m_PingQueue.empty() && !m_PingRunning.load())
    {
        // The finished thread must be joined, since assigning to a std::thread that is still
        // joinable ends the program.
        if (m_PingThread.joinable())
            m_PingThread.join();
        PingRecord* record = m_PingQueue.front();
        // The queue's reference goes to the thread along with the record.
        m_PingQueue.pop_front();
        // Set before the thread starts. If the thread set it itself, the next frame could find it
        // still false and wait in join for the running ping.
        m_PingRunning = true;
        m_PingThread = std::thread(
            [this, record]
            {
                PingThreadMain(record);
                m_PingRunning = false;
            });
    }
    // The tester gets whole seconds: 12.7 is passed on as 12.
    if (m_Tester)
        m_ConnectionTesterStatus =
            m_Tester->Update(*this, static_cast<double>(static_cast<int64_t>(realTime ? realTime() : KitSeconds())));

    while (m_CurrentPacket)
    {
        uint8_t id = 0;
        // A time-stamped message begins with the stamp's id and 8 bytes of time, so its real id is
        // at byte 9 and it needs at least 10 bytes.
        if (m_CurrentPacket->length >= 10 && m_CurrentPacket->data[0] == netkit::kIdTimestamp)
            id = m_CurrentPacket->data[9];
        else if (m_CurrentPacket->length > 0)
            id = m_CurrentPacket->data[0];
        // A zero-length packet carries no id: the kit never delivers one, so
        // it is only logged.
        MasterServerInterface* master = MasterServerInterface::Get();
        if (m_CurrentPacket->length == 0)
            NetworkError("Empty packet from %s", m_CurrentPacket->systemAddress.ToString().c_str());
        else if (master && m_CurrentPacket->systemAddress == master->masterServerAddress)
            master->HandlePacket(*m_CurrentPacket);
        else
            HandlePacket(id);
        // The packet's memory goes back to the peer here, so handlers must copy what they want to
        // keep.
        m_Peer->DeallocatePacket(m_CurrentPacket);
        m_CurrentPacket = nullptr;
        // A handler or script may have stopped the queue; the remaining packets then wait for a
        // later frame.
        if (!messageQueueRunning)
            break;
        m_CurrentPacket = m_Peer->Receive();
    }
    m_CurrentPacket = nullptr;

    // The peer may have been shut down by a packet or script just handled.
    if (!m_Peer->IsActive())
        return;
    // The state sends, paced by the send rate; with no player the pass (and
    // its time) is skipped.
    const float now = static_cast<float>(realTime ? realTime() : KitSeconds());
    // At a rate of 15 a pass comes when more than 1/15 second, about 0.067, has gone by. A rate of
    // 0 or less turns state sends off.
    if (m_Sendrate > 0.0f && now > m_LastStateSendTime + 1.0f / m_Sendrate && !m_Players.empty())
    {
        // A copy of the list, so that views added or removed during the pass do not upset the
        // iteration.
        const std::vector<NetworkView*> views = m_Views[0];
        const netkit::SystemAddress own = m_Peer->GetInternalID();
        for (NetworkView* v : views)
        {
            // The range test comes before the shift, because shifting a 32-bit value by 32 or more
            // is undefined.
            if (v->group < 0 || v->group > 31 || (m_SendGroupMask & (1u << v->group)) == 0)
                continue;
            // A client sends just the views it owns, and to its server. A server sends each view
            // to the players other than the view's owner, who is the source of that state.
            if (m_PeerType == kClient && v->ownerAddress == own)
                SendViewState(*v, m_ServerAddress, false);
            else if (m_PeerType == kServer)
                SendViewState(*v, v->ownerAddress, true);
        }
        m_LastStateSendTime = now;
    }
    netkit::SleepMs(0);
}

// Sends what m_MessageStream holds at this moment, reliably and in order. The caller has to reset
// and fill the stream first.
bool NetworkManager::SendMessageStream(const netkit::SystemAddress& target)
{
    return m_Peer->Send(m_MessageStream, netkit::kHighPriority, netkit::kReliableOrdered, 0, target, false);
}

// Acts on the packet in m_CurrentPacket by its id. Update has already looked past a time stamp to
// find that id, but the packet's bytes still begin with the stamp.
void NetworkManager::HandlePacket(uint8_t messageID)
{
    netkit::Packet& p = *m_CurrentPacket;
    const std::string sender = p.systemAddress.ToString();
    switch (messageID)
    {
    case 1:
        return;
    case netkit::kIdConnectionRequestAccepted:
        HandleConnectionAccepted();
        return;
    case netkit::kIdConnectionAttemptFailed:
    {
        char text[256];
        snprintf(text, sizeof(text),
                 "The connection request to %s failed. Are you sure the server can be connected to?", sender.c_str());
        ErrorString(text);
        RaiseScriptMessage(kOnFailedToConnect, 15);
        return;
    }
    case netkit::kIdAlreadyConnected:
        NetworkError("Failed to connect to %s because this system is already connected. This can occur when the "
                     "network connection is disconnected too quickly for the remote system to receive the disconnect "
                     "notification, for example when using Network.Disconnect(0).",
                     sender.c_str());
        RaiseScriptMessage(kOnFailedToConnect, 16);
        return;
    case netkit::kIdNewIncomingConnection:
        // A connection coming in from the tester proves that this machine can be reached from
        // outside, whatever happens to the connection next.
        if (m_Tester && p.systemAddress == connectionTesterAddress)
        {
            m_Tester->MarkReachable();
            m_ConnectionTesterStatus = 2;
        }
        if (m_PeerType == kServer)
            NetworkInfo("New connection established (%s)", sender.c_str());
        else
        {
            // Only a server takes players, so on other peers the connection is closed again.
            m_Peer->CloseConnection(p.systemAddress, true, 0, netkit::kLowPriority);
            NetworkError("New incoming connection but not a server.");
        }
        return;
    case netkit::kIdNoFreeIncomingConnections:
        ErrorString("The system we attempted to connect to is not accepting new connections.");
        RaiseScriptMessage(kOnFailedToConnect, 18);
        return;
    case netkit::kIdDisconnectionNotification:
    case netkit::kIdConnectionLost:
        HandleDisconnection(messageID);
        return;
    case netkit::kIdPublicKeyMismatch:
        ErrorString("We preset an RSA public key which does not match what the system we connected to is using.");
        RaiseScriptMessage(kOnFailedToConnect, 21);
        return;
    case netkit::kIdConnectionBanned:
        ErrorString("We are banned from the system we attempted to connect to.");
        RaiseScriptMessage(kOnFailedToConnect, 22);
        return;
    case netkit::kIdInvalidPassword:
        if (p.systemAddress == proxyAddress)
            ErrorString("The proxy server is using a password and has refused our connection because we did not set "
                        "it correctly.");
        else
            ErrorString("The remote system is using a password and has refused our connection because we did not "
                        "set the correct password.");
        RaiseScriptMessage(kOnFailedToConnect, 23);
        return;
    case netkit::kIdModifiedPacket:
        ErrorString("A packet has been tampered with in transit.");
        return;
    case netkit::kIdRemoteProcedureCall:
    {
        // The peer finds the function registered under the call's name and runs it; an empty text
        // means success.
        const std::string error = m_Peer->HandleRPCPacket(p.data, p.length, p.systemAddress);
        if (!error.empty())
            NetworkError("%s", error.c_str());
        return;
    }
    case 28: // a pong
        LogString(("Received pong from " + sender).c_str());
        if (pingingNATTargets)
        {
            // Cleared before connecting, so pongs from the other pinged addresses do not start
            // further connections.
            pingingNATTargets = false;
            const std::string ip = p.systemAddress.ToString(false);
            Connect(ip.c_str(), p.systemAddress.port, m_ServerPassword.c_str());
        }
        return;
    case 69:
    case 71:
    case 73:
    case 74:
        HandleNATPacket(messageID);
        return;
    case kMsgProxyServerInit:
        HandleProxyServerInit();
        return;
    case kMsgRelayedFrom:
        HandleRelayedFrom();
        return;
    case kMsgClientInit:
        ReceiveClientInit();
        return;
    case kMsgRemoveRPCs:
        ReceiveRemoveRPCs();
        return;
    case kMsgStateUpdate:
    case kMsgInitialState:
        // The packet is copied to the shared stream because ReceiveViewState reads from there,
        // also for relayed updates.
        m_MessageStream.Reset();
        m_MessageStream.WriteBytes(p.data, p.length);
        m_MessageStream.ResetReadPointer();
        ReceiveViewState(p.systemAddress);
        return;
    case kMsgRequestInit:
        // The unassigned address says that the request came directly and not through the proxy.
        InitializeNewClient(netkit::kUnassignedAddress);
        return;
    default:
        NetworkError("Unhandled message %d from %s", messageID, sender.c_str());
        return;
    }
}

// Handles the outcome of a punch-through. 69 and 71 name a target that could not be used, 73 is a
// failed attempt and 74 a successful one. On success the side that began the attempt now opens the
// real connection.
void NetworkManager::HandleNATPacket(uint8_t messageID)
{
    netkit::Packet& p = *m_CurrentPacket;
    const std::string sender = p.systemAddress.ToString();
    netkit::BitStream in(p.data, p.length);
    // Skips the message id.
    in.IgnoreBits(8);
    char text[256];
    switch (messageID)
    {
    case 69:
    case 71:
    {
        uint64_t guid = 0;
        if (!in.ReadUInt64(guid))
        {
            NetworkError("Malformed NAT punchthrough message %d from %s", messageID, sender.c_str());
            return;
        }
        const std::string target = netkit::Guid{guid}.ToString();
        if (messageID == 69)
            snprintf(text, sizeof(text), "NAT target %s not connected to NAT facilitator %s\n", target.c_str(),
                     sender.c_str());
        else
            snprintf(text, sizeof(text), "Connection to target %s lost\n", target.c_str());
        ErrorString(text);
        RaiseScriptMessage(kOnFailedToConnect, messageID);
        return;
    }
    case 73:
    {
        bool initiated = false;
        // A message without the flag is treated like an attempt begun by the other side: it is
        // logged, and scripts are not told.
        const bool hasBit = in.ReadBit(initiated);
        const std::string target = p.guid.ToString();
        if (hasBit && initiated)
        {
            snprintf(text, sizeof(text), "Initiating NAT punchthrough attempt to target %s failed\n", target.c_str());
            ErrorString(text);
            RaiseScriptMessage(kOnFailedToConnect, 73);
        }
        else
        {
            snprintf(text, sizeof(text), "Receiving NAT punchthrough attempt from target %s failed\n", target.c_str());
            ErrorString(text);
        }
        return;
    }
    default:
    {
        // Byte 1 is read next, so it has to be there.
        if (p.length < 2)
        {
            NetworkError("Malformed NAT punchthrough message %d from %s", messageID, sender.c_str());
            return;
        }
        // Zero marks the side that was contacted. It has nothing to do but wait for the other
        // side's connection.
        if (p.data[1] == 0)
        {
            NetworkInfo("Successfully accepted NAT punchthrough connection from %s\n", sender.c_str());
            return;
        }
        NetworkInfo("Successfully performed NAT punchthrough to %s\n", sender.c_str());
        // Set as the server now, ahead of the connection; HandleConnectionAccepted sets it again
        // when the server answers.
        m_ServerAddress = p.systemAddress;
        const std::string host = m_ServerAddress.ToString(false);
        if (m_Peer->Connect(host.c_str(), m_ServerAddress.port, m_ServerPassword.c_str(),
                            static_cast<int>(m_ServerPassword.size()), 0, 12,
                            500) != netkit::ConnectResult::kAttemptStarted)
            ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                        "existing connections.");
        return;
    }
    }
}

// The proxy's answer to a server that asked for relaying. It carries the proxy's version and the
// port on which players can reach this server.
void NetworkManager::HandleProxyServerInit()
{
    netkit::Packet& p = *m_CurrentPacket;
    netkit::BitStream in(p.data, p.length);
    int32_t version = 0;
    uint16_t port = 0;
    if (!in.IgnoreBits(8) || !in.ReadInt32(version) || !in.ReadUInt16(port))
    {
        NetworkError("Malformed proxy answer from %s", p.systemAddress.ToString().c_str());
        return;
    }
    NetworkLog("Proxy version %d", version);
    // Port 0 means that the proxy had none free.
    if (port != 0)
    {
        relayPort = port;
        NetworkLog("Successfully initialized relay service from proxy server. Using port %u.", port);
        // -2 is also the player index under which GetPlayerIPAddress, GetPlayerPort and
        // GetPlayerGUID describe the proxy.
        RaiseScriptMessage(kOnServerInitialized, -2);
    }
    else
    {
        NetworkLog("Failed to initialize relay service from proxy server. No available ports reported.");
        RaiseScriptMessage(kOnServerInitialized, -1);
    }
}

// Unwraps a message that the proxy passed on and treats it as coming from the player named in its
// header, so the rest of the code can deal with relayed and direct players alike.
void NetworkManager::HandleRelayedFrom()
{
    netkit::Packet& p = *m_CurrentPacket;
    const std::string sender = p.systemAddress.ToString();
    // The enclosed id sits after the 7-byte header, or after a time stamp there.
    if (p.length < 8 || (p.data[7] == netkit::kIdTimestamp && p.length < 17))
    {
        // The header is one id byte and a 6-byte address. An enclosed time stamp adds 9 bytes,
        // which puts the real id at byte 16 and makes 17 the shortest length.
        NetworkError("Malformed relayed message from %s", sender.c_str());
        return;
    }
    m_MessageStream.Reset();
    m_MessageStream.WriteBytes(p.data, p.length);
    m_MessageStream.ResetReadPointer();
    netkit::SystemAddress origin;
    m_MessageStream.IgnoreBits(8);
    // This leaves the stream at the enclosed message, where ReceiveViewState and the version read
    // below expect it.
    m_MessageStream.ReadAddress(origin);
    proxyAddress = p.systemAddress;
    const uint8_t enclosed = p.data[7] == netkit::kIdTimestamp ? p.data[16] : p.data[7];
    switch (enclosed)
    {
    case netkit::kIdRemoteProcedureCall:
    {
        // Run with the player's address as sender, not the proxy's, so that looking up the sender
        // finds the right record.
        const std::string error = m_Peer->HandleRPCPacket(p.data + 7, p.length - 7, origin);
        if (!error.empty())
            NetworkError("Error receiving proxy RPC: %s", error.c_str());
        return;
    }
    case netkit::kIdDisconnectionNotification:
        NetworkInfo("A proxied client has disconnected from this server. Player ID %d, IP %s", FindPlayerIndex(origin),
                    origin.ToString().c_str());
        HandlePlayerDisconnect(origin);
        return;
    case kMsgStateUpdate:
    case kMsgInitialState:
        NetworkLog("State update from client %s, through proxy", origin.ToString().c_str());
        ReceiveViewState(origin);
        return;
    case kMsgRequestInit:
    {
        int32_t version = 0;
        // The version is read here for the log; InitializeNewClient reads the request again from
        // the packet itself.
        if (!m_MessageStream.IgnoreBits(8) || !m_MessageStream.ReadInt32(version))
        {
            NetworkError("Malformed relayed initialization request from %s", sender.c_str());
            return;
        }
        NetworkLog("Proxy version %d", version);
        InitializeNewClient(origin);
        return;
    }
    default:
        NetworkError("Unhandled relayed message %d from %s", enclosed, sender.c_str());
        return;
    }
}

void NetworkManager::ChangeFacilitator(const netkit::SystemAddress& address)
{
    m_Peer->CloseConnection(facilitatorAddress, true, 0, netkit::kLowPriority);
    // Remembered so that a server can ignore the disconnection message of the old facilitator
    // instead of reconnecting to the new one.
    previousFacilitatorAddress = facilitatorAddress;
    facilitatorAddress = address;
    m_NatPunchthroughClient.UseFacilitator(address);
    if (!m_Peer->IsConnected(previousFacilitatorAddress))
        return;
    const std::string host = address.ToString(false);
    if (m_Peer->Connect(host.c_str(), address.port, "", 0, 0, 12, 500) != netkit::ConnectResult::kAttemptStarted)
        ErrorString("Internal problem connecting to new facilitator address");
}

void NetworkManager::StartConnectionTest(int32_t testMode)
{
    // Replaces a test that is still running. Update drives the new one and keeps its status.
    m_Tester = std::make_unique<ConnectionTester>(
        connectionTesterAddress, testMode,
        static_cast<double>(static_cast<int64_t>(realTime ? realTime() : KitSeconds())));
}

// Decides by address and role who accepted: the facilitator, the proxy of a server, or else the
// server that this client wants to join. Each case sends the next message its exchange needs.
void NetworkManager::HandleConnectionAccepted()
{
    const netkit::SystemAddress& from = m_CurrentPacket->systemAddress;
    const std::string sender = from.ToString();
    // First step of ConnectByGUID done: the facilitator is now asked to open the way to the
    // target.
    if (natPunchthroughAttached && from == facilitatorAddress && m_PeerType != kServer)
    {
        NetworkInfo("Connected to facilitator at %s\n", sender.c_str());
        // Cut to 32 characters, for use in the log messages.
        m_FacilitatorText = sender.substr(0, 32);
        NetworkInfo("Doing NAT punch through to %s using %s\n", natTargetGUID.ToString().c_str(),
                    m_FacilitatorText.c_str());
        if (!m_NatPunchthroughClient.OpenNAT(natTargetGUID, facilitatorAddress))
            NetworkError("Failed to send the NAT punchthrough request to %s", m_FacilitatorText.c_str());
        return;
    }
    if (from == facilitatorAddress && m_PeerType == kServer)
    {
        NetworkInfo("Connected to facilitator at %s\n", sender.c_str());
        return;
    }
    // A server asks the proxy for a relay port; HandleProxyServerInit takes the answer.
    if (from == proxyAddress && m_PeerType == kServer)
    {
        if (!useProxy)
        {
            ErrorString("Connected to proxy server but proxy support not enabled.");
            return;
        }
        m_MessageStream.Reset();
        m_MessageStream.WriteUInt8(kMsgProxyServerInit);
        m_MessageStream.WriteInt32(kNetworkProtocolVersion);
        if (!SendMessageStream(proxyAddress))
            ErrorString("Failed to send server init to proxy server.");
        else
            NetworkInfo("Sending init req. to proxy server at %s", proxyAddress.ToString().c_str());
        return;
    }
    // A client reaching its server, directly or through the proxy.
    m_MessageStream.Reset();
    netkit::SystemAddress target = from;
    if (useProxy)
    {
        m_MessageStream.WriteUInt8(kMsgProxyClientInit);
        m_MessageStream.WriteInt32(kNetworkProtocolVersion);
        m_MessageStream.WriteAddress(m_ServerAddress);
        // The flag tells the reader whether a length and the password bytes follow.
        m_MessageStream.WriteBit(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            m_MessageStream.WriteUInt64(m_ServerPassword.size());
            m_MessageStream.WriteBytes(reinterpret_cast<const uint8_t*>(m_ServerPassword.data()),
                                       m_ServerPassword.size());
        }
        m_MessageStream.WriteBit(natPunchthroughAttached);
        m_MessageStream.WriteInt32(1);
        NetworkInfo("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
        // The server's address travels inside the message, while the message itself goes to the
        // proxy.
        target = proxyAddress;
    }
    else
    {
        m_MessageStream.WriteUInt8(kMsgRequestInit);
        m_MessageStream.WriteInt32(kNetworkProtocolVersion);
        // From here on calls and state go to the address that answered, and ReceiveViewState
        // accepts updates from it alone when no proxy is used.
        m_ServerAddress = from;
    }
    if (!SendMessageStream(target))
        ErrorString("Failed to send client init to server.");
    NetworkInfo("Connected to %s\n", sender.c_str());
}

// Sorts a lost connection by who was at the other end. The service addresses are tested before the
// players, so that losing a service is not taken for a player leaving or the server closing.
void NetworkManager::HandleDisconnection(uint8_t messageID)
{
    const netkit::SystemAddress from = m_CurrentPacket->systemAddress;
    const std::string sender = from.ToString();
    // Connections that were given up on purpose when the service changed.
    if (m_PeerType == kServer && (from == previousMasterServerAddress || from == previousFacilitatorAddress))
        return;
    if (from == connectionTesterAddress)
        return;
    // A server has to stay known to the facilitator to be found, so it connects again at once.
    if (m_PeerType == kServer && from == facilitatorAddress)
    {
        const std::string host = facilitatorAddress.ToString(false);
        if (m_Peer->Connect(host.c_str(), facilitatorAddress.port, "", 0, 0, 12, 500) ==
            netkit::ConnectResult::kAttemptStarted)
            LogString("Connection lost to NAT facilitator, reconnecting.\n");
        else
        {
            char text[128];
            snprintf(text, sizeof(text), "Failed to reconnect to NAT facilitator at %s\n", sender.c_str());
            ErrorString(text);
        }
        return;
    }
    if (from == proxyAddress)
    {
        NetworkLog("Lost connection to proxy server at %s", sender.c_str());
        // A client reaches its server through the proxy, so losing the proxy means losing the
        // server.
        if (m_PeerType == kClient)
            RaiseScriptMessage(kOnDisconnectedFromServer, messageID);
        return;
    }
    if (m_PeerType == kServer)
    {
        NetworkInfo("A client has disconnected from this server. Player ID %d, IP %s", FindPlayerIndex(from),
                    sender.c_str());
        // On a server what remains is a player; on a client, below, it is the server.
        HandlePlayerDisconnect(from);
        return;
    }
    LogString("The server has disconnected from the client. Most likely the server has shut down.");
    HandleServerLost(messageID);
}

// Finds the proxy's address from its host name unless it is known already. The default port is
// kept.
bool NetworkManager::ResolveServiceAddress()
{
    if (proxyAddress.address != 0 && proxyAddress.IsAssigned())
        return true;
    const uint16_t port = proxyAddress.port;
    return !proxyHostName.empty() && proxyAddress.FromString(proxyHostName.c_str(), port);
}

// Starts a connection to a server, directly or through the proxy. 0 means that the attempt has
// begun; -2 is a failure with the proxy and -3 one without it. The session itself begins later, in
// ReceiveClientInit.
int32_t NetworkManager::Connect(const char* ip, uint16_t port, const char* password)
{
    if (!ip)
        ip = "";
    if (!password)
        password = "";
    // Ends an earlier punch-through, so that an accepted connection is not taken for the
    // facilitator's.
    if (natPunchthroughAttached)
        DetachNatPunchthrough();
    if (!m_Peer->IsActive() && m_Peer->Startup(kClientConnections, 30, 0) != netkit::StartupResult::kStarted)
    {
        ErrorString("Failed to initialize network interface.");
        return useProxy ? -2 : -3;
    }
    // Counts at most 65535 characters, so the scan stops there even if no terminating zero has
    // been met.
    const int passwordLength = static_cast<int>(strnlen(password, 0xFFFF));
    if (useProxy)
    {
        if (!ResolveServiceAddress())
        {
            ErrorString("Cannot resolve proxy address, make sure you are connected to the internet before "
                        "connecting to a server.");
            return -2;
        }
        const std::string proxyHost = proxyAddress.ToString(false);
        if (m_Peer->Connect(proxyHost.c_str(), proxyAddress.port, proxyPassword.c_str(),
                            static_cast<int>(proxyPassword.size()), 0, 12,
                            500) != netkit::ConnectResult::kAttemptStarted)
        {
            char text[128];
            snprintf(text, sizeof(text), "Failed to connect to proxy server at %s\n", proxyAddress.ToString().c_str());
            ErrorString(text);
            return -2;
        }
        NetworkInfo("Sent connect request to proxy at %s\n", proxyAddress.ToString().c_str());
        netkit::SystemAddress server;
        // Parsed into a local first, so text that is not an address leaves the stored server
        // address alone.
        if (server.FromString(ip, port))
            m_ServerAddress = server;
        // Through the proxy the password is needed again: the peer's connect uses the proxy's own
        // password, and the server's follows in the init message.
        if (passwordLength > 0)
            m_ServerPassword.assign(password, static_cast<size_t>(passwordLength));
    }
    else if (m_Peer->Connect(ip, port, password, passwordLength, 0, 12, 500) != netkit::ConnectResult::kAttemptStarted)
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                    "connections.");
        return -3;
    }
    NetworkInfo("Running as client. No player ID set yet.");
    return 0;
}

// Ends the session and clears what belongs to it. The registered views stay listed, and the peer
// stays usable for a new start.
void NetworkManager::Disconnect(uint32_t timeoutMs, bool reinitialise)
{
    if (MasterServerInterface* master = MasterServerInterface::Get())
    {
        // Before the shutdown, as the registration travels over this manager's peer.
        master->UnregisterHost();
        master->CloseQueryConnection();
    }
    m_Peer->Shutdown(timeoutMs, 0, netkit::kLowPriority);
    // Sent just if there was a session, and before the players are cleared, so scripts can still
    // look them up.
    if (m_PeerType == kServer || m_PeerType == kClient)
        RaiseScriptMessage(kOnDisconnectedFromServer, netkit::kIdDisconnectionNotification);
    if (reinitialise)
        m_Peer->SetIncomingPassword("", 0); // the kit has no security layer to switch off
    m_Players.clear();
    m_PeerType = kDisconnected;
    messageQueueRunning = true;
    m_RPCBuffer.clear();
    m_SendGroupMask = 0;
    m_ServerAddress = netkit::kUnassignedAddress;
    m_ServerPassword.clear();
    // -1 is "no player"; numbering starts over, and the next player to join gets 1.
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_LastStateSendTime = -1.0f;
    pingingNATTargets = false;
    m_ScopeIndexSet.clear();
    m_ScopeIndexSet.shrink_to_fit();
    for (const std::vector<NetworkView*>& list : m_Views)
        for (NetworkView* v : list)
        {
            // Scope indices start again from 0 in the next session. A leftover mark would make a
            // new player get updates without the full first state.
            v->initialStateSent.clear();
            v->initialStateSent.shrink_to_fit();
            // Address 0 stands for "not owned by this player" in ReceiveViewState.
            v->ownerAddress = netkit::SystemAddress{0, 0};
        }
}

void NetworkManager::OnApplicationQuit()
{
    // Nothing happens unless the installed hook confirms the quit.
    if (!quitRequested || !quitRequested())
        return;
    // Gives the peer up to 100 ms to shut down. After this the service addresses and settings go
    // back to what the constructor sets.
    Disconnect(100, true);
    m_Tester.reset();
    minimumAllocatableViewIDs = 100;
    if (natPunchthroughAttached)
        DetachNatPunchthrough();
    facilitatorAddress = AddressZero(kFacilitatorPort);
    connectionTesterAddress = AddressZero(kConnectionTesterPort);
    m_ConnectionTesterStatus = -1;
    m_MaxConnections = 0;
    proxyAddress = AddressZero(kProxyPort);
    useProxy = false;
    proxyPassword.clear();
}

// Gives a player the lowest free slot in the per-view scope and first-state lists. With slots
// used, free, used the result is 1; with none free it is the next new one.
int32_t NetworkManager::AllocateScopeIndex()
{
    for (size_t i = 0; i < m_ScopeIndexSet.size(); ++i)
        if (!m_ScopeIndexSet[i])
        {
            m_ScopeIndexSet[i] = true;
            const int32_t index = static_cast<int32_t>(i);
            for (const std::vector<NetworkView*>& list : m_Views)
                for (NetworkView* v : list)
                {
                    // The slot's earlier holder may have had the first state of this view. Without
                    // clearing the mark the new player would be sent updates with nothing to build
                    // on.
                    v->SetInitialStateSent(*this, index, false);
                    v->SetScope(*this, index, true);
                }
            return index;
        }
    m_ScopeIndexSet.push_back(true);
    // A slot that is new in this session has no earlier holder, so setting the scope is enough.
    const int32_t index = static_cast<int32_t>(m_ScopeIndexSet.size() - 1);
    for (const std::vector<NetworkView*>& list : m_Views)
        for (NetworkView* v : list)
            v->SetScope(*this, index, true);
    return index;
}

// Takes a player into the session: checks the request, gives it a player index and scope slot,
// answers with its view id batches, replays the buffered calls and then tells the scripts.
// `relayAddress` is the player behind the proxy, or unassigned for a direct one.
void NetworkManager::InitializeNewClient(const netkit::SystemAddress& relayAddress)
{
    netkit::Packet& p = *m_CurrentPacket;
    const std::string sender = p.systemAddress.ToString();
    // The request is read before anything changes: a short one is refused
    // whole and hands out no index.
    // A relayed request follows the relay header (135 and the origin).
    const size_t at = relayAddress.IsAssigned() ? 7 : 0;
    // Starts at the enclosed message of a relayed packet. A packet no longer than the header gives
    // an empty stream, and the read below refuses it.
    netkit::BitStream request(p.length > at ? p.data + at : p.data, p.length > at ? p.length - at : 0);
    int32_t version = 0;
    if (!request.IgnoreBits(8) || !request.ReadInt32(version))
    {
        NetworkError("Malformed initialization request from %s", sender.c_str());
        return;
    }
    if (m_PeerType != kServer)
    {
        NetworkError("Initialization request from %s but not a server.", sender.c_str());
        return;
    }
    // A second request from a listed player would list it twice, and its
    // disconnect would then remove only one of the records.
    const netkit::SystemAddress& joining = relayAddress.IsAssigned() ? relayAddress : p.systemAddress;
    if (FindPlayer(joining))
    {
        NetworkError("Initialization request from %s which is already connected.", joining.ToString().c_str());
        return;
    }
    // Indices count up from 1 and are not reused within a session, so calls buffered for a player
    // who left cannot be mistaken for a newcomer's.
    m_HighestPlayerID += 1;
    const int32_t index = m_HighestPlayerID;
    NetworkLog("Network protocol version %d connected", version);

    m_MessageStream.Reset();
    NetworkPlayerRecord record;
    record.playerIndex = index;
    record.scopeIndex = AllocateScopeIndex();
    record.guidText = p.guid.ToString();
    if (relayAddress.IsAssigned())
    {
        record.address = relayAddress;
        record.relayed = true;
        NetworkInfo("Registering new proxied client %s", relayAddress.ToString().c_str());
        // The relay header goes first in the same stream; the init message below is written right
        // behind it.
        m_MessageStream.WriteUInt8(kMsgRelayTo);
        m_MessageStream.WriteAddress(relayAddress);
    }
    else
        record.address = p.systemAddress;
    // Listed before the answer is sent, because SendBufferedRPCs below uses the stored record.
    m_Players.push_back(record);

    const int32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    const int32_t minimum = minimumAllocatableViewIDs > 0 ? minimumAllocatableViewIDs : 1;
    // Rounds up to whole batches: a minimum of 100 with batches of 30 gives 99 / 30 + 1 = 4. The
    // minimum is at least 1, so at least one batch is sent, and a batch size of 0 avoids the
    // division.
    const uint32_t count = batchSize == 0 ? 1u : static_cast<uint32_t>((minimum - 1) / batchSize + 1);
    m_MessageStream.WriteUInt8(kMsgClientInit);
    m_MessageStream.WriteInt32(1);
    // Server index, own index, batch size, count and batch numbers, in the order in which
    // ReceiveClientInit reads them.
    m_MessageStream.WriteInt32(m_PlayerID);
    m_MessageStream.WriteInt32(index);
    m_MessageStream.WriteUInt32(static_cast<uint32_t>(batchSize));
    m_MessageStream.WriteUInt32(count);
    for (uint32_t i = 0; i < count; ++i)
        m_MessageStream.WriteUInt32(static_cast<uint32_t>(m_ViewIDAllocator.AllocateBatch(index)));
    NetworkLog("Allocated %d batches of size %d for player %d", static_cast<int>(count), batchSize, index);

    // Goes to the packet's sender, which for a relayed player is the proxy.
    if (SendMessageStream(p.systemAddress))
        NetworkInfo("Sent initalization to player %d", index);
    else
        ErrorString("Failed to send initialization message to new client");
    // Has to follow the init message. Both are reliable and ordered on one channel, so the client
    // knows its index and server before the first buffered call arrives.
    SendBufferedRPCs(m_Players.back());
    // Last, since a script may change the player list and with it the record used above.
    RaiseScriptMessage(kOnPlayerConnected, index);
}

// Turns a connected peer into a client. The whole message is checked before the first field
// changes.
void NetworkManager::ReceiveClientInit()
{
    netkit::Packet& p = *m_CurrentPacket;
    m_MessageStream.Reset();
    m_MessageStream.WriteBytes(p.data, p.length);
    m_MessageStream.ResetReadPointer();
    int32_t ignored = 0, serverPlayer = 0, ownPlayer = 0;
    uint32_t batchSize = 0, count = 0;
    const bool header = m_MessageStream.IgnoreBits(8) && m_MessageStream.ReadInt32(ignored) &&
                        m_MessageStream.ReadInt32(serverPlayer) && m_MessageStream.ReadInt32(ownPlayer) &&
                        m_MessageStream.ReadUInt32(batchSize) && m_MessageStream.ReadUInt32(count);
    // The batch count comes from the wire: every batch must be there before
    // anything is taken, so a short or lying message changes nothing.
    if (!header || batchSize > 0x7FFFFFFFu || m_MessageStream.GetNumberOfUnreadBits() / 32 < count)
    {
        // With 90 unread bits two batch numbers fit, so a count of 3 is refused. Dividing the bits
        // instead of multiplying the count avoids overflow. The batch size must also fit a signed
        // 32-bit number.
        NetworkError("Malformed client initialization from %s", p.systemAddress.ToString().c_str());
        return;
    }
    // Once initialised, a repeated init would list the server twice and
    // throw away the batches already in use.
    if (m_PeerType == kClient)
    {
        NetworkError("Client initialization from %s but already initialized.", p.systemAddress.ToString().c_str());
        return;
    }
    // A server that took it would turn client with its players still listed.
    if (m_PeerType == kServer)
    {
        NetworkError("Client initialization from %s but this is a server.", p.systemAddress.ToString().c_str());
        return;
    }
    // Empties the allocator and has to come before the batches are fed in.
    m_ViewIDAllocator.Clear(static_cast<int32_t>(batchSize), minimumAllocatableViewIDs, serverPlayer, ownPlayer);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t batch = 0;
        m_MessageStream.ReadUInt32(batch);
        m_ViewIDAllocator.FeedAvailableBatch(static_cast<int32_t>(batch));
    }
    m_PlayerID = ownPlayer;
    NetworkPlayerRecord server;
    server.playerIndex = serverPlayer;
    // A client's list holds the server alone, so its views need just the first scope slot.
    server.scopeIndex = 0;
    // The address that sent the message, which is the proxy's when one is used. Calls that arrive
    // are matched to the server by it.
    server.address = p.systemAddress;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendGroupMask = 0xFFFFFFFFu;
    if (useProxy)
        m_ServerAddress = proxyAddress;
    // Raised when the session fields are complete, so a script can send calls from its handler.
    RaiseScriptMessage(kOnConnectedToServer, 0, false);
    NetworkInfo("Set player ID to %d\n", m_PlayerID);
}

// Removes a player, direct or relayed. Scripts are told while the record is still listed, and then
// it is taken out.
void NetworkManager::HandlePlayerDisconnect(const netkit::SystemAddress& address)
{
    const int32_t index = FindPlayerIndex(address);
    if (index == -1)
    {
        ErrorString("A client which was not in the connected player list disconnected. ???");
        return;
    }
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (m_Players[i].address != address)
            continue;
        // Makes BroadcastRPC skip this player for calls that scripts send from the message below.
        m_Players[i].disconnected = true;
        RaiseScriptMessage(kOnPlayerDisconnected, index);
        // A receiver may have disconnected everything meanwhile: find the record again.
        for (size_t j = 0; j < m_Players.size(); ++j)
            if (m_Players[j].address == address)
            {
                const int32_t scope = m_Players[j].scopeIndex;
                // Disconnect empties the set, and a script may have called it, so the index is
                // tested again.
                if (scope >= 0 && static_cast<size_t>(scope) < m_ScopeIndexSet.size())
                    m_ScopeIndexSet[static_cast<size_t>(scope)] = false;
                m_Players.erase(m_Players.begin() + static_cast<std::ptrdiff_t>(j));
                break;
            }
        // The list has changed, so the outer loop must not go on.
        return;
    }
}

void NetworkManager::HandleServerLost(uint8_t messageID)
{
    // Raised first: scripts still find this peer a client with its server listed.
    RaiseScriptMessage(kOnDisconnectedFromServer, messageID);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

// -1 for an address that is not listed; callers pass that on as "unknown sender".
int32_t NetworkManager::FindPlayerIndex(const netkit::SystemAddress& address) const
{
    for (const NetworkPlayerRecord& r : m_Players)
        if (r.address == address)
            return r.playerIndex;
    return -1;
}

// The pointer leads into the player list and is good until a player is added or removed.
NetworkPlayerRecord* NetworkManager::FindPlayer(const netkit::SystemAddress& address)
{
    for (NetworkPlayerRecord& r : m_Players)
        if (r.address == address)
            return &r;
    return nullptr;
}

const NetworkPlayerRecord* NetworkManager::FindPlayerByIndex(int32_t index) const
{
    for (const NetworkPlayerRecord& r : m_Players)
        if (r.playerIndex == index)
            return &r;
    return nullptr;
}

namespace
{
// The same -2 that scripts get in OnServerInitialized when the proxy has granted a port.
constexpr int32_t kProxyPlayerIndex = -2;
} // namespace

// The proxy's index has a meaning on a server that uses one and nowhere else. For an unknown
// player the text is empty.
std::string NetworkManager::GetPlayerIPAddress(int32_t index) const
{
    if (index == kProxyPlayerIndex && m_PeerType == kServer && useProxy)
        return proxyAddress.ToString(false);
    const NetworkPlayerRecord* r = FindPlayerByIndex(index);
    return r && r->address.IsAssigned() ? r->address.ToString(false) : std::string();
}

int32_t NetworkManager::GetPlayerPort(int32_t index) const
{
    // The port the proxy opened for this server, not the port on which the proxy itself is
    // contacted.
    if (index == kProxyPlayerIndex && m_PeerType == kServer && useProxy)
        return relayPort;
    const NetworkPlayerRecord* r = FindPlayerByIndex(index);
    return r && r->address.IsAssigned() ? r->address.port : 0;
}

std::string NetworkManager::GetPlayerGUID(int32_t index) const
{
    if (index == kProxyPlayerIndex && m_PeerType == kServer && useProxy)
        return m_Peer->GetGuidFromSystemAddress(proxyAddress).ToString();
    const NetworkPlayerRecord* r = FindPlayerByIndex(index);
    // "0" is the text for an unknown player.
    return r ? r->guidText : std::string("0");
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(netkit::kUnassignedAddress).ToString(false);
}

int32_t NetworkManager::GetExternalPort() const
{
    const netkit::SystemAddress a = m_Peer->GetExternalID(netkit::kUnassignedAddress);
    return a.IsAssigned() ? a.port : 0;
}

int32_t NetworkManager::GetLocalPort() const
{
    const netkit::SystemAddress a = m_Peer->GetInternalID();
    return a.IsAssigned() ? a.port : 0; // 0 while the peer is not started
}

std::string NetworkManager::GetLocalGUID() const
{
    return m_Peer->GetGuidFromSystemAddress(netkit::kUnassignedAddress).ToString();
}

// Tells whether calls and state of a group may go to a player. An unknown address or a group
// outside 0 to 31 gives false; the range is tested before the shift.
bool NetworkManager::IsGroupSendEnabled(const netkit::SystemAddress& address, int32_t group)
{
    const NetworkPlayerRecord* r = FindPlayer(address);
    if (!r)
    {
        NetworkInfo("NetworkPlayer instance not found for address %s, probably not connected",
                    address.ToString().c_str());
        return false;
    }
    return group >= 0 && group < 32 && (r->sendGroupMask & (1u << group)) != 0;
}

// ---- remote procedure calls

namespace
{
// The game object a view sits on; a view record without one is on the game
// object of what it observes.
Object* OwnerOf(const NetworkView& view)
{
    if (Object* go = PPtrToObject(view.gameObject))
        return go;
    Object* target = PPtrToObject(view.observed);
    // An observed component stands for its game object; another kind of object is returned as it
    // is.
    if (target && target->Is<Orvex::Component>())
        return static_cast<Orvex::Component*>(target)->GetGameObjectPtr();
    return target;
}

// The call's parameter bits, exactly as many as were sent.
netkit::BitStream CallParameters(const netkit::RPCParameters& call)
{
    // The handlers read, seek and rewind in a stream of their own. Without input it is empty, so
    // their first read fails and the call is reported as malformed.
    netkit::BitStream stream;
    if (call.input && call.numberOfBitsOfData > 0)
        stream.WriteBits(call.input, call.numberOfBitsOfData, false);
    return stream;
}
} // namespace

namespace
{
std::set<std::string>& ScriptRPCNames()
{
    // Created on first use, so names can be registered during start-up before a manager exists.
    // The set outlives the managers.
    static std::set<std::string> names;
    return names;
}
} // namespace

// Makes the name of a script method callable from the network. The set takes a name once. An
// existing manager learns it at once; a later one picks it up in RegisterRPCs.
void NetworkManager::RegisterScriptRPCName(const char* name)
{
    if (!name || !*name || !ScriptRPCNames().insert(name).second)
        return;
    if (NetworkManager* m = Get())
        m->m_Peer->RegisterRPC(name, &NetworkManager::RPCScriptCall, m);
}

// Receives script calls of every registered name: it checks the call, lets a server pass it on and
// buffer it, and runs it here.
void NetworkManager::RPCScriptCall(netkit::RPCParameters* call)
{
    // The manager that was given when the call was registered on its peer.
    NetworkManager& self = *static_cast<NetworkManager*>(call->user);
    netkit::BitStream parameters = CallParameters(*call);
    NetworkViewID viewID;
    uint8_t mode = 0;
    // Modes beyond 6 and those whose receiver bits are 3 name no receivers.
    if (!viewID.Read(parameters) || !parameters.ReadUInt8(mode) || mode > kRPCAllBuffered || (mode & 3) == 3)
    {
        self.NetworkError("Malformed remote procedure call from %s", call->sender.ToString().c_str());
        return;
    }
    const size_t argumentsAt = parameters.GetReadOffset();
    NetworkView* view = self.FindNetworkView(viewID);
    if (!view)
    {
        self.NetworkError("Could not invoke a remote procedure call because the network view '%s' does not exist",
                          viewID.ToString().c_str());
        return;
    }
    const NetworkPlayerRecord* r = self.FindPlayer(call->sender);
    const int32_t group = view->group;
    // The group is the view's as known on this side, not a value from the message. A player whose
    // receive mask lacks the group's bit is ignored, and on a server the call is then not passed
    // on either.
    if (!r || group < 0 || group > 31 || (r->receiveGroupMask & (1u << group)) == 0)
    {
        self.NetworkInfo("Remote procedure call '%s' was ignored since the group of the network view is disabled.",
                         call->name.c_str());
        return;
    }
    // A call without a time stamp counts as sent now.
    const uint64_t time = call->hasTimestamp ? call->timestamp : netkit::GetTimeMs();
    const std::string name = call->name;
    // Passed on before the local run, since a script may destroy the view or end the session. The
    // relay gets the whole stream with view id and mode, as the next receiver decodes it the same
    // way.
    if (self.m_PeerType == kServer)
        self.PerformRPCRelay(name.c_str(), mode, viewID, group, call->hasTimestamp ? &call->timestamp : nullptr,
                             call->sender, &parameters);
    // Every mode a client sends reaches the server (0 the server alone, 1 all
    // but the sender, 2 all), and a client runs what the server passes on.
    parameters.SetReadOffset(argumentsAt);
    self.InvokeScriptRPC(*view, name.c_str(), parameters, self.FindPlayerIndex(call->sender), time);
}

// Has to run for each new peer, so the constructor and ReplacePeer both call it. The names must
// match the ones used for sending.
void NetworkManager::RegisterRPCs()
{
    for (const std::string& name : ScriptRPCNames())
        m_Peer->RegisterRPC(name.c_str(), &NetworkManager::RPCScriptCall, this);
    m_Peer->RegisterRPC("__RPCNetworkInstantiate", &NetworkManager::RPCNetworkInstantiate, this);
    m_Peer->RegisterRPC("__RPCReceiveViewIDBatch", &NetworkManager::RPCReceiveViewIDBatch, this);
    m_Peer->RegisterRPC("__RPCRequestViewIDBatch", &NetworkManager::RPCRequestViewIDBatch, this);
    m_Peer->RegisterRPC("__RPCNetworkDestroy", &NetworkManager::RPCNetworkDestroy, this);
}

// Searches both lists and reports a miss itself, as an error that does not depend on the debug
// level.
NetworkView* NetworkManager::FindNetworkView(const NetworkViewID& viewID) const
{
    for (const std::vector<NetworkView*>& list : m_Views)
        for (NetworkView* v : list)
            if (v->viewID == viewID)
                return v;
    char text[256];
    snprintf(text, sizeof(text), "View ID %s not found during lookup. Strange behaviour may occur",
             viewID.ToString().c_str());
    ErrorString(text);
    return nullptr;
}

// List 0 holds the views whose state Update sends; those in list 1 can be found for calls but send
// no state. A view added twice is listed twice.
void NetworkManager::AddNetworkView(NetworkView* view, bool synchronisesState)
{
    if (view)
        m_Views[synchronisesState ? 0 : 1].push_back(view);
}

void NetworkManager::RemoveNetworkView(NetworkView* view)
{
    for (std::vector<NetworkView*>& list : m_Views)
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == view)
            {
                // Takes out the first entry found and stops, as the erase has moved the rest of
                // the list.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
}

// Sends one packed state to the given players. A failed send is logged and the next player still
// gets his.
void NetworkManager::SendStateMessage(NetworkView& view, const std::vector<NetworkPlayerRecord*>& targets, bool initial,
                                      netkit::BitStream& message)
{
    // A delta builds on the state before it and a first state is the base for what follows, so
    // neither may get lost. Other updates may, since a newer one replaces them.
    const int reliability = initial || view.stateSynchronization == NetworkView::kReliableDeltaCompressed
                                ? netkit::kReliableOrdered
                                : netkit::kUnreliableSequenced;
    for (const NetworkPlayerRecord* r : targets)
    {
        if (r->relayed)
        {
            netkit::BitStream relayed;
            // For a player behind the proxy the message is wrapped with his address and sent to
            // the proxy.
            relayed.WriteUInt8(kMsgRelayTo);
            relayed.WriteAddress(r->address);
            relayed.WriteStream(message);
            if (!m_Peer->Send(relayed, netkit::kHighPriority, reliability, 0, proxyAddress, false))
                NetworkError(initial ? "Failed to send relayed initial update" : "Failed to send relayed state update");
            NetworkLog(initial ? "Sending initial state relay message through proxy, destination is %s"
                               : "Sending state update relay message through proxy, destination is %s",
                       r->address.ToString().c_str());
        }
        else if (!m_Peer->Send(message, netkit::kHighPriority, reliability, 0, r->address, false))
            NetworkError(initial ? "Failed to send initial update" : "Failed to send state update");
    }
}

// Sends a view's state to the players it concerns: those who have had a first state get an update,
// the others the full state. With `broadcast`, `target` is the one address to leave out; without
// it, the one to serve.
void NetworkManager::SendViewState(NetworkView& view, const netkit::SystemAddress& target, bool broadcast)
{
    std::vector<NetworkPlayerRecord*> updates, initials;
    for (NetworkPlayerRecord& r : m_Players)
    {
        // On a client the list holds just the server, so address and group are not tested there.
        const bool candidate = m_PeerType == kClient || ((broadcast ? r.address != target : r.address == target) &&
                                                         IsGroupSendEnabled(r.address, view.group));
        if (!candidate || !view.CheckScope(*this, r.scopeIndex))
            continue;
        if (view.GetInitialStateSent(r.scopeIndex))
            updates.push_back(&r);
        else
        {
            initials.push_back(&r);
            // Marked as soon as the player is chosen, so the next pass sends him updates.
            view.SetInitialStateSent(*this, r.scopeIndex, true);
        }
    }
    const bool delta = view.stateSynchronization == NetworkView::kReliableDeltaCompressed;
    netkit::BitStream message;
    if (!updates.empty())
    {
        m_StateBuffer.clear();
        // Packed against the last state sent. When PackState returns false nothing goes out and
        // the old base stays.
        if (view.PackState(*this, message, m_StateBuffer, view.lastState.data(), view.lastState.size(), kMsgStateUpdate,
                           delta))
        {
            SendStateMessage(view, updates, false, message);
            NetworkLog("Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                       view.viewID.ToString().c_str());
            // The state just sent becomes the base of the next delta; the swap keeps the old
            // buffer's memory for the next pass.
            view.lastState.swap(m_StateBuffer);
        }
    }
    if (!initials.empty())
    {
        m_StateBuffer.clear();
        // No earlier state is passed, so the message is complete in itself.
        view.PackState(*this, message, m_StateBuffer, nullptr, 0, kMsgInitialState, delta);
        SendStateMessage(view, initials, true, message);
        NetworkLog("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                   view.viewID.ToString().c_str());
        // The full state becomes the base as well, so updates to old and new players build on the
        // same one.
        view.lastState.swap(m_StateBuffer);
    }
}

bool ReadTimeStamp(netkit::BitStream& stream, uint64_t& value)
{
    return stream.ReadUInt64(value);
}

// Applies a received state to its view. m_MessageStream must stand at the message id or its time
// stamp: the start of a direct packet, or behind the header of a relayed one.
void NetworkManager::ReceiveViewState(const netkit::SystemAddress& sender)
{
    netkit::BitStream& in = m_MessageStream;
    uint8_t id = 0;
    // Stays -1 for a message without a time stamp.
    double time = -1.0;
    NetworkViewID viewID;
    bool ok = in.ReadUInt8(id);
    if (ok && id == netkit::kIdTimestamp)
    {
        uint64_t ms = 0;
        // Behind the stamp comes the real id, which replaces the stamp's id.
        ok = ReadTimeStamp(in, ms) && in.ReadUInt8(id);
        time = static_cast<double>(ms) / 1000.0;
    }
    if (!ok || !viewID.Read(in))
    {
        NetworkError("Malformed state update from %s", sender.ToString().c_str());
        return;
    }
    const int32_t index = FindPlayerIndex(sender);
    NetworkView* view = FindNetworkView(viewID);
    if (!view)
    {
        NetworkError("Received state update for view id' %s' but the NetworkView doesn't exist",
                     viewID.ToString().c_str());
        return;
    }
    const NetworkPlayerRecord* record = FindPlayer(sender);
    const int32_t group = view->group;
    // The sender must be a listed player whose receive mask has the view's group.
    if (!record || group < 0 || group > 31 || (record->receiveGroupMask & (1u << group)) == 0)
    {
        NetworkInfo("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), group);
        return;
    }
    if (m_PeerType == kClient)
    {
        // On a client a non-zero owner address marks a view of its own. It is the source of that
        // state, so an update for it is dropped.
        if (view->ownerAddress.address != 0)
        {
            NetworkError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Clients get state through the server or the proxy, and from no one else.
        if (sender != (useProxy ? proxyAddress : m_ServerAddress))
        {
            NetworkError("State update was received from someone else than the server. Packet was ignored. Sender "
                         "was %s",
                         sender.ToString().c_str());
            return;
        }
    }
    NetworkMessageInfo info;
    info.timestamp = time;
    info.sender = index;
    info.viewID = viewID;
    // The id goes along so that the view can tell a first state from an update.
    view->UnpackState(*this, in, info, id);
}

// Sends a call to the players that may receive its group. `excluded` leaves out one address; the
// unassigned address is passed to leave out nobody. A failed send is logged and the loop goes on.
void NetworkManager::BroadcastRPC(const char* name, const netkit::BitStream* parameters, int priority,
                                  const netkit::SystemAddress& excluded, const uint64_t* timestamp, int32_t group)
{
    // A receiver's record may not outlive a send: copy the addresses first.
    const std::vector<NetworkPlayerRecord> players = m_Players;
    for (const NetworkPlayerRecord& r : players)
    {
        // Also skips a player whose disconnection is just being announced to the scripts.
        if (r.address == excluded || !IsGroupSendEnabled(r.address, group) || r.disconnected)
            continue;
        if (r.relayed)
        {
            if (!m_Peer->RPCRelayed(name, parameters, priority, netkit::kReliableOrdered, 0, proxyAddress, kMsgRelayTo,
                                    r.address, timestamp))
                NetworkError("Couldn't send RPC function '%s' through proxy\n", name);
        }
        else if (!m_Peer->RPC(name, parameters, priority, netkit::kReliableOrdered, 0, r.address, false, timestamp))
            NetworkError("Couldn't send RPC function '%s'\n", name);
    }
}

// The server's part of a client's call. Mode 0 is not passed on, 2 goes to the other players, 4 is
// just buffered, and 6 does both. The sender is left out, as it runs its own copy.
void NetworkManager::PerformRPCRelay(const char* name, int32_t mode, const NetworkViewID& viewID, int32_t group,
                                     const uint64_t* timestamp, const netkit::SystemAddress& sender,
                                     const netkit::BitStream* parameters)
{
    NetworkLog("Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (m_PeerType != kServer)
        return;
    if ((mode & 3) == kRPCOthers || (mode & 3) == kRPCAll)
        BroadcastRPC(name, parameters, netkit::kHighPriority, sender, timestamp, group);
    if (mode & 4)
        AddRPCToBuffer(name, FindPlayerIndex(sender), viewID, group, parameters);
}

// Keeps a call for players who join later. The bits are copied, so the caller's stream may go
// away. A call without parameters is stored with an empty stream.
void NetworkManager::AddRPCToBuffer(const char* name, int32_t sender, const NetworkViewID& viewID, int32_t group,
                                    const netkit::BitStream* parameters)
{
    m_RPCBuffer.emplace_back();
    BufferedRPC& rpc = m_RPCBuffer.back();
    rpc.name = name;
    rpc.viewID = viewID;
    rpc.sender = sender;
    rpc.group = group;
    if (parameters && parameters->GetNumberOfBitsUsed() > 0)
        rpc.parameters.WriteBits(parameters->GetData(), parameters->GetNumberOfBitsUsed(), false);
    NetworkInfo("Added RPC '%s' to buffer.", name);
}

// Removes buffered calls that meet all three conditions. Player -1 and the zero view id match
// everything; group 3 needs bit value 8 in the mask. The buffer is the server's, so a client sends
// the request there.
void NetworkManager::RemoveRPCs(int32_t player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
        m_MessageStream.Reset();
        m_MessageStream.WriteUInt8(kMsgRemoveRPCs);
        m_MessageStream.WriteInt32(player);
        viewID.Write(m_MessageStream);
        m_MessageStream.WriteUInt32(groupMask);
        if (SendMessageStream(m_ServerAddress))
            NetworkInfo("Sent remove RPCs player command to server");
        else
            NetworkError("Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        // The & 31 keeps the shift within the mask's 32 bits.
        const bool matches = (groupMask & (1u << (static_cast<uint32_t>(it->group) & 31))) != 0 &&
                             (viewID.IsZero() || viewID == it->viewID) && (player == -1 || player == it->sender);
        if (!matches)
        {
            ++it;
            continue;
        }
        NetworkInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                    it->viewID.ToString().c_str(), it->sender, it->group);
        // erase returns the next call, so the iterator is not advanced in this branch.
        it = m_RPCBuffer.erase(it);
        ++removed;
    }
    NetworkInfo("%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::ReceiveRemoveRPCs()
{
    netkit::Packet& p = *m_CurrentPacket;
    m_MessageStream.Reset();
    m_MessageStream.WriteBytes(p.data, p.length);
    m_MessageStream.ResetReadPointer();
    int32_t player = 0;
    uint32_t mask = 0;
    NetworkViewID viewID;
    // Player, view id and mask, in the order in which RemoveRPCs writes them.
    if (!m_MessageStream.IgnoreBits(8) || !m_MessageStream.ReadInt32(player) || !viewID.Read(m_MessageStream) ||
        !m_MessageStream.ReadUInt32(mask))
    {
        NetworkError("Malformed remove RPCs command from %s", p.systemAddress.ToString().c_str());
        return;
    }
    // Only the server keeps a buffer; a client would send the request back.
    if (m_PeerType != kServer)
    {
        NetworkError("Remove RPCs command from %s but not a server.", p.systemAddress.ToString().c_str());
        return;
    }
    RemoveRPCs(player, viewID, mask);
}

// Replays the buffer to a new player in the order it was filled. Sent reliably and in order, an
// instantiation arrives before later calls on its views. They all carry the present time, not that
// of the first sending.
void NetworkManager::SendBufferedRPCs(const NetworkPlayerRecord& record)
{
    const uint64_t time = netkit::GetTimeMs();
    for (const BufferedRPC& rpc : m_RPCBuffer)
    {
        if (record.relayed)
        {
            if (!m_Peer->RPCRelayed(rpc.name.c_str(), &rpc.parameters, netkit::kHighPriority, netkit::kReliableOrdered,
                                    0, proxyAddress, kMsgRelayTo, record.address, &time))
                NetworkError("Couldn't send buffered RPCs to proxied client");
        }
        else if (!m_Peer->RPC(rpc.name.c_str(), &rpc.parameters, netkit::kHighPriority, netkit::kReliableOrdered, 0,
                              record.address, false, &time))
            NetworkError("Couldn't send buffered RPCs to client");
    }
}

// Asks the server for one more batch of view ids. AllocateViewID and Instantiate call it just when
// no request is pending.
bool NetworkManager::RequestViewIDBatch()
{
    if (m_PeerType != kClient)
        return false;
    if (!m_Peer->RPC("__RPCRequestViewIDBatch", nullptr, netkit::kHighPriority, netkit::kReliableOrdered, 0,
                     m_ServerAddress, false, nullptr))
    {
        NetworkError("Failed to request a view id batch from the server.");
        return false;
    }
    // Counted only once the request is sent, so a failed one does not block the next try.
    m_ViewIDAllocator.m_PendingBatchRequests += 1;
    return true;
}

// Runs a received instantiation and, on a server, passes it on and buffers it for later players.
void NetworkManager::RPCNetworkInstantiate(netkit::RPCParameters* call)
{
    NetworkManager& self = *static_cast<NetworkManager*>(call->user);
    netkit::BitStream parameters = CallParameters(*call);
    int32_t group = 0;
    // The group leads the parameters, so it can be checked before the rest is decoded. The stream
    // is rewound afterwards.
    if (!parameters.ReadInt32(group))
    {
        self.NetworkError("Malformed Network.Instantiate from %s", call->sender.ToString().c_str());
        return;
    }
    const NetworkPlayerRecord* r = self.FindPlayer(call->sender);
    if (!r || group < 0 || group > 31 || (r->receiveGroupMask & (1u << group)) == 0)
    {
        self.NetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    parameters.ResetReadPointer();
    self.InstantiateFromNetwork(parameters, call->sender, call->hasTimestamp ? call->timestamp : netkit::GetTimeMs());
    // InstantiateFromNetwork has moved the read position, so it goes back to the start before the
    // relay.
    parameters.ResetReadPointer();
    if (self.m_PeerType == kServer)
        self.PerformRPCRelay("__RPCNetworkInstantiate", kRPCAllBuffered, NetworkViewID(), group,
                             call->hasTimestamp ? &call->timestamp : nullptr, call->sender, &parameters);
}

// Serves a client that runs short of view ids. The batch is allocated to the asking player's
// index, so the sender has to be listed.
void NetworkManager::RPCRequestViewIDBatch(netkit::RPCParameters* call)
{
    NetworkManager& self = *static_cast<NetworkManager*>(call->user);
    const int32_t index = self.FindPlayerIndex(call->sender);
    if (index == -1 || self.m_PeerType != kServer)
    {
        self.NetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const int32_t batch = self.m_ViewIDAllocator.AllocateBatch(index);
    netkit::BitStream answer;
    answer.WriteUInt32(static_cast<uint32_t>(batch));
    if (self.m_Peer->RPC("__RPCReceiveViewIDBatch", &answer, netkit::kHighPriority, netkit::kReliableOrdered, 0,
                         call->sender, false, nullptr))
        self.NetworkLog("Sent batch %d of size %d to %d\n", batch, self.m_ViewIDAllocator.GetBatchSize(), index);
    else
        self.NetworkError("Failed to send RPC batch to client!");
}

// Takes a batch from the server and from no one else. A number that does not fit a signed 32-bit
// value is refused.
void NetworkManager::RPCReceiveViewIDBatch(netkit::RPCParameters* call)
{
    NetworkManager& self = *static_cast<NetworkManager*>(call->user);
    netkit::BitStream parameters = CallParameters(*call);
    uint32_t batch = 0;
    if (!parameters.ReadUInt32(batch) || call->sender != self.m_ServerAddress || batch > 0x7FFFFFFFu)
    {
        self.NetworkError("Failed receiving RPC batch index");
        return;
    }
    self.m_ViewIDAllocator.FeedAvailableBatch(static_cast<int32_t>(batch));
    // Lets AllocateViewID ask again when the stock next runs low.
    self.m_ViewIDAllocator.m_PendingBatchRequests -= 1;
}

// Destroys a view's object on request of another peer. A server also clears its buffer of the view
// and passes the request on.
void NetworkManager::RPCNetworkDestroy(netkit::RPCParameters* call)
{
    NetworkManager& self = *static_cast<NetworkManager*>(call->user);
    netkit::BitStream parameters = CallParameters(*call);
    NetworkViewID viewID;
    if (!viewID.Read(parameters))
    {
        self.NetworkError("Malformed Network.Destroy from %s", call->sender.ToString().c_str());
        return;
    }
    self.NetworkLog("Network destroying view ID '%s'", viewID.ToString().c_str());
    // Stays 0 when the view is not found here. A server still clears the buffer and passes the
    // request on in that case.
    int32_t group = 0;
    if (NetworkView* view = self.FindNetworkView(viewID))
    {
        // Read before the destruction, which may take the view with it.
        group = view->group;
        DestroyObjectDelayed(OwnerOf(*view), 0.0f); // at once
    }
    else
        self.NetworkError("Couldn't perform remote Network.Destroy because the network view '%s' could not be "
                          "located.",
                          viewID.ToString().c_str());
    if (self.m_PeerType == kServer)
    {
        self.RemoveBufferedCallsOfView(viewID);
        parameters.ResetReadPointer();
        // The sender is left out because Destroy has already removed its own object.
        self.BroadcastRPC("__RPCNetworkDestroy", &parameters, netkit::kHighPriority, call->sender,
                          call->hasTimestamp ? &call->timestamp : nullptr, group);
    }
}

void NetworkManager::RegisterModule()
{
    // From now on the names of remote methods found in script classes reach this manager's peer.
    SetScriptRPCNameHook(&NetworkManager::RegisterScriptRPCName);
    // The player loop's network step (only while the game plays) runs the
    // installed manager's frame; without one it does nothing.
    GetFrameStepServices().updateNetworkManager = []
    {
        if (NetworkManager* m = NetworkManager::Get())
            m->Update();
    };
    // A second call stops here, so the type is registered once.
    if (TypeRegistry::FindByClassID(kClassID) == &s_TypeRecord)
        return;
    TypeRegistry::RegisterType({&s_TypeRecord});
}

namespace
{
struct NetworkClassRegistration
{
    // Runs while the program's static objects are built and puts RegisterModule on the list of
    // native registrations.
    NetworkClassRegistration() { AddNativeClassRegistration(&NetworkManager::RegisterModule); }
} s_NetworkClassRegistration;
} // namespace
