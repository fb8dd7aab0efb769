// The window layer on the virtual clock: the guided menu bar's modes, back
// and escape over the window stack and the pause menu, the speed keys and
// the guided start that blocks them, the collapse toggle and the slide of
// the animated menu buttons.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "audio/Audio.h"
#include "core/objects/Transform.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/texts/WorkshopTexts.h"
#include "game/menus/entries/EntryListView.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSpeedSelector.h"
#include "game/scene/GameSystem.h"
#include "game/story/StorySeam.h"
#include "tests/support/game/FieldFixture.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/events/EventDispatch.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/MeshEffects.h"
#include "ui-library/text/UIText.h"

namespace
{
using namespace fieldtest;
using OrvexEngine::Vector2;
using OrvexEngine::UI::UIButton;
namespace Rects = OrvexEngine::UI::RectGeometry;

class WindowLayer : public FieldFixture
{
protected:
    void SetUp() override
    {
        FieldFixture::SetUp();
        Ref<GameObject> root = Make("UI");
        ui = root->AddComponent<UIManager>();
        ui->set_enabled(false); // the tests call its entry points
        ui->menuButtons = zaltro::New<UIManager::Objects>();
        for (int i = 0; i < 9; ++i)
        {
            Ref<GameObject> b = Make("MenuButton", root);
            b->AddComponent<UIButton>();
            ui->menuButtons->Add(b);
        }
        ui->fieldButton = Make("FieldButton", root);
        ui->fieldButton->AddComponent<UIButton>();
        for (Ref<GameObject>* m : {&ui->guideMarker1, &ui->guideMarker2, &ui->guideMarker3, &ui->guideMarker4,
                                   &ui->guideMarker5, &ui->guideMarker6})
            *m = Make("Marker", root);
        ui->windows = zaltro::New<UIManager::Objects>();
        for (int i = 0; i < 9; ++i)
        {
            Ref<GameObject> w = Make("Window", root);
            w->SetActive(false);
            ui->windows->Add(w);
        }
        ui->itemListWindow = (*ui->windows)[2];
        ui->pauseMenu = Make("Pause", root);
        ui->pauseMenu->SetActive(false);
        ui->pauseDialog = Make("PauseDialog", ui->pauseMenu);
        ui->pauseDialog->SetActive(false);
        ui->savingIndicator = Make("Saving", root);
        ui->speedIndicator = Make("Speed", root)->AddComponent<GameSpeedSelector>();
        ui->speedIndicator->set_enabled(false);
        ui->speedIndicator->speedButtons = zaltro::New<System::Collections::Generic::List<Ref<GameObject>>>();
        ui->collapseIcons = zaltro::New<Sprites>();
        Ref<Sprites> icons = SpriteList(2);
        ui->collapseIcons->Add((*icons)[0]);
        ui->collapseIcons->Add((*icons)[1]);
        ui->collapseButtonImage = Make("Collapse", root)->AddComponent<OrvexEngine::UI::UIImage>();
        ui->collapsibleParts = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Component>>>();
        for (int i = 0; i < 3; ++i)
            ui->collapsibleParts->Add(Make("Part", root)->get_transform());
        GameState::uiManager = ui;
        GameState::gameSystem->gameSpeed = 1;
        SaveTables::StoryProgress() = 50;
    }
    bool Interactable(const Ref<GameObject>& button) { return button->GetComponent<UIButton>()->GetInteractable(); }
    // Interactable guided entries 2..6 and the field button, as a word.
    std::string Buttons()
    {
        std::string s;
        for (int e : {2, 3, 4, 5, 6})
            s += Interactable((*ui->menuButtons)[e]) ? char('0' + e) : '-';
        return s + (Interactable(ui->fieldButton) ? "F" : "-");
    }
    std::string Markers()
    {
        std::string s;
        int n = 1;
        for (const Ref<GameObject>& m : {ui->guideMarker1, ui->guideMarker2, ui->guideMarker3, ui->guideMarker4,
                                         ui->guideMarker5, ui->guideMarker6})
            s += m->get_activeSelf() ? char('0' + n++) : (n++, '-');
        return s;
    }
    std::vector<int> OpenWindows()
    {
        std::vector<int> open;
        for (int i = 0; i < ui->windows->Count(); ++i)
            if ((*ui->windows)[i]->get_activeSelf())
                open.push_back(i);
        return open;
    }

