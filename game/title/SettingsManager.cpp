/*
 * Runs the title menu in two phases that must come in order. Setup fills in default preferences
 * and applies sound, screen and version label, without needing master data; ShowTitleMenu, called
 * by SceneLoader once its wait is over, loads that data and builds the visible menu from it. The
 * preferences are the state shared with SettingsScreen, which stores new values and then calls
 * RefreshTexts and ApplyMusicVolume to have them read again. The static handlers work without an
 * instance and reach the live menu through `current`.
 */
#include "game/title/SettingsManager.h"

#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "game/core/EngineApi.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/texts/TextIds.h"
#include "game/title/CloudSaveSync.h"
#include "game/title/GameBootstrap.h"
#include "ui-library/text/UIText.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using OrvexEngine::PlayerPrefs;
using System::String;

namespace
{
Ref<String> Key(const char* key)
{
    return String::FromUtf8(key);
}
// Tests for the key and not for its value, so a 0 the player has stored is kept and not taken for
// a missing entry.
void DefaultInt(const char* key, int32_t value)
{
    if (!PlayerPrefs::HasKey(Key(key)))
        PlayerPrefs::SetInt(Key(key), value);
}
// Without a live facade the kind is -1, which never equals 6, so a phone then falls to the
// leaderboard branch in both RefreshTexts and QuitGame.
int32_t FacadeKind()
{
    Ref<PlatformServices> facade = PlatformServices::Instance;
    return OrvexEngine::Object::IsAlive(facade) ? facade->kind : -1;
}
} // namespace

void SettingsManager::Setup()
{
    current = Ref<SettingsManager>(this);
    OrvexEngine::Time::set_timeScale(1.0f);
    // The title's own labels (the scene's language labels) read the game's
    // language, which the settings' Apply changes; here it is the stored one.
    GameState::languageIndex = LanguageBootstrap::StoredLanguage();
    // The default has to be in place before ApplyMusicVolume below, which reads the preference
    // straight into the audio source.
    if (!PlayerPrefs::HasKey(Key(PrefKeys::kMusicVolume)))
        PlayerPrefs::SetFloat(Key(PrefKeys::kMusicVolume), 1.0f);
    DefaultInt(PrefKeys::kToggleA, 1);
    DefaultInt(PrefKeys::kToggleB, 1);
    DefaultInt(PrefKeys::kToggleC, 1);
    DefaultInt(PrefKeys::kCurrentSlot, 0);
    ApplyMusicVolume();
    // From here to the end of Setup this local hides the static member `current`, which was
    // assigned above; code that needs the menu reference belongs before this line.
    const OrvexEngine::Resolution current = OrvexEngine::Screen::get_currentResolution();
    OrvexEngine::Screen::SetResolution(current.m_Width, current.m_Height, true);
    Ref<PlatformServices> facade = PlatformServices::Instance;
    // The player reads the game's name and its version ("Orvex Workshop
    // 0.1"); the back end's own name says nothing to a player and stays out.
    Ref<String> version = Key(TitleLiterals::kVersionPrefix);
    // With no live facade or an empty label the prefix stands alone, without a trailing space.
    if (OrvexEngine::Object::IsAlive(facade) && !String::IsNullOrEmpty(facade->versionLabel))
        version = String::Concat(version, Key(" "), facade->versionLabel);
    versionText->SetText(version);
}

// The result is used directly as an index into backdrops, so it is held to 0 to 3 and that list
// needs four entries. A record that yields 5 shows backdrop 3, and one that yields -1 shows
// backdrop 0.
int32_t SettingsManager::CurrentChapter()
{
    try
    {
        Ref<SaveSlot> slot = zaltro::New<SaveSlot>(GameBootstrap::CurrentSlotIndex());
        const int32_t chapter = SaveTables::LookGroupsOpen(slot->record);
        return chapter < 0 ? 0 : (chapter > 3 ? 3 : chapter);
    }
    catch (const zaltro::ManagedException&)
    {
        // An unreadable slot costs only the matching backdrop; the title still opens with the
        // first one.
        return 0;
    }
}

void SettingsManager::ShowTitleMenu()
{
    // Comes first for two reasons: RefreshTexts below looks its texts up here, and a managed
    // exception thrown now reaches SceneLoader's Routine1 before any object has been switched,
    // leaving startupObject as it was.
    masterData = zaltro::New<MasterDataManager>();
    startupObject->SetActive(false);
    titleRoot->SetActive(true);
    backdrop->set_sprite((*backdrops)[CurrentChapter()]);
    StartCoroutine(DelayedMainPanelRoutine().AsEnumerator());
    RefreshTexts();
}

zaltro::Iterator SettingsManager::DelayedMainPanelRoutine()
{
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(kMainPanelDelay);
    // Read after the delay, so setting suppressMainPanel at any time during the two seconds still
    // keeps the panel closed.
    if (!suppressMainPanel)
        mainPanel->SetActive(true);
}

// Each level of the lookup is checked before it is used: data, tables, row, then the language
// entry. A row holding two entries read in language 3 gives the fallback, as does a negative n. An
// entry that exists but is empty is returned as it is.
Ref<String> SettingsManager::TitleText(int32_t n)
{
    const Ref<String> fallback = Key(GameLiterals::kMissingText);
    // The language the settings stored; a damaged preference reads as 0.
    const int32_t language = LanguageBootstrap::StoredLanguage();
    if (!masterData.get() || !masterData->tables.get())
        return fallback;
    Ref<MasterTables::Table> table = masterData->GetTexts();
    if (!table.get() || n < 0 || n >= table->get_Length() || !(*table)[n].get())
        return fallback;
    Ref<MasterTables::TextList> row = (*table)[n];
    return language < row->Count() && (*row)[language].get() ? (*row)[language] : fallback;
}

