// The analytics client end to end against a loopback service: configuration
// request, usage events through the pipeline, and the session across a
// pause and a resume.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/objects/ClassIDs.h"
#include "engine/web/analytics/AdsIdService.h"
#include "engine/web/analytics/DeviceDescriptionSources.h"
#include "engine/web/analytics/OrvexConnectClient.h"
#include "engine/web/analytics/OrvexConnectService.h"
#include "engine/web/analytics/OrvexConnectSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WebTestSupport.h"

using namespace OrvexEngine::Connect;
using namespace OrvexEngine::CloudWebService;

namespace
{
// Kept at namespace scope because the hooks below are lambdas without captures and have no other
// way to reach the test's state.
std::string s_Docs;
// Stands in for the player preferences. It outlives the single test, so SetUp has to clear it.
std::map<std::string, std::string> s_Prefs;

// Counts each occurrence of the needle in the bodies sent to one path, so a request that carries
// several events can count more than once. It covers all requests since the server was created; a
// test with more than one run compares against an earlier count or expects the total.
size_t CountIn(LoopbackHttpServer& server, const std::string& path, const std::string& needle)
{
    size_t n = 0;
    for (const LoopbackRequest& q : server.Requests())
        if (q.path == path)
            for (size_t at = q.body.find(needle); at != std::string::npos; at = q.body.find(needle, at + 1))
                ++n;
    return n;
}

// Builds a whole client around a loopback server: preferences, folders, environment and device
// getters first, then the settings and the manager, and last the service and the client. Tests
// drive it through SetSessionState and let it work by calling Frames.
class ConnectClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartWebRequestSystem();
        s_Docs = (std::filesystem::temp_directory_path() / ("web_connect_" + std::to_string(getpid()))).string();
        // A folder left by an earlier process with the same id could hold saved values that say
        // the app is installed, and then the install event would not be sent.
        std::filesystem::remove_all(s_Docs);
        std::filesystem::create_directories(s_Docs);
        s_Prefs.clear();
        ConnectPreferences prefs;
        // A key that was never stored gives the caller's default back.
        prefs.getString = [](const char* key, const char* def)
        {
            auto it = s_Prefs.find(key);
            return CoreString(it != s_Prefs.end() ? it->second.c_str() : def);
        };
        prefs.setString = [](const char* key, const char* value) { s_Prefs[key] = value; };
        SetConnectPreferences(prefs);
        CloudServiceFolders folders;
        folders.persistentDataPath = [] { return CoreString(s_Docs.c_str()); };
        SetCloudServiceFolders(folders);
        ConnectEnvironment env;
        env.cloudProjectId = [] { return CoreString("proj-1"); };
        env.productGuid = [] { return CoreString("0123456789abcdef0123456789abcdef"); };
        // Not interactive by default. The advertising test switches this, since the identifier is
        // asked for only in an interactive session.
        env.isInteractive = [] { return false; };
        env.deviceId = [] { return CoreString("device-1"); };
        env.appVersion = [] { return CoreString("1.0"); };
        // With this hook set, the persistent values go to a file under s_Docs. A test that leaves
        // it out gets them in the preferences instead.
        env.persistentDataPath = [] { return CoreString(s_Docs.c_str()); };
        SetConnectEnvironment(env);
        DeviceDescriptionSources device;
        device.systemName = [] { return CoreString("TestOS"); };
        device.systemVersion = [] { return CoreString("4.2"); };
        device.deviceModel = [] { return CoreString("iPad7,5"); };
        SetDeviceDescriptionSources(device);

