/*
 * Drives the Game Center classes against a JSON fixture, a virtual clock and a temporary home
 * folder. Sign-in answers go through the main queue and need DrainMainQueue(), while loads and
 * submissions finish in the background and need WaitUntilIdle() before their results are read.
 * Handlers capture locals by reference, so the tests wait before those go out of scope.
 * Submissions are written to a log and kept in a state file under the home folder, and calling
 * configure() again on the same home plays the part of a new run. The last tests present, close
 * and tap the Game Center view.
 */
#include "platform/core/HostConfig.h"
#include "platform/core/HostTick.h"
#include "platform/core/Log.h"
#include "platform/darwin/Clock.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/gamekit/Achievement.h"
#include "platform/gamekit/AchievementDescription.h"
#include "platform/gamekit/Backend.h"
#include "platform/gamekit/GameCenterViewController.h"
#include "platform/gamekit/Leaderboard.h"
#include "platform/gamekit/Player.h"
#include "platform/gamekit/Score.h"
#include "platform/host/FrameCapture.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Window.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

using namespace plat;
using namespace plat::gamekit;

namespace
{
// Dates are seconds set against the clock's 1500000000: G:2's 300 is 10000 seconds old, G:3's 100
// is 1000 and G:1's 200 is 500, so these three count as today, while G:3's 500 is from long
// before. G:2 alone is a friend, and missing.png is never written, which makes that photo fail.
const char* kFixture = R"({
  "authenticate": "ok",
  "player": {"alias": "Ann", "playerID": "G:1", "underage": true, "photo": "ann.png"},
  "friends": ["G:2"],
  "players": [{"alias": "Bo", "playerID": "G:2", "photo": "missing.png"},
              {"alias": "Cy", "playerID": "G:3"}],
  "achievementDescriptions": [
    {"identifier": "first", "title": "First", "hidden": false, "maximumPoints": 10, "image": "ann.png"},
    {"identifier": "second", "title": "Second", "hidden": true, "maximumPoints": 20}],
  "achievements": [{"identifier": "first", "percentComplete": 50, "lastReportedDate": 1400000000}],
  "leaderboards": [{"identifier": "high", "title": "High scores", "scores": [
    {"playerID": "G:2", "value": 300, "date": 1499990000},
    {"playerID": "G:3", "value": 500, "date": 1000},
    {"playerID": "G:3", "value": 100, "date": 1499999000},
    {"playerID": "G:1", "value": 200, "date": 1499999500}]}]
})";

std::string ThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

class GameKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The thread running the test takes the role of the main thread; the handler checks depend
        // on it.
        darwin::MarkMainThread();
        clock = std::make_shared<darwin::VirtualClock>(60); // wall time 1500000000
        darwin::SetClock(clock);
        // 4 bytes for each of 3 x 2 pixels, 24 in all, giving opaque white.
        std::vector<uint8_t> rgba(4 * 3 * 2, 255);
        ASSERT_TRUE(host::WritePng(dir.path + "/ann.png", 3, 2, rgba, false));
        dir.write("gc.json", kFixture);
        // Comes after the files are written, since the fixture must exist by the time it is
        // loaded.
        configure(dir.path + "/gc.json");
        ResetHostTicks();
    }
    void TearDown() override
    {
        // Game Center is reset first, so whatever it has put on the main queue is thrown away by
        // the reset that follows.
        ResetGameCenter();
        darwin::ResetMainQueue();
        darwin::SetClock(nullptr);
        HostConfig::SetCurrent(HostConfig::Headless());
    }
    // Leaves the files under home alone, so state saved before the call is found after it. An
    // empty fixture path means Game Center is unavailable.
    void configure(const std::string& fixture)
    {
        ResetGameCenter();
        HostConfig cfg = HostConfig::Headless();
        cfg.home = dir.path + "/home";
        cfg.gameCenter = fixture;
        HostConfig::SetCurrent(cfg);
    }
    // Signs in and runs the main-thread handler.
    void signIn()
    {
        // The answer arrives on the main queue, so the player is not signed in until the drain.
        // The ASSERT below leaves this helper only; the calling test goes on.
        LocalPlayer::localPlayer()->setAuthenticateHandler([](auto, ErrorPtr) {});
        darwin::DrainMainQueue();
        ASSERT_TRUE(LocalPlayer::localPlayer()->isAuthenticated());
    }
    TempDir dir;
    std::shared_ptr<darwin::VirtualClock> clock;
};
} // namespace

