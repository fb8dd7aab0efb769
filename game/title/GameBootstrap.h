#pragma once
// The game scene's start-up (GameBootstrap) and the start-up scene's
// (LanguageBootstrap). GameBootstrap creates the master data and the current
// save slot and publishes the scene's central components in GameState;
// LanguageBootstrap clears the per-launch notice, chooses the language and
// the default volumes on the very first start and loads the title scene.
// Engine message: Start runs `Setup` on both.

#include "core/objects/Component.h"
#include "zaltro/iterator.h"

class MasterDataManager;
class SaveSlot;
class GameFormula;
class SceneAssets;
class GameSystem;
class BattlerFactory;
class AchievementManager;
class UIManager;
class StoryEventPlayer;
class SoundPlayer;

class GameBootstrap final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GameBootstrap)
    Ref<MasterDataManager> masterData;
    Ref<SaveSlot> saveSlot;
    // Scene references, copied into GameState's fields of the same names.
    Ref<GameFormula> formula;
    Ref<SceneAssets> assets;
    Ref<GameSystem> gameSystem;
    Ref<UIManager> uiManager;
    Ref<BattlerFactory> battlerFactory;
    Ref<StoryEventPlayer> storyPlayer;
    Ref<SoundPlayer> soundPlayer;
    Ref<AchievementManager> achievements;

    void Setup();
    // The current-slot preference as a slot index; a value outside 0 to 2
    // (a damaged preferences file) is used as 0 with a warning.
    static int32_t CurrentSlotIndex();
};

class LanguageBootstrap final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(LanguageBootstrap)
    float startDelay; // seconds of scaled time before the title scene loads

    void Setup();
    zaltro::Iterator Routine1();
    // The language index of a system-language name; 0 for any other and for none.
    static int32_t LanguageForSystemName(Ref<System::String> name);
    // The language preference as an index; outside 0 to 3 it is used as 0 with a warning.
    static int32_t StoredLanguage();
};
