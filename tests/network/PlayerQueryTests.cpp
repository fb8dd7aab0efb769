// The scripts' player queries: players by index, the proxy's index -2 on a
// server, this peer's own port and GUID, and the internal calls that answer
// them through the installed manager.
#include <string>
#include <vector>

#include "engine/objects/GameManager.h"
#include "tests/network/NetworkTestSupport.h"
#include "zaltro/api.h"

namespace networktest
{
namespace
{
const std::vector<uint8_t> kRequestInit = {131, 0, 0, 0, 1};

class PlayerQueryTest : public NetworkFixture
{
};

TEST_F(PlayerQueryTest, PlayersByIndexAndUnknownIndices)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    peer->Deliver(kRequestInit, Loopback(4001), 77);
    peer->Deliver(kRequestInit, Loopback(4002), 78);
    m->Update();
    struct Case
    {
        int32_t index;
        const char* ip;
        int32_t port;
        const char* guid;
    };
    const Case cases[] = {
        {1, "127.0.0.1", 4001, "77"},
        {2, "127.0.0.1", 4002, "78"},
        {3, "", 0, "0"},
        {0, "", 0, "0"},  // the server itself is not in its own list
        {-2, "", 0, "0"}, // no proxy in use: an ordinary lookup
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m->GetPlayerIPAddress(c.index), c.ip) << c.index;
        EXPECT_EQ(m->GetPlayerPort(c.index), c.port) << c.index;
        EXPECT_EQ(m->GetPlayerGUID(c.index), c.guid) << c.index;
    }

    // Through the proxy, -2 on the server is the proxy with the relay port it assigned.
    m->useProxy = true;
    m->proxyAddress = Loopback(10746);
    m->relayPort = 30123;
    EXPECT_EQ(m->GetPlayerIPAddress(-2), "127.0.0.1");
    EXPECT_EQ(m->GetPlayerPort(-2), 30123);
    EXPECT_EQ(m->GetPlayerGUID(-2), "0"); // the scripted peer knows no GUID for it
}

TEST_F(PlayerQueryTest, MinusTwoOnAClientIsAnOrdinaryLookup)
{
    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    m->useProxy = true;
    m->proxyAddress = Loopback(10746);
    m->relayPort = 30123;
    peer->Deliver({0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x32, 0, 0, 0, 1, 0, 0, 0, 0}, Loopback(10746));
    m->Update();
    ASSERT_EQ(m->GetPeerType(), kClient);
    EXPECT_EQ(m->GetPlayerIPAddress(-2), "");
    EXPECT_EQ(m->GetPlayerPort(-2), 0);
    EXPECT_EQ(m->GetPlayerGUID(-2), "0");
    // The server's entry answers by its index 0.
    EXPECT_EQ(m->GetPlayerIPAddress(0), "127.0.0.1");
    EXPECT_EQ(m->GetPlayerPort(0), 10746);
}

TEST_F(PlayerQueryTest, OwnPortGuidAndExternalAddressOfARealPeer)
{
    NetworkManager* m = MakeManager();
    EXPECT_EQ(m->GetLocalPort(), 0); // not started
    ASSERT_TRUE(m->InitializeServer(2, 0, "127.0.0.1"));
    const uint16_t port = m->GetPeer().GetInternalID().port;
    EXPECT_NE(port, 0);
    EXPECT_EQ(m->GetLocalPort(), port);
    EXPECT_EQ(m->GetLocalGUID(), m->GetPeer().GetMyGuid().ToString());
    EXPECT_NE(m->GetLocalGUID(), "0");
    EXPECT_EQ(m->GetExternalIP(), "127.0.0.1");
    EXPECT_EQ(m->GetExternalPort(), port);
}

TEST_F(PlayerQueryTest, InternalCallsReachTheInstalledManager)
{
    RegisterNetworkPlayerInternalCalls();
    using ByIndex = int32_t (*)(int32_t);
    using NoArgument = int32_t (*)();
    auto getPort = reinterpret_cast<ByIndex>(ZaltroResolveInternalCall("OrvexEngine.NetworkPlayer::Internal_GetPort"));
    auto getIndex =
        reinterpret_cast<NoArgument>(ZaltroResolveInternalCall("OrvexEngine.NetworkPlayer::Internal_GetPlayerIndex"));
    auto getLocalPort =
        reinterpret_cast<NoArgument>(ZaltroResolveInternalCall("OrvexEngine.NetworkPlayer::Internal_GetLocalPort"));
    ASSERT_NE(getPort, nullptr);
    ASSERT_NE(getIndex, nullptr);
    ASSERT_NE(getLocalPort, nullptr);
    for (const char* name : {"Internal_GetIPAddress", "Internal_GetExternalIP", "Internal_GetExternalPort",
                             "Internal_GetLocalIP", "Internal_GetGUID", "Internal_GetLocalGUID"})
        EXPECT_NE(ZaltroResolveInternalCall((std::string("OrvexEngine.NetworkPlayer::") + name).c_str()), nullptr)
            << name;

    // No manager installed: nobody, on no port.
    Object* before = GetGameManagerByIndex(kManagerNetworkManager);
    SetGameManager(kManagerNetworkManager, nullptr);
    EXPECT_EQ(getIndex(), -1);
    EXPECT_EQ(getPort(1), 0);

    ScriptedPeer* peer = nullptr;
    NetworkManager* m = MakeScriptedManager(peer);
    SetGameManager(kManagerNetworkManager, m);
    ASSERT_TRUE(m->InitializeServer(8, 0));
    peer->Deliver(kRequestInit, Loopback(4001));
    m->Update();
    EXPECT_EQ(getIndex(), 0);
    EXPECT_EQ(getPort(1), 4001);
    EXPECT_EQ(getPort(2), 0);
    EXPECT_EQ(getLocalPort(), 1); // the scripted peer's bound port
    SetGameManager(kManagerNetworkManager, before);
}
} // namespace
} // namespace networktest
