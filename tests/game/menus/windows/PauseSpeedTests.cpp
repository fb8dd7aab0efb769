// The pause menu (resume at the chosen speed, the save with its messages,
// the lock, the confirmation of back-to-title and quit) and the game speed
// selector (marks, speeds and hiding in scaled time).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/menus/windows/PauseMenu.h"
#include "game/scene/GameSpeedSelector.h"
#include "game/scene/GameSystem.h"
#include "tests/support/game/GameWorld.h"
#include "ui-library/text/MeshEffects.h"
#include "ui-library/text/UIText.h"

namespace
{
using gameworld::E;
using gameworld::U;

class PauseAndSpeed : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        BuildGameScene();
        StartGameSystem();
        menu = Inactive<PauseMenu>("Pause Menu");
        menu->subPanel = Hidden("Pause Sub-panel");
        menu->savingIndicator = Hidden("Pause Saving");
        menu->messagePanel = Make("Pause Message");
        menu->messageText = Make("Pause Message Text")->AddComponent<OrvexEngine::UI::UIText>();
        menu->doneButton = Make("Pause Done");
        menu->confirmPanel = Make("Pause Confirm");
        confirm = menu->confirmPanel->AddComponent<PauseButton>();
        confirm->menu = menu;
        menu->logBox = Make("Log Box");
        Activate(menu);
        Frame(); // the menu's and the panel's set-up
    }
    Ref<GameObject> Hidden(const char* name)
    {
        Ref<GameObject> go = Make(name);
        go->SetActive(false);
        return go;
    }
    Ref<PauseMenu> menu;
    Ref<PauseButton> confirm;
};

TEST_F(PauseAndSpeed, OpeningPausesAndResumingRestoresTheChosenSpeed)
{
    EXPECT_EQ(E().timeScale, 0.0f);
    EXPECT_FALSE(menu->doneButton->get_activeSelf());
    EXPECT_FALSE(menu->messagePanel->get_activeSelf());
    EXPECT_FALSE(menu->confirmPanel->get_activeSelf());
    // The stored speed, the time scale after resuming and the speed kept.
    const std::tuple<int, float, int> cases[] = {{2, 2.0f, 2}, {3, 3.0f, 3}, {0, 1.0f, 1}};
    for (const auto& [speed, scale, kept] : cases)
    {
        menu->get_gameObject()->SetActive(true);
        E().timeScale = 0;
        system->gameSpeed = speed;
        menu->Resume();
        EXPECT_EQ(E().timeScale, scale) << speed;
        EXPECT_EQ(system->gameSpeed, kept);
        EXPECT_FALSE(menu->get_gameObject()->get_activeSelf());
    }
}

// The menu's set-up runs once; every later opening stops game time again.
TEST_F(PauseAndSpeed, EveryOpeningStopsTimeAgain)
{
    system->gameSpeed = 2;
    menu->Resume();
    ASSERT_EQ(E().timeScale, 2.0f);
    Activate(menu);
    EXPECT_EQ(E().timeScale, 0.0f);
    EXPECT_FALSE(menu->messagePanel->get_activeSelf());
    menu->Resume();
    EXPECT_EQ(E().timeScale, 2.0f);
}

