// The game system's services: the message log, money, texts, sounds by the
// battle mode, the story's resumption at every saved step with its fix-ups,
// the timed pop-up runs and the ten-key sequence.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "audio/Audio.h"
#include "core/objects/Transform.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/platform/PlatformServices.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSystem.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/game/GameWorld.h"
#include "ui-library/text/UIText.h"

namespace
{
using gametest::FakeEngine;
using gameworld::E;
using gameworld::EventsBegun;
using gameworld::PopupsShown;
using gameworld::S;
using gameworld::U;

class GameSystemServices : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        BuildGameScene();
    }
    std::vector<std::string> Log()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < system->logLines->Count(); ++i)
            lines.push_back(U((*system->logLines)[i]));
        return lines;
    }
};

TEST_F(GameSystemServices, TheLogKeepsTheTwentyNewestLinesAndShowsTheLastInItsColour)
{
    StartGameSystem();
    EXPECT_EQ(Log(), std::vector<std::string>{"T90L0"});
    const OrvexEngine::Color red{1, 0, 0, 1};
    for (int i = 1; i <= 19; ++i)
        system->AddLogLine(S(("line " + std::to_string(i)).c_str()));
    system->AddLogLineColoured(S("line 20"), red); // the 21st line
    std::vector<std::string> expected;
    for (int i = 1; i <= 20; ++i)
        expected.push_back("line " + std::to_string(i));
    EXPECT_EQ(Log(), expected);
    ASSERT_EQ(system->logColours->Count(), 20);
    Frame();
    EXPECT_EQ(LogText(), "line 20");
    // Drawn in a deeper red that reads on the log box's parchment (226,
    // 225, 202): the same hue, a contrast of at least 4.5.
    const OrvexEngine::Color shown = TextOf(logObject)->GetColor();
    EXPECT_GT(shown.r, 0.4f);
    EXPECT_LT(shown.r, 0.8f);
    EXPECT_EQ(shown.g, 0.0f);
    EXPECT_EQ(shown.b, 0.0f);
    auto lum = [](double r, double g, double b)
    { return 0.2126 * std::pow(r, 2.2) + 0.7152 * std::pow(g, 2.2) + 0.0722 * std::pow(b, 2.2); };
    const double ink = lum(shown.r, shown.g, shown.b), paper = lum(226 / 255.0, 225 / 255.0, 202 / 255.0);
    EXPECT_GE((paper + 0.05) / (ink + 0.05), 4.5);
    // The older lines keep the ordinary colour (53, 65, 73) / 255.
    EXPECT_FLOAT_EQ((*system->logColours)[0].g, 65.0f / 255.0f);
}

TEST_F(GameSystemServices, MoneyIsNeverNegativeAndShownInDecimal)
{
    StartGameSystem();
    GameSystem::SetMoney(-5);
    EXPECT_EQ(Save()->money, 0);
    EXPECT_EQ(MoneyText(), "0");
    // The digits in groups of three, by each language's mark: English a
    // comma, French a no-break space, German and Spanish a full stop.
    struct Case
    {
        int language;
        int money;
        const char* shown;
    };
    const Case cases[] = {
        {0, 999, "999"},           {0, 1234, "1,234"},          {0, 625711, "625,711"},
        {0, 1000000, "1,000,000"}, {1, 625711, "625\u00a0711"}, {1, 12345678, "12\u00a0345\u00a0678"},
        {2, 625711, "625.711"},    {3, 1000000, "1.000.000"},   {3, 100, "100"},
    };
    for (const Case& c : cases)
    {
        GameState::languageIndex = c.language;
        GameSystem::SetMoney(c.money);
        EXPECT_EQ(GameSystem::GetMoney(), c.money);
        EXPECT_EQ(Save()->money, c.money);
        EXPECT_EQ(MoneyText(), c.shown) << c.money << " in language " << c.language;
    }
    GameState::languageIndex = 0;
}

