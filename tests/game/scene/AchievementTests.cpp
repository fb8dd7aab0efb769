// Achievements: one pop-up per achievement and a submission on every
// unlock, the combinations, the counter ladders, the best money, the queue
// of pop-ups and the save record's flags of the store kind.

#include <gtest/gtest.h>

#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/platform/PlatformServices.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/GameSystem.h"
#include "game/story/GuidePager.h"
#include "tests/support/game/GameWorld.h"
#include "ui-library/text/UIText.h"

namespace
{
using gametest::FakeEngine;
using gameworld::E;
using gameworld::U;

class Achievements : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        BuildGameScene();
        StartGameSystem();
    }
    bool Unlocked(int id) { return FakeEngine::prefs.count(PrefKeys::kAchievementPrefix + std::to_string(id)) != 0; }
    std::string Title() { return U(achievements->nameText->GetText()); }
    bool Showing() { return !E().animatorBools.empty() && E().animatorBools.back().second; }
};

TEST_F(Achievements, TheSameIdTwiceShowsOnePopUpAndSubmitsTwiceExceptTheWithheldOnes)
{
    // Platform, id, and the submissions of two unlocks.
    struct Case
    {
        int32_t platform;
        int id;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {8, 7, {"7", "7"}}, {8, 77, {}}, {8, 122, {}}, {8, 123, {"123", "123"}}, {11, 80, {"80", "80"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.platform) + "/" + std::to_string(c.id));
        GameWorld::TearDown();
        GameWorld::SetUp();
        BuildGameScene();
        E().platform = c.platform;
        MakeFacade(2);
        E().reported.clear();
        achievements->Unlock(c.id);
        achievements->Unlock(c.id);
        EXPECT_EQ(E().reported, c.reported);
        EXPECT_TRUE(Unlocked(c.id));
        EXPECT_EQ(FakeEngine::prefs[PrefKeys::kAchievementPrefix + std::to_string(c.id)], 0);
        EXPECT_EQ(Title(), "A" + std::to_string(c.id) + "L0");
        EXPECT_EQ(achievements->popupQueue->Count(), 0);
        // The withheld ones say so on the phone.
        const std::string description = U(achievements->descriptionText->GetText());
        const bool noted = c.platform == 8 && c.id >= 77 && c.id <= 122;
        EXPECT_EQ(description, "D" + std::to_string(c.id) + "L0" + (noted ? "\nT364L0" : ""));
    }
}

TEST_F(Achievements, TheFourOfAGroupUnlockTheCombinedOneOnTheLast)
{
    const std::vector<std::vector<int>> orders = {{61, 62, 63, 64}, {64, 63, 62, 61}, {62, 64, 61, 63}};
    for (const auto& order : orders)
    {
        for (int id = 61; id <= 65; ++id)
            FakeEngine::prefs.erase(PrefKeys::kAchievementPrefix + std::to_string(id));
        for (size_t i = 0; i < order.size(); ++i)
        {
            EXPECT_FALSE(Unlocked(65)) << "before unlock " << i;
            achievements->Unlock(order[i]);
        }
        EXPECT_TRUE(Unlocked(65));
    }
    // The second group, and the combined id itself checks nothing.
    for (int id : {66, 67, 68})
        achievements->Unlock(id);
    achievements->Unlock(70);
    EXPECT_FALSE(Unlocked(69));
}

TEST_F(Achievements, ACounterJumpUnlocksEveryRungInOrder)
{
    MakeFacade(2);
    E().reported.clear();
    AchievementManager::AddCounterA(10000);
    EXPECT_EQ(E().reported, (std::vector<std::string>{"40", "41", "42", "43", "44"}));
    EXPECT_EQ(AchievementManager::GetCounterA(), 10000);
    // Counter E: 9 reaches nothing, one more reaches the first rung only.
    E().reported.clear();
    AchievementManager::AddCounterE(9);
    EXPECT_TRUE(E().reported.empty());
    AchievementManager::AddCounterE(1);
    EXPECT_EQ(E().reported, std::vector<std::string>{"35"});
}

