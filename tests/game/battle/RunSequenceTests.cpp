// The position sequences without a duel (hazards with their status round,
// gathering points), whole runs on four lanes at once, what every ending
// leaves behind, and runs over damaged data.

#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/textures/Texture2D.h"
#include "graphics/Sprite.h"

#include "core/objects/Transform.h"
#include "game/battle/view/BattleFigures.h"
#include "game/battle/view/BattlerSprite.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveSlot.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/Setters.h"
#include "tests/support/game/BattleWorld.h"
#include "tests/support/game/FakeEngine.h"
#include "ui-library/text/UIText.h"

namespace
{
using battleworld::S;
using battleworld::U;
using IntList = BattleController::IntList;

class RunSequences : public battleworld::BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        Member(3, {100, 20, 20, 0, 20, 0});
        SetEquipment(3, 0, {130, 0, 0, 10, 10, 0, 0, 0});
    }
    Ref<BattleController> C(int lane = 0) { return lanes[lane].controller; }
    // A running lane whose position `x` holds a new object of the prefab.
    Ref<OrvexEngine::GameObject> Place(Ref<OrvexEngine::GameObject> prefab, int x = 0)
    {
        Ref<OrvexEngine::GameObject> object =
            zaltro::Cast<OrvexEngine::GameObject>(OrvexEngine::Object::Instantiate(prefab));
        object->get_transform()->SetParent(lanes[0].stage->get_transform(), true);
        OrvexEngine::Object::Destroy((*C()->positionObjects)[x]);
        (*C()->positionObjects)[x] = object;
        return object;
    }
    std::vector<std::string> Play(const zaltro::Iterator& routine, double seconds)
    {
        std::vector<std::string> shown;
        updates.push_back(
            [&]
            {
                if (!Message(0).empty() && (shown.empty() || shown.back() != Message(0)))
                    shown.push_back(Message(0));
            });
        (*panel->messageLabels)[0]->SetText(S(""));
        C()->Run(routine);
        RunFor(seconds);
        updates.clear();
        return shown;
    }
    // The item id (737 to 742) whose sprite the renderer shows, -1 for none of them.
    static int ToolShown(Ref<OrvexEngine::SpriteRenderer> renderer)
    {
        auto* native = reinterpret_cast<::SpriteRenderer*>(
            GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(renderer.get())));
        for (int id = 737; id <= 742; ++id)
        {
            auto* sprite = reinterpret_cast<::Sprite*>(GetCachedPtrFromScriptingWrapper(
                reinterpret_cast<ScriptingObjectPtr>((*GameState::assets->itemSprites)[id].get())));
            if (native->GetSpriteID() == sprite->GetInstanceID())
                return id;
        }
        return -1;
    }
    void StartStopped()
    {
        PlaceMember(0, 3, 3);
        StartRun(0);
        C()->StopAllCoroutines();
    }
};

