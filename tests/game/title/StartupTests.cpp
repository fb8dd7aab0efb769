// The start-up scene's language choice and the game scene's bootstrap: the
// first start picks the language from the system's and writes the default
// volumes, a later start keeps the player's values, the title loads after
// the start-up delay, and the game scene's bootstrap loads the chosen slot
// and publishes the scene's components.

#include <gtest/gtest.h>

#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/scene/formulas/BattlerTraitRules.h"
#include "game/title/GameBootstrap.h"
#include "tests/support/game/GameWorld.h"

namespace
{
using gametest::FakeEngine;
using gameworld::E;

class Startup : public gameworld::GameWorld
{
};

TEST_F(Startup, TheFirstStartMapsTheSystemLanguageAndWritesBothVolumes)
{
    // System-language values as the engine numbers them, and the language each gives.
    struct Case
    {
        const char* name;
        int32_t systemLanguage;
        int expected;
    };
    const Case cases[] = {{"French", 14, 1},  {"Basque", 2, 1},    {"German", 15, 2},  {"English", 10, 0},
                          {"Spanish", 34, 3}, {"Japanese", 22, 0}, {"Unknown", 42, 0}, {"outside", 99, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeEngine::prefs.clear();
        E().floatPrefs.clear();
        E().scenesLoaded.clear();
        FakeEngine::prefs[PrefKeys::kStartupNotice] = 1;
        E().systemLanguage = c.systemLanguage;
        Ref<LanguageBootstrap> boot = Inactive<LanguageBootstrap>("Start-up");
        boot->startDelay = 1.0f;
        Activate(boot);
        Frame();
        EXPECT_EQ(FakeEngine::prefs[PrefKeys::kLanguage], c.expected);
        EXPECT_EQ(FakeEngine::prefs[PrefKeys::kStartupNotice], 0);
        EXPECT_EQ(E().floatPrefs[PrefKeys::kMusicVolume], 1.0f);
        EXPECT_EQ(E().floatPrefs[PrefKeys::kEffectsVolume], 1.0f);
        // The title follows one second of game time after the start, once.
        RunFor(1.0 - 1.0 / 60.0);
        EXPECT_TRUE(E().scenesLoaded.empty());
        Frames(3);
        EXPECT_EQ(E().scenesLoaded, std::vector<std::string>{SceneNames::kTitle});
    }
}

TEST_F(Startup, ALaterStartKeepsThePlayersValuesAndOnlyResetsTheNotice)
{
    FakeEngine::prefs[PrefKeys::kLanguage] = 2;
    FakeEngine::prefs[PrefKeys::kStartupNotice] = 1;
    E().floatPrefs[PrefKeys::kMusicVolume] = 0.25f;
    E().floatPrefs[PrefKeys::kEffectsVolume] = 0.5f;
    E().systemLanguage = 14; // French would give 1 on a first start
    Ref<LanguageBootstrap> boot = Inactive<LanguageBootstrap>("Start-up");
    boot->startDelay = 0.5f;
    Activate(boot);
    Frame();
    EXPECT_EQ(FakeEngine::prefs[PrefKeys::kLanguage], 2);
    EXPECT_EQ(FakeEngine::prefs[PrefKeys::kStartupNotice], 0);
    EXPECT_EQ(E().floatPrefs[PrefKeys::kMusicVolume], 0.25f);
    EXPECT_EQ(E().floatPrefs[PrefKeys::kEffectsVolume], 0.5f);
}

TEST_F(Startup, TheGameSceneLoadsTheCurrentSlotAndPublishesItsComponents)
{
    // The stored current slot and language (missing: absent), the slot and
    // language the scene runs with, and whether a warning names the repair.
    struct Case
    {
        const char* what;
        int slot;     // -100: absent
        int language; // -100: absent
        int loadedSlot;
        int languageIndex;
        bool warned;
    };
    const Case cases[] = {
        {"slot 2", 2, 3, 2, 3, false},
        {"missing", -100, -100, 0, 0, false},
        {"slot 7 of a damaged file", 7, 1, 0, 1, true},
        {"a negative slot", -1, 1, 0, 1, true},
        {"language 9 of a damaged file", 1, 9, 1, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeEngine::prefs.clear();
        FakeEngine::log.clear();
        if (c.slot != -100)
            FakeEngine::prefs[PrefKeys::kCurrentSlot] = c.slot;
        if (c.language != -100)
            FakeEngine::prefs[PrefKeys::kLanguage] = c.language;
        GameState::initialised = false;
        Ref<GameBootstrap> boot = Inactive<GameBootstrap>("Game");
        Ref<GameObject> go = boot->get_gameObject();
        Activate(boot);
        EXPECT_EQ(GameState::saveSlot->slotIndex, c.loadedSlot);
        EXPECT_EQ(GameState::languageIndex, c.languageIndex);
        EXPECT_EQ(FakeEngine::Logged("is used", 2), c.warned);
        EXPECT_TRUE(GameState::initialised);
        ASSERT_TRUE(OrvexEngine::Object::IsAlive(GameState::traitRules));
        EXPECT_EQ(GameState::traitRules->m_CachedPtr, go->GetComponent<BattlerTraitRules>()->m_CachedPtr);
        EXPECT_EQ(GameState::masterData.get(), boot->masterData.get());
    }
}

TEST_F(Startup, TheThreeEqualTriplesAreSeparateArrays)
{
    GameState::InitStatics();
    (*GameState::tripleB)[1] = 77;
    EXPECT_EQ((*GameState::tripleC)[1], 5);
    EXPECT_EQ((*GameState::tripleD)[1], 5);
    ASSERT_EQ(GameState::kindColours->get_Length(), 6);
    const OrvexEngine::Color c = (*GameState::kindColours)[5];
    EXPECT_EQ(c.r, 175.0f);
    EXPECT_EQ(c.g, 119.0f);
    EXPECT_EQ(c.b, 249.0f);
    EXPECT_EQ(c.a, 255.0f);
}

// The literals are stored under these texts by every player's game: they
// are checked here against the values the save data already depends on.
TEST_F(Startup, TheSharedLiteralsAreDistinct)
{
    const char* keys[] = {PrefKeys::kLanguage,      PrefKeys::kCurrentSlot,   PrefKeys::kMusicVolume,
                          PrefKeys::kEffectsVolume, PrefKeys::kStartupNotice, PrefKeys::kCounterA,
                          PrefKeys::kCounterB,      PrefKeys::kCounterD,      PrefKeys::kCounterE,
                          PrefKeys::kCounterF,      PrefKeys::kBestMoney,     PrefKeys::kBestA,
                          PrefKeys::kBestB,         PrefKeys::kBestC};
    std::set<std::string> seen;
    for (const char* k : keys)
    {
        EXPECT_TRUE(seen.insert(k).second) << k;
        // No key may start with the achievement prefix, or it would count as an unlock.
        EXPECT_NE(std::string(k).rfind(PrefKeys::kAchievementPrefix, 0), 0u) << k;
    }
    const char* scenes[] = {SceneNames::kStartup, SceneNames::kTitle, SceneNames::kNewGame, SceneNames::kGame};
    EXPECT_EQ(std::set<std::string>(std::begin(scenes), std::end(scenes)).size(), 4u);
}
} // namespace
