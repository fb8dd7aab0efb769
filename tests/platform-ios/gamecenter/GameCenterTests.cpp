// The Game Center back end against the stand-in's fixture file: sign-in,
// players, achievements with the progress cache, scores and leaderboards,
// the views. GameKit answers on its own thread; what reaches scripts must
// arrive on the main thread.
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/threads/ThreadId.h"
#include "engine/objects/MessageDispatcher.h"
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

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace OrvexEngine::SocialPlatforms::GameCenter;

// A texture as the tests see it: the size asked for and the PNG bytes given.
class GcTestTexture : public OrvexEngine::Object
{
    // Makes the class known to the scripting runtime, so its objects can be created there and
    // passed wherever the back end hands out an engine object as a picture.
    ZALTRO_DECLARE(GcTestTexture)
public:
    int32_t width;
    int32_t height;
    // Is 0 for a texture made without image data, such as the default picture; TextureText leaves
    // out "+png" then.
    int32_t pngBytes;
};

// Describes the class to the runtime: its base, and each field by name with its place in the
// object.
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
    // Guards the list, since callbacks may add to it from GameKit's thread while the test counts
    // or takes events.
    std::mutex mutex;
    std::vector<std::string> events;
};
// Holds the single list that all callbacks and tests share; it is made on first use.
Seen& Events()
{
    static Seen s;
    return s;
}
// The thread is noted inside the text itself, so a callback that arrives on the wrong thread fails
// a plain comparison of strings.
void Record(const std::string& e)
{
    Seen& s = Events();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.events.push_back(CurrentThreadIsMainThread() ? e : e + " [GameKit]");
}
// Moves the list out and leaves it empty, so each check covers just what happened since the last
// one.
std::vector<std::string> TakeEvents()
{
    Seen& s = Events();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::move(s.events);
}
// Looks without taking, so it can be asked again and again while waiting.
size_t EventCount()
{
    Seen& s = Events();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.events.size();
}

// A null string becomes the word "null", which keeps it apart from an empty one in the
// comparisons.
std::string Utf8(const Ref<System::String>& s)
{
    return s.get() ? s->ToUtf8() : "null";
}

// Makes a callback that leaves "true" or "false" in the event list, for the many calls that answer
// with success alone.
Ref<BoolCallback> BoolEvent()
{
    return zaltro::BindLambda<BoolCallback>([](bool ok) { Record(ok ? "true" : "false"); });
}

