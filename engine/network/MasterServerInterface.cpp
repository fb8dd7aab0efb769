/*
 * Registers a running game with a master server and fetches its list of hosts. Registration
 * travels over the network manager's peer, queries over m_QueryPeer, and both share
 * masterServerAddress and m_GameType. A request made without a connection starts one, sets a
 * pending flag and returns; HandlePacket repeats the request when the connection is accepted.
 * Update resends the row when it has changed, closes an idle query connection and feeds
 * HandlePacket. Outcomes reach the game as messages to the active game objects.
 */
#include "engine/network/MasterServerInterface.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/network/LocalAddress.h"
#include "engine/network/NetworkManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(MasterServerInterface, "MasterServerInterface", "", MasterServerInterface::kClassID, false,
                          false)
ORVEX_IMPLEMENT_TRANSFERS(MasterServerInterface)

namespace
{
constexpr uint16_t kMasterServerPort = 23466;

// The argument tells the outcomes of one message apart. For kOnMasterServerEvent, 0 to 2 are
// refused registrations (empty type, empty name, host not running), 3 is a received identifier and
// 4 a processed host list.
void Raise(const MessageDescriptor& message, int32_t argument)
{
    MessageData data(&kTypeRecordInt, argument);
    SendMessageToAllActiveGameObjects(message, data);
}

// The network manager's log gates (errors only without a manager).
int32_t DebugLevel()
{
    NetworkManager* m = GetNetworkManager();
    return m ? m->m_DebugLevel : 0;
}

// An entry is written when the manager's level is at least its own: at level 1, NetError and
// NetInfo get through and NetLog does not. Text beyond 1023 characters is cut off.
void Entry(int32_t level, int mode, const char* format, va_list args)
{
    if (DebugLevel() < level)
        return;
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    LogReport(text, 0, __FILE__, __LINE__, mode, 0);
}

void NetError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Entry(0, kLogModeError, format, args);
    va_end(args);
}

void NetInfo(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Entry(1, kLogModeLog, format, args);
    va_end(args);
}

void NetLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Entry(2, kLogModeLog, format, args);
    va_end(args);
}

void Error(const char* text)
{
    ErrorString(text);
}

netkit::DatabaseCell Cell(const char* column, uint8_t type)
{
    netkit::DatabaseCell c;
    c.column = column;
    c.type = type;
    return c;
}
} // namespace

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_QueryPeer(netkit::Peer::Create())
{
    m_LastQueryTime = Now();
    // The order is fixed, because RefreshRegistrationRow fills and compares these cells by index.
    // In a query reply the same cells follow in the same order from index 4 on.
    m_Row = {Cell("NAT", netkit::kCellNumeric),
             Cell("Game name", netkit::kCellString),
             Cell("Connected players", netkit::kCellNumeric),
             Cell("Player limit", netkit::kCellNumeric),
             Cell("Password protected", netkit::kCellNumeric),
             Cell("IP address", netkit::kCellBinary),
             Cell("Port", netkit::kCellNumeric),
             Cell("Comment", netkit::kCellString)};
}

MasterServerInterface::~MasterServerInterface() = default;

MasterServerInterface* MasterServerInterface::Get()
{
    return static_cast<MasterServerInterface*>(GetGameManagerByIndex(kManagerMasterServerInterface));
}

void MasterServerInterface::RegisterModule()
{
    // The frame hook is set on each call, while the check below keeps the type from being
    // registered twice.
    GetFrameStepServices().updateMasterServer = []
    {
        if (MasterServerInterface* m = MasterServerInterface::Get())
            m->Update();
    };
    if (TypeRegistry::FindByClassID(kClassID) == &s_TypeRecord)
        return;
    TypeRegistry::RegisterType({&s_TypeRecord});
}

double MasterServerInterface::Now() const
{
    // Times are whole seconds, so a limit written as "> 20.0" is first passed at a difference of
    // 21. A clock set from outside replaces the system time: a reading of 12.9 counts as 12.
    return std::floor(clock ? clock() : static_cast<double>(netkit::GetTimeMs()) / 1000.0);
}