TEST_F(GameKit, SignInFollowsTheFixtureOnTheMainThread)
{
    struct Case
    {
        std::string authenticate; // empty: no fixture at all
        // The handler is first given a view to show, and the sign-in completes when that view
        // closes.
        bool viewFirst;
        bool authenticated;
        std::string error;
    };
    // Text after "fail:" becomes the error message. A cancel gives neither an error nor a
    // signed-in player, so the absence of an error does not prove a sign-in.
    const Case cases[] = {
        {"ok", false, true, ""},
        {"fail:The player said no", false, false, "The player said no"},
        {"cancel", false, false, ""},
        {"view-then-ok", true, true, ""},
        {"", false, false, "Game Center is not available."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.authenticate);
        std::string fixture;
        if (!c.authenticate.empty())
        {
            dir.write("auth.json", R"({"authenticate": ")" + c.authenticate +
                                       R"(", "player": {"alias": "Ann", "playerID": "G:1"}})");
            fixture = dir.path + "/auth.json";
        }
        configure(fixture);
        auto player = LocalPlayer::localPlayer();
        std::vector<std::pair<bool, std::string>> calls; // (view given, error text)
        bool onMain = true;
        player->setAuthenticateHandler(
            [&](std::shared_ptr<ui::ViewController> vc, ErrorPtr e)
            {
                onMain = onMain && darwin::IsMainThread();
                calls.emplace_back(vc != nullptr, e ? e->localizedDescription : "");
            });
        EXPECT_TRUE(calls.empty()) << "answers later, on the main thread";
        darwin::DrainMainQueue();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, c.viewFirst);
        if (c.viewFirst)
        {
            EXPECT_FALSE(player->isAuthenticated());
            // Closing the view ends the sign-in at once: the second handler call is there without
            // another drain.
            EXPECT_EQ(CloseViews(), 1);
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_FALSE(calls[1].first);
        }
        EXPECT_TRUE(onMain);
        EXPECT_EQ(calls.back().second, c.error);
        EXPECT_EQ(player->isAuthenticated(), c.authenticated);
        EXPECT_EQ(player->alias(), c.authenticated ? "Ann" : "");
    }
}

