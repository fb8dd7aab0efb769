/*
 * Prepares the state that other scenes and components read. LanguageBootstrap writes the
 * first-start preferences and, after a delay, loads the title scene; GameBootstrap later turns the
 * stored slot and language into live objects and publishes them, with the scene's components, in
 * GameState. The two meet only through the preferences, so both values are range-checked when they
 * are read.
 */
#include "game/title/GameBootstrap.h"

#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/GameObject.h"
#include "game/core/EngineApi.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/GameSystem.h"
#include "game/scene/SoundPlayer.h"
#include "game/scene/formulas/BattlerFactory.h"
#include "game/scene/formulas/BattlerTraitRules.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/story/StorySeam.h"
#include "zaltro/register.h"

using OrvexEngine::PlayerPrefs;
using System::String;

namespace
{
Ref<String> Key(const char* key)
{
    return String::FromUtf8(key);
}
} // namespace

int32_t GameBootstrap::CurrentSlotIndex()
{
    // The preference is written by the title's slot panel when a slot is chosen. A value out of
    // range, such as 3, is not corrected in the store, so the warning returns at each read.
    const int32_t slot = PlayerPrefs::GetInt(Key(PrefKeys::kCurrentSlot));
    if (slot < 0 || slot > 2)
    {
        // A damaged preferences file: the save slots are 0 to 2 only.
        GameApi::LogWarning(("The current-slot preference holds " + std::to_string(slot) + "; slot 0 is used").c_str());
        return 0;
    }
    return slot;
}

// Fills GameState for the game scene. It is meant to run once per scene: another run would build
// new master data and a new save slot and add the trait rules component again.
void GameBootstrap::Setup()
{
    masterData = zaltro::New<MasterDataManager>();
    saveSlot = zaltro::New<SaveSlot>(CurrentSlotIndex());
    // Unlike the components copied below, the trait rules are not a scene reference but are added
    // to this object here.
    GameState::traitRules = get_gameObject()->AddComponent<BattlerTraitRules>();
    GameState::languageIndex = LanguageBootstrap::StoredLanguage();
    GameState::masterData = masterData;
    GameState::saveSlot = saveSlot;
    GameState::formula = formula;
    GameState::assets = assets;
    GameState::gameSystem = gameSystem;
    GameState::uiManager = uiManager;
    GameState::battlerFactory = battlerFactory;
    GameState::storyPlayer = storyPlayer;
    GameState::soundPlayer = soundPlayer;
    GameState::achievements = achievements;
    // Set last, so that code which sees the flag finds the fields above already filled.
    GameState::initialised = true;
}

// Compares the whole name exactly. The names and indexes are parallel tables of five entries: the
// index at the position of the matching name is the result, so an entry added to one needs its
// partner in the other, and the loop's bound has to grow with them.
int32_t LanguageBootstrap::LanguageForSystemName(Ref<String> name)
{
    if (name.get() == nullptr)
        return 0;
    const std::string text = name->ToUtf8();
    for (int32_t i = 0; i < 5; ++i)
        if (text == SystemLanguages::kNames[i])
            return SystemLanguages::kIndexes[i];
    return 0;
}

int32_t LanguageBootstrap::StoredLanguage()
{
    const int32_t language = PlayerPrefs::GetInt(Key(PrefKeys::kLanguage));
    // 3 is the last valid index; a stored 4 is reported and read as 0, which keeps later lookups
    // inside the table.
    if (language < 0 || language > 3)
    {
        // A damaged preferences file: the text table has four language columns.
        GameApi::LogWarning(
            ("The language preference holds " + std::to_string(language) + "; language 0 is used").c_str());
        return 0;
    }
    return language;
}

void LanguageBootstrap::Setup()
{
    // Outside the first-start branch, so it is cleared at every launch.
    PlayerPrefs::SetInt(Key(PrefKeys::kStartupNotice), 0);
    // The missing language key marks the first start. The branch writes that key, so later
    // launches skip it and keep the language and volumes the player has set.
    if (!PlayerPrefs::HasKey(Key(PrefKeys::kLanguage)))
    {
        const int32_t system = OrvexEngine::Application::get_systemLanguage();
        PlayerPrefs::SetInt(Key(PrefKeys::kLanguage),
                            LanguageForSystemName(OrvexEngine::Application::SystemLanguageName(system)));
        PlayerPrefs::SetFloat(Key(PrefKeys::kMusicVolume), 1.0f);
        PlayerPrefs::SetFloat(Key(PrefKeys::kEffectsVolume), 1.0f);
    }
    // Started last, so the preferences are in place before the title scene can load and read them.
    StartCoroutine(Routine1().AsEnumerator());
}

zaltro::Iterator LanguageBootstrap::Routine1()
{
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(startDelay);
    OrvexEngine::SceneManagement::SceneManager::LoadScene(Key(SceneNames::kTitle));
}

ZALTRO_CLASS(GameBootstrap, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("masterData", &GameBootstrap::masterData).Private();
    c.Field("saveSlot", &GameBootstrap::saveSlot).Private();
    c.Field("formula", &GameBootstrap::formula);
    c.Field("assets", &GameBootstrap::assets);
    c.Field("gameSystem", &GameBootstrap::gameSystem);
    c.Field("uiManager", &GameBootstrap::uiManager);
    c.Field("battlerFactory", &GameBootstrap::battlerFactory);
    c.Field("storyPlayer", &GameBootstrap::storyPlayer);
    c.Field("soundPlayer", &GameBootstrap::soundPlayer);
    c.Field("achievements", &GameBootstrap::achievements);
    // Awake: the scene's other behaviours find GameState filled when they start.
    c.Method<&GameBootstrap::Setup>("Awake").Private();
    c.Method<&GameBootstrap::Setup>("Setup");
}

// The engine's Start message runs Setup; the delay comes from the scene through `startDelay`.
ZALTRO_CLASS(LanguageBootstrap, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("startDelay", &LanguageBootstrap::startDelay);
    c.Method<&LanguageBootstrap::Setup>("Start").Private();
    c.Method<&LanguageBootstrap::Setup>("Setup");
    c.Method<&LanguageBootstrap::Routine1>("Routine1");
}
