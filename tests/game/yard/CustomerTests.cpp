// Visitors on the virtual clock: queue places, sorting, targets and mover
// speeds; the first pays 4.5 s after its sale (2 s approach, 0.5 s step up,
// 2 s greeting) and is gone at 7.0 s; the queue moves up; a story takes the
// unpaid ones away and brings them back; a second Resolve pays nothing.

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveTables.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/story/SpeechBubble.h"
#include "game/story/StoryEventPlayer.h"
#include "game/yard/Customers.h"
#include "tests/support/game/StageFixture.h"

namespace
{
using namespace stagetest;
using fieldtest::U;
using OrvexEngine::Vector3;

const Vector3 P{200, -100, 0};

class Visitors : public StageFixture
{
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        BuildField();
        Ref<OrvexEngine::GameObject> creature = MakeFigure("Creature");
        for (int kind = 0; kind < 164; ++kind)
            assets->characterPrefabs->Add(kind >= 100 ? creature : nullptr);
        Ref<OrvexEngine::GameObject> coin = Make("Coin");
        coin->AddComponent<OrvexEngine::AudioSource>();
        assets->coinPrefab = coin;
        Ref<StoryEventPlayer> stage = Make("Stage")->AddComponent<StoryEventPlayer>();
        stage->castPositions = zaltro::New<System::Collections::Generic::List<Vector3>>();
        stage->castPositions->Add(P);
        stage->set_enabled(false);
        GameState::storyPlayer = stage;
        spawner = Make("Spawner")->AddComponent<CustomerSpawner>();
        spawner->Setup();
        system->effectSpawner = spawner;
        fieldtest::DeltaTime() = 0.05f;
        Frame(); // the scene's start
        SaveTables::Money() = 1000;
        for (int i = 0; i < 3; ++i)
            updates.push_back(
                [this, i]
                {
                    if (i < spawner->customers->Count() && OrvexEngine::Object::IsAlive((*spawner->customers)[i]))
                        (*spawner->customers)[i]->GetComponent<OrbitMover>()->FrameUpdate();
                });
    }
    Ref<Customer> At(int i) { return (*spawner->customers)[i]; }
    std::string LastLog()
    {
        return system->logLines->Count() == 0 ? "" : U((*system->logLines)[system->logLines->Count() - 1]);
    }
    Ref<CustomerSpawner> spawner;
};

TEST_F(Visitors, ThreeSalesQueueUpAndTheFirstPaysAfterFourAndAHalfSeconds)
{
    for (int value : {250, 10, 20})
        spawner->Spawn(value);
    ASSERT_EQ(spawner->customers->Count(), 3);
    const float speeds[3] = {0.5f, 0.3f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        Ref<Customer> c = At(i);
        EXPECT_EQ(c->place, i);
        EXPECT_EQ(c->get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>()->get_sortingOrder(), i + 4)
            << "order " << i + 5 << " for its parts, one under for the figure";
        Ref<OrbitMover> mover = c->GetComponent<OrbitMover>();
        EXPECT_FLOAT_EQ(mover->speed, speeds[i]);
        EXPECT_EQ(mover->moveTarget, (P + Vector3{-20, 138.0f - 40.0f * float(i), 0}));
        EXPECT_EQ(c->kind, 100);
    }
    Ref<OrvexEngine::GameObject> first = At(0)->get_gameObject();
    RunFor(2.0);
    const Vector3 at = first->get_transform()->get_position();
    EXPECT_NEAR(at.x, P.x - 20, 1e-3) << "a walk of 1 / 0.5 = 2 s";
    EXPECT_NEAR(at.y, P.y + 138, 1e-3);
    RunFor(0.5);
    EXPECT_NE(At(0)->balloon, nullptr) << "greeting";
    RunFor(1.95);
    EXPECT_EQ(SaveTables::Money(), 1000);
    RunFor(0.1);
    EXPECT_EQ(SaveTables::Money(), 1250);
    EXPECT_EQ(LastLog(), "T141L0250 G");
    EXPECT_TRUE(At(0)->leaving);
    RunFor(1.5); // 6.05 s: the queue has moved up
    EXPECT_EQ(At(1)->place, 0);
    EXPECT_EQ(At(2)->place, 1);
    EXPECT_FLOAT_EQ(At(2)->GetComponent<OrbitMover>()->speed, 0.3f);
    EXPECT_TRUE(OrvexEngine::Object::IsAlive(first));
    RunFor(1.0);
    EXPECT_FALSE(OrvexEngine::Object::IsAlive(first)) << "gone at 7.0 s";
    RunFor(1.9); // 8.95: the new front one has walked 2 s and stepped up
    EXPECT_NE(At(1)->balloon, nullptr);
    EXPECT_EQ(At(2)->balloon, nullptr);
}

