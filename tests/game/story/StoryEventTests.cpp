// The story event player on the virtual clock: token parsing, the action
// table's waits, taps that complete and close lines, the curtain at the end,
// the cast's kinds and places, Begin's and EndEvent's orders, and scripts that
// cannot be played. Times are worked out from the table by hand: the script
// starts 1.0 s after Begin, every command ends with 1.0 s, and the last token
// is followed by 1.0 s before the end.

#include <gtest/gtest.h>

#include <coroutine>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "System/Text/Regex.h"
#include "animation/Animator.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/BalloonTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSystem.h"
#include "game/scene/SoundPlayer.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/story/SpeechBubble.h"
#include "game/story/StoryEventPlayer.h"
#include "graphics/Sprite.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/game/StageFixture.h"
#include "ui-library/text/UIText.h"
#include "zaltro/gc.h"
#include "zaltro/icall.h"
#include "zaltro/iterator.h"

namespace
{
using namespace stagetest;
using fieldtest::S;
using fieldtest::U;
using OrvexEngine::Vector3;

std::vector<std::pair<bool, double>> s_Curtain;
double* s_Clock = nullptr;
void SetBool(OrvexEngine::Animator*, System::String*, bool value)
{
    s_Curtain.push_back({value, *s_Clock});
}

struct EventRow
{
    int id;
    const char* outcome;
    const char* cast;
    const char* script;
};
const EventRow kEvents[] = {
    {1, "7", "2|0~5|1", "0~Hello$1~Bye"},
    {2, "", "2|0~5|1", "^9903$^16$^16"},
    {3, "", "2|0", "^0006$^16"},
    {4, "9", "2|0~5|1", "^15$^16"},
    {5, "", "2|0", "0~Hey"},
    {6, "", "0|0~1|1~3|2", "^8"},
    {7, "", "2|0~5|1", "^9900$^16"},
    {63, "4", "2|0", "^16"},
    {8, "", "2|0~5|1", "^10000$100~Me$^16"},
    {9, "", "2|0~5|1", "99~Hello all$^16"},
    // Scripts that cannot be played: the error names the token.
    {20, "", "2|0", ""},
    {21, "", "2|0", "^16$"},
    {22, "", "2|0", "^5003"},
    {23, "", "2|9", "^16"},
    {24, "", "2|0", "^^1x"},
    {25, "", "", "99~hello"},
    {26, "", "200|0", "^16"},
    {27, "", "2|0", "^16$x~words"},
    {28, "", "2|0", "^9917$^16"},
};

class Story : public StageFixture
{
protected:
    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        StageFixture::AddMasterRows(tables);
        masterdb::Table* events = gametest::FindTable(tables, "events");
        events->columns = {"id", "outcome", "cast", "s0", "s1", "s2", "s3"};
        events->rows.clear();
        for (const EventRow& e : kEvents)
            events->rows.push_back({std::to_string(e.id), e.outcome, e.cast, e.script, e.script, e.script, e.script});
    }
    void SetUp() override
    {
        StageFixture::SetUp();
        s_Curtain.clear();
        s_Clock = &gameTime;
        zaltro::AddInternalCall("OrvexEngine.Animator::SetBoolString", reinterpret_cast<void*>(&SetBool));
        BuildField();
        for (int kind = 0; kind < 8; ++kind)
            assets->characterPrefabs->Add(MakeFigure(("Kind" + std::to_string(kind)).c_str()));
        lead = MakeFigure("Lead");
        system->leadCharacter = lead;

        Ref<OrvexEngine::GameObject> musicHost = Make("Music");
        music = musicHost->AddComponent<SoundPlayer>();
        music->set_enabled(false);
        music->spotSounds = zaltro::New<SoundPlayer::Sources>();
        music->fieldTracks = zaltro::New<SoundPlayer::Sources>();
        music->battleTracks = zaltro::New<SoundPlayer::Sources>();
        for (int i = 0; i < 2; ++i)
            music->fieldTracks->Add(Source("tune"));
        for (int i = 0; i < 4; ++i)
            music->battleTracks->Add(Source("panel"));
        GameState::soundPlayer = music;

        Ref<OrvexEngine::GameObject> stage = Make("Stage");
        player = stage->AddComponent<StoryEventPlayer>();
        // The window layer reads whether a story runs from the scene's player.
        GameState::storyPlayer = player;
        player->castPositions = zaltro::New<System::Collections::Generic::List<Vector3>>();
        for (int p = 0; p < 3; ++p)
            player->castPositions->Add(Vector3{float(p) * 100, -50, 0});
        updates.push_back([this] { player->FrameUpdate(); });
        fieldtest::DeltaTime() = 0.05f;
        // The scene starts: every behaviour's set-up runs before a story begins.
        Frame();
        s_Curtain.clear();
        gametest::FakeEngine::log.clear();
    }
    void TearDown() override
    {
        s_Clock = nullptr;
        StageFixture::TearDown();
    }
    void Tap()
    {
        fieldtest::Input().buttonsDown.insert(0);
        Frame();
    }
    int ErrorsNaming(const std::string& part)
    {
        int n = 0;
        for (const auto& line : gametest::FakeEngine::log)
            if (line.type == 0 && line.text.find(part) != std::string::npos)
                ++n;
        return n;
    }
    int Errors()
    {
        int n = 0;
        for (const auto& line : gametest::FakeEngine::log)
            n += line.type == 0;
        return n;
    }
    bool BalloonOpen(int member)
    {
        return OrvexEngine::Object::IsAlive((*player->spawned)[member]->GetComponent<SpeechBubble>()->balloon);
    }
    std::string BalloonText(int member)
    {
        Ref<SpeechBubble> bubble = (*player->spawned)[member]->GetComponent<SpeechBubble>();
        return U(bubble->balloon->GetComponent<BalloonContent>()
                     ->textObject->GetComponent<OrvexEngine::UI::UIText>()
                     ->GetText());
    }