// ---- fixture files
uint32_t Crc32(const unsigned char* p, size_t n, uint32_t crc = 0xffffffffu)
{
    // Computes the CRC-32 that PNG uses, one bit at a time. The final inversion is left to the
    // caller.
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        // Where the low bit is set, 0u - 1u gives a mask of all ones and the polynomial is mixed
        // in; where it is clear, the mask is 0 and just the shift remains.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// Writes a PNG with a header and an end but no pixel data. That suffices here, because the tests
// look at the size of a picture and at whether it came with bytes.
void WritePngHeader(const std::string& path, uint32_t w, uint32_t h)
{
    std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores numbers with the most significant byte first: 64 is written as 00 00 00 40.
    auto be = [&b](uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<unsigned char>(v >> s));
    };
    be(w);
    be(h);
    b.insert(b.end(), {8, 6, 0, 0, 0});
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes. They start at offset 12,
    // after 8 bytes of signature and 4 bytes of length.
    be(Crc32(b.data() + 12, 17) ^ 0xffffffffu);
    // The end chunk carries no data, so its checksum is the same in any PNG and can be written
    // out.
    b.insert(b.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::string Fixture(const std::string& authenticate)
{
    // The sign-in answer is put between the quotes as it is, so it must not hold quotes or
    // backslashes itself.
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

// Takes the place of the engine's texture loading. It keeps the size and the number of bytes and
// does not look at the bytes themselves.
ScriptingObjectPtr MakeTestTexture(int width, int height, const uint8_t*, size_t size)
{
    ScriptingObjectPtr o = ScriptingObjectNew(GcTestTexture::StaticClass());
    auto* t = static_cast<GcTestTexture*>(o);
    t->width = width;
    t->height = height;
    t->pngBytes = int32_t(size);
    return o;
}

// Gives texts such as "64x32+png" for a loaded picture, "76x76" for one made without data and
// "null" for none. The cast is not checked, so it may be given just objects that came from
// MakeTestTexture.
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
        // The engine and the platform layer each keep a main thread of their own, so the test's
        // thread has to be declared to both.
        SetMainThreadID(CurrentThreadID());
        plat::darwin::MarkMainThread();
        // The scripting runtime is started a single time, even if the suite is set up again in the
        // same process.
        static bool s_Started = false;
        if (!s_Started)
        {
            RegisterGameCenterModule();
            const char* argv[] = {""};
            ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
            s_Started = true;
        }
        // The back end makes its pictures through this hook, so each one that reaches the tests is
        // a GcTestTexture.
        SetGameCenterTextureHooks({&MakeTestTexture});
    }

    // Most tests want a sign-in that works; one that needs another answer calls Start again
    // itself.
    void SetUp() override { Start("ok"); }

    void TearDown() override
    {
        // GameKit's thread is let finish first, because its last answers may still put work on the
        // main queue. The back end is reset when neither can reach it any more.
        plat::gamekit::WaitUntilIdle();
        plat::darwin::DrainMainQueue();
        gamecenter::ResetForTests();
        // Puts back the frameworks that a sign-in case may have taken away.
        plat::frameworks::SetPresent({"GameKit", "GameController"});
        fake_shell::Reset();
    }

    // A fresh stand-in world and back end with the given sign-in answer.
    void Start(const std::string& authenticate, const std::string& frameworks = "")
    {
        // Start also runs in the middle of a test, so answers to the world before it have to end
        // before their folder and state go.
        plat::gamekit::WaitUntilIdle();
        gamecenter::ResetForTests();
        // The old folder goes with its owner here, and with it the submissions recorded so far.
        dir = std::make_unique<TempDir>();
        // The three pictures differ in size, so the size alone tells whose picture arrived.
        WritePngHeader(dir->path + "/me.png", 64, 32);
        WritePngHeader(dir->path + "/ann.png", 16, 16);
        WritePngHeader(dir->path + "/bo.png", 8, 4);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before anything reads it.
        std::ofstream(dir->path + "/gc.json") << Fixture(authenticate);
        plat::HostConfig config = plat::HostConfig::Headless();
        config.home = dir->path + "/home";
        config.gameCenter = dir->path + "/gc.json";
        plat::HostConfig::SetCurrent(config);
        plat::frameworks::SetPresent({"GameKit", "GameController"});
        // The text changes the list set just above: "-GameKit" takes GameKit away again.
        if (!frameworks.empty())
        {
            ASSERT_TRUE(plat::frameworks::ApplyList(frameworks));
        }
        plat::gamekit::ResetGameCenter();
        fake_shell::Reset();
        root = std::make_shared<plat::ui::ViewController>();
        // The shell gets a plain pointer while root stays the owner. It has to be set after the
        // shell's reset.
        fake_shell::Get().rootViewController = root.get();
        GameCenterPlatform::ResetState();
        // Events left from before must not count as answers of the new world.
        TakeEvents();
    }

    // Lets GameKit answer and the player loop deliver until `done`.
    bool Pump(const std::function<bool()>& done)
    {
        // The number of rounds is limited, so an answer that never comes makes the caller's check
        // fail instead of looping on.
        for (int i = 0; i < 200; ++i)
        {
            // Asked before anything is pumped, so a condition that already holds returns at once.
            if (done())
                return true;
            // The three steps follow the path of an answer: GameKit produces it, the main queue
            // carries it, and the callback queue hands it to the script. In this order one round
            // can bring an answer all the way.
            plat::gamekit::WaitUntilIdle();
            plat::darwin::DrainMainQueue();
            ProcessGameCenterCallbackQueue();
        }
        // The last round may have been the one that delivered.
        return done();
    }
    // Here n is the total in the list, including events that were not yet taken, and not the
    // number of new ones.
    bool PumpEvents(size_t n)
    {
        return Pump([n] { return EventCount() >= n; });
    }

    // Just starts the sign-in. Its result appears in the event list as "auth 1 null" on success,
    // or as "auth 0" and the reason.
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
                // A line without the field counts as having an empty one.
                if (at == std::string::npos)
                    return std::string();
                at += k.size();
                // For a quoted value the search starts at its closing quote, so a comma inside the
                // text does not end it. A number runs up to the next comma or brace. From
                // "id":"board","value":7} this takes "board" and 7.
                size_t end = line.find_first_of(",}", line[at] == '"' ? line.find('"', at + 1) : at);
                std::string v = line.substr(at, end - at);
                // Takes off the quotes at both ends.
                if (!v.empty() && v.front() == '"')
                    v = v.substr(1, v.size() - 2);
                return v;
            };
            lines.push_back(field("op") + " " + field("id") + " " + field("value"));
        }
        return lines;
    }

    // Owns the folder with the fixture file, the pictures and the home; the files are gone once it
    // is replaced.
    std::unique_ptr<TempDir> dir;
    // Keeps the controller alive that the shell merely points to, and on which GameKit shows its
    // views.
    std::shared_ptr<plat::ui::ViewController> root;
};

TEST(GameCenterModule, TheGridLayoutMessageIsDeclaredWithTheModule)
{
    const MessageDescriptor* found = nullptr;
    // Goes through the whole range of ids and skips those without a descriptor.
    for (int32_t id = 0; id < MessageDescriptor::GetMessageCount(); ++id)
        if (const MessageDescriptor* m = MessageDescriptor::GetMessage(id))
            if (std::string(m->name) == "OnGridDimensionsChanged")
                found = m;
    ASSERT_NE(found, nullptr);
    // The message carries no argument and needs no special dispatch option.
    EXPECT_EQ(found->options, 0);
    EXPECT_EQ(found->parameterType, nullptr);
}

