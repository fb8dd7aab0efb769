#include "game/menus/windows/PauseMenu.h"

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/GameSystem.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using OrvexEngine::Time;

void PauseMenu::Setup()
{
    doneButton->SetActive(false);
    messagePanel->SetActive(false);
    Time::set_timeScale(0.0f);
    locked = false;
}

void PauseMenu::StopTime()
{
    // Start runs once; every later opening of the menu stops game time too.
    // The panels are left alone here: switching children while the menu's
    // own activation runs would leave them drawn.
    Time::set_timeScale(0.0f);
    locked = false;
    if (OrvexEngine::Object::IsAlive(logBox))
        logBox->SetActive(false);
}

void PauseMenu::BringBackLog()
{
    if (OrvexEngine::Object::IsAlive(logBox))
        logBox->SetActive(true);
}

void PauseMenu::Resume()
{
    if (locked)
        return;
    Ref<GameSystem> system = GameState::gameSystem;
    if (system->gameSpeed == 0)
        system->gameSpeed = 1; // a stored speed of 0 would keep the game paused
    Time::set_timeScale(float(system->gameSpeed));
    get_gameObject()->SetActive(false);
}

void PauseMenu::ToggleView()
{
    if (!locked)
        subPanel->SetActive(true);
}

void PauseMenu::ToggleView2(int32_t mode)
{
    if (locked)
        return;
    confirmPanel->SetActive(true);
    confirmPanel->GetComponent<PauseButton>()->SetMode(mode);
}

void PauseMenu::BackToTitle()
{
    if (locked)
        return;
    GameSystem::SaveBeforeLeaving();
    OrvexEngine::SceneManagement::SceneManager::LoadScene(System::String::FromUtf8(SceneNames::kTitle));
}

void PauseMenu::QuitGame()
{
    if (locked)
        return;
    GameSystem::SaveBeforeLeaving();
    GameState::gameSystem->quitting = true;
    OrvexEngine::Application::Quit();
}

void PauseMenu::BeginSequence()
{
    if (GameState::saveSlot->IsSaving())
        return;
    StartCoroutine(Routine1().AsEnumerator());
}

void PauseMenu::ShowInfo()
{
    messageText->SetText(GameState::gameSystem->GetText(TextIds::kSaved));
}

zaltro::Iterator PauseMenu::Routine1()
{
    if (GameState::saveSlot->IsSaving())
        co_return;
    Time::set_timeScale(1.0f);
    messagePanel->SetActive(true);
    messageText->SetText(GameState::gameSystem->GetText(TextIds::kSaving));
    savingIndicator->SetActive(true);
    GameState::saveSlot->Save();
    if (GameState::saveSlot->IsSaving())
        co_yield nullptr;
    doneButton->SetActive(true);
    messageText->SetText(GameState::gameSystem->GetText(TextIds::kSaved));
    savingIndicator->SetActive(false);
    Time::set_timeScale(0.0f);
}

void PauseButton::Setup()
{
    get_gameObject()->SetActive(false);
}

void PauseButton::HandleEvent()
{
    if (mode != 0)
        menu->QuitGame();
    else
        menu->BackToTitle();
}

void QuitButton::Setup()
{
    get_gameObject()->SetActive(false);
}

void QuitButton::QuitGame()
{
    GameSystem::SaveBeforeLeaving();
    GameState::gameSystem->quitting = true;
    OrvexEngine::Application::Quit();
}

ZALTRO_CLASS(PauseMenu, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("subPanel", &PauseMenu::subPanel);
    c.Field("confirmPanel", &PauseMenu::confirmPanel);
    c.Field("savingIndicator", &PauseMenu::savingIndicator);
    c.Field("messagePanel", &PauseMenu::messagePanel);
    c.Field("locked", &PauseMenu::locked);
    c.Field("messageText", &PauseMenu::messageText);
    c.Field("doneButton", &PauseMenu::doneButton);
    c.Field("logBox", &PauseMenu::logBox);
    c.Method<&PauseMenu::Setup>("Start").Private();
    c.Method<&PauseMenu::StopTime>("OnEnable").Private();
    c.Method<&PauseMenu::BringBackLog>("OnDisable").Private();
    c.Method<&PauseMenu::Resume>("Resume");
    c.Method<&PauseMenu::ToggleView>("ToggleView");
    c.Method<&PauseMenu::ToggleView2>("ToggleView2");
    c.Method<&PauseMenu::BackToTitle>("BackToTitle");
    c.Method<&PauseMenu::QuitGame>("QuitGame");
    c.Method<&PauseMenu::BeginSequence>("BeginSequence");
    c.Method<&PauseMenu::ShowInfo>("ShowInfo");
    c.Method<&PauseMenu::Routine1>("Routine1");
}

ZALTRO_CLASS(PauseButton, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("menu", &PauseButton::menu);
    c.Field("mode", &PauseButton::mode);
    c.Method<&PauseButton::Setup>("Start").Private();
    c.Method<&PauseButton::SetMode>("SetMode");
    c.Method<&PauseButton::HandleEvent>("HandleEvent");
}

ZALTRO_CLASS(QuitButton, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&QuitButton::Setup>("Start").Private();
    c.Method<&QuitButton::QuitGame>("QuitGame");
}