TEST_F(RunSequences, TheHazardsStatusGroups)
{
    struct Case
    {
        const char* what;
        int memberClass;
        std::initializer_list<int> traits;
        std::initializer_list<int> draws;
        std::vector<std::string> lines;
        int status, turns;
    };
    // Hazard 4; draws: the group (0 to a + b - 1), the status, then the turns (2 to 4).
    const Case cases[] = {
        {"high group below 5",
         3,
         {},
         {4, 15, 3},
         {"H4L0T103L0", "<b>Member3</b>T104L0", "<b>Member3</b>T141L0S15L0T142L0"},
         15,
         3},
        {"class 2: 5 and 6 fall in the low group of 2",
         2,
         {},
         {5, 1, 3, 7},
         {"H4L0T99L0", "<b>Member2</b>T100L0", "<b>Member2</b>T141L0S7L0T142L0"},
         7,
         10},
        {"trait 264: always high",
         3,
         {264},
         {4, 22, 2},
         {"H4L0T103L0", "<b>Member3</b>T104L0", "<b>Member3</b>T141L0S22L0T142L0"},
         22,
         2},
        {"trait 263 shuts the low group", 3, {263}, {9, 0}, {"H4L0T99L0", "<b>Member3</b>T101L0"}, 0, 0},
        {"a blocked status is announced, then text 107",
         3,
         {273},
         {5, 0, 3},
         {"H4L0T99L0", "<b>Member3</b>T100L0", "<b>Member3</b>T141L0S0L0T142L0", "<b>Member3</b>T107L0S0L0"},
         0,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Member(c.memberClass, {100, 20, 20, 0, 20, 0}, c.traits);
        PlaceMember(0, c.memberClass, 3);
        StartRun(0);
        C()->StopAllCoroutines();
        Place(GameState::assets->pointPrefab)->GetComponent<HazardInfo>()->hazardId = 4;
        Draw(c.draws);
        EXPECT_EQ(Play(C()->HazardRoundRoutine(), 5.0), c.lines);
        EXPECT_EQ((*C()->player->statusCounters)[c.status], c.turns);
        C()->EndRun();
        Frame();
    }
}

// The guided first dispatch (story step 9) puts a hazard on its sixth place;
// its member (id 2) has two hit points, so the harmful group (a blow against
// himself, a countdown) would lose the run. On that line-up the group is
// drawn from the harmless five only; on any other run member 2 still draws
// from seven (five harmless, two harmful).
TEST_F(RunSequences, TheGuidedRunsHazardDrawsOnlyFromTheHarmlessGroup)
{
    struct Case
    {
        int story;
        std::pair<int, int> groupRange; // the group draw, as [min, max)
        int hazardPlace;                // the line-up's hazard (kind B[5])
    };
    const Case cases[] = {{9, {0, 5}, 5}, {50, {0, 7}, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.story);
        Save()->storyStep = c.story;
        Member(2, {2, 3, 11, 2, 2, 2});
        PlaceMember(0, 2, 3);
        StartRun(0);
        C()->StopAllCoroutines();
        if (c.hazardPlace >= 0)
        {
            EXPECT_EQ((*C()->positionKinds)[c.hazardPlace], (*GameState::paramTableB)[5]);
        }
        Place(GameState::assets->pointPrefab)->GetComponent<HazardInfo>()->hazardId = 4;
        gametest::FakeEngine::intRanges.clear();
        Draw({4, 15, 3});
        Play(C()->HazardRoundRoutine(), 5.0);
        ASSERT_FALSE(gametest::FakeEngine::intRanges.empty());
        EXPECT_EQ(gametest::FakeEngine::intRanges.front(), c.groupRange);
        EXPECT_EQ((*C()->player->statusCounters)[15], 3);
        C()->EndRun();
        Frame();
    }
}

TEST_F(RunSequences, AHazardPositionMeetsTheMemberOnceOrTwice)
{
    struct Case
    {
        std::initializer_list<int> traits;
        int rounds;
        bool destroyed;
    };
    for (const Case& c : {Case{{}, 1, true}, Case{{262, 265}, 2, true}, Case{{261}, 0, false}})
    {
        Member(3, {100, 20, 20, 0, 20, 0}, c.traits);
        StartStopped();
        Ref<OrvexEngine::GameObject> hazard = Place(GameState::assets->pointPrefab);
        // Every round: the high group, status 12 for 2 turns (raises stat 1 by a quarter).
        Draw({0, 12, 2, 0, 12, 2});
        const auto lines = Play(C()->HazardSlotRoutine(), 12.0);
        int rounds = 0;
        for (const std::string& line : lines)
            rounds += line == "<b>Member3</b>T104L0";
        EXPECT_EQ(rounds, c.rounds);
        Frame();
        EXPECT_EQ(OrvexEngine::Object::IsAlive(hazard), !c.destroyed);
        if (c.rounds == 2)
        {
            // Trait 265 after each round: (int)(20 x 1.1) = 22, (int)(22 x 1.1) = 24.
            EXPECT_EQ((*C()->player->stats)[4], 24);
        }
        C()->EndRun();
        Frame();
    }
}

TEST_F(RunSequences, AGatheringPointTakesThreeStrikesPerSprite)
{
    struct Case
    {
        int sprites;
        bool kindA;
        std::initializer_list<int> traits;
        int strikes;
        int item = 0;  // the lane's consumable
        int tool = -1; // the item sprite in hand A after the strikes (-1: none shown)
    };
    // The tool: A knows 738 and 739 (else 737), B knows 741 and 742 (else 740).
    const Case cases[] = {
        {4, true, {}, 9, 0, 737},    {1, false, {}, 0, 0, -1},   {2, false, {267}, 3, 0, 740},
        {2, false, {}, 3, 739, 740}, {2, true, {}, 3, 739, 739}, {2, false, {}, 3, 742, 742},
    };
    // Distinct sprites for the six tools, cut from one small texture.
    ::Texture2D* native = CreateObjectFromCode<::Texture2D>();
    native->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 1);
    Ref<OrvexEngine::Texture2D> texture(reinterpret_cast<OrvexEngine::Texture2D*>(GetOrCreateScriptingWrapper(native)));
    for (int id = 737; id <= 742; ++id)
    {
        OrvexEngine::Rect r{};
        r.ctor(0, 0, 8, 8);
        (*GameState::assets->itemSprites)[id] = OrvexEngine::Sprite::Create(texture, r, {0.5f, 0.5f});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.sprites) + (c.kindA ? " A " : " B ") + std::to_string(c.item));
        Member(3, {100, 20, 20, 0, 20, 0}, c.traits);
        StartStopped();
        C()->slotItemCode = c.item;
        Ref<OrvexEngine::SpriteRenderer> hand =
            C()->playerAnimator->propRightA->GetComponent<OrvexEngine::SpriteRenderer>();
        hand->set_sprite(nullptr);
        Ref<OrvexEngine::GameObject> point =
            Place(c.kindA ? (*GameState::assets->pointPrefabsA)[0] : (*GameState::assets->pointPrefabsB)[0]);
        Ref<SpriteSetter> setter = point->GetComponent<SpriteSetter>();
        setter->sprites = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>>();
        for (int i = 0; i < c.sprites; ++i)
            setter->sprites->Add(nullptr);
        const int soundsBefore = int(C()->spawnedObjects->Count());
        const auto lines = Play(c.kindA ? C()->GatherRoutineA() : C()->GatherRoutineB(),
                                1.0 + 0.8 + c.strikes * 0.7 + c.sprites + 2.0);
        EXPECT_EQ(int(C()->spawnedObjects->Count()) - soundsBefore, c.strikes);
        EXPECT_EQ(setter->spriteIndex, c.sprites - 1);
        ASSERT_FALSE(lines.empty());
        // The meeting line is a sentence with its full stop, as the log's
        // other plain lines ("Ada meets a wandering master.").
        EXPECT_EQ(lines.front(), c.kindA ? "<b>Member3</b>T67L0T78L0." : "<b>Member3</b>T67L0T79L0.");
        EXPECT_EQ(lines.back().rfind("<b>Member3</b>T141L0", 0), 0u);
        if (c.traits.size())
        {
            // 25 points over stats 1 to 5: all to stat 1 with no draws (each draw gives 1).
            EXPECT_EQ((*C()->player->stats)[1], 20 + 25);
            EXPECT_EQ(lines[lines.size() - 2], "<b>Member3</b>T121L0T315L0+25 ");
        }
        EXPECT_EQ(ToolShown(hand), c.tool);
        C()->EndRun();
        Frame();
    }
    for (int id = 737; id <= 742; ++id)
        (*GameState::assets->itemSprites)[id] = nullptr;
    ::Object::DestroyObject(native);
}

