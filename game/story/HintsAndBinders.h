#pragma once
// Two small behaviours of the field: RandomHintSpawner lets its character say
// a hint now and then, unless a story plays or idle chatter is off;
// ButtonListenerBinder plays a spot sound at its button when clicked.

#include "core/objects/Component.h"
#include "zaltro/iterator.h"

class RandomHintSpawner final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(RandomHintSpawner)
    void Setup();
    // One run: a wait of 15..99 s, then a hint unless a story plays or idle
    // chatter (the window layer's preference key) is off.
    zaltro::Iterator HintRoutine();
};

class ButtonListenerBinder final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ButtonListenerBinder)
    int32_t soundIndex;
    void Setup();
    void HandleEvent();
};