    // Whether the animator's last routine has run to its end (nothing of it
    // is stepped here): a pose's does after its second, idle life's does not.
    static bool Ended(const Ref<OrvexEngine::GameObject>& figure)
    {
        Ref<System::Collections::IEnumerator> routine = figure->GetComponent<EffectAnimator>()->currentRoutine;
        zaltro::CoroutineEnumerator* e = zaltro::Cast<zaltro::CoroutineEnumerator>(routine).get();
        return e->frame == nullptr || std::coroutine_handle<>::from_address(e->frame).done();
    }
    bool LeadBalloonOpen() { return OrvexEngine::Object::IsAlive(lead->GetComponent<SpeechBubble>()->balloon); }

    Ref<OrvexEngine::GameObject> lead;
    Ref<SoundPlayer> music;
    Ref<StoryEventPlayer> player;
};

TEST_F(Story, FramesThatOnlyTheFixtureHoldsOutliveACollection)
{
    // A frame list between its making and the first figure that takes it is
    // named by the fixture alone: a collection then must leave it, or the
    // lead's first pose reads a freed list (the stage set-up opens exactly
    // this window before its figures are made).
    figureFrames = SpriteList(4);
    const uint64_t weak = zaltro::GCHandleNewWeak(figureFrames.get());
    zaltro::Collect();
    const bool kept = zaltro::GCHandleTarget(weak) != nullptr;
    zaltro::GCHandleFree(weak);
    ASSERT_TRUE(kept) << "the fixture's frame list was collected";
    Ref<EffectAnimator> animator = lead->GetComponent<EffectAnimator>();
    animator->framesDown = figureFrames;
    // Begin poses the lead facing down: frame 1 of its down frames.
    player->Begin(8);
    EXPECT_EQ(Shown(lead->GetComponent<OrvexEngine::SpriteRenderer>(), figureFrames), 1);
}

