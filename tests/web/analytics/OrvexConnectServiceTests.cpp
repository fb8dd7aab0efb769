// The analytics session across starts, pauses, resumes and stops.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/web/analytics/OrvexConnectService.h"

using namespace OrvexEngine::Connect;

namespace
{
// Drives the analytics session through engine events and direct calls, with preferences, clock and
// event listener replaced by fakes. The fixture clears the fakes, installs them and then creates
// the service, so the service works on this map and clock from its creation on. The tests move the
// clock by hand and compare the service's answers with the preference strings it stored and the
// events it raised. The fakes share their state through statics, because the hooks are lambdas
// without captures and a plain function.
std::map<std::string, std::string> s_Prefs;
// Counts milliseconds: 1800000 added to it stands for 30 minutes.
uint64_t s_Now = 0;
int s_Saves = 0;
struct Raised
{
    int32_t state;
    uint64_t id, elapsed;
};
std::vector<Raised> s_Raised;

void OnSession(int32_t state, uint64_t id, uint64_t elapsed)
{
    s_Raised.push_back({state, id, elapsed});
}

class ConnectSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Prefs.clear();
        s_Raised.clear();
        s_Saves = 0;
        s_Now = 1700000000000ull;
        ConnectPreferences prefs;
        // Hands back the caller's default when the key was not stored, so a cleared map acts like
        // a first run.
        prefs.getString = [](const char* key, const char* def)
        {
            auto it = s_Prefs.find(key);
            return CoreString(it != s_Prefs.end() ? it->second.c_str() : def);
        };
        prefs.setString = [](const char* key, const char* value) { s_Prefs[key] = value; };
        prefs.save = [] { ++s_Saves; };
        SetConnectPreferences(prefs);
        SetConnectWallClock([] { return s_Now; });
        GetEngineEventCallbacks().analyticsSessionStateChanged().Register(&OnSession);
        CreateConnectService();
    }
    void TearDown() override
    {
        // The service goes first, while its listener and the fake clock are still in place.
        DestroyConnectService();
        GetEngineEventCallbacks().analyticsSessionStateChanged().Unregister(&OnSession);
        SetConnectWallClock(nullptr);
    }
};

TEST_F(ConnectSessionTest, PauseAndResumeThroughThePlayerHooks)
{
    OrvexConnectService* service = GetConnectService();
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    // Pauses before the first scene change nothing.
    events.playerPauseChanged().Invoke<bool>(true);
    EXPECT_EQ(service->GetSessionState(), kSessionStopped);
    // The same event with 0 as its last argument leaves the session stopped; with 2 it starts one.
    events.afterSceneLoaded().Invoke<void*, void*, int>(nullptr, nullptr, 0);
    EXPECT_EQ(service->GetSessionState(), kSessionStopped);
    events.afterSceneLoaded().Invoke<void*, void*, int>(nullptr, nullptr, 2);
    ASSERT_EQ(service->GetSessionState(), kSessionStarted);
    uint64_t id = service->GetSessionId();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(s_Prefs["orvex.player_sessionid"], std::to_string(id));

    s_Now += 5000;
    // No event came in between, so the elapsed time is worked out from the clock when asked.
    EXPECT_EQ(service->GetSessionElapsedTime(), 5000u);
    events.playerPauseChanged().Invoke<bool>(true);
    EXPECT_EQ(service->GetSessionState(), kSessionPaused);
    EXPECT_EQ(s_Prefs["orvex.player_session_elapsed_time"], "5000");
    EXPECT_EQ(s_Prefs["orvex.player_session_background_time"], std::to_string(s_Now));

    // Exactly 30 minutes in the background keeps the session.
    s_Now += 1800000;
    events.playerPauseChanged().Invoke<bool>(false);
    EXPECT_EQ(service->GetSessionState(), kSessionResumed);
    EXPECT_EQ(service->GetSessionId(), id);
    s_Now += 1000;
    events.playerPauseChanged().Invoke<bool>(true);
    // Time in the background is not counted: 5000 before the first pause plus 1000 after the
    // resume gives 6000, though the clock moved on by 1806000.
    EXPECT_EQ(service->GetSessionElapsedTime(), 6000u);

    // One millisecond more starts a new one, its time from zero.
    s_Now += 1800001;
    events.playerPauseChanged().Invoke<bool>(false);
    EXPECT_NE(service->GetSessionId(), id);
    EXPECT_EQ(service->GetSessionElapsedTime(), 0u);

    events.beforePlayerShutdown().Invoke();
    EXPECT_EQ(service->GetSessionState(), kSessionStopped);
    // One event for each change: start, pause, resume, pause, the new session and the stop. The
    // early pause and the first scene event raised none. The assertion is fatal because the lines
    // below index the list.
    ASSERT_EQ(s_Raised.size(), 6u);
    EXPECT_EQ(s_Raised[0].state, kSessionStarted);
    EXPECT_EQ(s_Raised[1].state, kSessionPaused);
    EXPECT_EQ(s_Raised[1].elapsed, 5000u);
    EXPECT_EQ(s_Raised[2].id, id);
    EXPECT_EQ(s_Raised[5].state, kSessionStopped);
}

TEST_F(ConnectSessionTest, StartRestoresTheStoredSession)
{
    // SetUp has already created the service, so this passes only if the stored values are read
    // when the session starts, not at creation.
    s_Prefs["orvex.player_sessionid"] = "12345";
    s_Prefs["orvex.player_session_elapsed_time"] = "700";
    s_Prefs["orvex.player_session_background_time"] = std::to_string(s_Now - 1000);
    OrvexConnectService* service = GetConnectService();
    service->SetSessionState(kSessionStarted);
    EXPECT_EQ(service->GetSessionId(), 12345u);
    EXPECT_EQ(service->GetSessionElapsedTime(), 700u);

    // A stored elapsed time of 0 always begins a new session.
    DestroyConnectService();
    CreateConnectService();
    // Written after the first service is gone, so nothing that one stores can replace it.
    s_Prefs["orvex.player_session_elapsed_time"] = "0";
    GetConnectService()->SetSessionState(kSessionStarted);
    EXPECT_NE(GetConnectService()->GetSessionId(), 12345u);
}

TEST_F(ConnectSessionTest, UserId)
{
    s_Prefs["orvex.cloud_userid"] = std::string(32, '0');
    const CoreString& made = GetConnectService()->GetUserId();
    EXPECT_EQ(made.size(), 32u);
    EXPECT_NE(std::string(made.c_str()), std::string(32, '0'));
    EXPECT_EQ(s_Prefs["orvex.cloud_userid"], made.c_str());
    // Checked before the service is destroyed, so the new id must be saved when it is made and not
    // at shutdown.
    EXPECT_EQ(s_Saves, 1);

    DestroyConnectService();
    CreateConnectService();
    // Stored after creation but before the first request, so the id has to be looked up on demand.
    s_Prefs["orvex.cloud_userid"] = "kept-id";
    EXPECT_STREQ(GetConnectService()->GetUserId().c_str(), "kept-id");
}
} // namespace
