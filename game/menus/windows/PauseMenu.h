#pragma once
// The game scene's pause menu: it stops game time while it is open and
// offers resume, save, back to the title and quit, the last two behind a
// confirmation panel (PauseButton). QuitButton is a stand-alone quit control.
//
// Engine messages: Start runs `Setup` on all three; OnEnable runs
// `PauseMenu.StopTime`, so that every opening of the menu stops game time;
// OnDisable runs `PauseMenu.BringBackLog`.

#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
class UIText;
}

class PauseMenu final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(PauseMenu)
    Ref<OrvexEngine::GameObject> subPanel;
    Ref<OrvexEngine::GameObject> confirmPanel;
    Ref<OrvexEngine::GameObject> savingIndicator;
    Ref<OrvexEngine::GameObject> messagePanel;
    bool locked;
    Ref<OrvexEngine::UI::UIText> messageText;
    Ref<OrvexEngine::GameObject> doneButton;
    // The HUD's log box along the screen's foot: it steps aside while the
    // menu is up, where the guide's band then stands (the HUD draws over the
    // band), and comes back however the menu closes.
    Ref<OrvexEngine::GameObject> logBox;

    void Setup();
    void StopTime();
    void BringBackLog();
    void Resume();
    void ToggleView();
    void ToggleView2(int32_t mode);
    void BackToTitle();
    void QuitGame();
    void BeginSequence();
    void ShowInfo();
    zaltro::Iterator Routine1();
};

class PauseButton final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(PauseButton)
    Ref<PauseMenu> menu;
    int32_t mode; // 0 back to the title, any other value quit

    void Setup();
    void SetMode(int32_t value) { mode = value; }
    void HandleEvent();
};

class QuitButton final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(QuitButton)
    void Setup();
    void QuitGame();
};