void MasterServerInterface::CleanupBeforeDestroy()
{
    // Update and CloseQueryConnection test this pointer, so they do nothing after the clean-up.
    m_QueryPeer.reset();
    Super::CleanupBeforeDestroy();
}

bool MasterServerInterface::ResolveAddress()
{
    // A resolved address is kept and reused. Setting it to 0, as OnApplicationQuit does, forces a
    // new lookup of hostName.
    if (masterServerAddress.address != 0)
        return true;
    if (masterServerAddress.FromString(hostName.c_str(), masterServerAddress.port))
        return true;
    Error("Cannot resolve master server address, you must be connected to the internet before using it or set the "
          "address to something accessible to you.");
    return false;
}

// True only when the connection already stands. Otherwise an attempt is started and the caller has
// to give up for now; the registration is repeated from HandlePacket once the connection is
// accepted.
bool MasterServerInterface::EnsureHostConnection()
{
    NetworkManager* m = GetNetworkManager();
    if (!m)
        return false;
    ResolveAddress();
    if (m->GetPeer().IsActive() && m->GetPeer().IsConnected(masterServerAddress))
        return true;
    ConnectHostPeer();
    return false;
}

void MasterServerInterface::ConnectHostPeer()
{
    NetworkManager* m = GetNetworkManager();
    const std::string host = masterServerAddress.ToString(false);
    if (!m || m->GetPeer().Connect(host.c_str(), masterServerAddress.port, "", 0, 0, 12, 500) !=
                  netkit::ConnectResult::kAttemptStarted)
    {
        Error("Internal error while attempting to connect to master server\n");
        Raise(kOnFailedToConnectToMasterServer, -5);
    }
    NetInfo("Attempting to connect to master server at %s:%d", host.c_str(), masterServerAddress.port);
    // While this is set, RegisterHost returns at once and Update sends no periodic host update.
    m_RegistrationPending = true;
}

// Builds the current values, compares them with m_Row and rewrites the row only on a difference.
// True means that the row changed and is worth sending.
bool MasterServerInterface::RefreshRegistrationRow()
{
    NetworkManager* m = GetNetworkManager();
    if (!m)
        return false;
    const std::vector<std::string> addresses = GetInternalIPAddresses();
    if (addresses.empty())
        Error("Could not retrieve internal IP address. Host registration failed.");
    std::vector<uint8_t> ip(addresses.size() * 16, 0);
    for (size_t i = 0; i < addresses.size(); ++i)
        memcpy(ip.data() + i * 16, addresses[i].data(), std::min<size_t>(addresses[i].size(), 15));
    // Unless the server is dedicated, the host itself plays too: 3 connected players with a limit
    // of 8 are reported as 4 of 9.
    const int extra = dedicatedServer ? 0 : 1;
    // Runs parallel to m_Row. The zeros at 1, 5 and 7 only fill the places of the name, address
    // and comment cells, which are handled separately.
    const double numbers[] = {m->natPunchthroughAttached ? 1.0 : 0.0,
                              0.0,
                              static_cast<double>(m->GetPlayers().size() + extra),
                              static_cast<double>(m->GetMaxConnections() + extra),
                              m->GetPeer().GetIncomingPassword().empty() ? 0.0 : 1.0,
                              0.0,
                              static_cast<double>(m->GetLocalPort()),
                              0.0};
    // An empty first cell means that the row was never filled, so it counts as changed. An empty
    // address list also counts as changed below.
    bool same = !m_Row[0].isEmpty;
    for (size_t i = 0; same && i < m_Row.size(); ++i)
    {
        const netkit::DatabaseCell& c = m_Row[i];
        if (i == 1)
            same = c.text == m_GameName;
        else if (i == 7)
            same = c.text == m_Comment;
        else if (i == 5)
            same = !ip.empty() && c.bytes == ip;
        else
            same = c.number == numbers[i];
    }
    if (same)
        return false;
    for (size_t i = 0; i < m_Row.size(); ++i)
    {
        netkit::DatabaseCell& c = m_Row[i];
        c.Clear();
        c.isEmpty = false;
        if (i == 1)
            c.text = m_GameName;
        else if (i == 7)
            c.text = m_Comment;
        else if (i == 5)
            c.bytes = ip;
        else
            c.number = numbers[i];
    }
    return true;
}

