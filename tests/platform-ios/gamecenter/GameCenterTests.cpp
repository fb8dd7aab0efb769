// The Game Center back end against the stand-in's fixture file: sign-in,
// players, achievements with the progress cache, scores and leaderboards,
// the views. GameKit answers on its own thread; what reaches scripts must
// arrive on the main thread.
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/threads/ThreadId.h"
#include "engine/platform-ios/gamecenter/GameCenterBackend.h"
#include "engine/platform-ios/gamecenter/GameCenterInternal.h"
#include "gamecenter/GameCenterPlatform.h"
#include "platform/core/HostConfig.h"
#include "platform/darwin/Dispatch.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/gamekit/Backend.h"
#include "platform/gamekit/GameCenterViewController.h"
#include "platform/uikit/ViewController.h"
#include "tests/support/TempDir.h"
#include "tests/support/fakes/shell_fake_c_api/FakeShell.h"
#include "zaltro/register.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using namespace OrvexEngine::SocialPlatforms::GameCenter;

// A texture as the tests see it: the size asked for and the PNG bytes given.
class GcTestTexture : public OrvexEngine::Object
{
    ZALTRO_DECLARE(GcTestTexture)
public:
    int32_t width;
    int32_t height;
    int32_t pngBytes;
};

ZALTRO_CLASS(GcTestTexture, "GcTests", "GcTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Object>();
    c.Field("width", &GcTestTexture::width);
    c.Field("height", &GcTestTexture::height);
    c.Field("pngBytes", &GcTestTexture::pngBytes);
}