// While the menu is up the HUD's log box is hidden (the guide's band stands
// at the foot then); it comes back however the menu closes.
TEST_F(PauseAndSpeed, TheLogBoxStepsAsideWhileTheMenuIsUp)
{
    EXPECT_FALSE(menu->logBox->get_activeSelf()) << "the first opening";
    const struct
    {
        const char* name;
        void (*close)(PauseMenu&);
    } closes[] = {
        {"Resume", [](PauseMenu& m) { m.Resume(); }},
        {"the menu switched off", [](PauseMenu& m) { m.get_gameObject()->SetActive(false); }},
    };
    for (const auto& c : closes)
    {
        SCOPED_TRACE(c.name);
        menu->get_gameObject()->SetActive(true);
        EXPECT_FALSE(menu->logBox->get_activeSelf());
        c.close(*menu);
        EXPECT_FALSE(menu->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(menu->logBox->get_activeSelf());
    }
}

TEST_F(PauseAndSpeed, TheSaveRunsAtTimeScaleOneAndLeavesTheGamePaused)
{
    const std::string path = U(GameState::saveSlot->SlotFilePath());
    ASSERT_FALSE(std::filesystem::exists(path));
    // A save already running: the button does nothing.
    GameState::saveSlot->SetSaving(true);
    menu->BeginSequence();
    EXPECT_FALSE(menu->messagePanel->get_activeSelf());
    GameState::saveSlot->SetSaving(false);
    // The lock keeps everything but the save.
    menu->locked = true;
    menu->BeginSequence();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(menu->messagePanel->get_activeSelf());
    EXPECT_TRUE(menu->doneButton->get_activeSelf());
    EXPECT_FALSE(menu->savingIndicator->get_activeSelf());
    EXPECT_EQ(U(menu->messageText->GetText()), "T331L0");
    EXPECT_EQ(E().timeScale, 0.0f);
    system->gameSpeed = 2;
    menu->Resume();
    menu->ToggleView();
    menu->ToggleView2(1);
    menu->BackToTitle();
    menu->QuitGame();
    EXPECT_EQ(E().timeScale, 0.0f);
    EXPECT_TRUE(menu->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(menu->subPanel->get_activeSelf());
    EXPECT_FALSE(menu->confirmPanel->get_activeSelf());
    EXPECT_TRUE(E().scenesLoaded.empty());
    EXPECT_EQ(E().quits, 0);
}

TEST_F(PauseAndSpeed, TheConfirmationLeavesForTheTitleOrQuits)
{
    menu->ToggleView();
    EXPECT_TRUE(menu->subPanel->get_activeSelf());
    menu->ToggleView2(0);
    EXPECT_TRUE(menu->confirmPanel->get_activeSelf());
    confirm->HandleEvent();
    Frame();
    EXPECT_EQ(E().scenesLoaded, std::vector<std::string>{"Title"});
    menu->ToggleView2(1);
    EXPECT_EQ(confirm->mode, 1);
    confirm->HandleEvent();
    EXPECT_EQ(E().quits, 1);
    EXPECT_TRUE(system->quitting);
    // With the game quitting itself, its quit request goes through.
    system->ToggleView();
    EXPECT_EQ(E().quitsCancelled, 0);
}

// Every way out of the game writes the slot first: back to the title and
// quit from the pause menu's confirmation, the window's own quit confirmed,
// and the stand-alone quit control. A save already writing it is left to
// finish alone.
TEST_F(PauseAndSpeed, LeavingTheGameWritesTheSlotFirst)
{
    const std::string path = U(GameState::saveSlot->SlotFilePath());
    Ref<QuitButton> quitButton = Make("Quit Button")->AddComponent<QuitButton>();
    const struct
    {
        const char* way;
        std::function<void()> leave;
    } ways[] = {
        {"back to the title", [&] { menu->ToggleView2(0), confirm->HandleEvent(); }},
        {"quit from the pause menu", [&] { menu->ToggleView2(1), confirm->HandleEvent(); }},
        {"the window's quit confirmed", [&] { system->Quit(); }},
        {"the quit control", [&] { quitButton->QuitGame(); }},
    };
    for (const auto& w : ways)
    {
        SCOPED_TRACE(w.way);
        std::filesystem::remove(path);
        system->quitting = false;
        w.leave();
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    std::filesystem::remove(path);
    GameState::saveSlot->SetSaving(true);
    system->Quit();
    EXPECT_FALSE(std::filesystem::exists(path));
    GameState::saveSlot->SetSaving(false);
}

TEST_F(PauseAndSpeed, TheSpeedPanelMarksTheRunningSpeedAndHidesInGameTime)
{
    Ref<GameSpeedSelector> panel = Inactive<GameSpeedSelector>("Speed Panel");
    panel->speedButtons = zaltro::New<System::Collections::Generic::List<Ref<GameObject>>>();
    for (int i = 0; i < 3; ++i)
    {
        Ref<GameObject> button = Make(("Speed " + std::to_string(i + 1)).c_str());
        button->AddComponent<OrvexEngine::UI::UIOutline>();
        panel->speedButtons->Add(button);
    }
    auto marked = [&]
    {
        std::vector<int> on;
        for (int i = 0; i < 3; ++i)
            if ((*panel->speedButtons)[i]->GetComponent<OrvexEngine::UI::UIOutline>()->get_enabled())
                on.push_back(i);
        return on;
    };
    // The time scale, and the button marked. Paused (scale 0, as under the
    // pause menu the panel opens from), the speed the pause keeps (2) is.
    system->gameSpeed = 2;
    const std::pair<float, std::vector<int>> cases[] = {{1.0f, {0}}, {2.5f, {1}}, {3.0f, {2}}, {0.0f, {1}}, {4.0f, {}}};
    for (const auto& [scale, on] : cases)
    {
        E().timeScale = scale;
        panel->RefreshButtons();
        EXPECT_EQ(marked(), on) << scale;
    }
    // Paused: shown and never hidden, since its wait runs in game time.
    E().timeScale = 0;
    Activate(panel);
    Frame();
    for (int i = 0; i < 600; ++i)
        Frame();
    EXPECT_TRUE(panel->get_gameObject()->get_activeSelf());
    // Choosing index 2: speed 3, marked, and hidden 5 s of game time after the last choice.
    panel->SetSpeed(2);
    EXPECT_EQ(E().timeScale, 3.0f);
    EXPECT_EQ(system->gameSpeed, 3);
    EXPECT_EQ(marked(), std::vector<int>{2});
    RunFor(4.9);
    panel->SetSpeed(1);
    RunFor(4.9);
    EXPECT_TRUE(panel->get_gameObject()->get_activeSelf());
    RunFor(0.2);
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());
}
} // namespace