// Needs a network manager, which is not checked here: both callers come through
// EnsureHostConnection, and that returns true only with one. Without a row id the master server is
// told by hasRowId to disregard the number, which is then whatever m_Identifier holds.
void MasterServerInterface::SendRow(bool withRowId)
{
    NetworkManager* m = GetNetworkManager();
    netkit::DatabaseUpdate update;
    update.table = m_GameType;
    update.mode = 1;
    update.hasRowId = withRowId;
    update.rowId = static_cast<uint32_t>(m_Identifier);
    update.cells = m_Row;
    netkit::BitStream out;
    netkit::WriteUpdateRow(out, m_ProtocolVersion, update);
    m->GetPeer().Send(out, netkit::kHighPriority, netkit::kReliableOrdered, 0, masterServerAddress, false);
}

void MasterServerInterface::RegisterHost(const std::string& type, const std::string& name, const std::string& comment)
{
    // Calls that come too soon, or while a registration waits for its connection, are dropped
    // without an error or an event.
    if (m_RegistrationPending || Now() - m_LastHostUpdateTime < 2.0)
        return;
    NetworkManager* m = GetNetworkManager();
    if (type.empty())
    {
        Error("Empty game type given during host registration, aborting");
        Raise(kOnMasterServerEvent, 0);
        return;
    }
    if (name.empty())
    {
        Error("Empty game name given during host registration, aborting");
        Raise(kOnMasterServerEvent, 1);
        return;
    }
    if (!m || m->GetLocalPort() == 0 || !m->GetPeer().IsActive())
    {
        Error("It's not possible to register a host until it is running.");
        Raise(kOnMasterServerEvent, 2);
        return;
    }
    // Stored before the connection check, because the handler for an accepted connection reads
    // them back to repeat this call.
    m_GameType = type;
    m_GameName = name;
    m_Comment = comment;
    if (!EnsureHostConnection())
        return;
    // The result is ignored on purpose of the call: an explicit registration is sent even when the
    // row is unchanged, and without a row id.
    RefreshRegistrationRow();
    m_LastHostUpdateTime = Now();
    SendRow(false);
    NetLog("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, "
           "\"%s\"",
           m->natPunchthroughAttached ? "" : "non-", m_GameName.c_str(), static_cast<int>(m_Row[2].number),
           static_cast<int>(m_Row[3].number), m_Row[4].number != 0.0 ? "password protected" : "not password protected",
           m_Comment.c_str());
    m_Registered = true;
}

void MasterServerInterface::SendHostUpdate()
{
    // An unchanged row leaves m_LastHostUpdateTime alone. Once the interval has passed, Update
    // therefore asks again on each call, and a later change goes out without waiting for another
    // full interval.
    if (!EnsureHostConnection() || !RefreshRegistrationRow())
        return;
    m_LastHostUpdateTime = Now();
    // -1 means that no identifier has been received, so the row goes out as in a first
    // registration. With an identifier it addresses the existing row.
    if (m_Identifier == -1)
    {
        SendRow(false);
        NetInfo("Sent new host update to master server");
    }
    else
    {
        SendRow(true);
        NetInfo("Sent host update to master server with identifier %d", m_Identifier);
    }
    m_Registered = true;
}