namespace
{
// ---- what the managed callbacks saw, in order, with the thread they ran on
// Events from callbacks that ran off the main thread carry " [GameKit]".
struct Seen
{
    std::mutex mutex;
    std::vector<std::string> events;
};
Seen& Events()
{
    static Seen s;
    return s;
}
void Record(const std::string& e)
{
    Seen& s = Events();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.events.push_back(CurrentThreadIsMainThread() ? e : e + " [GameKit]");
}
std::vector<std::string> TakeEvents()
{
    Seen& s = Events();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::move(s.events);
}
size_t EventCount()
{
    Seen& s = Events();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.events.size();
}

std::string Utf8(const Ref<System::String>& s)
{
    return s.get() ? s->ToUtf8() : "null";
}

Ref<BoolCallback> BoolEvent()
{
    return zaltro::BindLambda<BoolCallback>([](bool ok) { Record(ok ? "true" : "false"); });
}

// ---- fixture files
uint32_t Crc32(const unsigned char* p, size_t n, uint32_t crc = 0xffffffffu)
{
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void WritePngHeader(const std::string& path, uint32_t w, uint32_t h)
{
    std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    auto be = [&b](uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<unsigned char>(v >> s));
    };
    be(w);
    be(h);
    b.insert(b.end(), {8, 6, 0, 0, 0});
    be(Crc32(b.data() + 12, 17) ^ 0xffffffffu);
    b.insert(b.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::string Fixture(const std::string& authenticate)
{
    return R"({"available": true, "authenticate": ")" + authenticate + R"(",
  "player": {"alias": "Me", "playerID": "G:1", "underage": true, "photo": "me.png"},
  "friends": ["G:2", "G:3"],
  "players": [{"alias": "Ann", "playerID": "G:2", "photo": "ann.png"},
              {"alias": "Bo", "playerID": "G:3", "photo": "bo.png"},
              {"alias": "Cy", "playerID": "G:4"}],
  "achievementDescriptions": [
    {"identifier": "first", "title": "First", "achievedDescription": "done", "unachievedDescription": "todo",
     "hidden": false, "maximumPoints": 10, "image": "ann.png"},
    {"identifier": "second", "title": "Second", "hidden": true, "maximumPoints": 20, "image": "missing.png"}],
  "achievements": [{"identifier": "first", "percentComplete": 50, "lastReportedDate": 1500000000}],
  "leaderboards": [{"identifier": "board", "title": "Best",
    "scores": [{"playerID": "G:2", "value": 100, "date": 1500000000},
               {"playerID": "G:3", "value": 4294967301, "date": 1500000100}]}]})";
}

ScriptingObjectPtr MakeTestTexture(int width, int height, const uint8_t*, size_t size)
{
    ScriptingObjectPtr o = ScriptingObjectNew(GcTestTexture::StaticClass());
    auto* t = static_cast<GcTestTexture*>(o);
    t->width = width;
    t->height = height;
    t->pngBytes = int32_t(size);
    return o;
}

std::string TextureText(const Ref<OrvexEngine::Object>& o)
{
    auto* t = static_cast<GcTestTexture*>(o.get());
    return t ? std::to_string(t->width) + "x" + std::to_string(t->height) + (t->pngBytes ? "+png" : "") : "null";
}

class GameCenterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SetMainThreadID(CurrentThreadID());
        plat::darwin::MarkMainThread();
        static bool s_Started = false;
        if (!s_Started)
        {
            RegisterGameCenterModule();
            const char* argv[] = {""};
            ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
            s_Started = true;
        }
        SetGameCenterTextureHooks({&MakeTestTexture});
    }

    void SetUp() override { Start("ok"); }

    void TearDown() override
    {
        plat::gamekit::WaitUntilIdle();
        plat::darwin::DrainMainQueue();
        gamecenter::ResetForTests();
        plat::frameworks::SetPresent({"GameKit", "GameController"});
        fake_shell::Reset();
    }

    // A fresh stand-in world and back end with the given sign-in answer.
    void Start(const std::string& authenticate, const std::string& frameworks = "")
    {
        plat::gamekit::WaitUntilIdle();
        gamecenter::ResetForTests();
        dir = std::make_unique<TempDir>();
        WritePngHeader(dir->path + "/me.png", 64, 32);
        WritePngHeader(dir->path + "/ann.png", 16, 16);
        WritePngHeader(dir->path + "/bo.png", 8, 4);
        std::ofstream(dir->path + "/gc.json") << Fixture(authenticate);
        plat::HostConfig config = plat::HostConfig::Headless();
        config.home = dir->path + "/home";
        config.gameCenter = dir->path + "/gc.json";
        plat::HostConfig::SetCurrent(config);
        plat::frameworks::SetPresent({"GameKit", "GameController"});
        if (!frameworks.empty())
        {
            ASSERT_TRUE(plat::frameworks::ApplyList(frameworks));
        }
        plat::gamekit::ResetGameCenter();
        fake_shell::Reset();
        root = std::make_shared<plat::ui::ViewController>();
        fake_shell::Get().rootViewController = root.get();
        GameCenterPlatform::ResetState();
        TakeEvents();
    }

    // Lets GameKit answer and the player loop deliver until `done`.
    bool Pump(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200; ++i)
        {
            if (done())
                return true;
            plat::gamekit::WaitUntilIdle();
            plat::darwin::DrainMainQueue();
            ProcessGameCenterCallbackQueue();
        }
        return done();
    }
    bool PumpEvents(size_t n)
    {
        return Pump([n] { return EventCount() >= n; });
    }

    void SignIn()
    {
        GameCenterPlatform::Authenticate(zaltro::BindLambda<AuthenticateCallback>(
            [](bool ok, Ref<System::String> error) { Record(std::string(ok ? "auth 1 " : "auth 0 ") + Utf8(error)); }));
    }

    std::vector<std::string> Submissions() const
    {
        std::ifstream in(dir->path + "/home/GameCenter/submissions.jsonl");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
        {
            // Only op, id and value matter here; the tick is the host's.
            auto field = [&line](const char* key)
            {
                std::string k = std::string("\"") + key + "\":";
                size_t at = line.find(k);
                if (at == std::string::npos)
                    return std::string();
                at += k.size();
                size_t end = line.find_first_of(",}", line[at] == '"' ? line.find('"', at + 1) : at);
                std::string v = line.substr(at, end - at);
                if (!v.empty() && v.front() == '"')
                    v = v.substr(1, v.size() - 2);
                return v;
            };
            lines.push_back(field("op") + " " + field("id") + " " + field("value"));
        }
        return lines;
    }

    std::unique_ptr<TempDir> dir;
    std::shared_ptr<plat::ui::ViewController> root;
};

