#include "game/scene/effects/Flipbooks.h"

#include "audio/Audio.h"
#include "core/coroutines/YieldInstruction.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/Routines.h"
#include "ui-library/drawables/UIImage.h"
#include "zaltro/register.h"

using OrvexEngine::WaitForSeconds;

void SpriteFlipbook::Play()
{
    GetComponent<OrvexEngine::SpriteRenderer>()->set_sprite((*frames)[0]);
    StartCoroutine(FlipRoutine().AsEnumerator());
}

zaltro::Iterator SpriteFlipbook::FlipRoutine()
{
    GameSystem::PlaySoundWhenFlagged(GetComponent<OrvexEngine::AudioSource>());
    Ref<OrvexEngine::SpriteRenderer> renderer = GetComponent<OrvexEngine::SpriteRenderer>();
    renderer->set_sprite((*frames)[1]);
    co_yield zaltro::New<WaitForSeconds>(0.5f);
    renderer->set_sprite((*frames)[2]);
    co_yield zaltro::New<WaitForSeconds>(0.5f);
    renderer->set_sprite((*frames)[3]);
}

void ImageSequencePlayer::Setup()
{
    StartCoroutine(CycleRoutine().AsEnumerator());
}

void ImageSequencePlayer::StopCycle()
{
    StopAllCoroutines();
}

zaltro::Iterator ImageSequencePlayer::CycleRoutine()
{
    if (frames->Count() == 0)
        co_return;
    Ref<OrvexEngine::UI::UIImage> image = GetComponent<OrvexEngine::UI::UIImage>();
    for (int32_t i = 0; i < frames->Count(); ++i)
    {
        image->SetSprite((*frames)[i]);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
    }
    StartAgain(this, [this] { return CycleRoutine(); });
}

ZALTRO_CLASS(SpriteFlipbook, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("frames", &SpriteFlipbook::frames);
    c.Method<&SpriteFlipbook::Play>("Play");
    c.Method<&SpriteFlipbook::FlipRoutine>("FlipRoutine");
}

ZALTRO_CLASS(ImageSequencePlayer, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("frames", &ImageSequencePlayer::frames);
    c.Method<&ImageSequencePlayer::Setup>("Start");
    c.Method<&ImageSequencePlayer::StopCycle>("StopCycle");
    c.Method<&ImageSequencePlayer::CycleRoutine>("CycleRoutine");
}
