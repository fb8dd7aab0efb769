// The settings panel: its labels and resolution options, applying inside
// the game and on the title scene, the reset from the system language and
// the three switches.

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "core/objects/Transform.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/SoundPlayer.h"
#include "game/title/SettingsManager.h"
#include "game/title/SettingsScreen.h"
#include "tests/support/game/GameWorld.h"
#include "ui-library/controls/Dropdown.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

namespace settingstest
{
// Counts its object's activations: the menus under the window stack's menu
// root refresh their texts when the root is shown again.
class EnableCounter final : public OrvexEngine::NovaBehaviour
{
    // This declaration pairs with the ZALTRO_CLASS_NAMED block below, which gives the type its
    // base, field and method. A member added here is listed there too if the runtime is to find it
    // by name.
    ZALTRO_DECLARE(EnableCounter)
    int32_t enabled;
    // Reached through the name "OnEnable", under which it is registered below, so the C++ name can
    // change freely but that string cannot.
    void Enabled() { ++enabled; }
};
} // namespace settingstest

ZALTRO_CLASS_NAMED(settingstest::EnableCounter, "SettingsTests", "EnableCounter", "GameTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("enabled", &settingstest::EnableCounter::enabled);
    c.Method<&settingstest::EnableCounter::Enabled>("OnEnable");
}

namespace
{
using gametest::FakeEngine;
using gameworld::E;
using gameworld::S;
using gameworld::U;
using Texts = SettingsScreen::Texts;

// The tests share one panel, wired here but still inactive. A test first sets the preferences it
// needs, then calls Open, since the panel takes up the stored choices when it starts.
class Settings : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        // The two volumes differ, so a test that reads them back also notices the music and
        // effects bars being swapped.
        E().floatPrefs[PrefKeys::kMusicVolume] = 0.25f;
        E().floatPrefs[PrefKeys::kEffectsVolume] = 0.75f;
        // Every switch starts at 1, the value from which the switch test counts its two flips.
        for (const char* key : {PrefKeys::kToggleA, PrefKeys::kToggleB, PrefKeys::kToggleC})
            FakeEngine::prefs[key] = 1;
        screen = Inactive<SettingsScreen>("Settings Panel");
        languages = Make("Language")->AddComponent<OrvexEngine::UI::UIDropdown>();
        // The drop-down gets a parent row of its own because the row, not the drop-down, is what a
        // test expects to be hidden.
        Ref<GameObject> resolutionRow = Make("Resolution Row");
        screen->resolutionDropdown = Make("Resolution", resolutionRow)->AddComponent<OrvexEngine::UI::UIDropdown>();
        screen->languageDropdown = languages;
        auto languageNames = zaltro::New<System::Collections::Generic::List<Ref<System::String>>>();
        // The position in this list is the language index used in the preferences and the expected
        // texts: 0 English, 1 Français, 2 Deutsch, 3 Español.
        for (const char* name : {"English", "Français", "Deutsch", "Español"})
            languageNames->Add(S(name));
        languages->AddEntries(languageNames);
        screen->musicBar = Make("Music")->AddComponent<OrvexEngine::UI::UIScrollbar>();
        screen->effectsBar = Make("Effects")->AddComponent<OrvexEngine::UI::UIScrollbar>();
        screen->labels = TextList(8, "Label");
        screen->extraLabels = TextList(3, "Extra");
        screen->subPanelA = Make("Sub-panel A");
        screen->subPanelB = Make("Sub-panel B");
        screen->toggleAObject = Make("Mark A");
        screen->toggleBObject = Make("Mark B", Make("Toggle B Row"));
        screen->toggleCObject = Make("Mark C");
    }
    // Makes count texts, each on its own object named by stem and index, and returns them in index
    // order, so "Label 4" is labels[4].
    Ref<Texts> TextList(int count, const char* stem)
    {
        Ref<Texts> list = zaltro::New<Texts>();
        for (int i = 0; i < count; ++i)
            list->Add(
                Make((std::string(stem) + " " + std::to_string(i)).c_str())->AddComponent<OrvexEngine::UI::UIText>());
        return list;
    }
    // Collects the resolution options' labels in their shown order, so a whole list can be
    // compared at once and an option's place is its index.
    std::vector<std::string> Options()
    {
        std::vector<std::string> out;
        auto options = screen->resolutionDropdown->GetOptions();
        for (int i = 0; i < options->Count(); ++i)
            out.push_back(U((*options)[i]->label));
        return out;
    }
    // The frame after the activation lets the panel's start work run before a test reads its
    // labels or moves its controls.
    void Open()
    {
        Activate(screen);
        Frame();
    }
    Ref<SettingsScreen> screen;
    Ref<OrvexEngine::UI::UIDropdown> languages;
};

