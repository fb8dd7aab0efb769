// The platform-services facade: sign-in and the resubmission of local
// achievements, the dispatch by back-end kind, the notch flag and the store
// address in the share message.

#include <gtest/gtest.h>

#include "game/core/GameKeys.h"
#include "game/core/platform/PlatformServices.h"
#include "game/scene/AchievementManager.h"
#include "tests/support/game/GameWorld.h"

namespace
{
using gametest::FakeEngine;
using gameworld::E;
using gameworld::S;
using gameworld::U;

class Facade : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        // The world comes first, since the game scene is built in it.
        GameWorld::SetUp();
        BuildGameScene();
    }
    // Writes the preference directly, under the prefix followed by the id. Only the value 0 counts
    // as an unlocked achievement: below, 10 and 11 are reported with it and 12, with 3, is not.
    static void MarkLocal(int id, int value)
    {
        FakeEngine::prefs[PrefKeys::kAchievementPrefix + std::to_string(id)] = value;
    }
};

TEST_F(Facade, ThePhoneKindResubmitsWhatThePlatformLacks)
{
    MarkLocal(10, 0);
    MarkLocal(11, 0);
    MarkLocal(12, 3); // not the value unlocks write
    // Making the facade already signs in once and submits the local marks; no further call is
    // needed for the two expectations that follow.
    Ref<PlatformServices> facade = MakeFacade(2);
    EXPECT_EQ(PlatformServices::Instance.get(), facade.get());
    EXPECT_EQ(E().authentications, 1);
    // Before the platform's list arrives every local one counts as missing.
    EXPECT_EQ(E().reported, (std::vector<std::string>{"10", "11"}));
    // The platform's entries are percentages: 100 counts as unlocked, while 50 still counts as
    // missing and is sent again.
    E().platformHas = {{"10", 100}, {"11", 50}};
    SignInGameCenter();
    // The list keeps growing over the test, so it is emptied to leave only what the explicit sync
    // sends.
    E().reported.clear();
    facade->SyncAchievements();
    EXPECT_EQ(E().reported, std::vector<std::string>{"11"});
    EXPECT_TRUE(facade->IsAchievementUnlocked(10));
    EXPECT_FALSE(facade->IsAchievementUnlocked(11));
    facade->ReportScore(S("board"), 42);
    facade->ShowLeaderboards();
    EXPECT_EQ(E().scores, (std::vector<std::pair<std::string, int64_t>>{{"board", 42}}));
    EXPECT_EQ(E().leaderboardViews, 1);
}

TEST_F(Facade, TheStoreKindHasNoLeaderboardsAndNeverReportsUnlocked)
{
    // The mark would be resubmitted at the start on kind 2. The list of reports is not cleared in
    // this test, so its emptiness at the end covers the start as well as the explicit submission.
    MarkLocal(10, 0);
    Ref<PlatformServices> facade = MakeFacade(6);
    E().platformHas = {{"10", 100}};
    SignInGameCenter();
    // False although the platform's list holds 10 at 100, the entry that gives true on kind 2.
    EXPECT_FALSE(facade->IsAchievementUnlocked(10));
    facade->SubmitAchievement(10);
    facade->ReportScore(S("board"), 42);
    facade->ShowLeaderboards();
    EXPECT_TRUE(E().reported.empty());
    EXPECT_TRUE(E().scores.empty());
    EXPECT_EQ(E().leaderboardViews, 0);
    EXPECT_TRUE(facade->IsAlternateMobileBackend());
}

TEST_F(Facade, TheNotchFlagNeedsAPhoneKindAndTheNotchedWidth)
{
    // Kind 1 at 2436 is in the storefront tests: its start needs a client.
    const std::tuple<int, int, bool> cases[] = {{2, 2436, true},  {6, 2436, true},  {0, 2436, false},
                                                {3, 2436, false}, {2, 1334, false}, {6, 2435, false}};
    for (const auto& [kind, width, notch] : cases)
    {
        // Lets go of the facade recorded by the previous case, so that each case makes its own.
        PlatformServices::Instance = nullptr;
        // The width has to be set before the facade is made, because the flag is read straight
        // after that.
        E().screenWidth = width;
        EXPECT_EQ(MakeFacade(kind)->isNotchScreen, notch) << kind << " at " << width;
    }
}

TEST_F(Facade, TheStoreAddressIsOnlyGivenOnThePhone)
{
    StartGameSystem();
    // The platform number alone decides about the address: 8 gives it, 11 gives null.
    E().platform = 8;
    EXPECT_EQ(U(PlatformServices::GetStoreUrl()), GameLiterals::kStoreUrl);
    std::string phone = "T362L0";
    phone.append(GameLiterals::kShareSeparator).append(GameLiterals::kStoreUrl);
    EXPECT_EQ(U(PlatformServices::ShareMessage()), phone);
    E().platform = 11;
    EXPECT_EQ(PlatformServices::GetStoreUrl().get(), nullptr);
    std::string other = "T362L0";
    // Without an address the message still ends in the separator.
    other.append(GameLiterals::kShareSeparator);
    EXPECT_EQ(U(PlatformServices::ShareMessage()), other);
    PlatformServices::OpenStorePage();
    // Opening the page goes ahead without an address too; the fake engine records the null as this
    // text.
    EXPECT_EQ(E().urlsOpened, std::vector<std::string>{"<null>"});
}
} // namespace