TEST_F(GameCenterTest, SignIn)
{
    struct Case
    {
        const char* authenticate;
        const char* frameworks;
        bool answeredAtOnce;
        std::string outcome;
        const char* userName;
    } cases[] = {
        {"ok", "", false, "auth 1 null", "Me"},
        {"fail:Not today", "", false, "auth 0 Not today", ""},
        {"ok", "-GameKit", true, "auth 0 GameCenter is not supported", ""},
        {"view-then-ok", "", false, "auth 1 null", "Me"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.authenticate + std::string(c.frameworks));
        Start(c.authenticate, c.frameworks);
        SignIn();
        if (c.answeredAtOnce)
        {
            EXPECT_EQ(TakeEvents(), std::vector<std::string>{c.outcome});
        }
        else
        {
            if (std::string(c.authenticate) == "view-then-ok")
            {
                // GameKit shows its view on the root controller; closing it signs in.
                ASSERT_TRUE(Pump([this] { return root->presentedViewController() != nullptr; }));
                EXPECT_EQ(EventCount(), 0u);
                EXPECT_EQ(plat::gamekit::CloseViews(), 1);
            }
            ASSERT_TRUE(PumpEvents(1));
            EXPECT_EQ(TakeEvents(), std::vector<std::string>{c.outcome});
        }
        EXPECT_EQ(Utf8(GameCenterPlatform::Internal_UserName()), c.userName);
        EXPECT_EQ(GameCenterPlatform::Internal_Authenticated(), std::string(c.userName) == "Me");
        if (std::string(c.userName) == "Me")
        {
            EXPECT_EQ(Utf8(GameCenterPlatform::LocalUserID()), "G:1");
            EXPECT_TRUE(GameCenterPlatform::LocalUserUnderage());
            EXPECT_EQ(TextureText(GameCenterPlatform::Internal_UserImage()), "64x32+png");
            // Signed in already: answered at once, GameKit not asked.
            SignIn();
            EXPECT_EQ(TakeEvents(), std::vector<std::string>{"auth 1 null"});
        }
        else
        {
            // Before sign-in each query makes a new default image.
            Ref<OrvexEngine::Object> a = GameCenterPlatform::Internal_UserImage();
            EXPECT_EQ(TextureText(a), "76x76");
            EXPECT_NE(a.get(), GameCenterPlatform::Internal_UserImage().get());
        }
    }
}

TEST_F(GameCenterTest, FriendsAndUsersWithPhotos)
{
    SignIn();
    ASSERT_TRUE(PumpEvents(1));
    TakeEvents();

    GameCenterPlatform::Internal_LoadFriends(BoolEvent());
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"true"});
    Ref<zaltro::Array<GcUserProfileData>> friends = GameCenterPlatform::Friends();
    ASSERT_NE(friends.get(), nullptr);
    ASSERT_EQ(friends->get_Length(), 2);
    const char* names[] = {"Ann G:2 1 16x16+png", "Bo G:3 1 8x4+png"};
    for (int i = 0; i < 2; ++i)
    {
        const GcUserProfileData& p = (*friends)[i];
        EXPECT_EQ(Utf8(p.userName) + " " + Utf8(p.userID) + " " + std::to_string(p.isFriend) + " " +
                      TextureText(p.image),
                  names[i]);
    }

    auto ids = zaltro::Array<Ref<System::String>>::New(3);
    (*ids)[0] = System::String::FromUtf8("G:2");
    (*ids)[1] = System::String::FromUtf8("G:4");
    (*ids)[2] = System::String::FromUtf8("G:1");
    GameCenterPlatform::Internal_LoadUsers(
        ids, zaltro::BindLambda<UsersCallback>(
                 [](Ref<zaltro::Array<GcUserProfileData>> users)
                 { Record("users " + std::to_string(users.get() ? users->get_Length() : -1)); }));
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"users 3"});
    Ref<zaltro::Array<GcUserProfileData>> users = GameCenterPlatform::Users();
    const char* expected[] = {"Ann 1 16x16+png", "Cy 0 76x76", "Me 0 64x32+png"};
    for (int i = 0; i < 3; ++i)
    {
        const GcUserProfileData& p = (*users)[i];
        EXPECT_EQ(Utf8(p.userName) + " " + std::to_string(p.isFriend) + " " + TextureText(p.image), expected[i]);
    }

    // No ids: the callback is queued at once and no list is cleared.
    GameCenterPlatform::ResetState();
    GameCenterPlatform::Internal_LoadUsers(
        zaltro::Array<Ref<System::String>>::New(0),
        zaltro::BindLambda<UsersCallback>([](Ref<zaltro::Array<GcUserProfileData>> u)
                                          { Record(u.get() ? "users" : "no users"); }));
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 1u);
    ProcessGameCenterCallbackQueue();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"no users"});
}