TEST_F(Story, TokensParseIntoSelectorsAndActions)
{
    struct Case
    {
        const char* token;
        bool ok, command;
        int selector, action;
        const char* text;
    };
    const Case cases[] = {
        {"^^1403", true, true, 14, 3, nullptr},
        {"^15", true, true, 0, 15, nullptr},
        {"^9906", true, true, 99, 6, nullptr},
        {"^10002", true, true, 100, 2, nullptr},
        {"100~Hi there", true, false, 100, 0, "Hi there"},
        {"3~<color=#f00>Go</color>@", true, false, 3, 0, "<color=#f00>Go</color>@"},
        {"", false, false, 0, 0, nullptr},
        {"^^", false, false, 0, 0, nullptr},
        {"^^1x", false, false, 0, 0, nullptr},
        {"words", false, false, 0, 0, nullptr},
        {"x~words", false, false, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        Ref<System::String> error;
        Ref<StoryToken> t = StoryEventPlayer::ParseToken(S(c.token), error);
        SCOPED_TRACE(c.token);
        ASSERT_EQ(t != nullptr, c.ok);
        if (!c.ok)
        {
            EXPECT_NE(error, nullptr);
            continue;
        }
        EXPECT_EQ(t->isCommand, c.command);
        EXPECT_EQ(t->selector, c.selector);
        if (c.command)
            EXPECT_EQ(t->action, c.action);
        else
            EXPECT_EQ(U(t->text), c.text);
    }
}

TEST_F(Story, KindsZeroAndOneGiveTheOtherLeadKind)
{
    const int cases[][3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 0}, {1, 1, 0}, {5, 1, 5}, {2, 0, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(StoryEventPlayer::CastKind(c[0], c[1]), c[2]) << c[0] << " with lead " << c[1];
}

TEST_F(Story, BeginSpawnsTheCastAtItsPlacesAndSortsIt)
{
    GameState::storyPlayer = player; // the field reads the running story from the game's story player
    SaveTables::LeadKind() = 0;
    player->Begin(6); // kinds 0 and 1 both become 1; kind 3 stays
    ASSERT_EQ(player->spawned->Count(), 3);
    const char* names[] = {"Kind1", "Kind1", "Kind3"};
    for (int i = 0; i < 3; ++i)
    {
        Ref<OrvexEngine::GameObject> member = (*player->spawned)[i];
        EXPECT_EQ(member->get_transform()->get_position(), (Vector3{float(i) * 100, -50, 0}));
        EXPECT_EQ(U(member->get_name()).rfind(names[i], 0), 0u) << U(member->get_name());
        EXPECT_EQ(member->GetComponent<OrvexEngine::SpriteRenderer>()->get_sortingOrder(), i + 4)
            << "the figure's own renderer sits one under its order i + 5";
    }
    EXPECT_TRUE(player->running);
    EXPECT_TRUE(StoryEventPlayer::EventPlaying());
    EXPECT_FALSE(tapMark->get_activeSelf());
    EXPECT_EQ(music->fieldTrack, 1) << "the story tune";
}

TEST_F(Story, ATapCompletesTheLineTheNextClosesItAndTheScriptGoesOn)
{
    player->Begin(1);
    Tap(); // nothing shown yet: the script does not move
    EXPECT_TRUE(player->advance);
    RunFor(1.1); // the first line types: 5 letters at 0.05 s
    ASSERT_TRUE(BalloonOpen(0));
    EXPECT_TRUE(player->typing);
    EXPECT_LT(BalloonText(0).size(), 5u) << "still typing";
    Tap();
    EXPECT_FALSE(player->typing);
    EXPECT_EQ(BalloonText(0).rfind("Hello", 0), 0u) << BalloonText(0);
    EXPECT_TRUE(tapMark->get_activeSelf());
    RunFor(2.0);
    EXPECT_TRUE(BalloonOpen(0)) << "a shown line waits for its tap";
    EXPECT_FALSE(BalloonOpen(1));
    Tap();
    Frame();
    EXPECT_FALSE(BalloonOpen(0));
    EXPECT_TRUE(BalloonOpen(1)) << "the second speaker's line follows the tap";
    RunFor(0.5);
    EXPECT_EQ(BalloonText(1).rfind("Bye", 0), 0u);
    // The last line ends the event 1.0 s after it has typed, without a tap.
    RunFor(1.1);
    EXPECT_FALSE(player->running);
    EXPECT_EQ(player->lastOutcome, 7);
    EXPECT_EQ(music->fieldTrack, 0);
    EXPECT_FALSE(StoryEventPlayer::EventPlaying());
}

// The pause menu holds the game: taps on it (Save, the speeds, Resume)
// belong to it, not to the line typing under it. "Hello" types from about
// 1.0 s at 0.05 s a letter, so at 1.1 s it shows 3 of its 5 letters or fewer;
// paused, it keeps what it shows however long and however often the menu
// is tapped (the frame its save runs in goes on at time 1, a letter at
// most), also in the frame the tap on Resume closes it; 0.5 s after that it is whole (0.2 s at most for
// the rest), and the next tap on the field closes it.
TEST_F(Story, TapsOnThePauseMenuLeaveTheLineTypingUnderItUntilTheGameGoesOn)
{
    Ref<OrvexEngine::GameObject> pauseMenu = Make("Pause Menu");
    pauseMenu->SetActive(false);
    ui->pauseMenu = pauseMenu;
    player->Begin(1);
    RunFor(1.1);
    ASSERT_TRUE(BalloonOpen(0));
    ASSERT_TRUE(player->typing);
    std::string shown = BalloonText(0);
    ASSERT_LT(shown.size(), 4u);
    // The menu opens: game time stands still.
    pauseMenu->SetActive(true);
    fieldtest::TimeScale() = 0;
    struct Step
    {
        const char* what;
        float timeScale;
        bool menuUp;
        int framesAfter; // of 0.05 real seconds
    } steps[] = {
        {"a tap on the speeds", 0, true, 40},
        {"a tap on Save, its frame at time 1", 1, true, 0},
        {"a tap on Save's OK", 0, true, 20},
        {"the tap on Resume, which closes the menu", 1, false, 0},
    };
    for (const Step& step : steps)
    {
        fieldtest::TimeScale() = step.timeScale;
        pauseMenu->SetActive(step.menuUp);
        Tap();
        if (step.timeScale == 0)
        {
            EXPECT_EQ(BalloonText(0), shown) << step.what;
        }
        EXPECT_TRUE(player->typing) << step.what << ": the line was completed";
        EXPECT_TRUE(BalloonOpen(0)) << step.what << ": the line was closed";
        EXPECT_FALSE(tapMark->get_activeSelf()) << step.what;
        for (int f = 0; f < step.framesAfter; ++f)
            Frame();
        if (step.timeScale == 0)
        {
            EXPECT_EQ(BalloonText(0), shown) << step.what << ": typed on while paused";
        }
        // The save's frame at time 1 types on by its 0.05 s: a letter at most.
        if (step.menuUp)
        {
            EXPECT_LE(BalloonText(0).size(), shown.size() + 1) << step.what;
        }
        shown = BalloonText(0);
    }
    RunFor(0.5);
    EXPECT_FALSE(player->typing);
    EXPECT_EQ(BalloonText(0).rfind("Hello", 0), 0u) << BalloonText(0);
    Tap();
    Frame();
    EXPECT_FALSE(BalloonOpen(0));
    EXPECT_TRUE(BalloonOpen(1)) << "a tap on the field goes on with the story";
}

TEST_F(Story, SelectorHundredActsOnTheLeadAndSpeaksThroughIt)
{
    // "^10000": the lead (not a cast member) walks 138 up at speed 0.5 for
    // 2 s, then 1 s; "100~Me" opens the lead's own balloon at 1 + 3 = 4 s.
    lead->get_transform()->set_position(Vector3{7, -20, 0});
    player->Begin(8);
    RunFor(1.05);
    Ref<OrbitMover> mover = lead->GetComponent<OrbitMover>();
    EXPECT_FLOAT_EQ(mover->speed, 0.5f);
    EXPECT_EQ(mover->moveTarget, (Vector3{7, 118, 0}));
    for (int i = 0; i < 2; ++i)
        EXPECT_NE((*player->spawned)[i]->GetComponent<OrbitMover>()->moveTarget, (Vector3{float(i) * 100, 88, 0}))
            << "cast member " << i << " stays";
    EXPECT_FALSE(LeadBalloonOpen());
    RunFor(3.1);
    EXPECT_TRUE(LeadBalloonOpen());
    EXPECT_FALSE(BalloonOpen(0));
    EXPECT_FALSE(BalloonOpen(1));
    EXPECT_EQ(Errors(), 0);
}

TEST_F(Story, ATapCompletesEveryBalloonOfALineSpokenByTheWholeCast)
{
    // "99~Hello all": both cast members type it; 9 letters take 0.45 s.
    player->Begin(9);
    RunFor(1.15);
    ASSERT_TRUE(BalloonOpen(0));
    ASSERT_TRUE(BalloonOpen(1));
    EXPECT_LT(BalloonText(0).size(), 9u);
    EXPECT_LT(BalloonText(1).size(), 9u);
    Tap();
    EXPECT_FALSE(player->typing);
    EXPECT_EQ(BalloonText(0).rfind("Hello all", 0), 0u) << BalloonText(0);
    EXPECT_EQ(BalloonText(1).rfind("Hello all", 0), 0u) << BalloonText(1);
    RunFor(1.0);
    EXPECT_TRUE(BalloonOpen(0) && BalloonOpen(1)) << "a shown line waits for its tap";
    Tap();
    Frame();
    EXPECT_FALSE(BalloonOpen(0));
    EXPECT_FALSE(BalloonOpen(1));
    RunFor(2.2); // "^16", 1 s, then the 1 s after the last token
    EXPECT_FALSE(player->running);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(Story, BeginAndEndEventSetTheStageAndGiveItBack)
{
    // Before: the guide window open, the lead walking and saying a line.
    Ref<OrvexEngine::GameObject> guide = Make("Guide");
    ui->guideWindow = guide;
    lead->GetComponent<EffectAnimator>()->Play(S(EffectNames::kEffect[1]), 1.0f);
    lead->GetComponent<SpeechBubble>()->Show(S("Hm"), false, 1.0f);
    ASSERT_TRUE(LeadBalloonOpen());
    player->Begin(1); // two lines, outcome 7
    // Begin: the story tune, the guide hidden, the lead posed facing down
    // (a pose: over after its second; the walk would go on) with its balloon
    // closed.
    EXPECT_EQ(music->fieldTrack, 1);
    EXPECT_FALSE(guide->get_activeSelf());
    Frame(); // a closed balloon is gone at the frame's end
    EXPECT_FALSE(LeadBalloonOpen());
    EXPECT_EQ(Shown(lead->GetComponent<OrvexEngine::SpriteRenderer>(), figureFrames), 1);
    EXPECT_FALSE(Ended(lead));
    RunFor(1.0);
    EXPECT_TRUE(Ended(lead));
    // The first line typed, a tap closes it; the second ends the event a
    // second after it has typed.
    RunFor(0.5);
    Tap();
    RunFor(2.0);
    ASSERT_FALSE(player->running);
    // EndEvent: the field tune, the lead back in its idle life (whose first
    // wait is 20 units or more, so it has not ended a second on), its balloon
    // closed, and the outcome applied once (the game system reports once
    // that this suite has no entry row for it).
    EXPECT_EQ(music->fieldTrack, 0);
    EXPECT_EQ(player->lastOutcome, 7);
    EXPECT_FALSE(LeadBalloonOpen());
    RunFor(1.5);
    EXPECT_FALSE(Ended(lead));
    EXPECT_EQ(Shown(lead->GetComponent<OrvexEngine::SpriteRenderer>(), figureFrames), 1);
    EXPECT_EQ(ErrorsNaming("The story outcome 7 was not applied"), 1);
    EXPECT_EQ(Errors(), 1);
}

TEST_F(Story, ALastSpokenLineEndsTheEventASecondAfterItTyped)
{
    player->Begin(5);
    RunFor(1.0 + 0.1); // two letter waits of 0.05 s
    ASSERT_TRUE(BalloonOpen(0));
    Ref<OrvexEngine::GameObject> member = (*player->spawned)[0];
    RunFor(0.9);
    EXPECT_TRUE(player->running);
    RunFor(0.2);
    EXPECT_FALSE(player->running);
    Frame();
    EXPECT_FALSE(OrvexEngine::Object::IsAlive(member)) << "the end removes the cast";
    EXPECT_EQ(player->lastOutcome, -1) << "an empty outcome applies nothing";
}

TEST_F(Story, ActionWaitsFollowTheTable)
{
    struct Case
    {
        int event;
        double firstCurtain; // when the command after the timed one runs
    };
    // Action 3 on two members: 0.5 s after each, then 1.0 s: 2.0 s after 1.0.
    // Action 6 on one: three pairs of 0.2 s waits, then 1.0 s: 2.2 s after 1.0.
    // Action 0 on two, all at once: 2.0 s, then 1.0 s.
    // Action 17 does nothing but still holds its closing 1.0 s.
    const Case cases[] = {{2, 3.0}, {3, 3.2}, {7, 4.0}, {28, 2.0}};
    for (const Case& c : cases)
    {
        s_Curtain.clear();
        const double start = gameTime;
        player->Begin(c.event);
        RunFor(6.0);
        ASSERT_FALSE(s_Curtain.empty()) << "event " << c.event;
        EXPECT_NEAR(s_Curtain[0].second - start, c.firstCurtain, 0.051) << "event " << c.event;
        EXPECT_FALSE(s_Curtain[0].first);
        EXPECT_FALSE(player->running);
    }
}

TEST_F(Story, MovesGoUpByTheirStepAtHalfSpeed)
{
    player->Begin(7);
    RunFor(1.0);
    for (int i = 0; i < 2; ++i)
    {
        Ref<OrbitMover> mover = (*player->spawned)[i]->GetComponent<OrbitMover>();
        EXPECT_FLOAT_EQ(mover->speed, 0.5f);
        EXPECT_EQ(mover->moveTarget, (Vector3{float(i) * 100, 88, 0}));
    }
}

TEST_F(Story, ACurtainAsTheSecondLastCommandEndsBehindItAndTheLastStillRaisesIt)
{
    const double start = gameTime;
    player->Begin(4);
    RunFor(1.0);
    ASSERT_EQ(s_Curtain.size(), 1u);
    EXPECT_TRUE(s_Curtain[0].first);
    EXPECT_TRUE(player->running);
    RunFor(1.0);
    EXPECT_FALSE(player->running);
    EXPECT_EQ(player->lastOutcome, 9);
    ASSERT_EQ(s_Curtain.size(), 2u);
    EXPECT_FALSE(s_Curtain[1].first);
    EXPECT_NEAR(s_Curtain[1].second - start, 2.0, 0.051);
    RunFor(3.0);
    EXPECT_EQ(s_Curtain.size(), 2u);
    // The outcome goes on to the game system, which reports on its own that
    // this suite's master data has no entry row for it.
    EXPECT_EQ(Errors() - ErrorsNaming("was not applied"), 0);
}

TEST_F(Story, EventSixtyThreeHasNoCast)
{
    const int before = int(GameState::assets->characterPrefabs->Count());
    player->Begin(63);
    EXPECT_EQ(player->spawned->Count(), 0);
    RunFor(4.0);
    EXPECT_FALSE(player->running);
    EXPECT_EQ(player->lastOutcome, 4);
    EXPECT_EQ(GameState::assets->characterPrefabs->Count(), before);
}

// An event begun as the scene starts meets the yard's set-up after it, which
// clears the field's characters: the cast it took is stood again at its
// places before the script's first token, and the event plays on.
TEST_F(Story, ACastTakenAwayBeforeTheFirstTokenIsStoodAgain)
{
    SaveTables::LeadKind() = 0;
    player->Begin(6);
    ASSERT_EQ(player->spawned->Count(), 3);
    for (int i = 0; i < 3; ++i)
        OrvexEngine::Object::DestroyImmediate((*player->spawned)[i]);
    RunFor(1.05);
    ASSERT_EQ(player->spawned->Count(), 3);
    for (int i = 0; i < 3; ++i)
    {
        Ref<OrvexEngine::GameObject> member = (*player->spawned)[i];
        ASSERT_TRUE(OrvexEngine::Object::IsAlive(member)) << i;
        EXPECT_EQ(member->get_transform()->get_position().x, float(i) * 100) << "at its place, walking from there";
    }
    EXPECT_TRUE(player->running);
    EXPECT_EQ(ErrorsNaming("story event 6"), 0);
}

TEST_F(Story, ASecondBeginWhileOneRunsIsRefused)
{
    player->Begin(5);
    player->Begin(1);
    EXPECT_EQ(player->eventId, 5);
    EXPECT_EQ(player->spawned->Count(), 1);
    EXPECT_EQ(ErrorsNaming("story event 1 refused"), 1);
}

TEST_F(Story, UnplayableScriptsEndTheEventWithOneErrorNamingTheToken)
{
    struct Case
    {
        int event;
        const char* where;
    };
    const Case cases[] = {
        {20, "story event 20, token 0"},  // an empty script is one empty token
        {21, "story event 21, token 1"},  // a trailing separator
        {22, "story event 22, token 0"},  // no cast member 50
        {23, "story event 23, token -1"}, // place 9 of three
        {24, "story event 24, token 0"},  // not a number
        {25, "story event 25, token 0"},  // speaker 99 with no cast
        {26, "story event 26, token -1"}, // kind 200 of eight prefabs
        {27, "story event 27, token 1"},
    };
    for (const Case& c : cases)
    {
        gametest::FakeEngine::log.clear();
        player->Begin(c.event);
        RunFor(2.5);
        SCOPED_TRACE(c.where);
        EXPECT_FALSE(player->running);
        EXPECT_FALSE(StoryEventPlayer::EventPlaying()) << "the window layer's shortcuts work again";
        EXPECT_EQ(ErrorsNaming(c.where), 1);
        EXPECT_EQ(Errors(), 1);
        EXPECT_EQ(music->fieldTrack, 0);
    }
}
} // namespace

namespace
{
// One CSV record of the generator's quoting: commas inside quotes, doubled quotes.
std::vector<std::string> CsvFields(const std::string& line)
{
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            out.back() += '"', ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

TEST_F(Story, EveryScriptOfTheGamesDataPlaysWithinItsCast)
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/master/events.csv");
    ASSERT_TRUE(in.good());
    std::string line;
    std::getline(in, line); // the header
    int events = 0;
    while (std::getline(in, line))
    {
        const std::vector<std::string> f = CsvFields(line);
        ASSERT_EQ(f.size(), 7u) << line;
        const int id = std::stoi(f[0]);
        ++events;
        int cast = 0;
        if (!f[2].empty())
            for (size_t at = 0; at != std::string::npos; at = f[2].find('~', at + 1))
                ++cast;
        EXPECT_EQ(cast == 0, id == 63) << "event " << id;
        for (int lang = 0; lang < 4; ++lang)
        {
            Ref<zaltro::Array<Ref<System::String>>> tokens = System::Text::RegularExpressions::Regex::Split(
                S(f[3 + lang].c_str()), S(StoryEventPlayer::kPatternScriptToken));
            for (int t = 0; t < tokens->get_Length(); ++t)
            {
                Ref<System::String> error;
                Ref<StoryToken> token = StoryEventPlayer::ParseToken((*tokens)[t], error);
                ASSERT_NE(token, nullptr) << "event " << id << " token " << t << ": " << U(error);
                const bool usesTarget = !token->isCommand || token->action <= 14;
                if (usesTarget && token->selector != 99 && token->selector != 100)
                {
                    EXPECT_LT(token->selector, cast) << "event " << id << " token " << t;
                }
                if (usesTarget && token->selector == 99 && !token->isCommand)
                {
                    EXPECT_GT(cast, 0) << "event " << id;
                }
            }
        }
    }
    EXPECT_EQ(events, 69);
}
} // namespace

#include "game/yard/Customers.h"

namespace
{
TEST_F(Story, VisitorsStepAsideDuringAStoryAndComeBackAfter)
{
    Ref<OrvexEngine::GameObject> creature = MakeFigure("Creature");
    while (assets->characterPrefabs->Count() < 164)
        assets->characterPrefabs->Add(creature);
    GameState::storyPlayer = player;
    Ref<CustomerSpawner> spawner = Make("Spawner")->AddComponent<CustomerSpawner>();
    system->effectSpawner = spawner;
    Frame(); // the spawner's own start
    spawner->Spawn(120);
    Ref<OrvexEngine::GameObject> before = (*spawner->customers)[0]->get_gameObject();
    player->Begin(5);
    EXPECT_FALSE(spawner->active);
    EXPECT_EQ(spawner->customers->Count(), 0);
    ASSERT_EQ(spawner->rememberedValues->Count(), 1);
    RunFor(2.5);
    ASSERT_FALSE(player->running);
    EXPECT_TRUE(spawner->active);
    ASSERT_EQ(spawner->customers->Count(), 1);
    EXPECT_EQ((*spawner->customers)[0]->value, 120);
    EXPECT_NE((*spawner->customers)[0]->get_gameObject().get(), before.get()) << "a new creature";
    EXPECT_EQ(spawner->rememberedValues->Count(), 0);
    EXPECT_EQ(Errors(), 0);
}
} // namespace
