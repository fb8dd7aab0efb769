#pragma once
// GameSpeedSelector: the small panel on which the player picks how fast game
// time runs; button i stands for speed i + 1 and its marker (the outline of
// the button) shows the running speed. The panel hides itself five seconds
// of game time after it was shown or last used.
//
// Engine message: Start runs `Setup`.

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
