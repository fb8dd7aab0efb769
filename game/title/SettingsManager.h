#pragma once
// SettingsManager: the title scene's menu. At start it writes the default
// preferences, applies the music volume and the screen mode and shows the
// back end's name and version; once the loading screen has finished its
// start-up wait it builds the title (master data, the backdrop of the
// current slot's chapter, the menu labels) and shows the main panel two
// seconds later. Its buttons open the save-slot panel, the settings panel
// and further panels, play sounds at the stored volumes and quit (on the
// phone: the leaderboards, or the store page for the store kind).
//
// Engine message: Start runs `Setup`.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

namespace OrvexEngine
{
class AudioSource;
}
namespace OrvexEngine::UI
{
class UIText;
}
class MasterDataManager;

class SettingsManager final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SettingsManager)

    bool suppressMainPanel;
    Ref<OrvexEngine::GameObject> mainPanel;
    Ref<OrvexEngine::GameObject> slotPanel;
    Ref<OrvexEngine::GameObject> extraPanel;
    Ref<MasterDataManager> masterData;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::UI::UIText>>> labels;
    Ref<OrvexEngine::SpriteRenderer> backdrop;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>> backdrops;
    Ref<OrvexEngine::GameObject> startupObject;
    Ref<OrvexEngine::AudioSource> musicSource;
    Ref<OrvexEngine::AudioSource> effectSource;
    Ref<OrvexEngine::GameObject> titleRoot;
    Ref<OrvexEngine::UI::UIText> versionText;
    // The title's notice that the leaderboards cannot be shown (no score
    // service); its own Close hides it. Optional.
    Ref<OrvexEngine::GameObject> scoresNotice;

    // The title menu that ran Setup last (the static handlers reach its
    // notice through it).
    static inline Ref<SettingsManager> current;

    void Setup();
    void ShowTitleMenu();
    zaltro::Iterator DelayedMainPanelRoutine();
    void RefreshTexts();
    void ApplyMusicVolume();
    void OpenSlotPanel();
    void ShowExtraPanel();
    void PlayEffect();
    static void QuitGame();
    static void PlayWithMusicVolume(Ref<OrvexEngine::AudioSource> source);
    static bool IsMobilePlatform();
    // The facade's leaderboard view; when it cannot be shown, the title's
    // notice that says so.
    static void ShowLeaderboards();
    // The chapter the backdrop shows: the current slot's progress chapter,
    // at most 3; 0 when the record cannot be read.
    static int32_t CurrentChapter();
    // Text n of the table in the language preference; the fallback text when
    // the lookup fails in any way.
    Ref<System::String> TitleText(int32_t n);

    static constexpr float kMainPanelDelay = 2.0f;
};