TEST_F(GameCenterTest, SignIn)
{
    // One way for a sign-in to go. The expected user name also tells whether the player ends up
    // signed in: "Me" selects the checks of a signed-in player, and the empty name those before
    // sign-in.
    struct Case
    {
        const char* authenticate;
        const char* frameworks;
        // Set where the callback must have run before Authenticate returns, so the test takes the
        // event without pumping.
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
        // Replaces the world that SetUp made, so each case starts signed out.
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
                // As long as the view is open the script has not been answered.
                EXPECT_EQ(EventCount(), 0u);
                EXPECT_EQ(plat::gamekit::CloseViews(), 1);
            }
            ASSERT_TRUE(PumpEvents(1));
            EXPECT_EQ(TakeEvents(), std::vector<std::string>{c.outcome});
        }
        EXPECT_EQ(Utf8(GameCenterPlatform::Internal_UserName()), c.userName);
        // The player counts as authenticated exactly in the cases that end with a user name.
        EXPECT_EQ(GameCenterPlatform::Internal_Authenticated(), std::string(c.userName) == "Me");
        if (std::string(c.userName) == "Me")
        {
            Ref<SocialLocalUser> local = GameCenterPlatform::GetLocalUser();
            EXPECT_EQ(Utf8(local->get_id()), "G:1");
            EXPECT_EQ(Utf8(local->get_userName()), "Me");
            EXPECT_TRUE(local->get_underage());
            EXPECT_TRUE(local->get_authenticated());
            EXPECT_EQ(local.get(), GameCenterPlatform::GetLocalUser().get()) << "one local user";
            EXPECT_EQ(TextureText(GameCenterPlatform::Internal_UserImage()), "64x32+png");
            // Signed in already: answered at once, GameKit not asked.
            SignIn();
            // Nothing was pumped since the call, so the event shows that the callback ran inside
            // it.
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
    // As scripts do: the local player is read, then signed in, then asked for friends.
    Ref<SocialLocalUser> local = GameCenterPlatform::GetLocalUser();
    SignIn();
    ASSERT_TRUE(PumpEvents(1));
    // Removes the sign-in event, so that the next PumpEvents(1) waits for the friends and not for
    // this.
    TakeEvents();
    EXPECT_EQ(Utf8(local->get_id()), "G:1") << "filled by the sign-in result";

    GameCenterPlatform::Internal_LoadFriends(BoolEvent());
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"true"});
    Ref<zaltro::Array<Ref<SocialUserProfile>>> friends = GameCenterPlatform::Friends();
    ASSERT_NE(friends.get(), nullptr);
    ASSERT_EQ(friends->get_Length(), 2);
    EXPECT_EQ(GameCenterPlatform::GetLocalUser()->get_friends().get(), friends.get()) << "handed over, not copied";
    // Each text lists name, id, friend flag, state and picture. The 3 is the state that means
    // offline.
    const char* names[] = {"Ann G:2 1 3 16x16+png", "Bo G:3 1 3 8x4+png"};
    for (int i = 0; i < 2; ++i)
    {
        Ref<SocialUserProfile> p = (*friends)[i];
        EXPECT_EQ(Utf8(p->get_userName()) + " " + Utf8(p->get_id()) + " " + std::to_string(p->get_isFriend()) + " " +
                      std::to_string(int(p->get_state())) + " " + TextureText(p->image),
                  names[i]);
    }

    // Asks for a friend, for a player without a photo who is no friend, and for the local player.
    // The profiles must come back in the order of the ids.
    auto ids = zaltro::Array<Ref<System::String>>::New(3);
    (*ids)[0] = System::String::FromUtf8("G:2");
    (*ids)[1] = System::String::FromUtf8("G:4");
    (*ids)[2] = System::String::FromUtf8("G:1");
    // The callback reports just the count; the profiles themselves are read from the platform's
    // own list afterwards.
    GameCenterPlatform::Internal_LoadUsers(
        ids, zaltro::BindLambda<UsersCallback>(
                 [](Ref<zaltro::Array<Ref<SocialUserProfile>>> users)
                 { Record("users " + std::to_string(users.get() ? users->get_Length() : -1)); }));
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"users 3"});
    Ref<zaltro::Array<Ref<SocialUserProfile>>> users = GameCenterPlatform::Users();
    // Cy has no photo in the fixture and so gets the default picture of 76 x 76, without image
    // bytes.
    const char* expected[] = {"Ann 1 16x16+png", "Cy 0 76x76", "Me 0 64x32+png"};
    for (int i = 0; i < 3; ++i)
    {
        Ref<SocialUserProfile> p = (*users)[i];
        EXPECT_EQ(Utf8(p->get_userName()) + " " + std::to_string(p->get_isFriend()) + " " + TextureText(p->image),
                  expected[i]);
    }

    // No ids: the callback is queued at once and no list is cleared.
    GameCenterPlatform::ResetState();
    GameCenterPlatform::Internal_LoadUsers(
        zaltro::Array<Ref<System::String>>::New(0),
        zaltro::BindLambda<UsersCallback>([](Ref<zaltro::Array<Ref<SocialUserProfile>>> u)
                                          { Record(u.get() && u->get_Length() > 0 ? "users" : "no users"); }));
    // The answer waits in the queue and does not run inside the call; it comes when the queue is
    // processed on the next line.
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 1u);
    ProcessGameCenterCallbackQueue();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"no users"});
}