TEST_F(Settings, TheLabelsAndResolutionsFollowTheStoredChoices)
{
    FakeEngine::prefs[PrefKeys::kLanguage] = 2;
    FakeEngine::prefs[PrefKeys::kResolution] = 3;
    Open();
    // A text reads T, its number, L, its language: T190L2 is text 190 in language 2. The labels
    // checked here run on from 190, so label 4 is text 194 and label 7 is text 197.
    EXPECT_EQ(U((*screen->labels)[0]->GetText()), "T190L2");
    EXPECT_EQ(U((*screen->labels)[4]->GetText()), "T194L2");
    EXPECT_EQ(U((*screen->labels)[7]->GetText()), "T197L2");
    EXPECT_EQ(U((*screen->extraLabels)[2]->GetText()), "T345L2");
    // Six fixed sizes come first and text 199 is the seventh, at index 6. The stored 3 therefore
    // selects 1920 x 1080.
    EXPECT_EQ(Options(), (std::vector<std::string>{"1334 x 750", "1280 x 720", "1600 x 900", "1920 x 1080",
                                                   "2436 x 1125", "960 x 540", "T199L2"}));
    EXPECT_EQ(screen->resolutionDropdown->GetChosenIndex(), 3);
    EXPECT_EQ(languages->GetChosenIndex(), 2);
    EXPECT_FLOAT_EQ(screen->musicBar->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(screen->effectsBar->GetValue(), 0.75f);
    // The row is hidden although its drop-down was filled and set, which is why the options can
    // still be read above.
    EXPECT_FALSE(screen->resolutionDropdown->get_transform()->get_parent()->get_gameObject()->get_activeSelf());
    // Inside the game label 5 names the way back to the title.
    BuildGameScene();
    // The labels were written on opening, before the game scene existed, so they are written again
    // to pick up the change of place.
    screen->Refresh();
    EXPECT_EQ(U((*screen->labels)[5]->GetText()), "T353L2");
}

// The reset and apply buttons speak the chosen language like the labels:
// texts 20 and 198, on opening and after a change of language.
TEST_F(Settings, TheResetAndApplyButtonsFollowTheLanguage)
{
    screen->resetLabel = Make("Reset Label")->AddComponent<OrvexEngine::UI::UIText>();
    screen->applyLabel = Make("Apply Label")->AddComponent<OrvexEngine::UI::UIText>();
    FakeEngine::prefs[PrefKeys::kLanguage] = 2;
    Open();
    EXPECT_EQ(U(screen->resetLabel->GetText()), "T20L2");
    EXPECT_EQ(U(screen->applyLabel->GetText()), "T198L2");
    // The test moves the drop-down and then calls the handler itself, so the result does not
    // depend on the control raising a change event.
    languages->SetChosenIndex(3);
    screen->OnLanguageChanged();
    EXPECT_EQ(U(screen->resetLabel->GetText()), "T20L3");
    EXPECT_EQ(U(screen->applyLabel->GetText()), "T198L3");
}

// A language chosen is stored at once and the settings relabel in it; the
// labels of its panels (the credits' and help's Close) follow the game's
// language, which goes with the choice, or those panels open in the old
// language over the new one ("Créditos" over "Close").
TEST_F(Settings, AChosenLanguageIsTheOneThePanelsLabelsFollowBeforeApply)
{
    FakeEngine::prefs[PrefKeys::kLanguage] = 0;
    Open();
    // Checked before the change as well, so the 3 expected below must come from the handler and
    // not from an earlier state.
    EXPECT_EQ(GameState::languageIndex, 0);
    languages->SetChosenIndex(3);
    screen->OnLanguageChanged();
    EXPECT_EQ(FakeEngine::prefs[PrefKeys::kLanguage], 3);
    EXPECT_EQ(GameState::languageIndex, 3);
    EXPECT_EQ(U((*screen->extraLabels)[0]->GetText()), "T332L3");
}

TEST_F(Settings, InsideTheGameApplyStoresAndRelabelsButKeepsTheScreen)
{
    BuildGameScene();
    ui->menuRoot = Make("Menus");
    Ref<settingstest::EnableCounter> menus = ui->menuRoot->AddComponent<settingstest::EnableCounter>();
    // Taken after the component is added, because adding it to an active object may already count
    // as an activation. The later shown + 1 then measures Apply alone.
    const int32_t shown = menus->enabled;
    Open();
    languages->SetChosenIndex(3);
    screen->resolutionDropdown->SetChosenIndex(6);
    screen->musicBar->SetValue(0.5f);
    screen->Apply();
    EXPECT_EQ(FakeEngine::prefs[PrefKeys::kLanguage], 3);
    EXPECT_EQ(FakeEngine::prefs[PrefKeys::kResolution], 6);
    EXPECT_FLOAT_EQ(E().floatPrefs[PrefKeys::kMusicVolume], 0.5f);
    EXPECT_EQ(GameState::languageIndex, 3);
    // The menus are shown again in the new language, and the music plays on.
    EXPECT_EQ(menus->enabled, shown + 1);
    EXPECT_TRUE(ui->menuRoot->get_activeSelf());
    ASSERT_FALSE(E().sourcesPlayed.empty());
    EXPECT_EQ(E().sourcesPlayed.back(), (*GameState::soundPlayer->fieldTracks)[0].get());
    // Index 6 was stored above, yet inside the game no screen mode is asked for and no scene is
    // loaded.
    EXPECT_TRUE(E().resolutions.empty());
    EXPECT_TRUE(E().scenesLoaded.empty());
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf());
}

