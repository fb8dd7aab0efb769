/*
 * Moves settings between the preferences and the panel's controls. Refresh reads the stored values
 * into the controls, Apply writes the controls back, and ApplySettings then makes the title or the
 * running game take them up. Text looks up labels in the stored language, so a language change
 * must be stored before anything is relabelled. shownResolution remembers which resolution the
 * panel was filled with, and ApplySettings compares against it to decide whether the screen must
 * change. The three toggles bypass Apply: each flip is stored and shown at once.
 */
#include "game/title/SettingsScreen.h"

#include "System/Number.h"
#include "core/app/Application.h"
#include "game/core/EngineApi.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/scene/SoundPlayer.h"
#include "game/title/GameBootstrap.h"
#include "game/title/SettingsManager.h"
#include "ui-library/controls/Dropdown.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/text/UIText.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using OrvexEngine::PlayerPrefs;
using System::String;

namespace
{
// The row number is the drop-down index and also the value stored under kResolution, so reordering
// rows changes what an already stored choice means.
constexpr int32_t kResolutions[6][2] = {{1334, 750}, {1280, 720}, {1600, 900}, {1920, 1080}, {2436, 1125}, {960, 540}};
// The index just past the six rows. Relabel adds the full-screen option last to match; a seventh
// row would need this value and the loops over 6 changed with it.
constexpr int32_t kFullScreen = 6;

Ref<String> Key(const char* key)
{
    return String::FromUtf8(key);
}
// Runs a step whose failure the panel ignores.
template <class F> void Guarded(F&& step)
{
    // Only managed exceptions are swallowed. Whatever the step did before the throw stays done and
    // the rest of it is skipped, so actions that must not depend on each other need separate
    // calls.
    try
    {
        step();
    }
    catch (const zaltro::ManagedException&)
    {
    }
}
} // namespace

// Flattens the table to width at 2 * i and height at 2 * i + 1: row 3 puts 1920 at index 6 and
// 1080 at index 7.
void SettingsScreen::ctor()
{
    resolutions = zaltro::Array<int32_t>::New(12);
    for (int32_t i = 0; i < 6; ++i)
    {
        (*resolutions)[2 * i] = kResolutions[i][0];
        (*resolutions)[2 * i + 1] = kResolutions[i][1];
    }
}

// Finds the master data on first need and keeps it: from the owner on the title, from the game
// state otherwise. If the source has none yet the field stays null, the fallback is returned, and
// the next call tries again. The language is read anew on each call, so a relabel follows the
// preference at once.
Ref<String> SettingsScreen::Text(int32_t n)
{
    if (!masterData.get())
        masterData = OrvexEngine::Object::IsAlive(owner) ? owner->masterData : GameState::masterData;
    const Ref<String> fallback = Key(GameLiterals::kMissingText);
    if (!masterData.get() || !masterData->tables.get())
        return fallback;
    Ref<MasterTables::Table> table = masterData->GetTexts();
    if (!table.get() || n < 0 || n >= table->get_Length() || !(*table)[n].get())
        return fallback;
    const int32_t language = LanguageBootstrap::StoredLanguage();
    Ref<MasterTables::TextList> row = (*table)[n];
    return language < row->Count() && (*row)[language].get() ? (*row)[language] : fallback;
}

void SettingsScreen::Setup()
{
    // The scene's stored form carries no drop-down options: the language
    // names come from the game state's list, one option per language.
    if (OrvexEngine::Object::IsAlive(languageDropdown) && languageDropdown->GetOptions()->Count() == 0)
    {
        // The order of these names matters: the chosen index is stored directly as the language
        // number. The check for zero options keeps a list that is already filled from being
        // doubled.
        auto names = zaltro::New<System::Collections::Generic::List<Ref<String>>>();
        Ref<GameState::Texts> languages = GameState::LanguageNames();
        for (int32_t i = 0; i < languages->get_Length(); ++i)
            names->Add((*languages)[i]);
        languageDropdown->AddEntries(names);
    }
    // Hides the parent object and not just the drop-down. The drop-down is still filled by
    // Relabel, and Apply still reads its index.
    resolutionDropdown->get_transform()->get_parent()->get_gameObject()->SetActive(false);
    Refresh();
}