    Ref<UIManager> ui;
};

// Mode 6 (the great task handed in) opens every button for the guide's last
// pages, which speak of the storehouse on the yard: it marks none of them.
TEST_F(WindowLayer, TheGuidedModesSetTheButtonsAndMarkers)
{
    struct Case
    {
        int mode;
        const char* buttons;
        const char* markers;
    } cases[] = {
        {0, "--4---", "1-----"}, {1, "2-----", "---4--"}, {2, "------", "------"},  {3, "---5--", "-2----"},
        {4, "-----F", "----5-"}, {5, "----6-", "------"}, {6, "23456F", "------"},  {7, "----6-", "-----6"},
        {8, "23456F", "------"}, {9, "------", "------"}, {-1, "------", "------"},
    };
    for (bool guideOff : {false, true})
        for (const Case& c : cases)
        {
            SetGuideOff(guideOff);
            ui->SetGuidedMenuState(c.mode);
            // With the guide off every mode acts as 8.
            EXPECT_EQ(Buttons(), guideOff ? "23456F" : c.buttons) << c.mode << " " << guideOff;
            EXPECT_EQ(Markers(), guideOff ? "------" : c.markers) << c.mode << " " << guideOff;
        }
}

// A game loaded mid-guide: the game system resumes the story (its guided
// state set, its marker shown) before the layer's own start, which puts the
// markers away as it sets up: the state's marker is up again after it. The
// shared flags of the battle view, the fold and a carry start cleared.
TEST_F(WindowLayer, AGameLoadedMidGuideKeepsItsMarkerAndStartsWithTheViewAwayAndTheBarOut)
{
    struct Case
    {
        int mode; // -2: none set before the start
        const char* markers;
    } cases[] = {{0, "1-----"}, {1, "---4--"}, {3, "-2----"}, {4, "----5-"},
                 {7, "-----6"}, {2, "------"}, {8, "------"}, {-2, "------"}};
    // The start gathers the tagged work slots and unit markers (none here).
    GetTagManager().AddTag(WorkshopTexts::kTagWorkSlot);
    GetTagManager().AddTag(GameLiterals::kTagUnitMarker);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // The last game scene was left from the battle view, with the bar
        // folded and a worker in hand: the new scene starts with none of it.
        GameState::battleMode = GameState::menuCollapsed = GameState::dragMode = true;
        ui->guidedModeSet = 0;
        for (const Ref<GameObject>& m : {ui->guideMarker1, ui->guideMarker2, ui->guideMarker3, ui->guideMarker4,
                                         ui->guideMarker5, ui->guideMarker6})
            m->SetActive(false);
        if (c.mode != -2)
            ui->SetGuidedMenuState(c.mode);
        ui->Setup();
        EXPECT_EQ(Markers(), c.markers);
        EXPECT_FALSE(GameState::battleMode);
        EXPECT_FALSE(GameState::menuCollapsed);
        EXPECT_FALSE(GameState::dragMode);
    }
}

