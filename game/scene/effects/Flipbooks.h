#pragma once
// Two small frame players: SpriteFlipbook plays four frames once with a
// sound on the battle view; ImageSequencePlayer turns a UI image's frames
// for ever, half a second each.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

class SpriteFlipbook final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SpriteFlipbook)
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>> frames;
    void Play();
    zaltro::Iterator FlipRoutine();
};

class ImageSequencePlayer final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ImageSequencePlayer)
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>> frames;
    void Setup();
    void StopCycle();
    zaltro::Iterator CycleRoutine();
};