// Serves both a fresh panel and a language change. It needs the language preference and
// shownResolution set beforehand, since the texts come from the one and the drop-down's selection
// from the other.
void SettingsScreen::Relabel(int32_t language, bool inGameLabel)
{
    for (int32_t i = 0; i < 5; ++i)
        (*labels)[i]->SetText(Text(TextIds::SettingsLabel(i)));
    // Three cases: without the in-game label the entry reads as the title screen, with it and a
    // live game system as the way back to the title, and with it but no game system the label
    // keeps its present text.
    if (!inGameLabel)
        (*labels)[5]->SetText(Text(TextIds::kTitleScreen));
    else if (OrvexEngine::Object::IsAlive(GameState::gameSystem))
        (*labels)[5]->SetText(Text(TextIds::kBackToTheTitle));
    (*labels)[6]->SetText(Text(TextIds::kDragFigures));
    (*labels)[7]->SetText(Text(TextIds::kSaveAfterEachTask));
    if (OrvexEngine::Object::IsAlive(resetLabel))
        resetLabel->SetText(Text(TextIds::kReset));
    if (OrvexEngine::Object::IsAlive(applyLabel))
        applyLabel->SetText(Text(TextIds::kApply));
    // A managed failure among these three labels skips the rest of them only; the resolution list
    // below is still rebuilt.
    Guarded(
        [&]
        {
            (*extraLabels)[0]->SetText(Text(TextIds::kCredits));
            (*extraLabels)[1]->SetText(Text(TextIds::kMadeWithTheEngine));
            (*extraLabels)[2]->SetText(Text(TextIds::kThankYouForPlaying));
        });
    // Every relabel rebuilds the list, because the full-screen entry is translated. Without
    // clearing, each pass would append another seven options.
    resolutionDropdown->ClearEntries();
    auto options = zaltro::New<System::Collections::Generic::List<Ref<String>>>();
    // Option i must describe row i of the table; option 1 joins 1280 and 720 with the separator.
    for (int32_t i = 0; i < 6; ++i)
        options->Add(String::Concat(System::Int32::ToString((*resolutions)[2 * i]),
                                    Key(TitleLiterals::kResolutionSeparator),
                                    System::Int32::ToString((*resolutions)[2 * i + 1])));
    options->Add(Text(TextIds::kFullScreen));
    resolutionDropdown->AddEntries(options);
    // Rebuilding replaces the options, so the selection is set again from shownResolution and the
    // caption redrawn to match.
    resolutionDropdown->SetChosenIndex(shownResolution);
    resolutionDropdown->RefreshCaption();
    (void)language;
}

void SettingsScreen::Refresh()
{
    Guarded([&] { resolutionDropdown->get_transform()->get_parent()->get_gameObject()->SetActive(false); });
    Guarded([&] { toggleBObject->get_transform()->get_parent()->get_gameObject()->SetActive(false); });
    const int32_t language = LanguageBootstrap::StoredLanguage();
    // Must be read before Relabel, which selects this index in the rebuilt drop-down.
    shownResolution = PlayerPrefs::GetInt(Key(PrefKeys::kResolution));
    musicBar->SetValue(PlayerPrefs::GetFloat(Key(PrefKeys::kMusicVolume)));
    effectsBar->SetValue(PlayerPrefs::GetFloat(Key(PrefKeys::kEffectsVolume)));
    languageDropdown->SetChosenIndex(language);
    Relabel(language, true);
    // Each toggle has a guard of its own, so a failure on one object does not keep the other two
    // from being updated.
    Guarded([&] { ApplyToggleB(); });
    Guarded([&] { ApplyToggleA(); });
    Guarded([&] { ApplyToggleC(); });
}

// The preference is written first because both StoredLanguage and Text read it back. The
// resolution is reloaded as well, so a pick in that drop-down that was never stored is dropped
// when the list is rebuilt.
void SettingsScreen::OnLanguageChanged()
{
    PlayerPrefs::SetInt(Key(PrefKeys::kLanguage), languageDropdown->GetChosenIndex());
    // The choice is stored at once: the labels that follow the game's
    // language (the credits' and help panels' Close) speak it too.
    GameState::languageIndex = LanguageBootstrap::StoredLanguage();
    shownResolution = PlayerPrefs::GetInt(Key(PrefKeys::kResolution));
    Relabel(LanguageBootstrap::StoredLanguage(), false);
}