TEST_F(GameCenterTest, ProgressReportsThroughTheCache)
{
    struct Op
    {
        const char* what; // "report" or "reset"
        const char* id;
        double percent;
    };
    struct Case
    {
        const char* name;
        bool loadFirst;
        std::vector<Op> ops;
        std::vector<std::string> outcomes;
        const char* cachedId;
        double cached;
        std::vector<std::string> submissions;
    } cases[] = {
        {"raised from 50 to 60",
         true,
         {{"report", "first", 60}},
         {"true"},
         "first",
         60,
         {"reportAchievement first 60.0"}},
        {"no rise: failure without GameKit", true, {{"report", "first", 50}}, {"false"}, "first", 50, {}},
        {"the cache is built by the first report", false, {{"report", "first", 40}}, {"false"}, "first", 50, {}},
        {"a new identifier is made and cached",
         true,
         {{"report", "fresh", 10}},
         {"true"},
         "fresh",
         10,
         {"reportAchievement fresh 10.0"}},
        {"a reset leaves the cache",
         true,
         {{"report", "first", 60}, {"reset", "", 0}, {"report", "first", 10}},
         {"true", "reset 1", "false"},
         "first",
         60,
         {"reportAchievement first 60.0", "resetAchievements  0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start("ok");
        SignIn();
        ASSERT_TRUE(PumpEvents(1));
        TakeEvents();
        if (c.loadFirst)
        {
            GameCenterPlatform::Internal_LoadAchievements(zaltro::BindLambda<AchievementsCallback>(
                [](Ref<zaltro::Array<GcAchievementData>> a)
                {
                    const GcAchievementData& d = (*a)[0];
                    Record(Utf8(d.m_Identifier) + " " + std::to_string(int(d.m_PercentCompleted)) + " " +
                           std::to_string(d.m_Completed) + " " + std::to_string(d.m_LastReportedDate));
                }));
            ASSERT_TRUE(PumpEvents(1));
            // Loaded achievements go to scripts straight from GameKit's thread.
            EXPECT_EQ(TakeEvents(), std::vector<std::string>{"first 50 0 1500000000 [GameKit]"});
        }
        for (const Op& op : c.ops)
        {
            const size_t before = EventCount();
            if (std::string(op.what) == "reset")
                GameCenterPlatform::ResetAllAchievements(
                    zaltro::BindLambda<BoolCallback>([](bool ok) { Record(ok ? "reset 1" : "reset 0"); }));
            else
                GameCenterPlatform::Internal_ReportProgress(System::String::FromUtf8(op.id), op.percent, BoolEvent());
            ASSERT_TRUE(PumpEvents(before + 1));
        }
        EXPECT_EQ(TakeEvents(), c.outcomes);
        double cached = -1;
        EXPECT_TRUE(GameCenterCachedProgress(CoreString(c.cachedId), &cached));
        EXPECT_EQ(cached, c.cached);
        EXPECT_EQ(Submissions(), c.submissions);
    }
}

TEST_F(GameCenterTest, AchievementDescriptionsWithImages)
{
    SignIn();
    ASSERT_TRUE(PumpEvents(1));
    TakeEvents();
    GameCenterPlatform::Internal_LoadAchievementDescriptions(
        zaltro::BindLambda<DescriptionsCallback>([](Ref<zaltro::Array<GcAchievementDescriptionData>> d)
                                                 { Record("descriptions " + std::to_string(d->get_Length())); }));
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"descriptions 2"});
    Ref<zaltro::Array<GcAchievementDescriptionData>> d = GameCenterPlatform::Descriptions();
    const GcAchievementDescriptionData& a = (*d)[0];
    const GcAchievementDescriptionData& b = (*d)[1];
    EXPECT_EQ(Utf8(a.m_Identifier) + "|" + Utf8(a.m_Title) + "|" + Utf8(a.m_AchievedDescription) + "|" +
                  Utf8(a.m_UnachievedDescription) + "|" + std::to_string(a.m_Hidden) + "|" +
                  std::to_string(a.m_Points) + "|" + TextureText(a.m_Image),
              "first|First|done|todo|0|10|16x16+png");
    // An image that fails to load still counts; the entry keeps no image.
    EXPECT_EQ(Utf8(b.m_Identifier) + "|" + std::to_string(b.m_Hidden) + "|" + std::to_string(b.m_Points) + "|" +
                  TextureText(b.m_Image),
              "second|1|20|null");
}

