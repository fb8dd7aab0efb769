// The window layer's openers of the roster, the catalogue and the shop, the
// menu bar's buttons that lead into the lists.

#include "game/core/GameState.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/lists/WindowOpener.h"
#include "game/menus/windows/RosterTabBar.h"
#include "game/menus/windows/UIListController.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/scene/GameSystem.h"

Ref<UIStatusPanel> UIManager::StatusPanel()
{
    return statusWindow->GetComponent<UIStatusPanel>();
}

Ref<UIListController> UIManager::ListController()
{
    return listWindow->GetComponent<UIListController>();
}

void UIManager::OpenRoster()
{
    // The story step is read once, before the window shows: step 2 opens popup 4, step 7 opens
    // popup 16, and at other steps the roster comes up without a popup.
    const int32_t step = SaveTables::StoryProgress();
    if (step == 2)
        GameState::gameSystem->OpenPopup(4);
    else if (step == 7)
        GameState::gameSystem->OpenPopup(16);
    rosterWindow->SetActive(true);
    rosterWindow->GetComponent<RosterTabBar>()->SelectTab(0);
}

void UIManager::OpenCatalogue()
{
    listWindow->SetActive(true);
    Ref<UIListController> list = listWindow->GetComponent<UIListController>();
    // The flag is raised before Open runs, so Open already finds the list in catalogue mode. This
    // method does not lower it again itself.
    list->catalogueMode = true;
    list->Open();
}

void UIManager::OpenShop()
{
    shopWindow->SetActive(true);
    shopWindow->GetComponent<WindowOpener>()->Open();
}