TEST_F(GameKit, MalformedFixturesAreRefusedWithAMessageAndGameCenterIsUnavailable)
{
    // Each text is paired with a part of the message it must produce. "[1]" is valid JSON but has
    // the wrong root, and 1.5 is refused because scores are whole numbers.
    const std::pair<const char*, const char*> cases[] = {
        {"{", "not JSON"},
        {"[1]", "must be a JSON object"},
        {R"({"authenticate": "maybe"})", "authenticate must be"},
        {R"({"player": {"alias": 7}})", "player.alias must be a string"},
        {R"({"friends": [1]})", "friends entries must be strings"},
        {R"({"leaderboards": [{"identifier": "x", "scores": [{"value": 1.5}]}]})", "scores[].value must be an integer"},
        {R"({"achievements": {"a": 1}})", "achievements must be an array"},
    };
    for (const auto& [text, why] : cases)
    {
        SCOPED_TRACE(text);
        dir.write("bad.json", text);
        std::string error;
        EXPECT_FALSE(LoadFixture(dir.path + "/bad.json", &error));
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
    std::vector<std::string> lines;
    // The sink covers both configure() and Available(), so the one line is caught whichever of
    // them loads the fixture. bad.json still holds the last case of the loop.
    LogSink old = SetLogSink([&](const std::string& l) { lines.push_back(l); });
    configure(dir.path + "/bad.json");
    EXPECT_FALSE(detail::Available());
    SetLogSink(old);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Game Center is unavailable"), std::string::npos) << lines[0];
}

TEST_F(GameKit, SubmissionsAreRecordedAndReadBackByTheNextRun)
{
    signIn();
    BeginHostTick(7);
    std::vector<std::string> errors;
    std::string handlerThread;
    auto a = std::make_shared<Achievement>("first");
    a->setPercentComplete(80);
    auto lower = std::make_shared<Achievement>("second");
    lower->setPercentComplete(30);
    Achievement::reportAchievements({a, lower},
                                    [&](ErrorPtr e)
                                    {
                                        handlerThread = ThreadName();
                                        errors.push_back(e ? e->localizedDescription : "");
                                    });
    auto score = Score::WithLeaderboardIdentifier("high");
    // 2 to the 33rd, 8589934592, does not fit in 32 bits, so a narrowed value would show. The cast
    // comes before the shift because shifting a 32-bit int that far is undefined.
    score->setValue(int64_t(1) << 33);
    Score::reportScores({score}, [&](ErrorPtr e) { errors.push_back(e ? e->localizedDescription : ""); });
    // errors and handlerThread are written on the worker thread, so they may be read only after
    // this returns.
    WaitUntilIdle();
    EXPECT_EQ(handlerThread, "GameKit");
    // One answer for each call, not for each achievement.
    EXPECT_EQ(errors, (std::vector<std::string>{"", ""}));
    // Two achievements in one call still give two lines. Progress is written with a decimal point,
    // scores as integers.
    EXPECT_EQ(dir.read("home/GameCenter/submissions.jsonl"),
              "{\"tick\":7,\"op\":\"reportAchievement\",\"id\":\"first\",\"value\":80.0}\n"
              "{\"tick\":7,\"op\":\"reportAchievement\",\"id\":\"second\",\"value\":30.0}\n"
              "{\"tick\":7,\"op\":\"reportScore\",\"id\":\"high\",\"value\":8589934592}\n");

    // A new run over the same home: the state file wins over the fixture.
    configure(dir.path + "/gc.json");
    signIn();
    std::map<std::string, double> loaded;
    Achievement::loadAchievementsWithCompletionHandler(
        [&](auto list, ErrorPtr e)
        {
            ASSERT_FALSE(e);
            for (auto& x : list)
                loaded[x->identifier()] = x->percentComplete();
        });
    std::shared_ptr<Score> mine;
    auto board = Leaderboard::Create();
    board->setIdentifier("high");
    board->loadScoresWithCompletionHandler([&](auto, ErrorPtr) { mine = board->localPlayerScore(); });
    WaitUntilIdle();
    // 80 replaces the fixture's 50 for first, and second had no progress there at all.
    EXPECT_EQ(loaded, (std::map<std::string, double>{{"first", 80}, {"second", 30}}));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->value(), int64_t(1) << 33);
    EXPECT_EQ(mine->rank(), 1);

    // Lower progress never lowers what the service keeps; a reset clears it.
    a->setPercentComplete(10);
    Achievement::reportAchievements({a}, nullptr);
    // The load below finds nothing only if the reset is handled before it, in the order the
    // requests were made.
    Achievement::resetAchievementsWithCompletionHandler(nullptr);
    // The handler only adds entries, so values left from the first load would hide an empty
    // answer.
    loaded.clear();
    Achievement::loadAchievementsWithCompletionHandler(
        [&](auto list, ErrorPtr)
        {
            for (auto& x : list)
                loaded[x->identifier()] = x->percentComplete();
        });
    WaitUntilIdle();
    EXPECT_TRUE(loaded.empty());
}