TEST_F(GameSystemServices, TextsFallBackOnAnyFailure)
{
    struct Case
    {
        int id;
        int language;
        bool withMasterData;
        const char* expected;
    };
    const Case cases[] = {{90, 2, true, "T90L2"}, {369, 3, true, "T369L3"}, {370, 0, true, "..."},
                          {-1, 0, true, "..."},   {5, 4, true, "..."},      {90, 0, false, "..."}};
    const auto master = GameState::masterData;
    for (const Case& c : cases)
    {
        GameState::languageIndex = c.language;
        GameState::masterData = c.withMasterData ? master : nullptr;
        EXPECT_EQ(U(system->GetText(c.id)), c.expected) << c.id << " in language " << c.language;
    }
    GameState::masterData = master;
    GameState::languageIndex = 0;
}

TEST_F(GameSystemServices, SoundsFollowTheBattleMode)
{
    E().floatPrefs[PrefKeys::kEffectsVolume] = 0.4f;
    Ref<OrvexEngine::AudioSource> source = (*assets->soundObjects)[0]->GetComponent<OrvexEngine::AudioSource>();
    // Battle mode, then whether PlaySound and PlaySoundWhenFlagged play.
    const std::tuple<bool, bool, bool> cases[] = {{false, true, false}, {true, false, true}};
    for (const auto& [battle, plain, flagged] : cases)
    {
        GameState::battleMode = battle;
        E().soundsPlayed = 0;
        GameSystem::PlaySound(source);
        EXPECT_EQ(E().soundsPlayed, plain ? 1 : 0) << battle;
        E().soundsPlayed = 0;
        E().lastVolume = -1;
        GameSystem::PlaySoundWhenFlagged(source);
        EXPECT_EQ(E().soundsPlayed, flagged ? 1 : 0) << battle;
        if (flagged)
        {
            EXPECT_EQ(E().lastVolume, 0.4f);
        }
    }
    GameState::battleMode = false;
}

