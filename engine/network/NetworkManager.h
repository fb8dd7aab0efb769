#pragma once
// NetworkManager (class 149, manager-table entry 13): the engine's multiplayer
// service over the networking kit (platform/netkit). It owns one kit peer,
// keeps the connected players, turns every packet the peer delivers into a
// player joining or leaving or a script message, and initialises newly
// connected clients with their player index and view-id batches. Main thread
// only; the kit's own thread only queues packets for `Update`.
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"
#include "engine/network/NetworkView.h"
#include "engine/network/NetworkViewID.h"
#include "engine/network/NetworkViewIDAllocator.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameManager.h"
#include "engine/transfer/TransferMacros.h"
#include "platform/netkit/NatPunchthrough.h"
#include "platform/netkit/NetKit.h"

class MessageDescriptor;
class ConnectionTester;
namespace Orvex
{
class Component;
}
struct PingRecord;

// The program's own message ids (first byte of a packet).
enum NetworkMessageID : uint8_t
{
    kMsgStateUpdate = 127,
    kMsgInitialState = 128,
    kMsgClientInit = 129,
    kMsgRemoveRPCs = 130,
    kMsgRequestInit = 131,
    kMsgProxyClientInit = 132,
    kMsgProxiedToServer = 133,
    kMsgRelayTo = 134,
    kMsgRelayedFrom = 135,
    kMsgProxyServerInit = 136,
};

constexpr int32_t kNetworkProtocolVersion = 1;

enum NetworkPeerType : int32_t
{
    kDisconnected = 0,
    kServer = 1,
    kClient = 2,
};

struct NetworkPlayerRecord
{
    int32_t playerIndex = -1;
    int32_t scopeIndex = 0;
    netkit::SystemAddress address;
    uint32_t receiveGroupMask = 0xFFFFFFFFu;
    uint32_t sendGroupMask = 0xFFFFFFFFu;
    bool disconnected = false;
    bool relayed = false;
    std::string guidText;
};

// A 16-byte asset id, four words compared unsigned, word 0 first.
struct NetworkAssetGUID
{
    uint32_t data[4] = {0, 0, 0, 0};
    bool operator<(const NetworkAssetGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        return false;
    }
    bool operator==(const NetworkAssetGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

// One remote procedure call the server keeps for players that join later.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int32_t sender = -1; // player index, -1 when the sender was not listed
    int32_t group = 0;
    netkit::BitStream parameters;
};

// Receivers of a relayed call: the low two bits (0 the server only, 1 all
// but the sender, 2 all); 4 added keeps the call in the buffer.
enum RPCMode : int32_t
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCOthersBuffered = 5,
    kRPCAllBuffered = 6,
};

class NetworkManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    NetworkManager(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkManager() override;

    static constexpr int kClassID = kClassID_NetworkManager;

    // The prefabs of the asset table stay loaded with the manager.
    bool KeepsReferencesAlive() const override { return true; }
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // Disconnects and restores the connection settings, but only while a quit
    // has been asked for (the player's quit flags).
    void OnApplicationQuit();
    // One frame: take and dispatch the peer's packets.
    void Update();

    // 0 request sent, -2 the proxy connection could not be started, -3 the
    // direct connection could not be started. The outcome arrives later as a
    // packet (14 accepted, or a failure id).
    int32_t Connect(const char* ip, uint16_t port, const char* password);
    void Disconnect(uint32_t timeoutMs, bool reinitialise);

    // Starts the peer as a server for `connections` clients on `port` (0: a
    // free one) bound to `host` ("" for any address). The smallest start-up
    // that sets the fields the manager's operations expect of a server.
    // With `useNat` the server also connects to the facilitator, so clients
    // behind address translation can reach it by its GUID.
    bool InitializeServer(int32_t connections, uint16_t port, const char* host = "", bool useNat = false);
    // The NAT-assisted starts, the smallest ones that set the fields the
    // manager's operations expect. A server attaches the punch-through
    // client and connects to facilitatorAddress; false when that cannot
    // start.
    bool ConnectToFacilitator();
    // A client asks the facilitator for a route to the server of GUID
    // `guidText` (decimal digits) and connects once the punch-through
    // succeeds: 0 started, -3 not started (bad GUID, no facilitator, the
    // peer refused).
    int32_t ConnectByGUID(const char* guidText, const char* password);
    // A client pings the server's internal addresses on `port` and connects
    // to the first that answers; none within 6 s raises OnFailedToConnect(-5).
    // 0 when at least one ping went out, else -3.
    int32_t PingNATTargets(const std::vector<std::string>& internalIPs, uint16_t port, const char* password);

    void HandlePacket(uint8_t messageID);
    void InitializeNewClient(const netkit::SystemAddress& relayAddress);
    void ReceiveClientInit();
    void HandlePlayerDisconnect(const netkit::SystemAddress& address);
    void HandleServerLost(uint8_t messageID);
    int32_t AllocateScopeIndex();

    // ---- remote procedure calls
    // Sends the call to every listed player but `excluded`, the disconnected
    // and those whose send mask lacks the group.
    void BroadcastRPC(const char* name, const netkit::BitStream* parameters, int priority,
                      const netkit::SystemAddress& excluded, const uint64_t* timestamp, int32_t group);
    // Server: passes an arrived call on by its mode and buffers it when asked.
    void PerformRPCRelay(const char* name, int32_t mode, const NetworkViewID& viewID, int32_t group,
                         const uint64_t* timestamp, const netkit::SystemAddress& sender,
                         const netkit::BitStream* parameters);
    void AddRPCToBuffer(const char* name, int32_t sender, const NetworkViewID& viewID, int32_t group,
                        const netkit::BitStream* parameters);
    // Player -1 and the all-zero view id match any; the mask selects groups.
    // A client sends the request to its server instead.
    void RemoveRPCs(int32_t player, const NetworkViewID& viewID, uint32_t groupMask);
    void ReceiveRemoveRPCs();
    void SendBufferedRPCs(const NetworkPlayerRecord& record);
    // ---- NAT, proxy and the connection tester
    // The master server named another facilitator.
    void ChangeFacilitator(const netkit::SystemAddress& address);
    // Starts a test against connectionTesterAddress (mode 1: the NAT type,
    // another positive mode: the public address); the smallest start a test
    // needs, used by the tests. The status arrives in the tester status.
    void StartConnectionTest(int32_t testMode);
    ConnectionTester* GetConnectionTester() { return m_Tester.get(); }
    // Queues a ping of `ip`; the record is the caller's too (release it).
    // The smallest start a ping needs, used by the tests.
    PingRecord* QueuePing(const char* ip);

    // Client: asks the server for one more batch of view ids.
    bool RequestViewIDBatch();
    // A free allocated view id of this player (the server takes a batch of
    // its own when it has none left; a client asks for one more and answers
    // the all-zero id). A client below the minimum asks for another batch.
    NetworkViewID AllocateViewID();

    // ---- script calls (the parameter layout is in RPCInvocation.h)
    // Sends `name` with the arguments' bits to the view's receivers by the
    // mode; the server relays and buffers a client's call. Runs it here at
    // once where the mode includes this player (a server with modes 0 and 2,
    // a client with 2). False when not connected or the view is unknown.
    bool SendRPC(const char* name, const NetworkViewID& viewID, int32_t mode, const netkit::BitStream* arguments);
    // Runs an arrived (or own) call on every script of the view's game
    // object that has a method of the name marked as a remote call; the read
    // position of `parameters` is at the arguments.
    void InvokeScriptRPC(NetworkView& view, const char* name, netkit::BitStream& parameters, int32_t senderIndex,
                         uint64_t timestampMs);

    // ---- network instantiation
    // Clones the registered prefab where this player placed it: view ids for
    // every network view of the prefab are taken here, the clone is made at
    // once and the call goes to every player, buffered for those that join
    // later. Null when not connected, the prefab is not in the asset table or
    // there are too few view ids.
    Object* Instantiate(Object* prefab, const Vector3f& position, const Quaternionf& rotation, int32_t group);
    // The receiving side: reads the call's parameters from the start of the
    // stream and clones the prefab; none when the asset, the prefab or the
    // component is missing.
    Object* InstantiateFromNetwork(netkit::BitStream& parameters, const netkit::SystemAddress& sender,
                                   uint64_t timestampMs);
    // Destroys the view's game object here and on every other player. The
    // server also drops the view's buffered calls and the buffered
    // instantiation that handed the id out, so later players never get it.
    void Destroy(const NetworkViewID& viewID);
    // Server: removes the buffered calls of a destroyed view (see Destroy).
    void RemoveBufferedCallsOfView(const NetworkViewID& viewID);
    // Which component is a network view: the view component is not among
    // this system's classes, so whoever provides one installs the lookup
    // (none: prefabs have no views).
    typedef NetworkView* (*NetworkViewLookup)(Orvex::Component& component);
    static void SetNetworkViewLookup(NetworkViewLookup lookup);
    const std::list<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    // ---- network views. The first list holds the views that synchronise
    // state, the second the others; a lookup walks both and logs a miss.
    NetworkView* FindNetworkView(const NetworkViewID& viewID) const;
    void AddNetworkView(NetworkView* view, bool synchronisesState);
    void RemoveNetworkView(NetworkView* view);
    // Sends the view's state to the players it is for: the full state (128)
    // to those that have none yet, updates (127) to the others.
    void SendViewState(NetworkView& view, const netkit::SystemAddress& target, bool broadcast);
    // Applies the state message in the work stream (read from its start).
    void ReceiveViewState(const netkit::SystemAddress& sender);

    // ---- player queries of scripts: an index no player has gives "", port
    // 0 and the GUID text "0"; -2 on a server through the proxy is the proxy.
    std::string GetPlayerIPAddress(int32_t index) const;
    int32_t GetPlayerPort(int32_t index) const;
    std::string GetPlayerGUID(int32_t index) const;
    std::string GetExternalIP() const;
    int32_t GetExternalPort() const;
    int32_t GetLocalPort() const;
    std::string GetLocalGUID() const;

    int32_t FindPlayerIndex(const netkit::SystemAddress& address) const;
    NetworkPlayerRecord* FindPlayer(const netkit::SystemAddress& address);
    const NetworkPlayerRecord* FindPlayerByIndex(int32_t index) const;
    bool IsGroupSendEnabled(const netkit::SystemAddress& address, int32_t group);

    // Logging gated by m_DebugLevel: errors unless negative, informational
    // lines from 1, full tracing from 2.
    void NetworkError(const char* format, ...) const;
    void NetworkInfo(const char* format, ...) const;
    void NetworkLog(const char* format, ...) const;
    // NetworkError with the given object as the entry's context.
    void NetworkErrorFor(InstanceID context, const char* format, ...) const;

    netkit::Peer& GetPeer() { return *m_Peer; }
    // Puts another peer in place of the kit's (tests and fuzzing drive the
    // dispatch through a peer of their own); the old one is shut down.
    void ReplacePeer(netkit::PeerPtr peer);
    int32_t GetPeerType() const { return m_PeerType; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    int32_t GetHighestPlayerID() const { return m_HighestPlayerID; }
    uint32_t GetSendGroupMask() const { return m_SendGroupMask; }
    float GetLastStateSendTime() const { return m_LastStateSendTime; }
    const netkit::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    const std::string& GetServerPassword() const { return m_ServerPassword; }
    const std::vector<NetworkPlayerRecord>& GetPlayers() const { return m_Players; }
    const std::vector<bool>& GetScopeIndexSet() const { return m_ScopeIndexSet; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    int32_t GetConnectionTesterStatus() const { return m_ConnectionTesterStatus; }
    int32_t GetMaxConnections() const { return m_MaxConnections; }
    const std::map<int32_t, NetworkAssetGUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }

    // A script method marked as a remote procedure: every manager's peer
    // answers calls of that name (the scripting bridge's RPC-name hook).
    static void RegisterScriptRPCName(const char* name);

    // The installed manager (entry 13), or null.
    static NetworkManager* Get();
    // Registers the class with the engine.
    static void RegisterModule();

    // ---- settings (stored: m_DebugLevel, m_Sendrate, m_AssetToPrefab)
    int32_t m_DebugLevel = 0;
    float m_Sendrate = 15.0f;
    std::map<NetworkAssetGUID, int32_t> m_AssetToPrefab; // asset id to the prefab's instance id

    // ---- connection settings (scripts set these before connecting)
    bool messageQueueRunning = true;
    int32_t minimumAllocatableViewIDs = 100;
    netkit::SystemAddress facilitatorAddress;
    // The facilitator's host, resolved into facilitatorAddress when that is still unset.
    std::string facilitatorHostName;
    // The server a NAT-assisted connect reaches by punch-through.
    netkit::Guid natTargetGUID;
    netkit::SystemAddress connectionTesterAddress;
    netkit::SystemAddress proxyAddress;
    // The proxy's host, resolved into proxyAddress when that is still unset.
    std::string proxyHostName;
    bool useProxy = false;
    // The port the proxy assigned this server for its relayed clients.
    uint16_t relayPort = 0;
    std::string proxyPassword;
    netkit::SystemAddress previousMasterServerAddress;
    netkit::SystemAddress previousFacilitatorAddress;
    bool natPunchthroughAttached = false;
    bool pingingNATTargets = false;
    uint64_t pingingNATTargetsSince = 0; // whole seconds of the kit clock

    // Seconds since start-up, read for the state-send pacing (null: the kit clock).
    double (*realTime)() = nullptr;
    // Whether the player's quit request (or forced quit) is still set; the
    // player installs it, null reads as no quit.
    bool (*quitRequested)() = nullptr;

private:
    void HandleConnectionAccepted();
    void HandleNATPacket(uint8_t messageID);
    void HandleProxyServerInit();
    void HandleRelayedFrom();
    void HandleDisconnection(uint8_t messageID);
    bool SendMessageStream(const netkit::SystemAddress& target);
    void SendStateMessage(NetworkView& view, const std::vector<NetworkPlayerRecord*>& targets, bool initial,
                          netkit::BitStream& message);
    void RaiseScriptMessage(const MessageDescriptor& message, int32_t argument, bool hasArgument = true);
    bool ResolveServiceAddress();
    bool ResolveFacilitatorAddress();
    void AttachNatPunchthrough();
    void DetachNatPunchthrough();
    void RegisterRPCs();
    static void RPCNetworkInstantiate(netkit::RPCParameters* call);
    static void RPCReceiveViewIDBatch(netkit::RPCParameters* call);
    static void RPCRequestViewIDBatch(netkit::RPCParameters* call);
    static void RPCNetworkDestroy(netkit::RPCParameters* call);
    static void RPCScriptCall(netkit::RPCParameters* call);
    Object* InstantiateFromStream(netkit::BitStream& parameters, int32_t senderIndex, uint64_t timestampMs);

    netkit::PeerPtr m_Peer;
    netkit::Packet* m_CurrentPacket = nullptr;
    netkit::BitStream m_MessageStream;
    netkit::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::vector<NetworkPlayerRecord> m_Players;
    std::list<BufferedRPC> m_RPCBuffer;
    std::vector<NetworkView*> m_Views[2];
    std::unique_ptr<ConnectionTester> m_Tester;
    // The facilitator's address text of the last punch-through request.
    std::string m_FacilitatorText;
    netkit::NatPunchthroughClient m_NatPunchthroughClient;
    std::deque<PingRecord*> m_PingQueue;
    std::thread m_PingThread;
    std::atomic<bool> m_PingRunning{false};
    std::vector<uint8_t> m_StateBuffer;
    std::vector<bool> m_ScopeIndexSet;
    NetworkViewIDAllocator m_ViewIDAllocator;
    std::map<int32_t, NetworkAssetGUID> m_PrefabToAsset;
    float m_LastStateSendTime = -1.0f;
    int32_t m_PeerType = kDisconnected;
    int32_t m_PlayerID = -1;
    int32_t m_HighestPlayerID = 0;
    uint32_t m_SendGroupMask = 0;
    int32_t m_ConnectionTesterStatus = -1;
    int32_t m_MaxConnections = 0;
};

// The nine script messages of networking (all delivered to scripts).
extern MessageDescriptor kOnFailedToConnectToMasterServer;
extern MessageDescriptor kOnDisconnectedFromMasterServer;
extern MessageDescriptor kOnMasterServerEvent;
extern MessageDescriptor kOnServerInitialized;
extern MessageDescriptor kOnPlayerConnected;
extern MessageDescriptor kOnConnectedToServer;
extern MessageDescriptor kOnPlayerDisconnected;
extern MessageDescriptor kOnDisconnectedFromServer;
extern MessageDescriptor kOnFailedToConnect;

NetworkManager* GetNetworkManager();

// A message's time stamp: 64 bits, most significant byte first on the wire.
// False when the stream holds fewer than 64 bits.
bool ReadTimeStamp(netkit::BitStream& stream, uint64_t& value);

// The scripts' NetworkPlayer queries, registered with the scripting bridge.
void RegisterNetworkPlayerInternalCalls();
