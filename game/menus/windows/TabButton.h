#pragma once
// TabButton: a tab button of the window stack's list screen. Pressing it
// (or the button's start) selects its tab in the list screen's controller,
// which makes every other tab button interactable and shows the tab.

#include "core/objects/Component.h"

class TabButton final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(TabButton)
    int32_t tabIndex;

    void Setup();
};