TEST_F(Settings, OnTheTitleANewResolutionIsSetAndTheTitleReloaded)
{
    Ref<SettingsManager> owner = Inactive<SettingsManager>("Title Menu");
    owner->labels = TextList(3, "Menu Label");
    owner->musicSource = Make("Title Music")->AddComponent<OrvexEngine::AudioSource>();
    owner->masterData = GameState::masterData;
    screen->owner = owner;
    // A size that matches none of the six fixed ones, so the 2000 x 1200 expected for index 6 can
    // only come from the screen itself.
    E().screenWidth = 2000;
    E().screenHeight = 1200;
    // The index chosen, and the screen mode asked for; the shown index changes nothing.
    const std::tuple<int, std::vector<std::tuple<int, int, bool>>, size_t> cases[] = {
        {0, {}, 0}, {6, {{2000, 1200, true}}, 1}, {2, {{1600, 900, false}}, 1}};
    // The third value is the number of scene loads. Index 0 equals the stored index, so nothing is
    // set or loaded; 6 and 2 differ from it, so each sets one mode and loads one scene.
    for (const auto& [index, modes, loads] : cases)
    {
        // Apply stores the chosen index, so each case goes back to a stored 0 and empty records,
        // or it would be measured against the case before.
        FakeEngine::prefs[PrefKeys::kResolution] = 0;
        E().resolutions.clear();
        E().scenesLoaded.clear();
        screen->get_gameObject()->SetActive(true);
        screen->Refresh();
        screen->resolutionDropdown->SetChosenIndex(index);
        screen->Apply();
        Frame();
        EXPECT_EQ(E().resolutions, modes) << index;
        EXPECT_EQ(E().scenesLoaded.size(), loads) << index;
        // The title menu's own labels are rewritten too, even when the resolution stays as it was.
        EXPECT_EQ(U((*owner->labels)[0]->GetText()), "T200L0");
    }
}