// With the disk full the submission still answers, the failed save of the
// state is logged with its reason, and the next submission saves it.
TEST_F(GameKit, AFailedStateSaveIsLoggedAndTheNextSaveTriesAgain)
{
    signIn();
    ASSERT_TRUE(ns::FileManager::CreateDirectories(dir.path + "/home/GameCenter"));
    const std::string state = dir.path + "/home/GameCenter/state.json";
    // State is written to .tmp first; the link sends that write to /dev/full, where it fails for
    // lack of space.
    ASSERT_EQ(symlink("/dev/full", (state + ".tmp").c_str()), 0);
    std::vector<std::string> log;
    LogSink previous = SetLogSink([&](const std::string& line) { log.push_back(line); });
    auto a = std::make_shared<Achievement>("first");
    // Equal to the progress in the fixture, and a save is still tried.
    a->setPercentComplete(50);
    Achievement::reportAchievements({a}, nullptr);
    WaitUntilIdle();
    SetLogSink(previous);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].find("Game Center state could not be saved to " + state + ": "), 0u) << log[0];
    EXPECT_NE(log[0].find("No space left on device"), std::string::npos) << log[0];
    EXPECT_FALSE(ns::FileManager::FileExists(state));

    a->setPercentComplete(60);
    Achievement::reportAchievements({a}, nullptr);
    WaitUntilIdle();
    // The second save gets through although the test never removes the link, so the failed one
    // must have done so.
    EXPECT_NE(dir.read("home/GameCenter/state.json").find("\"first\""), std::string::npos);
}

TEST_F(GameKit, LeaderboardsRankFilterAndSliceScores)
{
    signIn();
    struct Case
    {
        int playerScope, timeScope;
        // First rank wanted, counted from 1, and how many ranks to return.
        Range range;
        std::vector<std::string> players; // WithPlayerIDs when not empty
        std::vector<std::pair<std::string, int64_t>> expected;
        // Number of ranked entries before the range is applied.
        uint32_t maxRange;
        int64_t localRank; // 0: no local score
    };
    // Each player counts once, with the best score in the time scope: G:3 has 500 over all time
    // but 100 today, which lifts the local player G:1 from rank 3 to rank 2. Range {2, 1} returns
    // just G:2, yet maxRange stays 3 and the local score keeps its rank outside the slice. The
    // friends scope takes in the player too. With G:3 alone asked for, G:1 has no score, hence 0.
    const Case cases[] = {
        {kPlayerScopeGlobal, kTimeScopeAllTime, {1, 25}, {}, {{"G:3", 500}, {"G:2", 300}, {"G:1", 200}}, 3, 3},
        {kPlayerScopeGlobal, kTimeScopeAllTime, {2, 1}, {}, {{"G:2", 300}}, 3, 3},
        {kPlayerScopeGlobal, kTimeScopeToday, {1, 25}, {}, {{"G:2", 300}, {"G:1", 200}, {"G:3", 100}}, 3, 2},
        {kPlayerScopeFriendsOnly, kTimeScopeAllTime, {1, 25}, {}, {{"G:2", 300}, {"G:1", 200}}, 2, 2},
        {kPlayerScopeGlobal, kTimeScopeAllTime, {1, 25}, {"G:3"}, {{"G:3", 500}}, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.playerScope << " " << c.timeScope << " " << c.range.location);
        auto board = c.players.empty() ? Leaderboard::Create() : Leaderboard::WithPlayerIDs(c.players);
        board->setIdentifier("high");
        board->setPlayerScope(c.playerScope);
        board->setTimeScope(c.timeScope);
        board->setRange(c.range);
        std::vector<std::pair<std::string, int64_t>> got;
        board->loadScoresWithCompletionHandler(
            [&](auto scores, ErrorPtr e)
            {
                ASSERT_FALSE(e);
                for (auto& s : scores)
                    got.emplace_back(s->playerID(), s->value());
            });
        WaitUntilIdle();
        EXPECT_FALSE(board->isLoading());
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(board->maxRange(), c.maxRange);
        EXPECT_EQ(board->title(), "High scores");
        auto local = board->localPlayerScore();
        EXPECT_EQ(local ? local->rank() : 0, c.localRank);
    }
    // Refusals come back as errors with no scores.
    const std::pair<std::string, Range> bad[] = {{"nope", {1, 10}}, {"high", {0, 10}}, {"high", {1, 101}}};
    // An unknown board, a range that starts at 0 when ranks start at 1, and a length of 101 are
    // refused.
    for (const auto& [id, range] : bad)
    {
        auto board = Leaderboard::Create();
        board->setIdentifier(id);
        board->setRange(range);
        ErrorPtr error;
        board->loadScoresWithCompletionHandler(
            [&](auto scores, ErrorPtr e)
            {
                EXPECT_TRUE(scores.empty());
                error = e;
            });
        WaitUntilIdle();
        EXPECT_TRUE(error) << id;
    }
}

