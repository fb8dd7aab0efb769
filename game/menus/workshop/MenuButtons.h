#pragma once
// The three small buttons inside the menu window: each forwards its press to
// the menu screen of the window stack's menu window.

#include "core/objects/Component.h"

// A tier arrow of the area panel: steps the shown area's tier.
class MenuButtonA final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(MenuButtonA)
    int32_t step;
    void OnPressed();
};

// The remove button of a queue place.
class MenuButtonB final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(MenuButtonB)
    int32_t kind;
    int32_t position;
    void OnPressed();
};

// A list tab.
class MenuButtonC final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(MenuButtonC)
    int32_t tab;
    int32_t tabIndex;
    void OnPressed();
};