void SettingsScreen::ResetToDefaults()
{
    const std::string name =
        OrvexEngine::Application::SystemLanguageName(OrvexEngine::Application::get_systemLanguage())->ToUtf8();
    // Stays 0 when the system language matches none of the four names. A match at position i takes
    // its language number from the same position in kResetIndexes, so the two tables must stay
    // aligned.
    int32_t language = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (name == SystemLanguages::kResetNames[i])
        {
            language = SystemLanguages::kResetIndexes[i];
            break;
        }
    PlayerPrefs::SetInt(Key(PrefKeys::kLanguage), language);
    PlayerPrefs::SetFloat(Key(PrefKeys::kMusicVolume), 1.0f);
    PlayerPrefs::SetFloat(Key(PrefKeys::kEffectsVolume), 1.0f);
    // Brings the controls in line with the values just stored. The toggles and the resolution are
    // not reset and come back as they were.
    Refresh();
}

// All four values are stored before ApplySettings runs, since everything there reads from the
// preferences and not from the controls.
void SettingsScreen::Apply()
{
    PlayerPrefs::SetInt(Key(PrefKeys::kLanguage), languageDropdown->GetChosenIndex());
    PlayerPrefs::SetInt(Key(PrefKeys::kResolution), resolutionDropdown->GetChosenIndex());
    PlayerPrefs::SetFloat(Key(PrefKeys::kMusicVolume), musicBar->GetValue());
    PlayerPrefs::SetFloat(Key(PrefKeys::kEffectsVolume), effectsBar->GetValue());
    ApplySettings();
}

// Two independent guarded blocks, the title's and the game's, followed by closing the panel. A
// managed failure in the first does not stop the second.
void SettingsScreen::ApplySettings()
{
    Guarded(
        [&]
        {
            // Inside the game there is no owner, and the block ends here.
            owner->RefreshTexts();
            owner->ApplyMusicVolume();
            const int32_t chosen = PlayerPrefs::GetInt(Key(PrefKeys::kResolution));
            // The return leaves only the lambda: an unchanged resolution skips the screen switch
            // and the scene reload, while the language, menu and music steps below still run.
            if (chosen == shownResolution)
                return;
            OrvexEngine::Screen::set_fullScreen(false);
            // Full screen takes the size from the display, and the other choices take it from the
            // table: choice 4 reads entries 8 and 9, a 2436 by 1125 window. A value outside 0 to 6
            // matches neither branch and sets no size.
            if (chosen == kFullScreen)
            {
                const OrvexEngine::Resolution current = OrvexEngine::Screen::get_currentResolution();
                OrvexEngine::Screen::SetResolution(current.m_Width, current.m_Height, true);
            }
            else if (chosen >= 0 && chosen < kFullScreen)
                OrvexEngine::Screen::SetResolution((*resolutions)[2 * chosen], (*resolutions)[2 * chosen + 1], false);
            OrvexEngine::SceneManagement::SceneManager::LoadScene(Key(SceneNames::kTitle));
        });
    Guarded(
        [&]
        {
            // Set before the menu root is switched off and on below, so whatever redraws when it
            // is enabled again already finds the new language.
            GameState::languageIndex = LanguageBootstrap::StoredLanguage();
            // The title has neither a window stack nor music player.
            if (Ref<UIManager> ui = GameState::uiManager;
                OrvexEngine::Object::IsAlive(ui) && OrvexEngine::Object::IsAlive(ui->menuRoot))
            {
                ui->menuRoot->SetActive(false);
                ui->menuRoot->SetActive(true);
            }
            if (OrvexEngine::Object::IsAlive(GameState::soundPlayer))
                GameState::soundPlayer->PlayStateMusic();
        });
    // Outside both guards, so the panel closes even when one of the blocks was cut short by a
    // managed exception.
    get_gameObject()->SetActive(false);
}

