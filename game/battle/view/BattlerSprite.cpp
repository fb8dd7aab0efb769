/*
 * Animates one combatant by swapping frames in coroutines. Play stops whatever runs, picks a
 * routine by effect name and starts it; the routines draw through Show, which hides whether the
 * picture is an image or a world sprite. Only the idle starts itself again, while the others end
 * on their last frame until the next Play. The speed field is shared by the routines as a factor
 * on their waits, so a larger value makes them slower.
 */
#include "game/battle/view/BattlerSprite.h"

#include <cstring>

#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectNames.h"
#include "ui-library/drawables/UIImage.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

using OrvexEngine::Color;
using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;
using System::String;

namespace
{
Ref<WaitForSeconds> Wait(float seconds)
{
    return zaltro::New<WaitForSeconds>(seconds);
}
int32_t R(int32_t a, int32_t b)
{
    return OrvexEngine::Random::RangeInteger(a, b);
}
bool Is(const Ref<String>& name, const char* text)
{
    return name != nullptr && String::Equals(name, String::FromUtf8(text));
}
} // namespace

void BattlerSprite::ctor()
{
    NovaBehaviour::ctor();
    speed = 1.0f;
}

void BattlerSprite::Show(Ref<OrvexEngine::Sprite> frame)
{
    if (useImage)
        image->SetSprite(frame);
    else
        spriteRenderer->set_sprite(frame);
}

// Writes the colour straight into the overlay object's memory, at the offset the class metadata
// gives. Static fields are passed over, and the search ends at the first instance field: if that
// is not a Color held by value, nothing is written and only the enabled state changes.
void BattlerSprite::Overlay(bool on, Color colour)
{
    // The overlay's class is the scene's choice; its first own field holds the colour.
    zaltro::Class* k = zaltro::EnsureClass(tintOverlay->klass);
    for (const zaltro::Field* f : k->fields)
    {
        if (f->flags & zaltro::FieldAttr::Static)
            continue;
        if (!f->type->byRef && f->type->klass == zaltro::ClassOf<Color>())
            std::memcpy(reinterpret_cast<char*>(tintOverlay.get()) + f->offset, &colour, sizeof colour);
        break;
    }
    tintOverlay->set_enabled(on);
}