// Dates in the score and achievement log lines read as the platform writes
// them: the UTC calendar time.
TEST(GameCenterLog, DatesReadAsCalendarTimeInUTC)
{
    // The last case lies 100 seconds after the one before it: 02:40:00 plus 1 minute 40 is
    // 02:41:40.
    const std::pair<double, const char*> cases[] = {
        {0, "1970-01-01 00:00:00 +0000"},
        {1500000000, "2017-07-14 02:40:00 +0000"},
        {1500000100.9, "2017-07-14 02:41:40 +0000"}, // fractions of a second drop
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(gamecenter::DateDescription(seconds), text) << seconds;
}

TEST_F(GameCenterTest, ProgressReportsThroughTheCache)
{
    // One call to the back end. A reset uses neither the id nor the percentage.
    struct Op
    {
        const char* what; // "report" or "reset"
        const char* id;
        double percent;
    };
    // A row runs its operations in order in a new world and then checks the answers, the cached
    // progress and what GameKit was sent. A report goes through just when it raises the cached
    // value: 60 over 50 is sent, while a second 50 is answered with false and sends nothing. As a
    // reset leaves the cache at 60, a later report of 10 fails as well.
    struct Case
    {
        const char* name;
        // Tells whether the achievements are loaded before the operations, so that the cache is
        // already filled by then.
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
        // A new world for each row also empties the submissions file, whose whole content is
        // compared at the end.
        Start("ok");
        SignIn();
        ASSERT_TRUE(PumpEvents(1));
        TakeEvents();
        if (c.loadFirst)
        {
            GameCenterPlatform::Internal_LoadAchievements(zaltro::BindLambda<AchievementsCallback>(
                [](Ref<zaltro::Array<GcAchievementData>> a)
                {
                    // The fixture holds one achievement, so the first entry exists.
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
            // Events of earlier operations stay in the list until the end, so the wait is for one
            // more than there were.
            const size_t before = EventCount();
            if (std::string(op.what) == "reset")
                GameCenterPlatform::ResetAllAchievements(
                    zaltro::BindLambda<BoolCallback>([](bool ok) { Record(ok ? "reset 1" : "reset 0"); }));
            else
                GameCenterPlatform::Internal_ReportProgress(System::String::FromUtf8(op.id), op.percent, BoolEvent());
            // Waits for this answer before the next operation starts; the outcomes then stand in
            // the order of the operations, and each one sees the cache as the last left it.
            ASSERT_TRUE(PumpEvents(before + 1));
        }
        EXPECT_EQ(TakeEvents(), c.outcomes);
        // No progress is negative, so a -1 left here would show that nothing was written.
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
        zaltro::BindLambda<DescriptionsCallback>([](Ref<zaltro::Array<Ref<SocialAchievementDescription>>> d)
                                                 { Record("descriptions " + std::to_string(d->get_Length())); }));
    // Waits for one event although two descriptions come: the script gets them together in one
    // array.
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"descriptions 2"});
    Ref<zaltro::Array<Ref<SocialAchievementDescription>>> d = GameCenterPlatform::Descriptions();
    Ref<SocialAchievementDescription> a = (*d)[0];
    Ref<SocialAchievementDescription> b = (*d)[1];
    // The fields are joined with bars, so an empty or swapped one shows up in the comparison.
    EXPECT_EQ(Utf8(a->get_id()) + "|" + Utf8(a->get_title()) + "|" + Utf8(a->get_achievedDescription()) + "|" +
                  Utf8(a->get_unachievedDescription()) + "|" + std::to_string(a->get_hidden()) + "|" +
                  std::to_string(a->get_points()) + "|" + TextureText(a->image),
              "first|First|done|todo|0|10|16x16+png");
    // An image that fails to load still counts; the entry keeps no image.
    EXPECT_EQ(Utf8(b->get_id()) + "|" + std::to_string(b->get_hidden()) + "|" + std::to_string(b->get_points()) + "|" +
                  TextureText(b->image),
              "second|1|20|null");
}

TEST_F(GameCenterTest, ScoresAndLeaderboards)
{
    SignIn();
    ASSERT_TRUE(PumpEvents(1));
    TakeEvents();

    // Equals 4294967301, Bo's score in the fixture. The test reports one more, which puts the
    // local player first and shows that a value beyond 32 bits arrives whole.
    const int64_t big = (int64_t(1) << 32) + 5;
    GameCenterPlatform::Internal_ReportScore(big + 1, System::String::FromUtf8("board"), BoolEvent());
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"true"});
    EXPECT_EQ(Submissions(), std::vector<std::string>{"reportScore board 4294967302"});

    // The platform form asks for the single best score of all time.
    auto scoresEvent = [](Ref<zaltro::Array<Ref<SocialScore>>> s)
    {
        // An empty array leaves the word "scores" alone.
        std::string text = "scores";
        for (int i = 0; i < s->get_Length(); ++i)
        {
            Ref<SocialScore> d = (*s)[i];
            text += " " + Utf8(d->get_leaderboardID()) + ":" + Utf8(d->userID) + ":" + std::to_string(d->get_value()) +
                    ":" + std::to_string(d->rank);
        }
        Record(text);
    };
    GameCenterPlatform::Internal_LoadScores(System::String::FromUtf8("board"),
                                            zaltro::BindLambda<ScoresCallback>(scoresEvent));
    ASSERT_TRUE(PumpEvents(1));
    // Of the three scores on the board just the highest comes, which is the one reported above.
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"scores board:G:1:4294967302:1 [GameKit]"});
    // An unknown leaderboard is answered with an empty array, not with null, whose length the
    // callback could not read.
    GameCenterPlatform::Internal_LoadScores(System::String::FromUtf8("nowhere"),
                                            zaltro::BindLambda<ScoresCallback>(scoresEvent));
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"scores [GameKit]"});

    // A leaderboard's request fills it with its scores, local score, range
    // and title, then calls back; it reports loading until the back end answers.
    Ref<SocialLeaderboard> board = GameCenterPlatform::CreateLeaderboard();
    board->set_id(System::String::FromUtf8("board"));
    OrvexEngine::SocialPlatforms::ScoreRange range{};
    // Starts at rank 2 and asks for up to 5 scores.
    range.ctor(2, 5);
    board->set_range(range);
    EXPECT_FALSE(GameCenterPlatform::IsLeaderboardLoading(Ref<ILeaderboard>(board.get()))) << "never loaded";
    // GameKit's thread is held until the loading state has been seen.
    static std::atomic<bool> s_Release;
    // Has to be false before the job is handed over, or the job would end at once.
    s_Release = false;
    plat::gamekit::detail::Dispatch(
        []
        {
            while (!s_Release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    GameCenterPlatform::LoadScores(Ref<ILeaderboard>(board.get()), BoolEvent());
    EXPECT_TRUE(GameCenterPlatform::IsLeaderboardLoading(Ref<ILeaderboard>(board.get())));
    // Must come before the pump, which waits for GameKit to be idle and would not return while the
    // job holds the thread.
    s_Release = true;
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"true"});
    EXPECT_FALSE(GameCenterPlatform::IsLeaderboardLoading(Ref<ILeaderboard>(board.get())));
    ASSERT_NE(board->scores.get(), nullptr);
    // The board has three scores, 4294967302, 4294967301 and 100. Leaving out rank 1 makes two,
    // fewer than the 5 asked for.
    ASSERT_EQ(board->scores->get_Length(), 2);
    Ref<SocialScore> first = (*board->scores)[0];
    EXPECT_EQ(Utf8(first->userID), "G:3");
    EXPECT_EQ(first->get_value(), (int64_t(1) << 32) + 5);
    // Ranks count over the whole board, so the first score of this range has rank 2.
    EXPECT_EQ(first->rank, 2);
    EXPECT_EQ(Utf8(board->title), "Best");
    // Counts all scores of the board, not the two that were returned.
    EXPECT_EQ(board->maxRange, 3u);
    // The local player's score is filled in even though its rank 1 lies outside the range.
    EXPECT_EQ(Utf8(board->localPlayerScore->userID), "G:1");
    // The request object stays in the platform's list after it was answered, which is where the
    // test gets hold of it.
    auto& requests = *GameCenterPlatform::S().s_LeaderboardRequests;
    ASSERT_EQ(requests.get_Count(), 1);
    Ref<GcLeaderboard> request = requests[0];
    EXPECT_TRUE(request->Contains(board));
    // The handle of the back-end request stays set until Dispose, and 0 then marks it as released.
    EXPECT_NE(request->m_NativeLeaderboard, 0);
    request->Dispose();
    EXPECT_EQ(request->m_NativeLeaderboard, 0);
    // A second Dispose meets the 0 and must leave things as they are; without a back-end request
    // there is also nothing loading.
    request->Dispose();
    EXPECT_FALSE(request->Loading());
}