// Leaves shownResolution alone on purpose of the comparison in ApplySettings: with 1 shown and 3
// picked, 3 is stored here, and Apply still sees 3 against 1 and changes the screen.
void SettingsScreen::StoreResolution()
{
    PlayerPrefs::SetInt(Key(PrefKeys::kResolution), resolutionDropdown->GetChosenIndex());
}

// Turns 0 into 1 and any other value into 0, so a stored 5 counts as on and becomes 0.
void SettingsScreen::Flip(const char* key)
{
    PlayerPrefs::SetInt(Key(key), PlayerPrefs::GetInt(Key(key)) == 0 ? 1 : 0);
}

// Stores first and then applies, because ApplyToggleA reads the preference back; the same order
// holds for the other two toggles.
void SettingsScreen::FlipToggleA()
{
    Flip(PrefKeys::kToggleA);
    ApplyToggleA();
}
void SettingsScreen::FlipToggleB()
{
    Flip(PrefKeys::kToggleB);
    ApplyToggleB();
}
void SettingsScreen::FlipToggleC()
{
    Flip(PrefKeys::kToggleC);
    ApplyToggleC();
}
// Any non-zero value shows the object, the same reading of on and off that Flip uses.
void SettingsScreen::ApplyToggleA()
{
    toggleAObject->SetActive(PlayerPrefs::GetInt(Key(PrefKeys::kToggleA)) != 0);
}
// Refresh switches off this object's parent, so setting it active here does not make it visible
// while the parent stays off.
void SettingsScreen::ApplyToggleB()
{
    toggleBObject->SetActive(PlayerPrefs::GetInt(Key(PrefKeys::kToggleB)) != 0);
}
void SettingsScreen::ApplyToggleC()
{
    toggleCObject->SetActive(PlayerPrefs::GetInt(Key(PrefKeys::kToggleC)) != 0);
}
// Opens on top of the present state: neither this method nor ShowSubPanelB closes the settings
// panel or the other sub-panel.
void SettingsScreen::ShowSubPanelA()
{
    subPanelA->SetActive(true);
}
void SettingsScreen::ShowSubPanelB()
{
    subPanelB->SetActive(true);
}

// Handlers are registered under their own names, while Setup goes in as "Start". Refresh,
// ApplySettings and the ApplyToggle methods are left out and are reached through the registered
// handlers.
ZALTRO_CLASS(SettingsScreen, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = SettingsScreen;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("languageDropdown", &T::languageDropdown);
    c.Field("resolutionDropdown", &T::resolutionDropdown);
    c.Field("masterData", &T::masterData).Private();
    c.Field("musicBar", &T::musicBar);
    c.Field("effectsBar", &T::effectsBar);
    c.Field("labels", &T::labels);
    c.Field("subPanelA", &T::subPanelA);
    c.Field("subPanelB", &T::subPanelB);
    c.Field("owner", &T::owner);
    c.Field("toggleAObject", &T::toggleAObject);
    c.Field("toggleBObject", &T::toggleBObject);
    c.Field("toggleCObject", &T::toggleCObject);
    c.Field("extraLabels", &T::extraLabels);
    c.Field("resetLabel", &T::resetLabel);
    c.Field("applyLabel", &T::applyLabel);
    c.Field("shownResolution", &T::shownResolution).Private();
    c.Field("resolutions", &T::resolutions).Private();
    c.Ctor<&T::ctor>();
    c.Method<&T::Setup>("Start").Private();
    c.Method<&T::OnLanguageChanged>("OnLanguageChanged");
    c.Method<&T::ResetToDefaults>("ResetToDefaults");
    c.Method<&T::Apply>("Apply");
    c.Method<&T::StoreResolution>("StoreResolution");
    c.Method<&T::FlipToggleA>("FlipToggleA");
    c.Method<&T::FlipToggleB>("FlipToggleB");
    c.Method<&T::FlipToggleC>("FlipToggleC");
    c.Method<&T::ShowSubPanelA>("ShowSubPanelA");
    c.Method<&T::ShowSubPanelB>("ShowSubPanelB");
}