TEST_F(GameKit, PlayersFriendsPhotosAndDescriptions)
{
    std::vector<std::string> order;
    // Works before sign-in. Answers follow the order of the request, and G:9 is dropped without an
    // error.
    Player::loadPlayersForIdentifiers({"G:3", "G:9", "G:2"},
                                      [&](auto players, ErrorPtr e)
                                      {
                                          ASSERT_FALSE(e);
                                          for (auto& p : players)
                                              order.push_back(p->alias() + (p->isFriend() ? "*" : ""));
                                      });
    ErrorPtr friendsError;
    LocalPlayer::localPlayer()->loadFriendPlayersWithCompletionHandler([&](auto, ErrorPtr e) { friendsError = e; });
    WaitUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"Cy", "Bo*"})) << "unknown ids are left out";
    ASSERT_TRUE(friendsError) << "friends need a signed-in player";

    signIn();
    EXPECT_TRUE(LocalPlayer::localPlayer()->isUnderage());
    std::vector<std::string> photos;
    // Guards photos and descriptions, which are filled from handlers that run off this thread.
    std::mutex m;
    // The photo loads are started from inside this handler, so WaitUntilIdle() has to cover work
    // that handlers add.
    LocalPlayer::localPlayer()->loadFriendPlayersWithCompletionHandler(
        [&](auto players, ErrorPtr)
        {
            for (auto& p : players)
                p->loadPhotoForSize(0,
                                    [&, id = p->playerID()](std::shared_ptr<ui::Image> img, ErrorPtr e)
                                    {
                                        std::lock_guard<std::mutex> lock(m);
                                        photos.push_back(id + (img ? " image" : "") + (e ? " error" : ""));
                                    });
        });
    LocalPlayer::localPlayer()->loadPhotoForSize(0,
                                                 [&](std::shared_ptr<ui::Image> img, ErrorPtr e)
                                                 {
                                                     std::lock_guard<std::mutex> lock(m);
                                                     ASSERT_TRUE(img);
                                                     EXPECT_FALSE(e);
                                                     EXPECT_EQ(img->size(), (cg::Size{3, 2}));
                                                     photos.push_back("me image");
                                                 });
    std::vector<std::string> descriptions;
    AchievementDescription::loadAchievementDescriptionsWithCompletionHandler(
        [&](auto list, ErrorPtr)
        {
            // The inner handler takes its own copy of d, because the loop variable may be gone by
            // the time it runs.
            for (auto& d : list)
                d->loadImageWithCompletionHandler(
                    [&, d](std::shared_ptr<ui::Image> img, ErrorPtr)
                    {
                        std::lock_guard<std::mutex> lock(m);
                        descriptions.push_back(d->identifier() + " " + std::to_string(d->maximumPoints()) +
                                               (d->isHidden() ? " hidden" : "") + (img ? " image" : " no image"));
                    });
        });
    WaitUntilIdle();
    std::lock_guard<std::mutex> lock(m);
    // Sorted because the order in which the loads finish is not part of the check.
    std::sort(photos.begin(), photos.end());
    // Cy is no friend, so that photo is not asked for; Bo's file is missing, which gives an error
    // and no image.
    EXPECT_EQ(photos, (std::vector<std::string>{"G:2 error", "me image"}));
    std::sort(descriptions.begin(), descriptions.end());
    EXPECT_EQ(descriptions, (std::vector<std::string>{"first 10 image", "second 20 hidden no image"}));
}

