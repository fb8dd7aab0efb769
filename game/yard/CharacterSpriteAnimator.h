#pragma once
// CharacterSpriteAnimator: a field building's character between the
// player's actions. Now and then it says a line in a speech balloon while its
// mouth moves; a tap opens it, and it then offers the owned entries or, with
// nothing waiting, shows a message and closes again.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

class CharacterSpriteAnimator final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(CharacterSpriteAnimator)
    // 0 rest, 1 and 2 opening steps, 3 open.
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>> frames;
    bool reacting;

    void Setup();
    void Restart();
    void RestartIdle();
    zaltro::Iterator ChatterRoutine();
    zaltro::Iterator TalkRoutine();
    zaltro::Iterator ReactionRoutine();
    zaltro::Iterator CloseRoutine();

private:
    void Show(int32_t frame);
};
