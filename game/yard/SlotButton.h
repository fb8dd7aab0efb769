#pragma once
// SlotButton: the button over a work slot or another field building. A tap
// goes to the work slot, or for the buildings (index 20 and above) to the
// building's character.

#include "core/objects/Component.h"

class SlotGridController;
class CharacterSpriteAnimator;

class SlotButton final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SlotButton)
    Ref<SlotGridController> slot;
    Ref<CharacterSpriteAnimator> animator;
    int32_t index;

    void OnPressed();
};