// A blow's number rests over the lane while its foe stands; once the row
// scrolls on to the next event (2.5 s after the start, the walk in and the
// first position passed) the number is hidden, and it stays among the run's
// pop-ups until the run ends. A number shown after the scroll began stays up.
TEST_F(RunSequences, ADamageNumberGoesWhenTheRowMovesOnToTheNextEvent)
{
    Member(5, {100, 20, 20, 0, 20, 0});
    PlaceMember(0, 5, 3);
    StartRun(0);
    for (int i = 0; i < C()->positionObjects->Count(); ++i)
        Tag((*C()->positionObjects)[i], "Scenery");
    RunFor(1.0);
    C()->ShowNumber(C()->playerObject, 18, 25.f, 10.f, 14, {0, 0, 0, 1});
    Ref<OrvexEngine::GameObject> first = (*C()->spawnedObjects)[C()->spawnedObjects->Count() - 1];
    RunFor(1.0);
    EXPECT_TRUE(first->get_activeSelf()) << "the number goes while its foe stands";
    RunFor(1.0); // 3.0 s: the row scrolls to position 1
    ASSERT_EQ(C()->position, 1);
    EXPECT_FALSE(first->get_activeSelf()) << "the number hangs on as the row moves on";
    EXPECT_TRUE(OrvexEngine::Object::IsAlive(first));
    EXPECT_TRUE(C()->spawnedObjects->Contains(first));
    C()->ShowNumber(C()->playerObject, 7, 25.f, 10.f, 14, {0, 0, 0, 1});
    Ref<OrvexEngine::GameObject> second = (*C()->spawnedObjects)[C()->spawnedObjects->Count() - 1];
    RunFor(1.0); // 4.0 s: still scrolling to position 1
    EXPECT_TRUE(second->get_activeSelf());
    C()->EndRun();
    Frame();
}