TEST_F(Visitors, ATapPaysAtOnceAndASecondResolvePaysNothing)
{
    spawner->Spawn(0);
    At(0)->Resolve(); // before the greeting: nothing
    EXPECT_FALSE(At(0)->leaving);
    RunFor(2.6);
    ASSERT_NE(At(0)->balloon, nullptr);
    const int lines = system->logLines->Count();
    At(0)->Resolve();
    EXPECT_TRUE(At(0)->leaving);
    EXPECT_EQ(SaveTables::Money(), 1000) << "a payment of 0";
    EXPECT_EQ(system->logLines->Count(), lines + 1) << "still logs";
    EXPECT_EQ(LastLog(), "T141L00 G");
    At(0)->Resolve();
    RunFor(2.0); // the greeting's own Resolve comes too
    EXPECT_EQ(system->logLines->Count(), lines + 1);
}

TEST_F(Visitors, TheSalesLineGroupsItsDigitsByTheLanguagesMark)
{
    // A sale and a sell-all are paid by one visitor each, whose line reads
    // as the money box does. Worked by hand: 1122 has one group of three
    // after its first digit, 1234567 two, 999 none.
    struct Case
    {
        int language;
        int value;
        const char* line;
    };
    const Case cases[] = {
        {0, 1122, "T141L01,122 G"}, {1, 1122, "T141L11\u00a0122 G"},   {2, 1122, "T141L21.122 G"},
        {3, 1122, "T141L31.122 G"}, {0, 1234567, "T141L01,234,567 G"}, {1, 1234567, "T141L11\u00a0234\u00a0567 G"},
        {2, 999, "T141L2999 G"},
    };
    // Sums past 10,000 unlock the money awards: stored, their pop-up queued.
    Ref<AchievementManager> awards = Make("Achievements")->AddComponent<AchievementManager>();
    awards->popupShowing = true;
    system->achievementsRef = awards;
    int paid = 1000;
    for (const Case& c : cases)
    {
        GameState::languageIndex = c.language;
        spawner->Spawn(c.value);
        RunFor(4.6); // the visitor pays at 4.5 s
        paid += c.value;
        EXPECT_EQ(SaveTables::Money(), paid) << c.line;
        EXPECT_EQ(LastLog(), c.line);
        RunFor(3.0); // and is gone before the next sale
    }
}

TEST_F(Visitors, AStoryTakesTheUnpaidAwayAndBringsThemBack)
{
    spawner->Spawn(300);
    spawner->Spawn(40);
    spawner->Spawn(5);
    RunFor(4.6); // the first has paid and is leaving
    ASSERT_TRUE(At(0)->leaving);
    std::vector<Ref<OrvexEngine::GameObject>> before;
    for (int i = 0; i < 3; ++i)
        before.push_back(At(i)->get_gameObject());
    spawner->DespawnAll();
    Frame();
    for (auto& go : before)
        EXPECT_FALSE(OrvexEngine::Object::IsAlive(go));
    ASSERT_EQ(spawner->rememberedValues->Count(), 2);
    EXPECT_EQ((*spawner->rememberedValues)[0], 40);
    EXPECT_EQ((*spawner->rememberedValues)[1], 5);
    EXPECT_EQ(spawner->spawnedCount, 0);
    spawner->RespawnRemembered();
    ASSERT_EQ(spawner->customers->Count(), 2);
    EXPECT_EQ(At(0)->value, 40);
    EXPECT_EQ(At(0)->place, 0);
    EXPECT_EQ(At(1)->value, 5);
    EXPECT_EQ(At(1)->place, 1);
    EXPECT_EQ(spawner->rememberedValues->Count(), 0);
    for (auto& go : before)
        EXPECT_NE(At(0)->get_gameObject().get(), go.get()) << "new creatures";
}

TEST_F(Visitors, AMissingPrefabLogsAndTheSaleStillPays)
{
    gametest::FakeEngine::log.clear();
    (*assets->characterPrefabs)[120] = nullptr;
    Draw({120});
    spawner->Spawn(75);
    EXPECT_EQ(spawner->customers->Count(), 0);
    EXPECT_EQ(SaveTables::Money(), 1075);
    int errors = 0;
    for (const auto& line : gametest::FakeEngine::log)
        errors += line.type == 0 && line.text.find("visitor prefab 120 missing") != std::string::npos;
    EXPECT_EQ(errors, 1);
}
} // namespace