TEST_F(Achievements, OnlyANewBestMoneyIsReported)
{
    MakeFacade(2);
    FakeEngine::prefs[PrefKeys::kBestMoney] = 500;
    AchievementManager::RecordMoneyScore(500);
    AchievementManager::RecordMoneyScore(20);
    EXPECT_TRUE(E().scores.empty());
    AchievementManager::RecordMoneyScore(150000);
    ASSERT_EQ(E().scores.size(), 1u);
    EXPECT_EQ(E().scores[0], (std::pair<std::string, int64_t>{GameLiterals::kBoardMoney, 150000}));
    EXPECT_TRUE(Unlocked(0));
    EXPECT_TRUE(Unlocked(1));
    EXPECT_FALSE(Unlocked(2));
}

TEST_F(Achievements, ThreeUnlocksWithinASecondShowOneAfterAnother)
{
    const double start = gameTime;
    achievements->Unlock(1);
    RunFor(0.5);
    achievements->Unlock(2);
    RunFor(0.4);
    achievements->Unlock(3);
    // Seconds after the first unlock, the title shown and whether the pop-up is in.
    const std::tuple<double, const char*, bool> timeline[] = {
        {1.0, "A1L0", true},  {3.2, "A1L0", false}, {4.2, "A2L0", true},  {6.9, "A2L0", true},
        {7.2, "A2L0", false}, {8.2, "A3L0", true},  {10.9, "A3L0", true}, {11.2, "A3L0", false}};
    for (const auto& [at, title, showing] : timeline)
    {
        RunFor(start + at - gameTime);
        EXPECT_EQ(Title(), title) << at;
        EXPECT_EQ(Showing(), showing) << at;
    }
    EXPECT_FALSE(achievements->popupShowing);
}

// The pop-up slides in along the top, over the guide's band: while the band
// is up an unlock waits (it is unlocked and submitted at once, its pop-up
// held in the queue); once the band is gone it shows within a timer's 3
// seconds and the queue's 1 second gap, for its own 3 seconds. A guide
// switched off holds nothing.
TEST_F(Achievements, APopUpWaitsWhileTheGuidesBandIsUpAndShowsOnceItIsGone)
{
    // The band shown (the fixture's window stack is inactive: the band is
    // taken out of it).
    guideWindow->get_transform()->SetParent(Ref<OrvexEngine::Transform>(), false);
    guideWindow->SetActive(true);
    ASSERT_TRUE(GameState::gameSystem.get() == system.get());
    ASSERT_TRUE(system->popupWindow->get_gameObject()->get_activeInHierarchy());
    ASSERT_FALSE(system->popupWindow->guideOff);
    const double start = gameTime;
    achievements->Unlock(1);
    EXPECT_TRUE(Unlocked(1));
    for (double at : {0.5, 2.5, 5.0, 9.0}) // (its timer looks again every 3 + 1 seconds)
    {
        RunFor(start + at - gameTime);
        EXPECT_FALSE(Showing()) << at;
        EXPECT_EQ(achievements->popupQueue->Count(), 1) << at;
    }
    guideWindow->SetActive(false);
    const double gone = gameTime;
    RunFor(4.1);
    EXPECT_TRUE(Showing());
    EXPECT_EQ(Title(), "A1L0");
    EXPECT_EQ(achievements->popupQueue->Count(), 0);
    RunFor(gone + 4.1 + 3.2 - gameTime);
    EXPECT_FALSE(Showing());

    guideWindow->SetActive(true);
    system->popupWindow->guideOff = true;
    achievements->Unlock(2);
    RunFor(0.5);
    EXPECT_TRUE(Showing());
    EXPECT_EQ(Title(), "A2L0");
    system->popupWindow->guideOff = false;
}

TEST_F(Achievements, TheStoreKindKeepsTheFlagsInTheRecordAndSendsNothing)
{
    MakeFacade(6);
    E().reported.clear();
    Save()->achievementFlags = nullptr; // a record read from a file written without them
    achievements->Unlock(5);
    ASSERT_TRUE(Save()->achievementFlags.get());
    EXPECT_EQ(Save()->achievementFlags->get_Length(), 131);
    EXPECT_TRUE((*Save()->achievementFlags)[5]);
    EXPECT_FALSE((*Save()->achievementFlags)[4]);
    EXPECT_TRUE(E().reported.empty());
}
} // namespace