// A leaderboard request left to the collector lets go of its back-end
// request as Dispose does; a second finalisation finds nothing to release.
TEST_F(GameCenterTest, AFinalisedLeaderboardRequestLetsGoOfItsBackEndRequest)
{
    Ref<GcLeaderboard> request = zaltro::New<GcLeaderboard>(Ref<SocialLeaderboard>());
    // A number that no request in this test was given; what matters is that finalising sets it
    // back to 0.
    request->m_NativeLeaderboard = intptr_t(77);
    request->Finalize();
    EXPECT_EQ(request->m_NativeLeaderboard, 0);
    request->Finalize();
    EXPECT_EQ(request->m_NativeLeaderboard, 0);
}

TEST_F(GameCenterTest, WithoutSignInOperationsAnswerAtOnceAndEmpty)
{
    Ref<SocialLocalUser> local = GameCenterPlatform::GetLocalUser();
    EXPECT_EQ(local.get(), GameCenterPlatform::GetLocalUser().get());
    EXPECT_EQ(Utf8(local->get_id()), "0") << "the default user id";
    EXPECT_FALSE(local->get_authenticated());
    // One call of the scripts' interface with the single event expected from it.
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* answer;
    };
    // Calls that answer with a list give an empty array, whose length the callbacks read without a
    // null check. The others answer with false.
    const Case cases[] = {
        {"LoadUsers",
         []
         {
             auto ids = zaltro::Array<Ref<System::String>>::New(1);
             (*ids)[0] = System::String::FromUtf8("G:2");
             GameCenterPlatform::LoadUsers(
                 ids, zaltro::BindLambda<ProfilesCallback>([](Ref<zaltro::Array<Ref<SocialUserProfile>>> u)
                                                           { Record("profiles " + std::to_string(u->get_Length())); }));
         },
         "profiles 0"},
        {"LoadAchievements",
         []
         {
             GameCenterPlatform::LoadAchievements(zaltro::BindLambda<SocialAchievementsCallback>(
                 [](Ref<zaltro::Array<Ref<SocialAchievement>>> a)
                 { Record("achievements " + std::to_string(a->get_Length())); }));
         },
         "achievements 0"},
        {"LoadAchievementDescriptions",
         []
         {
             GameCenterPlatform::LoadAchievementDescriptions(zaltro::BindLambda<DescriptionsCallback>(
                 [](Ref<zaltro::Array<Ref<SocialAchievementDescription>>> d)
                 { Record("descriptions " + std::to_string(d->get_Length())); }));
         },
         "descriptions 0"},
        {"LoadScores",
         []
         {
             GameCenterPlatform::LoadScores(
                 System::String::FromUtf8("board"),
                 zaltro::BindLambda<ScoresCallback>([](Ref<zaltro::Array<Ref<SocialScore>>> sc)
                                                    { Record("scores " + std::to_string(sc->get_Length())); }));
         },
         "scores 0"},
        {"ReportScore", [] { GameCenterPlatform::ReportScore(10, System::String::FromUtf8("board"), BoolEvent()); },
         "false"},
        {"ReportProgress",
         [] { GameCenterPlatform::ReportProgress(System::String::FromUtf8("first"), 5, BoolEvent()); }, "false"},
        {"LoadFriends", [] { GameCenterPlatform::LoadFriends(Ref<ILocalUser>(), BoolEvent()); }, "false"},
        {"LoadScores of a leaderboard",
         [] {
             GameCenterPlatform::LoadScores(Ref<ILeaderboard>(GameCenterPlatform::CreateLeaderboard().get()),
                                            BoolEvent());
         },
         "false"},
    };
    for (const Case& c : cases)
    {
        c.call();
        // Events are taken right after the call, with nothing pumped in between, so an answer that
        // was only queued would be missing.
        EXPECT_EQ(TakeEvents(), std::vector<std::string>{c.answer}) << c.name << ": answered at once";
    }
    // The leaderboard call among the cases must not leave a request behind.
    EXPECT_EQ(GameCenterPlatform::S().s_LeaderboardRequests->get_Count(), 0) << "nothing was requested";
    EXPECT_TRUE(Submissions().empty());
}

