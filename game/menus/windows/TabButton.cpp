#include "game/menus/windows/TabButton.h"

#include "core/objects/GameObject.h"
#include "game/core/GameState.h"
#include "game/menus/windows/UIListController.h"
#include "game/menus/windows/UIManager.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

void TabButton::Setup()
{
    GameState::uiManager->listWindow->GetComponent<UIListController>()->SelectTab(tabIndex);
}

ZALTRO_CLASS(TabButton, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("tabIndex", &TabButton::tabIndex);
    // The click names the method; the engine's start runs the same select.
    c.Method<&TabButton::Setup>("Setup");
    c.Method<&TabButton::Setup>("Start");
}