        m_Server.On(
            "/config",
            [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
            {
                // The group size of 50 and the ETag are picked up again by the tests: the first
                // shows that the answer was applied, the second that it was remembered.
                s.Send(LoopbackHttpServer::Response(
                    200, "{\"connect\":{\"protocol_version\":2,\"session\":{\"grouping\":{\"max_num_in_group\":50}}}}",
                    "ETag: \"c1\"\r\n"));
            });
        m_Server.On("/events", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                    { s.Send(LoopbackHttpServer::Response(200, "{}")); });

        m_Settings = CreateObjectStorage<OrvexConnectSettings>(kMemBaseObject, kCreateObjectForLoading);
        // Test mode lets a session start against the two loopback addresses; with it off the
        // client stays in kClientNone.
        m_Settings->m_TestMode = true;
        m_Settings->m_TestConfigUrl = m_Server.URL("/config").c_str();
        m_Settings->m_TestEventUrl = m_Server.URL("/events").c_str();
        // The settings and the manager are registered before the service and the client are
        // created, and stay registered until both are destroyed.
        SetGameManager(kManagerOrvexConnectSettings, m_Settings);
        m_Manager = CreateObjectStorage<CloudWebServicesManager>(kMemBaseObject, kCreateObjectForLoading);
        SetGameManager(kManagerCloudWebServicesManager, m_Manager);
        CreateConnectService();
        CreateConnectClient();
    }
    // Takes things down in the reverse order of SetUp: the client, then the service, then the
    // managers they ran with.
    void TearDown() override
    {
        DestroyConnectClient();
        DestroyConnectService();
        SetDeviceDescriptionSources(DeviceDescriptionSources());
        // The slot is cleared before the object is freed, so a lookup can't return a dangling
        // pointer.
        SetGameManager(kManagerCloudWebServicesManager, nullptr);
        Object::DestructAndFree(m_Manager);
        SetGameManager(kManagerOrvexConnectSettings, nullptr);
        Object::DestructAndFree(m_Settings);
        // Comes last, when the client that keeps its values and archive in this folder is gone.
        std::filesystem::remove_all(s_Docs);
    }
    // Pumps main-thread work and updates the manager once per round before asking whether the goal
    // is reached. Callers assert on the result, so a condition that is never met fails the test.
    bool Frames(const std::function<bool()>& done)
    {
        return PumpMainThreadUntil(
            [&]
            {
                m_Manager->Update();
                return done();
            });
    }
    LoopbackHttpServer m_Server;
    OrvexConnectSettings* m_Settings = nullptr;
    CloudWebServicesManager* m_Manager = nullptr;
};