// Needs at least three labels and runs again after each confirmed settings change, so it must stay
// repeatable.
void SettingsManager::RefreshTexts()
{
    (*labels)[0]->SetText(TitleText(TextIds::kStart));
    (*labels)[1]->SetText(TitleText(TextIds::kSettings));
    // The third button's text mirrors the branches of QuitGame; change the two together, or the
    // button will promise something else than it does.
    int32_t quit = TextIds::kQuit;
    if (IsMobilePlatform())
        quit = FacadeKind() == 6 ? TextIds::kStorePage : TextIds::kLeaderboards;
    (*labels)[2]->SetText(TitleText(quit));
}

// Takes the volume from the preferences, not from a slider, so a caller must store the new value
// first, as SettingsScreen::Apply does.
void SettingsManager::ApplyMusicVolume()
{
    musicSource->set_volume(PlayerPrefs::GetFloat(Key(PrefKeys::kMusicVolume)));
}

// The slot panel must carry a CloudSaveSync component, since its labels are refreshed right after
// it is switched on.
void SettingsManager::OpenSlotPanel()
{
    mainPanel->SetActive(false);
    slotPanel->SetActive(true);
    // The save-slot panel refreshes its rows from the slots.
    slotPanel->GetComponent<CloudSaveSync>()->RefreshSlotLabels();
}

void SettingsManager::ShowExtraPanel()
{
    extraPanel->SetActive(true);
}

// The volume is read again at each play, so a changed effects volume is heard from the next effect
// on without any further call.
void SettingsManager::PlayEffect()
{
    effectSource->set_volume(PlayerPrefs::GetFloat(Key(PrefKeys::kEffectsVolume)));
    effectSource->Play();
}

// Sets the volume once, as the source starts. A later change of the preference reaches musicSource
// through ApplyMusicVolume, but not a source passed in here.
void SettingsManager::PlayWithMusicVolume(Ref<OrvexEngine::AudioSource> source)
{
    source->set_volume(PlayerPrefs::GetFloat(Key(PrefKeys::kMusicVolume)));
    source->Play();
}

bool SettingsManager::IsMobilePlatform()
{
    const int32_t platform = OrvexEngine::Application::get_platform();
    return platform == PlatformIds::kIPhone || platform == PlatformIds::kAndroid;
}

// Returns early only when a live facade reports that the view was shown. A missing facade and a
// refused view both end in the log line and the notice; without a live menu or notice object the
// log line is all that remains.
void SettingsManager::ShowLeaderboards()
{
    if (Ref<PlatformServices> facade = PlatformServices::Instance;
        OrvexEngine::Object::IsAlive(facade) && facade->ShowLeaderboards())
        return;
    // No score service: the title says so and goes on (the view is never
    // presented, so nothing holds the input).
    GameApi::Log("The leaderboards are unavailable");
    if (Ref<SettingsManager> menu = current;
        OrvexEngine::Object::IsAlive(menu) && OrvexEngine::Object::IsAlive(menu->scoresNotice))
        menu->scoresNotice->SetActive(true);
}

// Off the phone this ends the application. On the phone kind 6 opens the store page, and every
// other kind, including the -1 of a missing facade, goes to the leaderboards.
void SettingsManager::QuitGame()
{
    if (!IsMobilePlatform())
        OrvexEngine::Application::Quit();
    else if (FacadeKind() != 6)
        ShowLeaderboards();
    else
        PlatformServices::OpenStorePage();
}

// QuitGame and PlayWithMusicVolume are registered as static methods because they run without a
// menu instance. Helpers such as TitleText and CurrentChapter are not registered and are called
// from C++ only.
ZALTRO_CLASS(SettingsManager, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("suppressMainPanel", &SettingsManager::suppressMainPanel);
    c.Field("mainPanel", &SettingsManager::mainPanel);
    c.Field("slotPanel", &SettingsManager::slotPanel);
    c.Field("extraPanel", &SettingsManager::extraPanel);
    c.Field("masterData", &SettingsManager::masterData).Private();
    c.Field("labels", &SettingsManager::labels);
    c.Field("backdrop", &SettingsManager::backdrop);
    c.Field("backdrops", &SettingsManager::backdrops);
    c.Field("startupObject", &SettingsManager::startupObject);
    c.Field("musicSource", &SettingsManager::musicSource);
    c.Field("effectSource", &SettingsManager::effectSource);
    c.Field("titleRoot", &SettingsManager::titleRoot);
    c.Field("versionText", &SettingsManager::versionText);
    c.Field("scoresNotice", &SettingsManager::scoresNotice);
    c.Method<&SettingsManager::Setup>("Start").Private();
    c.Method<&SettingsManager::ShowTitleMenu>("ShowTitleMenu");
    c.Method<&SettingsManager::DelayedMainPanelRoutine>("DelayedMainPanelRoutine");
    c.Method<&SettingsManager::RefreshTexts>("RefreshTexts");
    c.Method<&SettingsManager::ApplyMusicVolume>("ApplyMusicVolume");
    c.Method<&SettingsManager::OpenSlotPanel>("OpenSlotPanel");
    c.Method<&SettingsManager::ShowExtraPanel>("ShowExtraPanel");
    c.Method<&SettingsManager::PlayEffect>("PlayEffect");
    c.StaticMethod<&SettingsManager::QuitGame>("QuitGame");
    c.StaticMethod<&SettingsManager::PlayWithMusicVolume>("PlayWithMusicVolume");
}