TEST_F(RunSequences, EachLaneRunsOneTurnLoop)
{
    // Every position passed over (a tag no sequence knows), so a pass is its
    // 2.5 s walk or scroll, one marker and the next position: lane 0 reaches
    // position p at 2.5 p s, lane 1 (started 1.25 s later) at 1.25 + 2.5 p s.
    // A second loop on a lane would move it twice as fast and spawn two markers a pass.
    Member(5, {100, 20, 20, 0, 20, 0});
    auto start = [this](int lane, int member)
    {
        PlaceMember(lane, member, 3);
        StartRun(lane);
        for (int i = 0; i < C(lane)->positionObjects->Count(); ++i)
            Tag((*C(lane)->positionObjects)[i], "Scenery");
    };
    auto markers = [this](int lane)
    {
        int n = 0;
        Ref<OrvexEngine::Transform> figure = lanes[lane].figure->get_transform();
        for (int i = 0; i < figure->get_childCount(); ++i)
            n += U(figure->GetChild(i)->get_gameObject()->get_name()).rfind("Marker", 0) == 0;
        return n;
    };
    const int before = LiveObjects();
    start(0, 3);
    RunFor(1.25);
    start(1, 5);
    struct Sample
    {
        double at;
        int position0, position1;
    };
    // floor(t / 2.5) and floor((t - 1.25) / 2.5), away from the steps.
    const Sample samples[] = {{3.0, 1, 0}, {4.5, 1, 1}, {11.0, 4, 3}, {21.0, 8, 7}};
    double now = 1.25;
    for (const Sample& s : samples)
    {
        SCOPED_TRACE(s.at);
        RunFor(s.at - now);
        now = s.at;
        EXPECT_EQ(C(0)->position, s.position0);
        EXPECT_EQ(C(1)->position, s.position1);
        EXPECT_EQ(markers(0), s.position0);
        EXPECT_EQ(markers(1), s.position1);
    }
    // Lane 0's last pass hands over to the clearing once; lane 1 goes on at its own pace.
    RunFor(26.0 - now);
    EXPECT_EQ(C(0)->position, 10);
    EXPECT_EQ(markers(0), 10);
    EXPECT_TRUE(lanes[0].cleared->get_activeSelf());
    EXPECT_EQ(C(1)->position, 9);
    // Ended and started again (as Run again does), the lane still has one loop.
    C(0)->EndRun();
    Frame();
    start(0, 3);
    RunFor(5.5);
    EXPECT_EQ(C(0)->position, 2);
    EXPECT_EQ(markers(0), 2);
    for (int lane = 0; lane < 2; ++lane)
        C(lane)->EndRun();
    Frame();
    EXPECT_EQ(LiveObjects(), before);
}

