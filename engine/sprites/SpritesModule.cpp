#include "engine/sprites/SpritesModule.h"

#include "engine/sprites/Sprite.h"

void RegisterSpritesModule()
{
    // The classes register themselves when linked (Sprite.cpp); naming the
    // registration here links them.
    void (*volatile linked)() = &RegisterSpriteClasses;
    (void)linked;
}