TEST_F(GameSystemServices, TheStoryResumesAtEverySavedStep)
{
    StartGameSystem();
    // Step (and money, and counts350[0]), the screen code shown (8: left as it
    // was), the pop-ups opened at once, the events begun, the step stored
    // after, and whether the fix-ups ran. Step 0 with money is a game whose
    // opening paid its money and that bought nothing yet: the guide's first
    // page (the shop, marked by screen code 0) leads on from there.
    struct Case
    {
        int step;
        int money;
        int first;
        int screen;
        std::vector<int> popups;
        std::vector<int> events;
        int stepAfter;
        bool fixUps;
    };
    const Case cases[] = {
        {0, 5, 0, 0, {0}, {}, 0, false}, {0, 0, 0, 0, {}, {0}, 0, true},      {0, 0, 2, 0, {}, {}, 0, true},
        {0, 0, 3, 0, {}, {0}, 0, true},  {1, 0, 0, 0, {2}, {}, 1, true},      {2, 0, 0, 1, {3}, {}, 2, true},
        {3, 0, 0, 2, {5}, {}, 3, true},  {4, 0, 0, 3, {11, 10}, {}, 4, true}, {5, 0, 0, 0, {12}, {}, 5, true},
        {6, 0, 0, 4, {13}, {}, 6, true}, {7, 0, 0, 1, {15}, {}, 7, true},     {8, 0, 0, 1, {15}, {}, 8, true},
        {9, 0, 0, 5, {23}, {}, 9, true}, {10, 0, 0, 3, {32}, {}, 10, true},   {11, 0, 0, 8, {33}, {}, 99, true},
        {12, 0, 0, 8, {}, {}, 12, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("step " + std::to_string(c.step) + " money " + std::to_string(c.money) + " event count " +
                     std::to_string(c.first));
        system->StopRoutines();
        ui->SetGuidedMenuState(8);
        PopupsShown().clear();
        EventsBegun().clear();
        guideWindow->SetActive(false);
        Save()->storyStep = c.step;
        Save()->money = c.money;
        (*Save()->counts350)[0] = c.first;
        // The first fix-up's condition holds in every case.
        (*Save()->counts350)[4] = 2;
        (*Save()->counts350)[286] = 0;
        system->ResumeStory();
        EXPECT_EQ(ScreenCode(), c.screen);
        EXPECT_EQ(PopupsShown(), c.popups);
        EXPECT_EQ(EventsBegun(), c.events);
        EXPECT_EQ(Save()->storyStep, c.stepAfter);
        EXPECT_EQ((*Save()->counts350)[286], c.fixUps ? 1 : 0);
        EXPECT_EQ((*Save()->counts350)[0], c.step == 0 && c.money == 0 && c.first < 2 ? 2 : c.first);
        if (c.step == 12)
        {
            EXPECT_FALSE(guideWindow->get_activeSelf());
        }
        else if (!c.popups.empty())
        {
            EXPECT_TRUE(guideWindow->get_activeSelf());
        }
    }
}

TEST_F(GameSystemServices, EachFixUpRepairsItsOwnRecordOnly)
{
    StartGameSystem();
    // Item 688 is of category 7 (ids 660 to 799), collection column 1.
    (*Save()->state15)[7] = zaltro::New<SaveTableRecord::TextList>();
    for (int i = 0; i < 4; ++i)
        (*Save()->state15)[7]->Add(S("0"));
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        std::function<bool()> repaired;
    };
    auto& counts = *Save()->counts350;
    const Case cases[] = {
        {"entry 4 done, 286 at most 1", [&] { counts[4] = 2, counts[286] = 1; }, [&] { return counts[286] == 1; }},
        {"entry 4 done, 286 beyond", [&] { counts[4] = 2, counts[286] = 2; }, [&] { return counts[286] == 2; }},
        {"entry 5 done", [&] { counts[5] = 2, counts[295] = 0; }, [&] { return counts[295] == 1; }},
        {"entry 5 not done", [&] { counts[5] = 1, counts[295] = 0; }, [&] { return counts[295] == 0; }},
        {"entry 17 done, area 32 closed", [&] { counts[17] = 2; },
         [&] { return (*Save()->state40)[32].get() && (*Save()->state40)[32]->Count() == 22; }},
        {"item 687 obtained", [&] { (*Save()->flags1001)[687] = true; },
         [&] { return (*Save()->flags1001)[688] && U((*(*Save()->state15)[7])[1]) == "1"; }},
        {"entries 75 and 8 done", [&] { counts[75] = 2, counts[8] = 2, counts[76] = 0; },
         [&] { return counts[76] == 1; }},
        {"entry 8 not done", [&] { counts[75] = 2, counts[8] = 1, counts[76] = 0; }, [&] { return counts[76] == 0; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.arrange();
        Save()->storyStep = 1;
        system->ResumeStory();
        EXPECT_TRUE(c.repaired());
    }
}

TEST_F(GameSystemServices, TimedPopUpRunsKeepTheirSchedule)
{
    StartGameSystem();
    // First and last, then (seconds after the start, pop-ups shown by then).
    struct Case
    {
        int first, last;
        std::vector<std::pair<double, std::vector<int>>> timeline;
        int stepAfter;
    };
    const Case cases[] = {
        {5, 6, {{0.0, {}}, {4.95, {}}, {5.05, {5}}, {9.95, {5}}, {10.05, {5, 6}}, {20.0, {5, 6}}}, 1},
        {7, 9, {{0.0, {7}}, {2.95, {7}}, {3.05, {7, 8}}, {6.05, {7, 8, 9}}, {12.0, {7, 8, 9}}}, 1},
        {33, 34, {{0.0, {33}}, {3.05, {33, 34}}, {5.95, {33, 34}}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.first) + " to " + std::to_string(c.last));
        system->StopRoutines();
        PopupsShown().clear();
        Save()->storyStep = 1;
        const double start = gameTime;
        system->StartValueRoutine(c.first, c.last);
        for (const auto& [at, shown] : c.timeline)
        {
            RunFor(start + at - gameTime);
            EXPECT_EQ(PopupsShown(), shown) << "at " << at << " s";
        }
        EXPECT_EQ(Save()->storyStep, c.stepAfter);
    }
    // The run of 33 and 34 stores step 99 once it has passed its last pop-up.
    RunFor(0.2);
    EXPECT_EQ(Save()->storyStep, 99);
}

// The battle's pages (25 to 31, started by the gate's menu): the first
// comes five seconds after the start whether or not the battle view is
// open (it says how to open it); each after it waits for five seconds of
// the view open, so none turns while the view is closed. A page after the
// first speaks of what the view shows: with the view closed the band goes
// back to the first (its button marked, guided state 7) and the page comes
// back as the view opens. Once a later page (the third win's, 32) holds the
// band they stop.
TEST_F(GameSystemServices, TheBattlePagesTurnOnlyWhileTheBattleViewIsOpen)
{
    StartGameSystem();
    system->StopRoutines();
    PopupsShown().clear();
    GameState::battleMode = false;
    system->StartValueRoutine(25, 31);
    // Each step starts from guided state 5 (the view's button lit, no
    // marker): 7 after it is the band's first page marking the button.
    struct Step
    {
        bool viewOpen;
        double seconds; // run for this long with the view so
        std::vector<int> shown;
        int screen; // the guided state after
    } steps[] = {
        {false, 4.9, {}, 5},
        {false, 0.2, {25}, 7},
        {false, 30.0, {25}, 5},                       // the view stays closed: the first page stays
        {true, 4.8, {25}, 5},                         // not yet five seconds of the view open
        {true, 0.25, {25, 26}, 5},                    // five seconds with the view open
        {false, 20.0, {25, 26, 25}, 7},               // closed: no page turns, the band says how to open it
        {true, 3.0, {25, 26, 25, 26}, 5},             // open: its page is back; the next counts its own time
        {false, 10.0, {25, 26, 25, 26, 25}, 7},       // closed between: the time closed does not count
        {true, 1.5, {25, 26, 25, 26, 25, 26}, 5},     // about 4.5 s of the view open
        {true, 0.7, {25, 26, 25, 26, 25, 26, 27}, 5}, // past five
    };
    for (const Step& st : steps)
    {
        GameState::battleMode = st.viewOpen;
        ui->SetGuidedMenuState(5);
        RunFor(st.seconds);
        EXPECT_EQ(PopupsShown(), st.shown) << "view open " << st.viewOpen << " for " << st.seconds << " s";
        EXPECT_EQ(ScreenCode(), st.screen) << "view open " << st.viewOpen << " for " << st.seconds << " s";
    }
    // The third win's page on the band: the battle's pages end there, with
    // the view open or closed.
    const std::vector<int> before = PopupsShown();
    system->popupWindow->currentPage = 32;
    for (const bool open : {true, false})
    {
        GameState::battleMode = open;
        RunFor(12.0);
    }
    EXPECT_EQ(PopupsShown(), before);
    GameState::battleMode = false;
}

// A guided run that ends before the story's third win (lost, or turned
// back) leads back onto the road: the band shows page 59 (the gate, a
// blade under Status, Set out) with the battle view's button lit and
// unmarked (guided state 5), the battle's pages stop, the gate's menu shows
// the area page (24) again (with the worker's hands empty, once a piece is
// equipped) and its Set out starts the battle's pages anew.
// Past the third win (step 10) or with the guide closed nothing changes.
TEST_F(GameSystemServices, AGuidedRunEndedShortLeadsBackToTheGateWhoseSetOutStartsTheBattlesPagesAgain)
{
    StartGameSystem();
    struct Case
    {
        const char* what;
        int step;
        bool guideOff;
        std::vector<int> shown;
    } cases[] = {
        {"at the guided dispatch", 9, false, {25, 26, 59}},
        {"past the third win", 10, false, {25, 26}},
        {"with the guide closed", 9, true, {25, 26}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        system->StopRoutines();
        system->popupWindow->guideOff = false;
        Save()->storyStep = 9;
        system->OpenPopup(24);
        PopupsShown().clear();
        GameState::battleMode = true;
        system->GuideRunSetOut();
        ui->SetGuidedMenuState(7);
        RunFor(10.2);
        ASSERT_EQ(PopupsShown(), (std::vector<int>{25, 26}));
        Save()->storyStep = c.step;
        system->popupWindow->guideOff = c.guideOff;
        system->GuideRunEndedShort();
        EXPECT_EQ(PopupsShown(), c.shown);
        if (c.step != 9 || c.guideOff)
            continue;
        EXPECT_EQ(ScreenCode(), 5);
        // The battle's pages are over: none turns the band back, with the
        // view open or closed, nor does the on arrow.
        for (const bool open : {true, false})
        {
            GameState::battleMode = open;
            RunFor(30.0);
        }
        EXPECT_FALSE(system->OpenGuidePageOnItsWay());
        EXPECT_EQ(PopupsShown(), c.shown);
        // Back at the gate with a blade in hand: the area page, then the
        // run's first page.
        system->GuideGateMenuOpened(false);
        system->GuideRunSetOut();
        RunFor(5.1);
        EXPECT_EQ(PopupsShown(), (std::vector<int>{25, 26, 59, 24, 25}));
        // Ended short again, and back at the gate with empty hands: the page
        // that says to give the worker a blade stays until one is equipped.
        system->GuideRunEndedShort();
        system->GuideGateMenuOpened(true);
        EXPECT_EQ(PopupsShown(), (std::vector<int>{25, 26, 59, 24, 25, 59}));
        system->GuidePieceEquippedAtTheDispatch();
        system->GuidePieceEquippedAtTheDispatch(); // on the area page: nothing more
        system->GuideRunSetOut();
        RunFor(5.1);
        EXPECT_EQ(PopupsShown(), (std::vector<int>{25, 26, 59, 24, 25, 59, 24, 25}));
    }
    system->StopRoutines();
    system->popupWindow->guideOff = false;
    GameState::battleMode = false;
}

// The battle's pages of a finished lane (29: its result panel, 30: its
// banner) wait for one: while every run still goes the next page (31) takes
// their turn and they follow once a lane has finished, each after its five
// seconds of the view open; with a lane finished in time they keep their order.
bool s_laneFinished = false;
TEST_F(GameSystemServices, ThePagesOfAFinishedLaneWaitForOne)
{
    const GameSystem::FieldCalls kept = GameSystem::fieldCalls;
    GameSystem::fieldCalls.finishedRun = [] { return s_laneFinished; };
    struct Step
    {
        bool finished;
        double seconds; // with the view open
        std::vector<int> shown;
    };
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"every run still goes",
         {{false, 5.1, {25}},
          {false, 15.3, {25, 26, 27, 28}},
          {false, 5.1, {25, 26, 27, 28, 31}}, // 29's turn: no lane has finished, 31 goes first
          {false, 30.0, {25, 26, 27, 28, 31}},
          {true, 0.1, {25, 26, 27, 28, 31, 29}}, // a lane finishes: 29 at once (its five seconds were seen)
          {true, 4.8, {25, 26, 27, 28, 31, 29}},
          {true, 0.3, {25, 26, 27, 28, 31, 29, 30}}}},
        {"a lane finished in time",
         {{false, 5.1, {25}},
          {true, 20.4, {25, 26, 27, 28, 29}},
          {true, 5.1, {25, 26, 27, 28, 29, 30}},
          {false, 5.1, {25, 26, 27, 28, 29, 30, 31}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartGameSystem();
        system->StopRoutines();
        PopupsShown().clear();
        s_laneFinished = false;
        GameState::battleMode = true;
        system->StartValueRoutine(25, 31);
        for (const Step& st : c.steps)
        {
            s_laneFinished = st.finished;
            RunFor(st.seconds);
            EXPECT_EQ(PopupsShown(), st.shown) << "finished " << st.finished << " for " << st.seconds << " s";
        }
        system->StopRoutines();
    }
    GameState::battleMode = false;
    GameSystem::fieldCalls = kept;
}

// The guide's on arrow on the last page, while a timed routine waits to
// open the next one (the step that brings it is done), opens that page at
// once; the routine then does not open it again and keeps its schedule for
// the pages after it. A page of a finished lane still waits for one.
TEST_F(GameSystemServices, TheOnArrowOpensThePageOnItsWayAtOnce)
{
    const GameSystem::FieldCalls kept = GameSystem::fieldCalls;
    GameSystem::fieldCalls.finishedRun = [] { return s_laneFinished; };
    struct Step
    {
        double seconds; // run for this long (the view open), then
        bool asks;      // the on arrow is pressed
        bool opens;     // and opens a page
        std::vector<int> shown;
    };
    const struct
    {
        const char* name;
        int first, last;
        std::vector<Step> steps;
    } cases[] = {
        {"the first piece's pages, three seconds apart",
         7,
         9,
         {{1.0, true, true, {7, 8}},
          {2.9, false, false, {7, 8}}, // 9 counts its three seconds from 8's opening
          {0.2, false, false, {7, 8, 9}},
          {1.0, true, false, {7, 8, 9}}}}, // the last page: nothing on its way
        {"the battle's pages",
         25,
         31,
         {{1.0, true, true, {25}},
          {1.0, true, true, {25, 26}},
          {4.9, false, false, {25, 26}},
          {0.2, false, false, {25, 26, 27}}, // 27 counts its five seconds from 26's opening
          {7.0, false, false, {25, 26, 27, 28}},
          {4.0, false, false, {25, 26, 27, 28, 31}},  // 29's turn, no lane finished: 31 first
          {0.1, true, false, {25, 26, 27, 28, 31}}}}, // 29 waits for a finished lane
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartGameSystem();
        system->StopRoutines();
        PopupsShown().clear();
        s_laneFinished = false;
        GameState::battleMode = true;
        system->StartValueRoutine(c.first, c.last);
        for (const Step& st : c.steps)
        {
            RunFor(st.seconds);
            if (st.asks)
            {
                EXPECT_EQ(system->OpenGuidePageOnItsWay(), st.opens) << "after " << st.seconds << " s";
            }
            EXPECT_EQ(PopupsShown(), st.shown) << "after " << st.seconds << " s";
        }
        system->StopRoutines();
        EXPECT_FALSE(system->OpenGuidePageOnItsWay()) << "a stopped routine leaves nothing on its way";
    }
    GameState::battleMode = false;
    GameSystem::fieldCalls = kept;
}

TEST_F(GameSystemServices, TheTenKeysSetTheBonusOnlyWhenThePlatformHasItsAchievement)
{
    // The platform's progress of achievement 29, the time scale, the pause
    // (scaled seconds) before the sixth key, and whether the bonus is set.
    struct Case
    {
        double progress;
        float scale;
        double pause;
        bool bonus;
    };
    // Each correct key starts its own reset, so the first key's, 5 x scale
    // seconds after it, is the one a slow sixth key meets.
    const Case cases[] = {{100, 1, 0.2, true}, {0, 1, 0.2, false}, {100, 1, 6.0, false}, {100, 2, 6.0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("progress " + std::to_string(c.progress) + " scale " + std::to_string(c.scale) + " pause " +
                     std::to_string(c.pause));
        GameWorld::TearDown();
        GameWorld::SetUp();
        BuildGameScene();
        MakeFacade(2);
        StartGameSystem();
        E().platformHas = {{"29", c.progress}};
        SignInGameCenter();
        EXPECT_FALSE(system->autoRepeat);
        E().timeScale = c.scale;
        E().soundsPlayed = 0;
        for (int k = 0; k < 10; ++k)
        {
            RunFor(k == 5 ? c.pause : 0.2);
            E().keysDown = {97 + k};
            Frame();
        }
        EXPECT_EQ(system->autoRepeat, c.bonus);
        EXPECT_EQ(E().soundsPlayed, c.bonus ? 1 : 0);
        E().timeScale = 1;
    }
}

// The quick-result flag follows the platform when achievement 29 unlocks in
// the game, not only at the set-up.
TEST_F(GameSystemServices, UnlockingAchievement29SetsTheQuickResultFlagWhenThePlatformHoldsIt)
{
    for (double progress : {100.0, 0.0})
    {
        SCOPED_TRACE(progress);
        GameWorld::TearDown();
        GameWorld::SetUp();
        BuildGameScene();
        MakeFacade(2);
        StartGameSystem();
        EXPECT_FALSE(system->achievement29Unlocked());
        E().platformHas = {{"29", progress}};
        SignInGameCenter();
        system->UnlockAchievement(28);
        EXPECT_FALSE(system->achievement29Unlocked());
        system->UnlockAchievement(29);
        EXPECT_EQ(system->achievement29Unlocked(), progress == 100.0);
    }
}

TEST_F(GameSystemServices, TheSetUpShowsTheSavedGame)
{
    Save()->money = 250;
    Save()->valueD = 2;
    Save()->storyStep = 1;
    (*Save()->achievementFlags)[12] = true;
    (*Save()->achievementFlags)[40] = true;
    // The window stack's UI object 25 follows the companion shown.
    ui->uiObjects = zaltro::New<System::Collections::Generic::List<Ref<GameObject>>>();
    for (int i = 0; i < 26; ++i)
        ui->uiObjects->Add(Make("UI Object"));
    MakeFacade(2);
    E().reported.clear();
    StartGameSystem();
    EXPECT_EQ(MoneyText(), "250");
    EXPECT_EQ(LogText(), "T90L0");
    ASSERT_TRUE(OrvexEngine::Object::IsAlive(system->shownPrefab));
    EXPECT_EQ(U(system->shownPrefab->get_name()), "Companion 2(Clone)");
    EXPECT_EQ(ui->shownPrefabIndex, 2);
    const OrvexEngine::Vector3 at = system->shownPrefab->get_transform()->get_position();
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    system->shownPrefab->get_transform()->set_position({30, 40, 0});
    Frame();
    const OrvexEngine::Vector3 marker = (*ui->uiObjects)[25]->get_transform()->get_position();
    EXPECT_EQ(marker.x, 30.0f);
    EXPECT_EQ(marker.y, 48.0f);
    EXPECT_EQ((*ui->uiObjects)[24]->get_transform()->get_position().y, 0.0f);
    // Step 1 opens pop-up 2; the record's flags are sent again on the phone kind.
    EXPECT_EQ(PopupsShown(), std::vector<int>{2});
    EXPECT_EQ(E().reported, (std::vector<std::string>{"12", "40"}));
}

// A guide the player closed in an earlier session stays closed: step 10's
// pop-up (32, as the resumed story opens it with the guide on) is not
// shown, and the guide refuses later pages too.
TEST_F(GameSystemServices, AGuideClosedBeforeStaysClosedWhenTheSlotIsLoaded)
{
    PopupsShown().clear();
    Save()->storyStep = 10;
    Save()->guideOff = true;
    StartGameSystem();
    EXPECT_TRUE(system->popupWindow->guideOff);
    system->OpenPopup(33);
    EXPECT_EQ(PopupsShown(), std::vector<int>{});
}

TEST_F(GameSystemServices, ASavedCompanionWithoutPrefabShowsNoneAndTheSceneGoesOn)
{
    Save()->valueD = 7;
    Save()->storyStep = 2;
    StartGameSystem();
    EXPECT_FALSE(OrvexEngine::Object::IsAlive(system->shownPrefab));
    EXPECT_TRUE(FakeEngine::Logged("has no prefab", 2));
    EXPECT_EQ(PopupsShown(), std::vector<int>{3});
}

TEST_F(GameSystemServices, TheQuitRequestAsksFirstUnlessTheGameQuitsItself)
{
    StartGameSystem();
    system->ToggleView();
    EXPECT_EQ(E().quitsCancelled, 1);
    EXPECT_TRUE(quitPanel->get_activeSelf());
    system->Quit();
    EXPECT_EQ(E().quits, 1);
    system->ToggleView();
    EXPECT_EQ(E().quitsCancelled, 1);
}

// A notice's body starts on the line under its title: a short one (a task's
// reward, one to three lines) shows no empty line above its first, as it
// would if the body sat in the middle of its box. The scene's file gives
// the body's text anchor: 0 is the top left corner.
TEST(MessageWindowScene, TheBodyStartsAtTheTopOfItsBox)
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/scenes/game/Game.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string scene = all.str();
    const size_t at = scene.find("\"name\": \"Message Body\"");
    ASSERT_NE(at, std::string::npos);
    std::smatch m;
    const std::string rest = scene.substr(at, 1500);
    ASSERT_TRUE(std::regex_search(rest, m, std::regex("\"anchor\": ([0-9]+)")));
    EXPECT_EQ(m[1].str(), "0");
}
} // namespace
