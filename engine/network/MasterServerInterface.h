#pragma once
// MasterServerInterface (class 155, manager-table entry 14): publishes a
// running server as a row of its game type's table on a master server and
// fetches the host list of a game type. Registrations travel over the network
// manager's peer (so the master server sees the game's own address); queries
// over a peer of its own. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameManager.h"
#include "engine/transfer/TransferMacros.h"
#include "platform/netkit/KitDatabase.h"
#include "platform/netkit/NetKit.h"

enum MasterServerMessageID : uint8_t
{
    kMsgMasterIdentifier = 200,
    kMsgMasterRedirect = 201,
    kMsgMasterMessage = 202,
};

struct HostData
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> ip;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string hostIdentifier;
};

class MasterServerInterface : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction&) {}
    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);
    ~MasterServerInterface() override;
    static constexpr int kClassID = kClassID_MasterServerInterface;

    void CleanupBeforeDestroy() override;
    void OnApplicationQuit();
    void Update();
    void HandlePacket(const netkit::Packet& packet);

    void RegisterHost(const std::string& type, const std::string& name, const std::string& comment);
    void QueryHostList(const std::string& type);
    void UnregisterHost();
    void SendHostUpdate();
    bool RefreshRegistrationRow();
    bool EnsureHostConnection();
    void ConnectHostPeer();
    void ConnectForQuery();
    // The network manager's disconnect ends the query connection too.
    void CloseQueryConnection();

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    int32_t GetIdentifier() const { return m_Identifier; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegistrationPending() const { return m_RegistrationPending; }
    bool IsQueryPending() const { return m_QueryPending; }
    netkit::Peer& GetQueryPeer() { return *m_QueryPeer; }
    const std::vector<netkit::DatabaseCell>& GetRegistrationRow() const { return m_Row; }

    static MasterServerInterface* Get();
    static void RegisterModule();

    // ---- settings
    // The master server: address 0 until resolved from `hostName`.
    netkit::SystemAddress masterServerAddress{0, 23466};
    std::string hostName = "master.invalid";
    int32_t updateRate = 10;
    bool dedicatedServer = false;
    // Whole seconds for the registration and query pacing (null: the kit clock).
    double (*clock)() = nullptr;

private:
    double Now() const;
    bool ResolveAddress();
    void SendRow(bool withRowId);

    netkit::PeerPtr m_QueryPeer;
    bool m_RegistrationPending = false;
    bool m_QueryPending = false;
    std::string m_GameType, m_GameName, m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_Identifier = -1;
    bool m_Registered = false;
    double m_LastHostUpdateTime = -1.0e9;
    uint8_t m_ProtocolVersion[3] = {2, 0, 0};
    std::vector<netkit::DatabaseCell> m_Row;
    double m_LastQueryTime = 0.0;
};