void MasterServerInterface::QueryHostList(const std::string& type)
{
    // Renewed even if a query is already pending or the type is empty, so the idle time in Update
    // starts again with each call.
    m_LastQueryTime = Now();
    if (m_QueryPending)
        return;
    if (type.empty())
    {
        Error("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // HandlePacket labels the hosts of the reply with this type and also uses it to repeat a
    // waiting query.
    m_GameType = type;
    ResolveAddress();
    // On a standing connection the request goes out at once, and the reply arrives later through
    // Update. Otherwise the query waits, marked by m_QueryPending, until the connection is
    // accepted.
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(masterServerAddress))
    {
        netkit::BitStream out;
        netkit::WriteQueryRequest(out, m_ProtocolVersion, type, "");
        m_QueryPeer->Send(out, netkit::kHighPriority, netkit::kReliableOrdered, 0, masterServerAddress, false);
        return;
    }
    ConnectForQuery();
    m_QueryPending = true;
}

void MasterServerInterface::ConnectForQuery()
{
    ResolveAddress();
    if (!m_QueryPeer->IsActive() && m_QueryPeer->Startup(1, 30, 0) != netkit::StartupResult::kStarted)
        Raise(kOnFailedToConnectToMasterServer, -2);
    const std::string host = masterServerAddress.ToString(false);
    if (m_QueryPeer->Connect(host.c_str(), masterServerAddress.port, "", 0, 0, 12, 500) !=
        netkit::ConnectResult::kAttemptStarted)
    {
        // With no connection at all the game is told of the failure. If the peer already has one,
        // the error is only logged and no message is raised.
        if (m_QueryPeer->NumberOfConnections() < 1)
        {
            Error("Internal error while attempting to connect to master server.");
            Raise(kOnFailedToConnectToMasterServer, -3);
        }
        else
            Error("Internal error while connecting to master server. Too many connected peers.");
    }
}

void MasterServerInterface::CloseQueryConnection()
{
    if (m_QueryPeer)
        m_QueryPeer->Shutdown(200, 0, netkit::kLowPriority);
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* m = GetNetworkManager())
    {
        // The remove request is sent only over a standing connection, but the local state is
        // cleared in any case. The request needs the type and the identifier, so it has to come
        // before the clearing.
        if (m->GetPeer().IsConnected(masterServerAddress))
        {
            netkit::BitStream out;
            netkit::WriteRemoveRow(out, m_GameType, "", static_cast<uint32_t>(m_Identifier));
            m->GetPeer().Send(out, netkit::kHighPriority, netkit::kReliableOrdered, 0, masterServerAddress, false);
        }
    }
    m_Identifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::Update()
{
    if (!m_QueryPeer)
        return;
    const double now = Now();
    // Host updates use the manager's peer, so this comes before the test of the query peer's
    // activity. A rate below 1 turns them off; with a rate of 10 the row is due at a difference of
    // 11 whole seconds. Names shorter than two characters get no periodic update.
    if (updateRate >= 1 && m_Registered && now - m_LastHostUpdateTime > updateRate && m_GameName.size() >= 2 &&
        !m_RegistrationPending)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    // An idle query connection is closed; what already arrived on it is
    // still handled.
    if (!m_Registered && !m_RegistrationPending && now - m_LastQueryTime > 20.0)
        m_QueryPeer->Shutdown(50, 0, netkit::kLowPriority);
    for (netkit::Packet* p = m_QueryPeer->Receive(); p; p = m_QueryPeer->Receive())
    {
        HandlePacket(*p);
        m_QueryPeer->DeallocatePacket(p);
    }
}

void MasterServerInterface::OnApplicationQuit()
{
    // Returns the object to an unregistered state with an empty host list. The zero address makes
    // the next use resolve hostName again.
    m_QueryPeer->Shutdown(100, 0, netkit::kLowPriority);
    m_HostList.clear();
    masterServerAddress = netkit::SystemAddress{0, kMasterServerPort};
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RegistrationPending = false;
    m_QueryPending = false;
    m_Identifier = -1;
    m_Registered = false;
    updateRate = 10;
    dedicatedServer = false;
}

namespace
{
bool HasText(const netkit::DatabaseCell& c)
{
    return !c.isEmpty && c.type == netkit::kCellString;
}

int32_t Whole(const netkit::DatabaseCell& c)
{
    // Numbers from the wire are checked before the cast, since converting a double outside the
    // int32_t range is undefined. 2.5e9, an infinity or a text cell gives 0, while 3.7 gives 3.
    if (c.isEmpty || c.type != netkit::kCellNumeric || !std::isfinite(c.number) || std::fabs(c.number) > 2.0e9)
        return 0;
    return static_cast<int32_t>(c.number);
}
} // namespace

void MasterServerInterface::HandlePacket(const netkit::Packet& packet)
{
    // The message id is read from data[0], so there must be at least one byte.
    if (packet.length == 0 || packet.data == nullptr)
        return;
    const std::string sender = packet.systemAddress.ToString();
    NetworkManager* m = GetNetworkManager();
    netkit::BitStream in(packet.data, packet.length);
    // Steps over the id byte, so that the reads below start at the message's content.
    in.IgnoreBits(8);
    switch (packet.data[0])
    {
    case netkit::kIdConnectionRequestAccepted:
        NetInfo("Connected to master server at %s", sender.c_str());
        if (m_RegistrationPending)
        {
            // Cleared before RegisterHost, which returns at once while the flag is set. The query
            // flag below is cleared before QueryHostList for the same reason.
            m_RegistrationPending = false;
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            m_LastHostUpdateTime = -1.0e9; // the waiting registration goes out now
            RegisterHost(type, name, comment);
        }
        if (m_QueryPending)
        {
            m_QueryPending = false;
            QueryHostList(m_GameType);
        }
        return;
    case netkit::kIdConnectionAttemptFailed:
    {
        char text[128];
        snprintf(text, sizeof(text), "Failed to connect to master server at %s", sender.c_str());
        Error(text);
        Raise(kOnFailedToConnectToMasterServer, 15);
        m_RegistrationPending = false;
        m_Registered = false;
        return;
    }
    case netkit::kIdAlreadyConnected:
        NetError("Already connected to the master server, the server probably hasn't cleaned up because of an "
                 "abrupt disconnection.");
        Raise(kOnFailedToConnectToMasterServer, 16);
        m_QueryPending = false;
        return;
    case netkit::kIdDisconnectionNotification:
        NetInfo("Disconnected from master server");
        Raise(kOnDisconnectedFromMasterServer, 19);
        m_QueryPending = false;
        return;
    case netkit::kIdConnectionLost:
        // A server does not report the loss to the game. SendHostUpdate finds the connection gone,
        // starts a new one, and the registration follows when it is accepted. Other peers get the
        // disconnect message.
        if (m && m->GetPeerType() == kServer)
        {
            NetInfo("Lost connection to master server, reconnecting and resending host info");
            m_RegistrationPending = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            Error("Connection with master server lost");
            Raise(kOnDisconnectedFromMasterServer, 20);
            m_QueryPending = false;
        }
        return;
    case netkit::kIdConnectionBanned:
        Error("Temporarily banned from the master server");
        Raise(kOnFailedToConnectToMasterServer, 22);
        return;
    case netkit::kIdDatabaseQueryReply:
    {
        NetInfo("Incoming host list query response from master server.");
        netkit::DatabaseTable table;
        const bool read = netkit::ReadTable(in, table);
        // The old list goes even if the reply cannot be read; event 4 is then raised with an empty
        // list.
        m_HostList.clear();
        if (read)
            for (const netkit::DatabaseRow& row : table.rows)
            {
                const auto& c = row.cells;
                // Cells 4 to 11 are the registration row's eight cells and cell 12 is the host's
                // identifier. Name, address, port and identifier are required, so a port of 0
                // drops the row, while a missing comment or player count does not.
                if (c.size() < 13 || !HasText(c[5]) || c[9].isEmpty || c[9].bytes.empty() || Whole(c[10]) == 0 ||
                    !HasText(c[12]))
                {
                    Error("Received malformed data in the host list from the master server\n");
                    continue;
                }
                HostData h;
                h.useNat = Whole(c[4]);
                h.gameType = m_GameType;
                h.gameName = c[5].text;
                h.connectedPlayers = Whole(c[6]);
                h.playerLimit = Whole(c[7]);
                h.passwordProtected = Whole(c[8]) != 0;
                h.hostIdentifier = c[12].text;
                const size_t size = c[9].bytes.size();
                // The field must consist of whole 16-byte slots. With any other size the host
                // stays in the list but has no addresses.
                if (size % 16 != 0)
                {
                    char text[128];
                    snprintf(text, sizeof(text), "Malformed data inside IP information packet. Size was %f",
                             static_cast<double>(size));
                    Error(text);
                }
                else
                    for (size_t i = 0; i < size / 16 && c[9].bytes[i * 16] != 0; ++i)
                    {
                        const char* slot = reinterpret_cast<const char*>(c[9].bytes.data() + i * 16);
                        // The length is limited to 16 because a received slot need not contain a
                        // terminating zero.
                        h.ip.emplace_back(slot, strnlen(slot, 16));
                    }
                h.port = Whole(c[10]);
                h.comment = HasText(c[11]) ? c[11].text : std::string();
                m_HostList.push_back(std::move(h));
            }
        Raise(kOnMasterServerEvent, 4);
        return;
    }
    case netkit::kIdDatabaseUnknownTable:
        Error("Unkown game type");
        return;
    case netkit::kIdDatabaseIncorrectPassword:
        Error("Incorrect master server password");
        return;
    case kMsgMasterIdentifier:
    {
        int32_t id = 0;
        // The identifier lets SendHostUpdate address the existing row and UnregisterHost name the
        // row to remove.
        if (!in.ReadInt32(id))
        {
            NetError("Malformed identifier from master server %s", sender.c_str());
            return;
        }
        NetInfo("Received identifier %u from master server", static_cast<uint32_t>(id));
        Raise(kOnMasterServerEvent, 3);
        m_Identifier = id;
        return;
    }
    case kMsgMasterRedirect:
    {
        netkit::SystemAddress master, facilitator;
        // Both addresses are read before anything is changed, so a malformed redirect leaves the
        // current server in use.
        if (!in.ReadAddress(master) || !in.ReadAddress(facilitator))
        {
            NetError("Malformed redirect from master server %s", sender.c_str());
            return;
        }
        if (m)
        {
            m->ChangeFacilitator(facilitator);
            m->previousMasterServerAddress = masterServerAddress;
        }
        // Kept because masterServerAddress is overwritten next, while a server still has to close
        // its connection to the old address.
        const netkit::SystemAddress previous = masterServerAddress;
        masterServerAddress = master;
        m_RegistrationPending = false;
        m_Registered = false;
        if (m && m->GetPeerType() == kServer)
        {
            m->GetPeer().CloseConnection(previous, true, 0, netkit::kLowPriority);
            NetInfo("Redirecting master server host updates to %s", master.ToString().c_str());
            NetInfo("Changing facilitator location to %s", facilitator.ToString().c_str());
            // With the address changed, this normally finds no connection, opens one to the new
            // server and leaves the registration pending until it is accepted.
            SendHostUpdate();
        }
        else
        {
            NetInfo("Redirecting master server host list queries to %s", master.ToString().c_str());
            NetInfo("Changing facilitator location to %s", facilitator.ToString().c_str());
            // The query peer is shut down first, so that QueryHostList connects to the new server
            // instead of relying on the old connection.
            m_QueryPeer->Shutdown(200, 0, netkit::kLowPriority);
            QueryHostList(m_GameType);
        }
        return;
    }
    case kMsgMasterMessage:
    {
        int32_t length = 0;
        // The text's length comes from the wire: it must be there whole.
        if (!in.ReadInt32(length) || length < 0 || in.GetNumberOfUnreadBits() / 8 < static_cast<size_t>(length))
        {
            NetError("Malformed message from master server %s", sender.c_str());
            return;
        }
        if (length >= 1)
        {
            std::string text(static_cast<size_t>(length), '\0');
            in.ReadBytes(reinterpret_cast<uint8_t*>(text.data()), text.size());
            // Going through c_str() ends the text at its first zero byte, even if the stated
            // length is greater.
            const std::string line = "Message from master server: " + std::string(text.c_str());
            LogString(line.c_str());
        }
        return;
    }
    default:
        NetError("Unknown message from master server (%s) %d", sender.c_str(), packet.data[0]);
        return;
    }
}

namespace
{
struct MasterServerClassRegistration
{
    // Runs during static initialisation and only queues RegisterModule with the native classes;
    // the type itself is registered when that function is called.
    MasterServerClassRegistration() { AddNativeClassRegistration(&MasterServerInterface::RegisterModule); }
} s_MasterServerClassRegistration;
} // namespace