Color BattlerSprite::ElementTint(int32_t element)
{
    if (element == 0)
        return Color{1, 1, 1, 1};
    // Element numbers start at 1 and the colour table at 0, hence the shift. The table counts to
    // 255 and Color to 1, so 128 becomes about 0.5.
    const Color c = (*GameState::KindColours())[element - 1];
    return Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// Speed is stored and the running routine stopped before the name is compared, so a null or
// unknown name leaves the sprite still on its current frame.
void BattlerSprite::Play(Ref<String> name, float speed_)
{
    speed = speed_;
    StopAllCoroutines();
    zaltro::Iterator next;
    if (Is(name, EffectNames::kEffect[15]))
        next = IdleRoutine();
    else if (Is(name, kEffectHit))
        next = HitRoutine();
    else if (Is(name, EffectNames::kEffect[8]))
        next = AttackRoutine();
    else if (Is(name, EffectNames::kEffect[9]))
        next = PoseRoutine();
    else if (Is(name, kEffectVoice))
        next = VoiceRoutine();
    else
        return;
    routine = next.AsEnumerator();
    StartCoroutine(routine);
}

void BattlerSprite::Setup()
{
    Play(String::FromUtf8(EffectNames::kEffect[15]), 1.0f);
}

void BattlerSprite::Stop()
{
    StopAllCoroutines();
}

// With a speed of 0.2 the first frame stands for 0.2 seconds and the red flash for 0.1. Translate
// adds to the position, so the two shifts must cancel out for the sprite to end where it began.
zaltro::Iterator BattlerSprite::HitRoutine()
{
    Show((*framesB)[1]);
    co_yield Wait(speed);
    Show((*framesB)[0]);
    get_transform()->Translate(Vector3{-2, 0, 0});
    if (!useImage)
        Overlay(true, Color{1, 0, 0, 1});
    co_yield Wait(speed * 0.5f);
    Show((*framesB)[1]);
    get_transform()->Translate(Vector3{2, 0, 0});
    if (!useImage)
        Overlay(false, Color{1, 0, 0, 1});
}

zaltro::Iterator BattlerSprite::AttackRoutine()
{
    if (useExtraFrames)
    {
        for (int32_t i = 0; i < extraFrames->Count(); ++i)
        {
            Show((*extraFrames)[i]);
            co_yield Wait(speed);
        }
        co_return;
    }
    Show((*framesB)[1]);
    co_yield Wait(speed);
    Show((*framesB)[2]);
    // The tint is still on when the routine ends; the pose and the end of the hit switch it off.
    // Column 14 of the kind's row gives the element.
    if (!useImage)
    {
        Ref<MasterTables::TextList> row = (*GameState::masterData->GetRows278())[kindId];
        Overlay(true, ElementTint(RowValues::Int(row, 14)));
    }
}

zaltro::Iterator BattlerSprite::PoseRoutine()
{
    Show((*framesB)[1]);
    if (!useImage)
        Overlay(false, Color{1, 1, 1, 1});
    co_yield Wait(speed);
}

zaltro::Iterator BattlerSprite::VoiceRoutine()
{
    GameSystem::PlaySoundWhenFlagged(GetComponent<OrvexEngine::AudioSource>());
    Show((*framesB)[1]);
    co_return;
}

zaltro::Iterator BattlerSprite::IdleRoutine()
{
    // A static pose ends here without reaching the restart below, so it stays on one frame.
    if (staticPose)
    {
        spriteRenderer->set_sprite((*framesA)[0]);
        co_return;
    }
    if (useImage)
        image->SetColor(Color{0, 0, 0, 1});
    Show((*framesA)[1]);
    // A random wait of 2 to 4 steps keeps combatants that start together from moving in time with
    // each other. With a step of 0.1 and speed 1 it lasts 0.2 to 0.4 seconds.
    co_yield Wait(float(R(2, 5)) * idleStep * speed);
    // The upper bound is exclusive, so each of the three patterns has the same chance. Only
    // pattern 0 scales its frames with speed: at a step of 0.1 and speed 1 each frame stands for
    // 0.4 seconds. Pattern 1 uses fixed waits of two seconds, and the last one the bare step.
    const int32_t pattern = R(0, 3);
    if (pattern == 0)
    {
        const int32_t r = R(1, 5);
        for (int32_t k = 0; k < r; ++k)
        {
            for (Ref<OrvexEngine::Sprite> frame : {(*framesA)[1], (*framesB)[1], (*framesD)[1], (*framesC)[1]})
            {
                Show(frame);
                co_yield Wait(idleStep * speed * 4.0f);
            }
        }
    }
    else if (pattern == 1)
    {
        const int32_t r = R(3, 5);
        for (int32_t k = 0; k < r; ++k)
        {
            Show((*framesA)[2]);
            co_yield Wait(2.0f);
            Show((*framesA)[0]);
            co_yield Wait(2.0f);
        }
    }
    else
    {
        const int32_t r = R(3, 5);
        for (int32_t k = 0; k < r; ++k)
        {
            for (Ref<OrvexEngine::Sprite> frame : {(*framesB)[0], (*framesB)[1], (*framesB)[2], (*framesC)[2],
                                                   (*framesC)[1], (*framesC)[0], (*framesA)[2], (*framesA)[0]})
            {
                Show(frame);
                co_yield Wait(idleStep);
            }
        }
    }
    // Starting a new routine, not looping, draws the wait and the pattern anew.
    routine = NextIdle();
    StartCoroutine(routine);
}

Ref<System::Collections::IEnumerator> BattlerSprite::NextIdle()
{
    return IdleRoutine().AsEnumerator();
}

// Setup is registered as Start, so the idle begins without a call to Play from elsewhere.
ZALTRO_CLASS(BattlerSprite, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = BattlerSprite;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("kindId", &T::kindId);
    c.Field("framesA", &T::framesA);
    c.Field("framesB", &T::framesB);
    c.Field("framesC", &T::framesC);
    c.Field("framesD", &T::framesD);
    c.Field("extraFrames", &T::extraFrames);
    c.Field("spriteRenderer", &T::spriteRenderer);
    c.Field("image", &T::image);
    c.Field("tintOverlay", &T::tintOverlay);
    c.Field("idleStep", &T::idleStep);
    c.Field("speed", &T::speed);
    c.Field("routine", &T::routine);
    c.Field("useImage", &T::useImage);
    c.Field("staticPose", &T::staticPose);
    c.Field("useExtraFrames", &T::useExtraFrames);
    c.Field("fractionImmune", &T::fractionImmune);
    c.Ctor<&T::ctor>();
    c.Method<&T::Play>("Play");
    c.Method<&T::Setup>("Start");
    c.Method<&T::Stop>("Stop");
    c.Method<&T::IdleRoutine>("IdleRoutine");
    c.Method<&T::HitRoutine>("HitRoutine");
    c.Method<&T::AttackRoutine>("AttackRoutine");
    c.Method<&T::PoseRoutine>("PoseRoutine");
    c.Method<&T::VoiceRoutine>("VoiceRoutine");
}