TEST_F(GameCenterTest, RecordsBecomeSocialObjects)
{
    auto text = [](const char* s) { return System::String::FromUtf8(s); };
    // One picture serves all the records. The conversions have to pass on this very object, so the
    // checks compare pointers.
    Ref<OrvexEngine::Object> picture(reinterpret_cast<OrvexEngine::Object*>(MakeTestTexture(4, 4, nullptr, 0)));
    // Profiles: friend only for exactly 1; always offline (state 3).
    for (int32_t isFriend : {0, 1, 2})
    {
        // Starts with all fields zero or null, so a conversion sees just what is set below.
        GcUserProfileData record{};
        record.userName = text("Ann");
        record.userID = text("G:2");
        record.isFriend = isFriend;
        record.image = picture;
        Ref<SocialUserProfile> p = GameCenterPlatform::ToProfile(record);
        // For the flag values 0, 1 and 2 the expected digits are 0, 1 and 0.
        EXPECT_EQ(Utf8(p->get_userName()) + " " + Utf8(p->get_id()) + " " + std::to_string(p->get_isFriend()) + " " +
                      std::to_string(int(p->get_state())),
                  std::string("Ann G:2 ") + (isFriend == 1 ? "1" : "0") + " 3");
        EXPECT_EQ(p->image.get(), picture.get());
    }
    GcAchievementDescriptionData description{};
    description.m_Identifier = text("first");
    description.m_Title = text("First");
    description.m_Image = picture;
    description.m_AchievedDescription = text("done");
    description.m_UnachievedDescription = text("todo");
    // Unlike the friend flag, this one counts as set for a value other than 1 too: 7 comes out as
    // hidden.
    description.m_Hidden = 7;
    description.m_Points = 25;
    Ref<SocialAchievementDescription> d = GameCenterPlatform::ToDescription(description);
    EXPECT_EQ(Utf8(d->get_id()) + "|" + Utf8(d->get_title()) + "|" + Utf8(d->get_achievedDescription()) + "|" +
                  Utf8(d->get_unachievedDescription()) + "|" + std::to_string(d->get_hidden()) + "|" +
                  std::to_string(d->get_points()),
              "first|First|done|todo|1|25");

    // Dates: 1970-01-01 00:00:00 without a time-zone kind, plus the seconds.
    struct DateCase
    {
        int32_t seconds;
        int32_t year, month, day, hour, minute, second;
    };
    for (const DateCase& c : {DateCase{0, 1970, 1, 1, 0, 0, 0}, DateCase{1500000000, 2017, 7, 14, 2, 40, 0}})
    {
        GcAchievementData achievement{};
        achievement.m_Identifier = text("first");
        achievement.m_PercentCompleted = 12.5;
        // The two dates are also used to try both completion flags: 0 gives false, and 3 gives
        // true.
        achievement.m_Completed = c.seconds == 0 ? 0 : 3;
        achievement.m_Hidden = 1;
        achievement.m_LastReportedDate = c.seconds;
        Ref<SocialAchievement> a = GameCenterPlatform::ToAchievement(achievement);
        EXPECT_EQ(Utf8(a->get_id()), "first");
        EXPECT_EQ(a->get_percentCompleted(), 12.5);
        EXPECT_EQ(a->get_completed(), c.seconds != 0);
        EXPECT_TRUE(a->get_hidden());
        const System::DateTime when = a->get_lastReportedDate();
        EXPECT_EQ(int(when.get_Kind()), int(System::DateTimeKind::Unspecified));
        EXPECT_EQ(std::vector<int32_t>({when.get_Year(), when.get_Month(), when.get_Day(), when.get_Hour(),
                                        when.get_Minute(), when.get_Second()}),
                  std::vector<int32_t>({c.year, c.month, c.day, c.hour, c.minute, c.second}));

        GcScoreData score{};
        score.m_Category = text("board");
        // The value comes in two halves of 32 bits: 1 in the high half and 5 in the low one make
        // 4294967296 + 5 = 4294967301.
        score.m_ValueLow = 5;
        score.m_ValueHigh = 1;
        score.m_Date = c.seconds;
        score.m_FormattedValue = text("4,294,967,301");
        score.m_PlayerID = text("G:3");
        score.m_Rank = 2;
        Ref<SocialScore> sc = GameCenterPlatform::ToScore(score);
        EXPECT_EQ(Utf8(sc->get_leaderboardID()) + " " + std::to_string(sc->get_value()) + " " + Utf8(sc->userID) + " " +
                      Utf8(sc->formattedValue) + " " + std::to_string(sc->rank),
                  "board 4294967301 G:3 4,294,967,301 2");
        EXPECT_EQ(sc->date.get_Year(), c.year);
    }
}