TEST_F(ConnectClientTest, SessionAcrossPauseAndResume)
{
    OrvexConnectClient* client = GetConnectClient();
    OrvexConnectService* service = GetConnectService();
    EXPECT_EQ(client->GetState(), kClientNone);
    // This only begins the start. The client has to fetch its configuration first, so
    // kClientRunning is reached some frames later and must be waited for.
    service->SetSessionState(kSessionStarted);
    ASSERT_TRUE(Frames([&] { return client->GetState() == kClientRunning; }))
        << "state " << client->GetState() << ", requests " << m_Server.RequestCount();
    // The configuration was asked for with the session's common header and applied.
    auto requests = m_Server.Requests();
    ASSERT_FALSE(requests.empty());
    // The configuration request has to be the very first one, ahead of any event.
    EXPECT_EQ(requests[0].path, "/config");
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_NE(requests[0].body.find("{\"common\":{\"appid\":\"proj-1\""), std::string::npos);
    EXPECT_NE(requests[0].body.find("\"deviceid\":\"device-1\""), std::string::npos);
    EXPECT_EQ(client->GetConfig().session.grouping.maxNumInGroup, 50u);
    // The quotes belong to the ETag header's value and are stored with it.
    EXPECT_STREQ(client->GetPersistentValues().configEtag.c_str(), "\"c1\"");

    // Starts and installs close their blocks at once; the device description
    // waits in its archived block.
    ASSERT_TRUE(Frames([&] { return CountIn(m_Server, "/events", "analytics.appInstall.v2") == 1; }));
    EXPECT_EQ(CountIn(m_Server, "/events", "analytics.appStart.v2"), 1u);
    EXPECT_EQ(CountIn(m_Server, "/events", "analytics.deviceInfo.v2"), 0u);
    EXPECT_NE(CountIn(m_Server, "/events", "\"sessionid\":" + std::to_string(service->GetSessionId())), 0u);
    // Remembered to show after the resume that neither the session id nor the number of
    // configuration requests changed.
    uint64_t session = service->GetSessionId();
    size_t configRequests = CountIn(m_Server, "/config", "common");

    // Pause: the running time and the waiting blocks go out; resume in time:
    // the same session, no new configuration, no new start.
    service->SetSessionState(kSessionPaused);
    // The state changes inside the call itself, so no frame has to run before this check.
    EXPECT_EQ(client->GetState(), kClientPaused);
    // Waits for both events, as they may arrive in separate requests. The device description was
    // still at 0 above and is released by the pause.
    ASSERT_TRUE(Frames(
        [&]
        {
            return CountIn(m_Server, "/events", "analytics.appRunning.v2") == 1 &&
                   CountIn(m_Server, "/events", "analytics.deviceInfo.v2") == 1;
        }));
    // The description went out completed from the installed getters.
    EXPECT_EQ(CountIn(m_Server, "/events", "\"os_ver\":\"TestOS 4.2\""), 1u);
    EXPECT_EQ(CountIn(m_Server, "/events", "\"model\":\"iPad7,5\""), 1u);
    service->SetSessionState(kSessionResumed);
    // Resuming also takes effect at once, and the client skips the configuration step of a first
    // start.
    EXPECT_EQ(client->GetState(), kClientRunning);
    EXPECT_EQ(service->GetSessionId(), session);
    EXPECT_EQ(CountIn(m_Server, "/config", "common"), configRequests);

    // Stop: appStop is raised; the dispatcher stops, so it waits in the
    // archive for the next run.
    service->SetSessionState(kSessionStopped);
    EXPECT_EQ(client->GetState(), kClientStopped);
    EXPECT_EQ(CountIn(m_Server, "/events", "analytics.appStart.v2"), 1u);
    // Two outcomes count as kept: the event lies in an archived block, or it has already reached
    // the server. Which one is seen depends on timing.
    auto stopKept = [&]
    {
        std::string archived;
        for (auto& folder : std::filesystem::directory_iterator(s_Docs + "/Orvex/proj-1/Analytics/ArchivedEvents"))
        {
            // Each archived block is a folder with its events in the file "e". If that file can't
            // be opened, the stream adds nothing and the search goes on.
            std::ifstream in(folder.path() / "e");
            archived.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return archived.find("analytics.appStop.v2") != std::string::npos ||
               CountIn(m_Server, "/events", "analytics.appStop.v2") == 1;
    };
    // Polled over several frames, because the event need not be in the archive yet when the stop
    // call returns.
    EXPECT_TRUE(Frames(stopKept));
    // Values kept for the next run.
    EXPECT_TRUE(std::filesystem::exists(s_Docs + "/Orvex/proj-1/Analytics/values"));
}

TEST_F(ConnectClientTest, StaysIdleWithoutSettingsOrInTestlessBatchRuns)
{
    // Changed after SetUp created the client, so the test relies on the mode being looked at when
    // the session starts.
    m_Settings->m_TestMode = false;
    GetConnectService()->SetSessionState(kSessionStarted);
    EXPECT_EQ(GetConnectClient()->GetState(), kClientNone);
    AppStartEvent start;
    GetConnectClient()->QueueEvent(start, false);
    // An event queued while the client is idle is neither sent nor dropped; it waits in the
    // pending list.
    EXPECT_EQ(GetConnectClient()->GetPendingEventCount(), 1u);
    EXPECT_EQ(m_Server.RequestCount(), 0u);
}
} // namespace