TEST_F(RunSequences, FourLanesRunSideBySideAndEveryEndingCleansUp)
{
    // Lane 0 is defeated (its member has 1 HP against unit 120), lane 1 is
    // stopped, lanes 2 and 3 run on; each lane writes only its own line.
    Member(4, {1, 1, 1, 0, 1, 0});
    Member(5, {100, 20, 20, 0, 20, 0});
    Member(6, {100, 20, 20, 0, 20, 0});
    SetEquipment(5, 0, {130, 0, 0, 10, 10, 0, 0, 0});
    SetEquipment(6, 0, {130, 0, 0, 10, 10, 0, 0, 0});
    const int before = LiveObjects();
    PlaceMember(0, 4, 7);
    PlaceMember(1, 3, 7);
    PlaceMember(2, 5, 7);
    PlaceMember(3, 6, 7);
    for (int lane = 0; lane < 4; ++lane)
        StartRun(lane);
    panel->MarkSlotFinished(1);
    RunFor(12.0);
    EXPECT_TRUE(lanes[0].defeat->get_activeSelf());
    EXPECT_EQ(Message(0), "T117L0");
    EXPECT_TRUE((*panel->showResult)[1]);
    EXPECT_EQ(Message(1), "<b>Member3</b>T175L0");
    EXPECT_EQ(Message(2).rfind("<b>Member5</b>", 0) == 0 || Message(2).rfind("<b>Mon120L0</b>", 0) == 0, true)
        << Message(2);
    EXPECT_EQ(Message(3).rfind("<b>Member6</b>", 0) == 0 || Message(3).rfind("<b>Mon120L0</b>", 0) == 0, true)
        << Message(3);
    for (int lane = 0; lane < 4; ++lane)
        for (int i = 0; i < C(lane)->spawnedObjects->Count(); ++i)
            if (OrvexEngine::Object::IsAlive((*C(lane)->spawnedObjects)[i]))
            {
                Ref<OrvexEngine::Transform> parent = (*C(lane)->spawnedObjects)[i]->get_transform()->get_parent();
                if (parent != nullptr && parent->IsChildOf(panel->get_transform()))
                {
                    EXPECT_TRUE(parent->IsChildOf(lanes[lane].stage->get_transform()));
                }
            }
    // Lane 2 clears its area after ten duels.
    RunFor(150.0);
    EXPECT_TRUE(lanes[2].cleared->get_activeSelf());
    EXPECT_EQ(C(2)->position, 10);
    for (int lane = 0; lane < 4; ++lane)
        C(lane)->EndRun();
    Frame();
    EXPECT_EQ(LiveObjects(), before);
}

TEST_F(RunSequences, DamagedDataStopsTheStepAndTheLaneCanStartAgain)
{
    struct Case
    {
        const char* what;
        int area;
        std::function<void()> damage;
    };
    auto tiles = zaltro::New<SceneAssets::Objects>();
    tiles->AddRange(GameState::assets->backgroundTilePrefabs);
    const Case cases[] = {
        {"an area beyond the table", 45, nullptr},
        {"an enemy id that is not a number", 5, nullptr},
        {"a consumable code that is not a number", 3, [this] { (*(*Save()->state4)[0])[11] = S("seven"); }},
        {"a missing settings row", 3, [this] { (*Save()->state4)[0] = nullptr; }},
        {"a settings row cut short", 3,
         [this]
         {
             auto row = zaltro::New<SaveTableRecord::TextList>();
             for (const char* cell : {"1", "0", "0", "0", "1"})
                 row->Add(S(cell));
             (*Save()->state4)[0] = row;
         }},
        {"an empty list of background tiles", 3, [] { GameState::assets->backgroundTilePrefabs->Clear(); }},
    };
    const int before = LiveObjects();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<SaveTableRecord::TextList> settings = (*Save()->state4)[0];
        auto saved = zaltro::New<SaveTableRecord::TextList>();
        saved->AddRange(settings);
        GameState::assets->backgroundTilePrefabs->Clear();
        GameState::assets->backgroundTilePrefabs->AddRange(tiles);
        if (c.damage)
            c.damage();
        PlaceMember(0, 3, c.area);
        EXPECT_THROW(StartRun(0), zaltro::ManagedException);
        C()->EndRun();
        Frame();
        EXPECT_EQ(LiveObjects(), before);
        (*Save()->state4)[0] = saved;
        GameState::assets->backgroundTilePrefabs->Clear();
        GameState::assets->backgroundTilePrefabs->AddRange(tiles);
        PlaceMember(0, 3, 3);
        StartRun(0);
        EXPECT_TRUE(C()->isWalking);
        C()->EndRun();
        Frame();
        EXPECT_EQ(LiveObjects(), before);
    }
}
} // namespace

namespace
{
TEST_F(RunSequences, AStepThatFailsOnBadDataStopsOnlyThatStep)
{
    // The first enemy's unit id lies beyond the unit table: its encounter
    // fails, the turn loop goes on to the next position, and a stop still
    // walks the member out.
    const int before = LiveObjects();
    PlaceMember(0, 3, 3);
    StartRun(0);
    (*C()->positionObjects)[0]->GetComponent<BattlerSprite>()->kindId = 400;
    RunFor(3.0);
    EXPECT_EQ(C()->position, 1);
    panel->MarkSlotFinished(0);
    // Seen by the next duel round: after the scroll and the encounter line.
    RunFor(6.0);
    EXPECT_TRUE((*panel->showResult)[0]);
    EXPECT_EQ(Message(0), "<b>Member3</b>T175L0");
    C()->EndRun();
    Frame();
    EXPECT_EQ(LiveObjects(), before);
}
} // namespace