// A page that speaks of what a window shows, with that window closed before
// the page's step was done, gives the band back to the page that opens the
// window again: the workbench's list (page 6, step 3) to "tap the workbench
// on the field" (5); the status's first place (17, step 7) to "Tap the
// marked Status" (16) over the members list, else to the page that opens
// the list (15); the picker's pieces (18, step 7) to the status's place
// (17), or on down; the gate's area page (24, step 9) to "Tap the gate"
// (23) while no run was set out (a run's first page is on its way once it
// was). With the window open, at another step, with the guide off or on a
// page the player paged back to (G: read again, the arrows' page), the page
// stays.
TEST_F(WindowLayer, APageWhoseWindowClosedBeforeItsStepGivesWayToThePageThatOpensIt)
{
    ui->menuWindow = Make("Menu");
    ui->statusWindow = Make("Status");
    ui->rosterWindow = Make("Roster");
    ui->rewardWindow = Make("Picker");
    struct Case
    {
        int step, page;
        const char* open; // the windows up: M(enu), S(tatus), R(oster), P(icker); W: a run set out, its page
                          // on its way
        bool guideOff;
        std::vector<int> opened;
    } cases[] = {
        {9, 24, "", false, {23}},  {9, 24, "M", false, {}},  {9, 24, "W", false, {}},   {8, 24, "", false, {}},
        {9, 24, "G", false, {}},   {7, 18, "G", false, {}},  {3, 6, "G", false, {}},    {3, 6, "", false, {5}},
        {3, 6, "M", false, {}},    {4, 6, "", false, {}},    {3, 6, "", true, {}},      {7, 17, "R", false, {16}},
        {7, 17, "", false, {15}},  {7, 17, "RS", false, {}}, {8, 17, "R", false, {}},   {7, 18, "RS", false, {17}},
        {7, 18, "R", false, {16}}, {7, 18, "", false, {15}}, {7, 18, "RSP", false, {}}, {7, 22, "", false, {}},
        {2, 5, "", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("step " + std::to_string(c.step) + " page " + std::to_string(c.page) + " open " + c.open);
        const std::string open = c.open;
        ui->menuWindow->SetActive(open.find('M') != std::string::npos);
        ui->statusWindow->SetActive(open.find('S') != std::string::npos);
        ui->rosterWindow->SetActive(open.find('R') != std::string::npos);
        ui->rewardWindow->SetActive(open.find('P') != std::string::npos);
        system->guidePageOnItsWay = open.find('W') != std::string::npos ? 26 : 0;
        switches->pagedTo = open.find('G') != std::string::npos;
        SetGuideOff(c.guideOff);
        SaveTables::StoryProgress() = c.step;
        switches->pages->Clear();
        switches->currentPage = c.page;
        ui->KeepThePageWithItsWindow();
        EXPECT_EQ(PagesOpened(), c.opened);
    }
    SetGuideOff(false);
    system->guidePageOnItsWay = 0;
    switches->pagedTo = false;
}

// A tap on a menu-bar button the guided start leaves unlit (greyed) says
// why nothing opens, on the guide's band: its notice shows text 26's part
// 40 and the page's text steps aside. A lit button, a tap with the guide
// off or with its band hidden leaves the band's page as it was.
TEST_F(WindowLayer, ATapOnAButtonTheGuideHasNotLitSaysWhyOnTheBand)
{
    using namespace OrvexEngine::EventSystems;
    Ref<MasterTables::TextList> top = (*GameState::masterData->GetTexts())[26];
    // Parts 0 to 39 empty, then part 40.
    std::string row;
    for (int part = 0; part < 40; ++part)
        row += "|";
    row += "follow the guide first|41";
    top->set_Item(0, System::String::FromUtf8(row));
    Ref<GameObject> band = Make("Guide Window");
    Ref<GuidePager> pager = band->AddComponent<GuidePager>();
    pager->set_enabled(false);
    pager->bodyText = Make("Page", band)->AddComponent<OrvexEngine::UI::UIText>();
    pager->waitsNotice = Make("Guide Waits Notice", band);
    pager->waitsText = Make("Guide Waits Text", pager->waitsNotice)->AddComponent<OrvexEngine::UI::UIText>();
    GameState::gameSystem->popupWindow = pager;
    SaveTables::StoryProgress() = 0;
    const struct
    {
        const char* what;
        int mode;  // the guided state
        int entry; // the menu button tapped (-1: the field's)
        bool guideOff;
        bool bandShown;
        bool notice;
    } cases[] = {
        {"a button guided state 0 leaves unlit", 0, 2, false, true, true},
        {"the button guided state 0 lights", 0, 4, false, true, false},
        {"the field button, unlit in guided state 0", 0, -1, false, true, true},
        {"the same button lit by guided state 1", 1, 2, false, true, false},
        {"the band hidden", 0, 2, false, false, false},
        {"the guide off", 0, 2, true, true, false},
    };
    Ref<PointerEventRecord> click = zaltro::New<PointerEventRecord>(nullptr);
    click->pointerButton = PointerButton::Left;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetGuideOff(c.guideOff);
        pager->guideOff = c.guideOff;
        band->SetActive(c.bandShown);
        pager->waitsNotice->SetActive(false);
        pager->bodyText->get_gameObject()->SetActive(true);
        pager->waitsText->SetText(System::String::FromUtf8(""));
        ui->SetGuidedMenuState(c.mode);
        const Ref<GameObject> button = c.entry < 0 ? ui->fieldButton : (*ui->menuButtons)[c.entry];
        EventDispatch::SendToObject<ClickListener>(button, click, EventDispatch::clickHandler());
        EXPECT_EQ(pager->waitsNotice->get_activeSelf(), c.notice);
        EXPECT_EQ(pager->bodyText->get_gameObject()->get_activeSelf(), !c.notice);
        EXPECT_EQ(U(pager->waitsText->GetText()), c.notice ? "follow the guide first" : "");
    }
}

