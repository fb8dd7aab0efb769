#pragma once
// What the menus use of the window stack's other screens: the buttons above
// a control, the status panel and the list controller.

#include "core/objects/Component.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/menus/windows/UIListController.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "ui-library/controls/Button.h"

namespace MenuLinks
{
// The first button on the object or upward from it; an inactive panel's
// buttons count too (the engine's own parent search skips inactive objects).
inline Ref<OrvexEngine::UI::UIButton> ButtonAbove(const Ref<OrvexEngine::Component>& c)
{
    for (Ref<OrvexEngine::Transform> t = c->get_transform(); t != nullptr; t = t->get_parent())
        if (Ref<OrvexEngine::UI::UIButton> b = t->get_gameObject()->GetComponent<OrvexEngine::UI::UIButton>();
            b != nullptr)
            return b;
    return nullptr;
}

// The status panel on the window stack's status window and the list
// controller on its list window.
inline Ref<UIStatusPanel> StatusPanel()
{
    return GameState::uiManager->statusWindow->GetComponent<UIStatusPanel>();
}
inline Ref<UIListController> ListController()
{
    return GameState::uiManager->listWindow->GetComponent<UIListController>();
}
} // namespace MenuLinks