TEST_F(GameCenterTest, SocialObjectsStartWithTheirDefaults)
{
    // Made directly and not by the platform, so the values are those of the constructor, untouched
    // by a sign-in.
    Ref<SocialLocalUser> local = zaltro::New<SocialLocalUser>();
    EXPECT_EQ(Utf8(local->get_id()), "0");
    EXPECT_EQ(Utf8(local->get_userName()), "Uninitialized");
    EXPECT_EQ(int(local->get_state()), 3);
    EXPECT_FALSE(local->get_authenticated());
    EXPECT_FALSE(local->get_underage());
    EXPECT_EQ(local->get_friends()->get_Length(), 0);
    EXPECT_NE(local->image.get(), nullptr) << "a fresh profile has an image of its own";

    Ref<SocialScore> score = zaltro::New<SocialScore>(System::String::FromUtf8("board"), int64_t(42));
    // A rank of -1 marks a score that has not been placed on a board.
    EXPECT_EQ(score->rank, -1);
    EXPECT_EQ(Utf8(score->userID), "0");
    EXPECT_EQ(score->get_value(), 42);

    Ref<SocialLeaderboard> board = GameCenterPlatform::CreateLeaderboard();
    // A board that nobody configured asks for the ten best scores, from rank 1.
    EXPECT_EQ(board->get_range().from, 1);
    EXPECT_EQ(board->get_range().count, 10);
    EXPECT_EQ(int(board->get_timeScope()), 2);
    EXPECT_EQ(int(board->get_playerScope()), 0);
    EXPECT_EQ(board->scores->get_Length(), 0);
    EXPECT_EQ(board->GetPlayerIds()->get_Length(), 0);
    EXPECT_FALSE(board->loading);
    // The local score exists before anything is loaded, so a script can read it without a null
    // check.
    EXPECT_EQ(board->localPlayerScore->rank, -1);

    Ref<SocialAchievement> achievement = GameCenterPlatform::CreateAchievement();
    EXPECT_EQ(achievement->get_percentCompleted(), 0.0);
    EXPECT_FALSE(achievement->get_completed());
    EXPECT_EQ(achievement->get_lastReportedDate().get_Ticks(), 0) << "the runtime's minimum date";

    // The text forms list their fields in a fixed order.
    Ref<SocialUserProfile> profile = zaltro::New<SocialUserProfile>(
        System::String::FromUtf8("Ann"), System::String::FromUtf8("G:2"), true,
        OrvexEngine::SocialPlatforms::UserPresenceState::Offline, Ref<OrvexEngine::Object>());
    Ref<SocialAchievementDescription> description = zaltro::New<SocialAchievementDescription>(
        System::String::FromUtf8("first"), System::String::FromUtf8("First"), Ref<OrvexEngine::Object>(),
        System::String::FromUtf8("done"), System::String::FromUtf8("todo"), false, 10);
    // Each object's text with the beginning it must have. The achievement and the score end in a
    // date, which is left out of the expected text.
    const std::pair<Ref<System::String>, const char*> forms[] = {
        {profile->ToString(), "G:2 - Ann - True - 3"},
        {description->ToString(), "first - First - done - todo - 10 - False"},
        {zaltro::New<SocialAchievement>(System::String::FromUtf8("first"), 50.0)->ToString(),
         "first - 50 - False - False - "},
        {score->ToString(), "Rank: '-1' Value: '42' Category: 'board' PlayerID: '0' Date: '"},
        {board->ToString(), "ID: 'unknown' Title: 'unknown' Loading: 'False' Range: [1,10] MaxRange: '0' Scores: '0' "
                            "UserScope: '0' TimeScope: '2' UserFilter: '0'"},
    };
    // Searching backwards from position 0 can match just at the very start, so a result of 0 means
    // that the text begins with the prefix.
    for (const auto& [got, prefix] : forms)
        EXPECT_EQ(Utf8(got).rfind(prefix, 0), 0u) << Utf8(got);
}