// The pause menu dims the yard and the bar: the guided state's marker goes
// away under it and comes back as it was once the menu closes; a marker the
// folded bar put away stays away until the bar is back.
TEST_F(WindowLayer, TheGuidesMarkersGoAwayUnderThePauseMenu)
{
    SaveTables::StoryProgress() = 0;
    const struct
    {
        int mode;
        const char* markers;
    } cases[] = {{0, "1-----"}, {1, "---4--"}, {3, "-2----"}, {4, "----5-"}, {7, "-----6"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ui->SetGuidedMenuState(c.mode);
        ui->MarkWhatThePageNames();
        EXPECT_EQ(Markers(), c.markers);
        ui->pauseMenu->SetActive(true);
        ui->MarkWhatThePageNames();
        EXPECT_EQ(Markers(), "------") << "paused";
        ui->MarkWhatThePageNames();
        EXPECT_EQ(Markers(), "------") << "still paused";
        ui->pauseMenu->SetActive(false);
        ui->MarkWhatThePageNames();
        EXPECT_EQ(Markers(), c.markers) << "resumed";
    }
    // The shop's marker on the folded bar: away before, under and after the
    // pause, back with the bar.
    ui->SetGuidedMenuState(0);
    ui->ToggleMenuCollapse();
    EXPECT_EQ(Markers(), "------");
    ui->pauseMenu->SetActive(true);
    ui->MarkWhatThePageNames();
    ui->pauseMenu->SetActive(false);
    ui->MarkWhatThePageNames();
    EXPECT_EQ(Markers(), "------") << "the bar is still folded";
    ui->ToggleMenuCollapse();
    EXPECT_EQ(Markers(), "1-----");
}

TEST_F(WindowLayer, BackClosesTheLowestOpenWindowFirst)
{
    (*ui->windows)[1]->SetActive(true);
    (*ui->windows)[4]->SetActive(true);
    ui->CloseTopWindow();
    EXPECT_EQ(OpenWindows(), (std::vector<int>{4}));
    ui->CloseTopWindow();
    EXPECT_EQ(OpenWindows(), (std::vector<int>{}));
    EXPECT_TRUE(ui->NoWindowOpen());
    ui->CloseTopWindow();
    EXPECT_FALSE(ui->pauseMenu->get_activeSelf()) << "back with nothing open does nothing";
}

TEST_F(WindowLayer, AMenuButtonClosesTheOpenWindowsButTheBattleResult)
{
    // A window opened earlier would otherwise stay drawn over the one the
    // next button opens (the stock over the roster's Work buttons).
    for (int i : {1, 3, 4, 5, 8})
        (*ui->windows)[i]->SetActive(true);
    ui->CloseMenuWindows();
    EXPECT_EQ(OpenWindows(), (std::vector<int>{8}));
    ui->CloseMenuWindows();
    EXPECT_EQ(OpenWindows(), (std::vector<int>{8})) << "nothing else open: nothing changes";
}

TEST_F(WindowLayer, EscapeClosesAWindowElseOpensThePauseMenuThenResumesIt)
{
    (*ui->windows)[3]->SetActive(true);
    ui->HandleEscape();
    EXPECT_EQ(OpenWindows(), (std::vector<int>{}));
    EXPECT_FALSE(ui->pauseMenu->get_activeSelf());
    ui->HandleEscape();
    EXPECT_TRUE(ui->pauseMenu->get_activeSelf());
    TimeScale() = 0.0f;
    GameState::gameSystem->gameSpeed = 2;
    ui->pauseDialog->SetActive(true);
    ui->HandleEscape();
    EXPECT_TRUE(ui->pauseMenu->get_activeSelf()) << "its dialog is open";
    ui->pauseDialog->SetActive(false);
    ui->HandleEscape();
    EXPECT_FALSE(ui->pauseMenu->get_activeSelf());
    EXPECT_EQ(TimeScale(), 2.0f);
}

TEST_F(WindowLayer, TheKeysWorkOnlyAfterTheGuidedStart)
{
    struct Case
    {
        int step;
        bool guideOff;
        bool works;
    } cases[] = {{49, false, false}, {50, false, true}, {10, true, true}, {49, true, true}};
    for (const Case& c : cases)
    {
        SaveTables::StoryProgress() = c.step;
        SetGuideOff(c.guideOff);
        GameState::gameSystem->gameSpeed = 1;
        TimeScale() = 1.0f;
        (*ui->windows)[1]->SetActive(true);
        Input().keysDown = {49, 50, 51};
        Input().buttonsDown = {1};
        ui->FrameUpdate();
        // Keys 1, 2 and 3 in one frame end at speed 3.
        EXPECT_EQ(GameState::gameSystem->gameSpeed, c.works ? 3 : 1) << c.step;
        EXPECT_EQ(TimeScale(), c.works ? 3.0f : 1.0f) << c.step;
        EXPECT_EQ((*ui->windows)[1]->get_activeSelf(), !c.works) << "the right button is back";
        Input() = ScriptedInput{};
        (*ui->windows)[1]->SetActive(false);
    }
    SetStoryRunning(true);
    Input().keysDown = {27};
    ui->FrameUpdate();
    EXPECT_FALSE(ui->pauseMenu->get_activeSelf()) << "no shortcut while a story runs";
}

// The battle-view key and the middle button each open the battle view when it
// is closed and close it when it is open; the guided start and a story block
// them like the other shortcuts.
TEST_F(WindowLayer, TheBattleViewKeyAndTheMiddleButtonToggleTheBattleView)
{
    ui->battleViewRoot = Make("BattleView");
    ScreenHeight() = 640;
    GameState::battleMode = false;
    struct Case
    {
        bool key; // the named key, else the middle button
        bool openAfter;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case& c : cases)
    {
        if (c.key)
            Input().namedKeysDown = {UIManager::kKeyBattleView};
        else
            Input().buttonsDown = {2};
        ui->FrameUpdate();
        Input() = ScriptedInput{};
        EXPECT_EQ(GameState::battleMode, c.openAfter) << (c.key ? "key" : "middle button");
        EXPECT_EQ(ui->battleViewRoot->get_transform()->get_position().y, c.openAfter ? 0.0f : 640.0f);
    }
    SaveTables::StoryProgress() = 49;
    SetGuideOff(false);
    Input().buttonsDown = {2};
    ui->FrameUpdate();
    Input() = ScriptedInput{};
    EXPECT_FALSE(GameState::battleMode) << "not during the guided start";
    SaveTables::StoryProgress() = 50;
    SetStoryRunning(true);
    Input().namedKeysDown = {UIManager::kKeyBattleView};
    ui->FrameUpdate();
    Input() = ScriptedInput{};
    EXPECT_FALSE(GameState::battleMode) << "not while a story runs";
    SetStoryRunning(false);
}

TEST_F(WindowLayer, ASpeedKeyBringsUpTheSpeedPanelRingingTheChosenSpeed)
{
    for (int i = 0; i < 3; ++i)
    {
        Ref<GameObject> b = Make("SpeedButton", ui->speedIndicator->get_gameObject());
        b->AddComponent<OrvexEngine::UI::UIOutline>()->set_enabled(false);
        ui->speedIndicator->speedButtons->Add(b);
    }
    ui->speedIndicator->get_gameObject()->SetActive(false);
    auto rung = [&]
    {
        std::string s;
        for (int i = 0; i < 3; ++i)
            s += (*ui->speedIndicator->speedButtons)[i]->GetComponent<OrvexEngine::UI::UIOutline>()->get_enabled()
                     ? char('1' + i)
                     : '-';
        return s;
    };
    struct Case
    {
        int key;
        const char* rung;
    } cases[] = {{50, "-2-"}, {51, "--3"}, {49, "1--"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        Input().keysDown = {c.key};
        ui->FrameUpdate();
        Input() = ScriptedInput{};
        EXPECT_TRUE(ui->speedIndicator->get_gameObject()->get_activeSelf());
        EXPECT_EQ(rung(), c.rung);
    }
}

TEST_F(WindowLayer, TheSaveKeyWritesTheSlot)
{
    const int before = SaveTables::Money();
    SaveTables::Money() = before + 7;
    Input().keysDown = {286};
    ui->FrameUpdate();
    EXPECT_FALSE(ui->savingIndicator->get_activeSelf()) << "the routine runs to its end at once";
    Ref<SaveSlot> reloaded = zaltro::New<SaveSlot>(0);
    EXPECT_EQ(reloaded->record->money, before + 7);
}

TEST_F(WindowLayer, CollapsingHidesTheBarAndTheGuideCanBlockExpanding)
{
    ui->ToggleMenuCollapse();
    EXPECT_TRUE(GameState::menuCollapsed);
    EXPECT_FALSE((*ui->menuButtons)[0]->get_activeSelf());
    EXPECT_FALSE((*ui->collapsibleParts)[2]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(ui->collapseButtonImage->GetSprite().get(), (*ui->collapseIcons)[1].get());
    // Step 6, the blocking cell "0" and the guide on: expanding does nothing.
    SaveTables::StoryProgress() = 6;
    ui->ToggleMenuCollapse();
    EXPECT_TRUE(GameState::menuCollapsed);
    EXPECT_EQ(SaveTables::StoryProgress(), 6);
    // With the cell set, expanding moves the guide on to step 7.
    (*SaveTables::FacilityRow(0))[10] = S("1");
    ui->ToggleMenuCollapse();
    EXPECT_FALSE(GameState::menuCollapsed);
    EXPECT_EQ(SaveTables::StoryProgress(), 7);
    EXPECT_EQ(PagesOpened(), (std::vector<int>{15}));
    EXPECT_EQ(Buttons(), "2-----") << "guided mode 1";
    EXPECT_TRUE((*ui->menuButtons)[8]->get_activeSelf());
    EXPECT_EQ(ui->collapseButtonImage->GetSprite().get(), (*ui->collapseIcons)[0].get());
}

// The markers over the bar's buttons (1 to 4) go with the buttons when the
// bar folds and come back with them; the fold arrow's marker (6) stays, the
// arrow being still there.
TEST_F(WindowLayer, TheBarsMarkersFoldAwayWithItsButtonsAndComeBackWithThem)
{
    struct Case
    {
        int mode;
        const char* folded;
        const char* unfolded;
    } cases[] = {{0, "------", "1-----"},
                 {1, "------", "---4--"},
                 {3, "------", "-2----"},
                 {7, "-----6", "-----6"},
                 {4, "----5-", "----5-"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ui->SetGuidedMenuState(c.mode);
        ui->ToggleMenuCollapse();
        ASSERT_TRUE(GameState::menuCollapsed);
        EXPECT_EQ(Markers(), c.folded);
        ui->ToggleMenuCollapse();
        ASSERT_FALSE(GameState::menuCollapsed);
        EXPECT_EQ(Markers(), c.unfolded);
    }
    // A guided state set while the bar is folded keeps its bar markers for
    // the bar's return.
    ui->ToggleMenuCollapse();
    ui->SetGuidedMenuState(3);
    EXPECT_EQ(Markers(), "------");
    ui->ToggleMenuCollapse();
    EXPECT_EQ(Markers(), "-2----");
}

TEST_F(WindowLayer, TheButtonsSlideInTenEasedStepsAndEndOnTheShownPair)
{
    Ref<PlatformServices> platform = Make("Platform")->AddComponent<PlatformServices>();
    platform->set_enabled(false);
    PlatformServices::Instance = platform;
    for (bool notch : {false, true})
    {
        platform->isNotchScreen = notch;
        ::GameObject* native = CreateGameObject("Slider", "RectTransform", nullptr);
        Ref<GameObject> button = Ref<GameObject>(
            reinterpret_cast<GameObject*>(GetOrCreateScriptingWrapper(reinterpret_cast<::Object*>(native))));
        ui->animatedButtons = zaltro::Array<AnimateButton>::New(1);
        AnimateButton& b = (*ui->animatedButtons)[0];
        b.buttonObj = button;
        b.shownPosition = Vector2{100, 0};
        b.hiddenPosition = Vector2{0, 0};
        b.notchShownPosition = Vector2{0, 200};
        b.notchHiddenPosition = Vector2{0, 100};
        // A straight curve: the value is t.
        auto keys = zaltro::Array<OrvexEngine::Keyframe>::New(2);
        (*keys)[0].ctor(0, 0);
        (*keys)[1].ctor(1, 1);
        (*keys)[0].m_OutTangent = (*keys)[1].m_InTangent = 1;
        ui->buttonCurve = zaltro::New<OrvexEngine::AnimationCurve>(keys);
        ui->StartCoroutine(ui->ShowButtonsRoutine().AsEnumerator());
        DeltaTime() = 0.02f;
        std::vector<float> seen;
        for (int i = 0; i < 12; ++i)
        {
            const Vector2 p = Rects::AnchoredPosition(button->get_transform());
            seen.push_back(notch ? p.y : p.x);
            Frame();
        }
        const std::vector<float> expected =
            notch ? std::vector<float>{100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 200}
                  : std::vector<float>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100};
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_NEAR(seen[i], expected[i], 1e-3) << i << " " << notch;
        const Vector2 end = Rects::AnchoredPosition(button->get_transform());
        EXPECT_EQ(end.x, notch ? 0.0f : 100.0f) << "exactly the shown pair";
        EXPECT_EQ(end.y, notch ? 200.0f : 0.0f);
        OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(button.get()));
    }
}

TEST_F(WindowLayer, ACoinFromTheCompanionSoundsOnClonesNotOnTheSoundPrefab)
{
    Ref<SceneAssets> assets = Make("Assets")->AddComponent<SceneAssets>();
    assets->set_enabled(false);
    assets->soundPrefabs = zaltro::New<UIManager::Objects>();
    for (int i = 0; i < 7; ++i)
    {
        Ref<GameObject> sound = Make(("Sound" + std::to_string(i)).c_str());
        sound->AddComponent<OrvexEngine::AudioSource>();
        assets->soundPrefabs->Add(sound);
    }
    GameState::assets = assets;
    ui->coinPrefab = Make("Coin");
    ui->coinPrefab->AddComponent<OrvexEngine::AudioSource>();
    Ref<GameObject> companion = Make("Companion");
    companion->get_transform()->set_position(OrvexEngine::Vector3{40, 20, 0});
    GameState::gameSystem->companionCharacter = companion;
    ui->companionKind = 0;
    // The draws (none queued) come out at their lows: r = 0, a coin, one coin.
    ui->CompanionTap();
    ASSERT_EQ(SourcesPlayed().size(), 2u);
    OrvexEngine::AudioSource* prefabSource = (*assets->soundPrefabs)[4]->GetComponent<OrvexEngine::AudioSource>().get();
    OrvexEngine::AudioSource* coinSource = ui->coinPrefab->GetComponent<OrvexEngine::AudioSource>().get();
    for (OrvexEngine::AudioSource* played : SourcesPlayed())
    {
        EXPECT_NE(played, prefabSource) << "the prefab itself is never in the scene: its source cannot play";
        EXPECT_NE(played, coinSource);
    }
    // The second is the clone of sound entry 4 (a small companion), where the companion stands.
    Ref<OrvexEngine::AudioSource> clone(SourcesPlayed()[1]);
    const OrvexEngine::Vector3 at = clone->get_gameObject()->get_transform()->get_position();
    EXPECT_EQ(at.x, 40.0f);
    EXPECT_EQ(at.y, 20.0f);
}

TEST_F(WindowLayer, EscapeClosesTheTaskListThroughItsViewBeforeItOpensThePauseMenu)
{
    // Window 9 (the stock list) closed; window 10, the task list, open with
    // its view on a child and one row shown.
    Ref<GameObject> stock = Make("Stock");
    stock->SetActive(false);
    ui->windows->Add(stock);
    Ref<GameObject> taskList = Make("Entry List");
    ui->windows->Add(taskList);
    Ref<GameObject> rowsObject = Make("Entry Rows", taskList);
    Ref<EntryListView> view = rowsObject->AddComponent<EntryListView>();
    view->set_enabled(false);
    view->panel = taskList;
    view->rows = zaltro::New<System::Collections::Generic::List<Ref<GameObject>>>();
    Ref<GameObject> row = Make("Row", rowsObject);
    view->rows->Add(row);
    ui->HandleEscape();
    Frame();
    EXPECT_FALSE(taskList->get_activeSelf()) << "escape closes the task list";
    EXPECT_FALSE(ui->pauseMenu->get_activeSelf()) << "and opens no pause menu over it";
    EXPECT_FALSE(OrvexEngine::Object::IsAlive(row)) << "its rows go as with its Close button";
    EXPECT_EQ(view->rows->Count(), 0);
    ui->HandleEscape();
    EXPECT_TRUE(ui->pauseMenu->get_activeSelf()) << "with nothing open, escape opens the pause menu";
}
} // namespace