namespace
{
TEST_F(ConnectClientTest, IdentifiersStayOutOfTheLogAndOffOtherHosts)
{
    // The remote configuration names other event endpoints; the configured
    // (test) endpoint still wins, so the identifiers reach no other host.
    LoopbackHttpServer other;
    // Answers like a working end point, so events sent here by mistake would succeed and show up
    // in its request count.
    other.On("/events", [](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
             { s.Send(LoopbackHttpServer::Response(200, "{}")); });
    std::string config = "{\"connect\":{\"protocol_version\":2,\"events_end_point\":\"" + other.URL("/events") +
                         "\",\"events_new_end_point\":\"" + other.URL("/events") + "\"}}";
    // Takes the place of the handler from SetUp. The text is captured by copy, so the handler
    // doesn't depend on the local string.
    m_Server.On("/config", [config](const LoopbackRequest&, const LoopbackHttpServer::Responder& s)
                { s.Send(LoopbackHttpServer::Response(200, config)); });

    // Starts before the session does, so the lines written during start, configuration and sending
    // are covered as well.
    LogCapture log;
    OrvexConnectService* service = GetConnectService();
    service->SetSessionState(kSessionStarted);
    ASSERT_TRUE(Frames([&] { return CountIn(m_Server, "/events", "analytics.appStart.v2") == 1; }));
    service->SetSessionState(kSessionPaused);
    // The device description goes out only with the pause, so waiting for it brings that request
    // into the checks too.
    ASSERT_TRUE(Frames([&] { return CountIn(m_Server, "/events", "analytics.deviceInfo.v2") == 1; }));

    EXPECT_EQ(other.RequestCount(), 0u);
    // Shows that the identifiers really were sent; without this the log check below could pass
    // simply because they were never used.
    EXPECT_NE(CountIn(m_Server, "/events", "\"appid\":\"proj-1\""), 0u);
    EXPECT_NE(CountIn(m_Server, "/events", "\"deviceid\":\"device-1\""), 0u);
    // The environment above supplies no user id, so the one in use has to be read from the
    // client's header.
    const std::string userId = GetConnectClient()->GetHeader().userid.c_str();
    // An empty id would be found at position 0 of each line and make the loop below fail for the
    // wrong reason.
    ASSERT_FALSE(userId.empty());
    for (const std::string& line : log.messages)
    {
        EXPECT_EQ(line.find("proj-1"), std::string::npos) << line;
        EXPECT_EQ(line.find("device-1"), std::string::npos) << line;
        EXPECT_EQ(line.find("0123456789abcdef0123456789abcdef"), std::string::npos) << line;
        EXPECT_EQ(line.find(userId), std::string::npos) << line;
    }
}
} // namespace

namespace
{
// Without a data folder the values are kept in the player preferences, and
// the next run reads them back from there (an installed app sends no second
// install).
TEST_F(ConnectClientTest, WithoutADataFolderTheValuesLiveInThePreferences)
{
    // The client from SetUp was created with a data folder, so it is replaced once the new
    // environment is installed.
    DestroyConnectClient();
    // Same environment as in SetUp, except that persistentDataPath is left unset.
    ConnectEnvironment env;
    env.cloudProjectId = [] { return CoreString("proj-1"); };
    env.productGuid = [] { return CoreString("0123456789abcdef0123456789abcdef"); };
    env.isInteractive = [] { return false; };
    env.deviceId = [] { return CoreString("device-1"); };
    env.appVersion = [] { return CoreString("1.0"); };
    SetConnectEnvironment(env);
    CreateConnectClient();
    OrvexConnectClient* client = GetConnectClient();
    GetConnectService()->SetSessionState(kSessionStarted);
    ASSERT_TRUE(Frames([&] { return CountIn(m_Server, "/events", "analytics.appInstall.v2") == 1; }));
    // Looking up a missing key this way creates an empty entry, which the next line turns into a
    // failure.
    const std::string stored = s_Prefs["orvex.analytics_values"];
    ASSERT_FALSE(stored.empty());
    PersistentValues read;
    ASSERT_TRUE(PersistentValuesFromText(read, stored.c_str(), stored.size()));
    EXPECT_TRUE(read.appInstalled);
    EXPECT_STREQ(read.configEtag.c_str(), "\"c1\"");
    EXPECT_STREQ(client->GetPersistentValues().configEtag.c_str(), "\"c1\"");
    // s_Docs itself exists and is still named by the service folders, so a values file written
    // there by mistake would be seen.
    EXPECT_FALSE(std::filesystem::exists(s_Docs + "/Orvex/proj-1/Analytics/values"));

    // The next run, an hour later (a new session, so a new start): the
    // preference says the app is installed.
    static uint64_t s_Later = 0;
    // A static is initialized only once per process, so it is reset here in case the test runs
    // again.
    s_Later = 0;
    // The offset is still 0, so installing the clock changes nothing until s_Later is set.
    SetConnectWallClock([] { return OrvexEngine::CloudWebService::CurrentTimeMilliseconds() + s_Later; });
    GetConnectService()->SetSessionState(kSessionStopped);
    DestroyConnectClient();
    DestroyConnectService();
    // 3600000 ms is 3600 s, twice the default resume timeout of 1800 s, which the configuration
    // sent here doesn't change. The old session can't be resumed, so a second start event is due.
    s_Later = 3600000;
    CreateConnectService();
    CreateConnectClient();
    GetConnectService()->SetSessionState(kSessionStarted);
    // The server still holds the first run's requests, so 2 starts means one from each run, while
    // the installs checked next must stay at 1.
    ASSERT_TRUE(Frames([&] { return CountIn(m_Server, "/events", "analytics.appStart.v2") == 2; }));
    EXPECT_EQ(CountIn(m_Server, "/events", "analytics.appInstall.v2"), 1u);
    // The clock hook is shared by the process; left in place it would shift the time for later
    // tests.
    SetConnectWallClock(nullptr);
}
} // namespace

namespace
{
// The advertising identifier is asked for when a session starts, only with
// the ads settings on and in an interactive session; a known identifier goes
// out as the advertising form of the device description.
TEST_F(ConnectClientTest, AStartedSessionSendsTheAdvertisingIdentifierWhenAdsAreOn)
{
    // The first row meets each condition. Each of the others breaks exactly one: the ads setting,
    // the interactive session or the identifier itself.
    const struct
    {
        bool adsEnabled;
        bool interactive;
        const char* identifier;
        size_t expected;
    } cases[] = {
        {true, true, "ad-123", 1},
        {false, true, "ad-123", 0},
        {true, false, "ad-123", 0},
        {true, true, "", 0}, // nothing known: nothing sent
    };
    // Static so that the getters, which capture nothing, can read the values of the current case.
    static const char* s_Identifier = "";
    static bool s_Interactive = true;
    for (const auto& c : cases)
    {
        s_Identifier = c.identifier;
        s_Interactive = c.interactive;
        DeviceDescriptionSources device;
        device.systemName = [] { return CoreString("TestOS"); };
        device.advertisingIdentifier = [] { return CoreString(s_Identifier); };
        device.advertisingTrackingEnabled = [] { return true; };
        SetDeviceDescriptionSources(device);
        ConnectEnvironment env;
        env.cloudProjectId = [] { return CoreString("proj-1"); };
        env.productGuid = [] { return CoreString("0123456789abcdef0123456789abcdef"); };
        env.isInteractive = [] { return s_Interactive; };
        env.deviceId = [] { return CoreString("device-1"); };
        env.persistentDataPath = [] { return CoreString(s_Docs.c_str()); };
        SetConnectEnvironment(env);
        // Forgets the identifier of the case before. Otherwise "ad-123" could still be known in
        // the last case, which expects nothing to be sent.
        GetAdsIdService().Invalidate();
        m_Settings->ads.m_Enabled = c.adsEnabled;
        // Each case gets a new client and service, so no state carries over. They go client first,
        // as in TearDown, and come back service first.
        DestroyConnectClient();
        DestroyConnectService();
        CreateConnectService();
        CreateConnectClient();
        // Matches only when both keys stand side by side in this order, the form in which a known
        // identifier is reported.
        const std::string advertised = "\"adsid\":\"ad-123\",\"ads_tracking\":true";
        // The server and its list of requests are shared by all cases, so each one is judged by
        // the difference from these two counts.
        const size_t adsBefore = CountIn(m_Server, "/events", advertised);
        const size_t runningBefore = CountIn(m_Server, "/events", "analytics.appRunning.v2");

        OrvexConnectClient* client = GetConnectClient();
        GetConnectService()->SetSessionState(kSessionStarted);
        ASSERT_TRUE(Frames([&] { return client->GetState() == kClientRunning; }));
        // Pausing sends what waits.
        GetConnectService()->SetSessionState(kSessionPaused);
        // The running-time event marks that the pause has sent its data. Cases that expect no
        // identifier have nothing of their own to wait for.
        ASSERT_TRUE(Frames([&] { return CountIn(m_Server, "/events", "analytics.appRunning.v2") > runningBefore; }));
        if (c.expected > 0)
        {
            // The identifier may travel in a later request than the running time, so it gets its
            // own wait before the exact count is compared.
            EXPECT_TRUE(Frames([&] { return CountIn(m_Server, "/events", advertised) > adsBefore; }));
        }
        EXPECT_EQ(CountIn(m_Server, "/events", advertised) - adsBefore, c.expected)
            << c.adsEnabled << c.interactive << c.identifier;
        GetConnectService()->SetSessionState(kSessionStopped);
    }
}
} // namespace