TEST_F(GameCenterTest, ListsKeepTheirArrayWhileTheCountStays)
{
    GameCenterPlatform::GetLocalUser();
    GameCenterPlatform::ClearFriends(3);
    // Holding on to this array lets the test see later whether the platform kept it or made
    // another. While it is held, a new array cannot take its address.
    Ref<zaltro::Array<Ref<SocialUserProfile>>> three = GameCenterPlatform::Friends();
    ASSERT_EQ(three->get_Length(), 3);
    GcUserProfileData record{};
    record.userName = System::String::FromUtf8("Ann");
    record.userID = System::String::FromUtf8("G:2");
    record.isFriend = 1;
    for (int32_t i = 0; i < 3; ++i)
        GameCenterPlatform::SetFriends(record, i);
    GameCenterPlatform::SetFriends(record, 3); // outside: logged, nothing stored
    Ref<OrvexEngine::Object> picture(reinterpret_cast<OrvexEngine::Object*>(MakeTestTexture(2, 2, nullptr, 0)));
    GameCenterPlatform::SetFriendImage(picture, 5); // outside: logged, nothing changed
    // The records carried no picture, so an entry that has one now would have been reached by the
    // call with index 5.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ((*three)[i]->image.get(), nullptr) << i;
    GameCenterPlatform::SetFriendImage(picture, 1);
    EXPECT_EQ((*three)[1]->image.get(), picture.get());

    GameCenterPlatform::ClearFriends(3);
    EXPECT_EQ(GameCenterPlatform::Friends().get(), three.get()) << "the same count keeps the array";
    GameCenterPlatform::ClearFriends(2);
    // A different count needs an array of another length; the old one stays as it was for whoever
    // still holds it.
    EXPECT_NE(GameCenterPlatform::Friends().get(), three.get());
    EXPECT_EQ(GameCenterPlatform::Friends()->get_Length(), 2);

    // An empty achievement list still reaches the callback, as an empty array;
    // a callback for the raw records gets them as they came.
    auto none = zaltro::Array<GcAchievementData>::New(0);
    // The wrapper takes the callback as a plain object and goes by its type: this one wants social
    // objects and gets converted ones, while the next asks for the raw records and gets those.
    GameCenterPlatform::AchievementCallbackWrapper(
        Ref<System::Object>(
            zaltro::BindLambda<SocialAchievementsCallback>([](Ref<zaltro::Array<Ref<SocialAchievement>>> a)
                                                           { Record("social " + std::to_string(a->get_Length())); })
                .get()),
        none);
    auto one = zaltro::Array<GcAchievementData>::New(1);
    (*one)[0].m_Identifier = System::String::FromUtf8("first");
    GameCenterPlatform::AchievementCallbackWrapper(
        Ref<System::Object>(zaltro::BindLambda<AchievementsCallback>([](Ref<zaltro::Array<GcAchievementData>> a)
                                                                     { Record("raw " + Utf8((*a)[0].m_Identifier)); })
                                .get()),
        one);
    // Neither event carries the GameKit mark, and nothing was pumped: both callbacks ran inside
    // the calls on this thread.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"social 0", "raw first"}));
}

TEST_F(GameCenterTest, ViewsTakeFocusUntilClosed)
{
    // One way to open a view and what the view must have been told.
    struct Case
    {
        std::function<void()> show;
        // Is 1 for the achievements and 0 for both leaderboard forms.
        int viewState;
        const char* leaderboard;
        // Calls that do not name a time scope leave it at 2.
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
        // Gives null both when nothing is shown and when another kind of controller is, so the
        // check below covers the two.
        auto shown =
            std::dynamic_pointer_cast<plat::gamekit::GameCenterViewController>(root->presentedViewController());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->viewState(), c.viewState);
        EXPECT_EQ(shown->leaderboardIdentifier(), c.leaderboard);
        EXPECT_EQ(shown->leaderboardTimeScope(), c.timeScope);
        // Exactly one view is open, and closing it takes it off the root controller, so the next
        // case starts with none shown.
        EXPECT_EQ(plat::gamekit::CloseViews(), 1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}
} // namespace
