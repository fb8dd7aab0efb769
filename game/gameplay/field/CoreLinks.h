#pragma once
// CoreLinks: the game core's scene references and shared services as the
// field, the workshop and the window layer use them, gathered in one place
// until the game core publishes them itself (GameState's scene references,
// GameSystem's texts, money, log, sounds and guide pop-ups, the pause menu's
// resume). Each member does what the game core's member of the same name does
// and no more; when the core's own lands, these forward to it.

#include "System/Collections/Generic/List.h"
#include "audio/Audio.h"
#include "core/math/Color.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"

class UIManager;

class CoreLinks final : public System::Object
{
    ZALTRO_DECLARE(CoreLinks)
    using String = System::String;

    // ---- scene references and flags (GameState and GameSystem fields)
    static inline Ref<UIManager> uiManager;
    static inline Ref<OrvexEngine::GameObject> leadCharacter;
    static inline Ref<OrvexEngine::GameObject> companionCharacter;
    static inline bool menuCollapsed;
    static inline bool battleViewOpen;
    // A story event is playing (StoryEventPlayer.running).
    static inline bool storyRunning;
    // The guide is switched off (GuidePager.guideOff of the guide window).
    static inline bool guideOff;
    // A field character is held.
    static inline bool dragging;
    // The chosen game speed 1..3.
    static inline int32_t gameSpeed;
    // The message log's lines, oldest first, and the guide pages opened.
    static inline Ref<System::Collections::Generic::List<Ref<String>>> logLines;
    static inline Ref<System::Collections::Generic::List<int32_t>> popupsOpened;
    // PlatformServices.isNotchScreen.
    static inline bool isNotchScreen;
    // The asset holder's seven menu-icon sprite lists and its sound prefabs.
    static inline Ref<
        System::Collections::Generic::List<Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>>>>
        menuIconLists;
    static inline Ref<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>> soundPrefabs;
    // The achievements' coin counter (AchievementManager counter B).
    static inline int32_t counterB;

    // ---- services
    // Plays the source at the effects volume, unless the battle view is open.
    static void PlaySound(Ref<OrvexEngine::AudioSource> source);
    // Text `id` of the text table in the current language.
    static Ref<String> GetText(int32_t id);
    static int32_t GetMoney();
    // Stores the money; a negative value becomes 0.
    static void SetMoney(int32_t value);
    static void AddLogLine(Ref<String> line);
    static void LogColoured(Ref<String> line, OrvexEngine::Color colour);
    static void OpenPopup(int32_t page);
    // Takes the kind's recipe materials from the stock when all are there.
    static bool ConsumeMaterials(int32_t kind);
    // The pause menu's resume: the time scale from the game speed (0 gives
    // 1), then the menu hides.
    static void ResumePauseMenu(Ref<OrvexEngine::GameObject> pauseMenu);
    static void AddCounterB(int32_t n) { counterB += n; }
    // Back to a scene that has not been set up.
    static void Reset();

    // Preference keys, written by the game core's settings.
    static constexpr const char* kPrefLanguage = "language";
    static constexpr const char* kPrefEffectsVolume = "effects_volume";
    static constexpr const char* kPrefMusicVolume = "music_volume";
    static constexpr const char* kPrefIdleChatter = "idle_chatter";
    static constexpr const char* kPrefFieldDrag = "field_drag";
};
