#pragma once
// GameSpeedSelector: the small panel on which the player picks how fast game
// time runs; button i stands for speed i + 1 and its marker (the outline of
// the button) shows the running speed. The panel hides itself five seconds
// of game time after it was shown or last used.
//
// Engine message: every activation runs `Setup`, so a panel shown again (the
// pause menu's, opened by its Speed button) marks the speed running then and
// counts its five seconds afresh.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "zaltro/iterator.h"

class GameSpeedSelector final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GameSpeedSelector)
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>> speedButtons;

    void Setup();
    void SetSpeed(int32_t index);
    void RefreshButtons();
    zaltro::Iterator Routine1();

    static constexpr float kHideSeconds = 5.0f;
};