TEST_F(Settings, TheResetTakesTheSystemLanguageAndFullVolumes)
{
    Open();
    // Each pair is the system's language number and the game language expected: 14 and 2 give 1,
    // 15 gives 2, and the other three fall to 0. No case gives 3.
    const std::pair<int32_t, int> cases[] = {{14, 1}, {2, 1}, {15, 2}, {10, 0}, {34, 0}, {42, 0}};
    for (const auto& [system, language] : cases)
    {
        // Starting from 3, which no case expects, makes a reset that leaves the language alone
        // fail in each round.
        FakeEngine::prefs[PrefKeys::kLanguage] = 3;
        E().systemLanguage = system;
        screen->ResetToDefaults();
        EXPECT_EQ(FakeEngine::prefs[PrefKeys::kLanguage], language) << system;
        // SetUp stored 0.25 and 0.75, so in the first round the full volumes can only come from
        // the reset.
        EXPECT_EQ(E().floatPrefs[PrefKeys::kMusicVolume], 1.0f);
        EXPECT_EQ(E().floatPrefs[PrefKeys::kEffectsVolume], 1.0f);
        EXPECT_EQ(FakeEngine::prefs[PrefKeys::kToggleA], 1);
    }
}

TEST_F(Settings, FlippingASwitchTwiceRestoresItsValueAndMark)
{
    Open();
    // Ties a switch's preference key to its flip method and its mark through member pointers, so
    // one loop can drive all three.
    struct Case
    {
        const char* key;
        void (SettingsScreen::*flip)();
        Ref<GameObject> SettingsScreen::*mark;
    };
    const Case cases[] = {{PrefKeys::kToggleA, &SettingsScreen::FlipToggleA, &SettingsScreen::toggleAObject},
                          {PrefKeys::kToggleB, &SettingsScreen::FlipToggleB, &SettingsScreen::toggleBObject},
                          {PrefKeys::kToggleC, &SettingsScreen::FlipToggleC, &SettingsScreen::toggleCObject}};
    for (const Case& c : cases)
    {
        Ref<GameObject> mark = (screen.get()->*c.mark);
        EXPECT_TRUE(mark->get_activeSelf()) << c.key;
        (screen.get()->*c.flip)();
        // The first flip takes the stored 1 to 0 and hides the mark; the second brings both back.
        EXPECT_EQ(FakeEngine::prefs[c.key], 0);
        EXPECT_FALSE(mark->get_activeSelf());
        (screen.get()->*c.flip)();
        EXPECT_EQ(FakeEngine::prefs[c.key], 1);
        EXPECT_TRUE(mark->get_activeSelf());
    }
}
} // namespace

namespace
{
// The title scene's drop-down carries no stored options: the panel's start
// fills the four language names.
TEST_F(Settings, ALanguageDropDownWithoutOptionsGetsTheFourLanguageNames)
{
    // SetUp filled the list, so it is emptied before Open; the panel's start then finds no options
    // and adds its own.
    languages->ClearEntries();
    Open();
    std::vector<std::string> names;
    auto options = languages->GetOptions();
    for (int i = 0; i < options->Count(); ++i)
        names.push_back(U((*options)[i]->label));
    // The order matters as much as the names, because the chosen index is stored as the language.
    EXPECT_EQ(names, (std::vector<std::string>{"English", "Français", "Deutsch", "Español"}));
}
} // namespace