TEST_F(GameCenterTest, ScoresAndLeaderboards)
{
    SignIn();
    ASSERT_TRUE(PumpEvents(1));
    TakeEvents();

    const int64_t big = (int64_t(1) << 32) + 5;
    GameCenterPlatform::Internal_ReportScore(big + 1, System::String::FromUtf8("board"), BoolEvent());
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"true"});
    EXPECT_EQ(Submissions(), std::vector<std::string>{"reportScore board 4294967302"});

    // The platform form asks for the single best score of all time.
    auto scoresEvent = [](Ref<zaltro::Array<GcScoreData>> s)
    {
        std::string text = "scores";
        for (int i = 0; i < s->get_Length(); ++i)
        {
            const GcScoreData& d = (*s)[i];
            text += " " + Utf8(d.m_Category) + ":" + Utf8(d.m_PlayerID) + ":" + std::to_string(d.m_ValueLow) + "/" +
                    std::to_string(d.m_ValueHigh) + ":" + std::to_string(d.m_Rank);
        }
        Record(text);
    };
    GameCenterPlatform::Internal_LoadScores(System::String::FromUtf8("board"),
                                            zaltro::BindLambda<ScoresCallback>(scoresEvent));
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"scores board:G:1:6/1:1 [GameKit]"});
    GameCenterPlatform::Internal_LoadScores(System::String::FromUtf8("nowhere"),
                                            zaltro::BindLambda<ScoresCallback>(scoresEvent));
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"scores [GameKit]"});

    // A leaderboard object gets its scores, local score, range and title, then the callback.
    auto* board = static_cast<GcLeaderboard*>(ScriptingObjectNew(GcLeaderboard::StaticClass()));
    Ref<GcLeaderboard> keep(board);
    EXPECT_FALSE(board->Loading());
    board->Internal_LoadScores(System::String::FromUtf8("board"), 2, 5, Ref<zaltro::Array<Ref<System::String>>>(), 0, 2,
                               BoolEvent());
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"true"});
    EXPECT_FALSE(board->Loading());
    ASSERT_NE(board->m_Scores.get(), nullptr);
    ASSERT_EQ(board->m_Scores->get_Length(), 2);
    EXPECT_EQ(Utf8((*board->m_Scores)[0].m_PlayerID), "G:3");
    EXPECT_EQ((*board->m_Scores)[0].m_ValueLow, 5);
    EXPECT_EQ((*board->m_Scores)[0].m_ValueHigh, 1);
    EXPECT_EQ((*board->m_Scores)[0].m_Rank, 2);
    EXPECT_EQ(Utf8(board->m_Title), "Best");
    EXPECT_EQ(board->m_MaxRange, 3u);
    EXPECT_TRUE(board->m_HasLocalScore);
    EXPECT_EQ(Utf8(board->m_LocalScore.m_PlayerID), "G:1");
    EXPECT_NE(board->m_InternalLeaderboard, 0);
    board->Dispose();
    EXPECT_EQ(board->m_InternalLeaderboard, 0);
    board->Dispose();
    EXPECT_FALSE(board->Loading());
}

TEST_F(GameCenterTest, ViewsTakeFocusUntilClosed)
{
    struct Case
    {
        std::function<void()> show;
        int viewState;
        const char* leaderboard;
        int timeScope;
    } cases[] = {
        {[] { GameCenterPlatform::Internal_ShowAchievementsUI(); }, 1, "", 2},
        {[] { GameCenterPlatform::Internal_ShowLeaderboardUI(); }, 0, "", 2},
        {[] { GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(System::String::FromUtf8("board"), 1); }, 0,
         "board", 1},
    };
    for (const Case& c : cases)
    {
        c.show();
        auto shown =
            std::dynamic_pointer_cast<plat::gamekit::GameCenterViewController>(root->presentedViewController());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->viewState(), c.viewState);
        EXPECT_EQ(shown->leaderboardIdentifier(), c.leaderboard);
        EXPECT_EQ(shown->leaderboardTimeScope(), c.timeScope);
        EXPECT_EQ(plat::gamekit::CloseViews(), 1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}
} // namespace