TEST_F(GameKit, FailingOperationsAnswerErrorsAndRecordNothing)
{
    // No "authenticate" entry is given and signIn() must still succeed. The "fail" list names the
    // operations that answer with an error.
    dir.write("fail.json", R"({"player": {"playerID": "G:1"}, "leaderboards": [{"identifier": "high"}],
                              "fail": ["reportScores", "reportAchievements", "loadAchievements"]})");
    configure(dir.path + "/fail.json");
    signIn();
    int errors = 0;
    auto count = [&](ErrorPtr e) { errors += e ? 1 : 0; };
    auto s = Score::WithLeaderboardIdentifier("high");
    Score::reportScores({s}, count);
    Achievement::reportAchievements({std::make_shared<Achievement>("a")}, count);
    Achievement::loadAchievementsWithCompletionHandler([&](auto, ErrorPtr e) { count(e); });
    WaitUntilIdle();
    EXPECT_EQ(errors, 3);
    EXPECT_EQ(dir.read("home/GameCenter/submissions.jsonl"), "");
}

TEST_F(GameKit, CloseFinishesOnlyPresentedGameCenterViews)
{
    // Closing is left to the delegate: the view reports that it is finished and the delegate
    // dismisses it.
    struct Delegate : GameCenterControllerDelegate
    {
        std::vector<GameCenterViewController*> finished;
        void gameCenterViewControllerDidFinish(GameCenterViewController* vc) override
        {
            finished.push_back(vc);
            vc->presentingViewController()->dismissViewController(false, nullptr);
        }
    } delegate;
    auto root = std::make_shared<ui::ViewController>();
    auto shown = GameCenterViewController::Create();
    // Has the same delegate but is never presented, so it must be neither counted nor reported.
    auto idle = GameCenterViewController::Create();
    shown->setGameCenterDelegate(&delegate);
    idle->setGameCenterDelegate(&delegate);
    shown->setViewState(kViewStateAchievements);
    root->presentViewController(shown, true, nullptr);
    EXPECT_EQ(CloseViews(), 1);
    EXPECT_EQ(delegate.finished, (std::vector<GameCenterViewController*>{shown.get()}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(CloseViews(), 0);
}

TEST_F(GameKit, AShownViewClosesOnATapAndOnItsOwnWhenGameCenterIsUnavailable)
{
    struct Delegate : GameCenterControllerDelegate
    {
        int finished = 0;
        void gameCenterViewControllerDidFinish(GameCenterViewController* vc) override
        {
            ++finished;
            vc->presentingViewController()->dismissViewController(false, nullptr);
        }
    };
    struct Case
    {
        bool fixture;
        int finishedByItself; // after a main-thread pass, before any tap
        bool unavailableLogged;
    };
    for (const Case& c : {Case{true, 0, false}, Case{false, 1, true}})
    {
        SCOPED_TRACE(c.fixture ? "with a fixture" : "without one");
        configure(c.fixture ? dir.path + "/gc.json" : "");
        std::vector<std::string> log;
        LogSink previous = SetLogSink([&](const std::string& line) { log.push_back(line); });
        // Starts each round from a fresh screen and application; the key window lets the touches
        // below find a view.
        ui::Screen::ResetScreens();
        ui::Application::Shared().reset();
        auto root = std::make_shared<ui::ViewController>();
        auto window = std::make_shared<ui::Window>(ui::Screen::Main()->bounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        Delegate delegate;
        auto shown = GameCenterViewController::Create();
        shown->setGameCenterDelegate(&delegate);
        shown->setViewState(kViewStateLeaderboards);
        root->presentViewController(shown, false, nullptr);
        darwin::DrainMainQueue();
        EXPECT_EQ(delegate.finished, c.finishedByItself);
        EXPECT_EQ(std::count(log.begin(), log.end(), "Game Center is unavailable"), c.unavailableLogged ? 1 : 0);
        // A tap: the shown view takes it and closes; a tap after that reaches
        // the app's own view and closes nothing.
        ui::Application& app = ui::Application::Shared();
        // With a fixture the finished count goes 0, 1, 1 over the two taps; without one the view
        // has already closed itself, so the count stays at 1.
        for (int tap = 0; tap < 2; ++tap)
        {
            app.handleTouch(0, ui::TouchPhase::Began, {40, 40});
            app.handleTouch(0, ui::TouchPhase::Ended, {40, 40});
        }
        EXPECT_EQ(delegate.finished, 1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        SetLogSink(previous);
        // Clears the application again so that the window made here is not carried into the next
        // round or test.
        ui::Application::Shared().reset();
    }
}
