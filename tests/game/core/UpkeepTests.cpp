// The game scene's periodic upkeep: the collection every 60 s and the
// background save every 600 s with its switch, its skip while a save runs,
// and the bytes of the moment the cycle began, whatever the main thread does
// to the record meanwhile.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/PeriodicUpkeep.h"
#include "game/core/data/SaveSlot.h"
#include "tests/support/game/GameWorld.h"

namespace
{
using gametest::FakeEngine;

class Upkeep : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        GameState::saveSlot = zaltro::New<SaveSlot>(0);
        GameState::saveSlot->record->money = 5;
    }
    Ref<BackgroundJobTimer> StartTimer()
    {
        Ref<BackgroundJobTimer> timer = Inactive<BackgroundJobTimer>("Timer");
        timer->indicator = Make("Saving Indicator");
        timer->indicator->SetActive(false);
        Activate(timer);
        Frame();
        return timer;
    }
    // The money of slot 0 as its file has it; -1 without a file.
    static int32_t MoneyOnDisk()
    {
        Ref<SaveSlot> reread = zaltro::New<SaveSlot>(0);
        return reread->record->slotLabel.get() || reread->record->money != 0 ? reread->record->money : -1;
    }
    // Runs frames until the timer's thread (if any) has ended, at most 10 s
    // of real time: the thread's writing takes the time it takes.
    void Settle(const Ref<BackgroundJobTimer>& timer)
    {
        for (int i = 0; i < 10000 && timer->worker.get(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
    }
};

TEST_F(Upkeep, TheCollectorRunsEvery60SecondsOfScaledTime)
{
    Ref<PeriodicCollector> collector = Inactive<PeriodicCollector>("Collector");
    Activate(collector);
    Frame();
    const struct
    {
        double until; // seconds from the start
        int collections;
    } marks[] = {{59.9, 0}, {60.1, 1}, {119.9, 1}, {120.1, 2}, {300.1, 5}};
    double now = 1.0 / 60.0;
    for (const auto& m : marks)
    {
        RunFor(m.until - now);
        now = m.until;
        EXPECT_EQ(collector->collections, m.collections) << m.until << " s";
    }
}

TEST_F(Upkeep, AMissingSwitchIsCreatedAs0AndTheCyclesSave)
{
    FakeEngine::prefs.erase(PrefKeys::kBackgroundSave);
    Ref<BackgroundJobTimer> timer = StartTimer();
    EXPECT_EQ(FakeEngine::prefs.at(PrefKeys::kBackgroundSave), 0);
    EXPECT_TRUE(timer->enabled);
    RunFor(599.8);
    EXPECT_EQ(MoneyOnDisk(), -1);
    RunFor(0.4);
    Settle(timer);
    EXPECT_EQ(MoneyOnDisk(), 5);
    EXPECT_FALSE(GameState::saveSlot->IsSaving());
    EXPECT_FALSE(timer->indicator->get_activeSelf());
    // The next cycle, 600 s after the first one's thread ended (the frames
    // the thread took count), saves again.
    GameState::saveSlot->record->money = 8;
    RunFor(610.0);
    Settle(timer);
    EXPECT_EQ(MoneyOnDisk(), 8);
}

TEST_F(Upkeep, WithTheSwitchOffTheTimerWaitsOnceAndStops)
{
    FakeEngine::prefs[PrefKeys::kBackgroundSave] = 1;
    Ref<BackgroundJobTimer> timer = StartTimer();
    EXPECT_FALSE(timer->enabled);
    RunFor(1900.0);
    EXPECT_EQ(MoneyOnDisk(), -1);
    EXPECT_FALSE(timer->indicator->get_activeSelf());
}

TEST_F(Upkeep, ACycleFindingASaveRunningSkipsAndTriesAgain600SecondsLater)
{
    FakeEngine::prefs[PrefKeys::kBackgroundSave] = 0;
    Ref<BackgroundJobTimer> timer = StartTimer();
    GameState::saveSlot->SetSaving(true);
    RunFor(600.5);
    EXPECT_EQ(MoneyOnDisk(), -1);
    EXPECT_FALSE(timer->indicator->get_activeSelf());
    GameState::saveSlot->SetSaving(false);
    RunFor(599.0); // 1199.5 s
    EXPECT_EQ(MoneyOnDisk(), -1);
    RunFor(1.0);
    Settle(timer);
    EXPECT_EQ(MoneyOnDisk(), 5);
}

TEST_F(Upkeep, TheThreadWritesTheRecordOfTheCyclesStartWhileTheMainThreadChangesIt)
{
    FakeEngine::prefs[PrefKeys::kBackgroundSave] = 0;
    Ref<BackgroundJobTimer> timer = StartTimer();
    RunFor(599.9);
    // From here on every frame changes the record, as the game does, and
    // reads the saving flag the thread clears, as the pause menu and the
    // window stack do.
    int32_t n = 100;
    bool seenSaving = false;
    updates.push_back(
        [&n, &seenSaving]
        {
            GameState::saveSlot->record->money = ++n;
            seenSaving = GameState::saveSlot->IsSaving() || seenSaving;
        });
    bool sawThread = false;
    for (int i = 0; i < 10000 && !(sawThread && !timer->worker.get()); ++i)
    {
        if (sawThread)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frame();
        sawThread = sawThread || timer->worker.get();
    }
    updates.clear();
    ASSERT_TRUE(sawThread);
    // The cycle began in the frame at 600 s, after that frame's change: the
    // file holds the value of that moment, not a later one.
    const int32_t onDisk = MoneyOnDisk();
    EXPECT_GT(onDisk, 100);
    EXPECT_LT(onDisk, n);
    EXPECT_FALSE(GameState::saveSlot->IsSaving());
}
} // namespace
