/*
 * Independent behaviours that move, tint, fit or switch scene objects, with the engine driving
 * most of them through Start and Update. The two animated ones keep a progress value that each
 * frame advances by the elapsed time: the twinkle runs its scale and alpha separately, while the
 * wanderer alternates between a coroutine that pauses and picks a step and a frame update that
 * walks it. The language switches share one helper for the saved preference. The holder publishes
 * the platform services through a static reference that code elsewhere reads.
 */
#include "game/scene/effects/SmallBehaviours.h"

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/platform/PlatformServices.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "graphics/Camera.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using OrvexEngine::PlayerPrefs;
using OrvexEngine::Random;
using OrvexEngine::Vector3;
using System::String;

namespace
{
// The language preference says language 1.
bool LanguageOne()
{
    // A key that was never saved counts as not language 1.
    Ref<String> key = String::FromUtf8(PrefKeys::kLanguage);
    return PlayerPrefs::HasKey(key) && PlayerPrefs::GetInt(key) == 1;
}
Ref<String> Effect(int32_t n)
{
    // The number indexes the effect name table directly and must lie within it.
    return String::FromUtf8(EffectNames::kEffect[n]);
}
} // namespace

// Hides both objects before showing the chosen one, so the result does not depend on how the scene
// left them.
void SavedFlagToggle::Setup()
{
    Ref<OrvexEngine::GameObject> shown = LanguageOne() ? objectB : objectA;
    objectA->SetActive(false);
    objectB->SetActive(false);
    shown->SetActive(true);
}

void SortingOrderSetter::Apply(int32_t layerId, int32_t order)
{
    targetRenderer->set_sortingLayerID(layerId);
    // Sits one step above the order given: 5 becomes 6.
    targetRenderer->set_sortingOrder(order + 1);
}

void SavedFlagComponentSwitch::Setup()
{
    // A label already assigned is kept; otherwise the text on the same object is used.
    if (label == nullptr)
        label = GetComponent<OrvexEngine::UI::UIText>();
    label->SetText(LanguageOne() ? textB : textA);
}

// Records the sprite's starting scale and alpha, around which all later changes are made, then
// starts both animations.
void TwinkleEffect::Setup()
{
    baseScale = get_transform()->get_localScale();
    sprite = GetComponent<OrvexEngine::SpriteRenderer>();
    baseAlpha = targetAlpha = sprite->get_color().a;
    t = 0.0f;
    scaling = fading = false;
    // NextScale starts from toScale, so this and shrunk must be set before it is called.
    toScale = baseScale;
    shrunk = false;
    NextScale();
    targetAlpha = baseAlpha + Random::Range(-0.1f, 0.1f);
    fading = true;
}

// Begins the next leg where the last one ended, switching between 0.9 and 1 times the base scale.
// Both are taken from baseScale, so repeated legs do not drift.
void TwinkleEffect::NextScale()
{
    fromScale = toScale;
    const float factor = shrunk ? 1.0f : 0.9f;
    shrunk = !shrunk;
    toScale = baseScale * factor;
    scaling = true;
}

// Draws a new alpha target around baseAlpha, not around the current alpha, so targets stay within
// 0.1 of the start.
void TwinkleEffect::Refade()
{
    targetAlpha = baseAlpha + Random::Range(-0.1f, 0.1f);
    fading = true;
}

void TwinkleEffect::FrameUpdate()
{
    const float dt = OrvexEngine::Time::get_deltaTime();
    if (scaling)
    {
        // At 4 per second a leg lasts a quarter of a second.
        t += dt * 4.0f;
        get_transform()->set_localScale(Vector3::Lerp(fromScale, toScale, t));
        if (t >= 1.0f)
        {
            scaling = false;
            // Progress must return to 0 before the next leg, or it would count as finished at
            // once.
            t = 0.0f;
            NextScale();
        }
    }
    if (fading)
    {
        OrvexEngine::Color c = sprite->get_color();
        // Alpha moves by 0.01 a second, so going from 0.80 to 0.85 takes about five seconds.
        const float step = dt * 0.01f;
        bool reached;
        if (targetAlpha > c.a)
        {
            c.a += step;
            reached = c.a >= targetAlpha;
        }
        else
        {
            c.a -= step;
            // The test follows the direction of travel, since a step rarely lands exactly on the
            // target.
            reached = c.a <= targetAlpha;
        }
        sprite->set_color(c);
        // A new target is drawn on arrival and fading stays on, so the fade goes on without end.
        if (reached)
            targetAlpha = baseAlpha + Random::Range(-0.1f, 0.1f);
    }
}

// Fits a 480 by 320 layout to the screen by extending the side that has room to spare, so the full
// layout stays visible. The orthographic size is half the visible height, hence 160 for 320.
void CameraAspectFitter::Fit()
{
    namespace Rects = OrvexEngine::UI::RectGeometry;
    Ref<OrvexEngine::Camera> camera = GetComponent<OrvexEngine::Camera>();
    const float width = float(OrvexEngine::Screen::get_width());
    const float height = float(OrvexEngine::Screen::get_height());
    const float a = width / height;
    OrvexEngine::Vector2 size{480, 320};
    float orthographic = 160.0f;
    if (a < 1.5f)
    {
        // Taller than 3:2: the width stays 480. A 960 by 720 screen gives k = 2, a size of 480 by
        // 360 and an orthographic size of 180.
        const float k = width / 480.0f;
        size = {480, height / k};
        orthographic = height / k * 0.5f;
    }
    else if (a > 1.5f)
    {
        // Wider than 3:2: the height stays 320, so the camera keeps 160. At 1920 by 1080, k is
        // 3.375 and the width about 569.
        const float k = height / 320.0f;
        size = {width / k, 320};
    }
    for (int32_t i = 0; i < fittedRects->Count(); ++i)
        Rects::SetSizeDelta((*fittedRects)[i]->get_transform(), size);
    camera->set_orthographicSize(orthographic);
}

void Rotator::ctor()
{
    NovaBehaviour::ctor();
    // Value 1 turns about the object's own axes; any other value turns about the world's.
    space = 1;
}

void Rotator::FrameUpdate()
{
    RotateBy(OrvexEngine::Time::get_deltaTime());
}

// The amount is in seconds' worth of turning: a rate of 90 with 0.5 turns by 45 degrees.
void Rotator::RotateBy(float amount)
{
    get_transform()->Rotate(eulerRate * amount, space == 1 ? OrvexEngine::Space::Self : OrvexEngine::Space::World);
}

// Cell (0, 0) lies at origin; with stepX 16, cellX 2 is 32 further along x.
Vector3 GridWanderer::CellPosition() const
{
    return origin + Vector3{stepX * float(cellX), stepY * float(cellY), 0};
}

// Starts on a random cell and in a pause; moving is first set by the routine.
void GridWanderer::Setup()
{
    cellY = Random::RangeInteger(0, countY);
    cellX = Random::RangeInteger(0, countX);
    get_transform()->set_position(CellPosition());
    StartCoroutine(PauseRoutine().AsEnumerator());
}

// Stops the animation, plays the idle effect zero to two times with a wait after each, then
// releases the next step. The upper bound of the draw is left out, so each wait is 3 or 4 seconds.
zaltro::Iterator GridWanderer::PauseRoutine()
{
    animator->Stop();
    co_yield nullptr;
    const int32_t n = Random::RangeInteger(0, 3);
    for (int32_t i = 0; i < n; ++i)
    {
        animator->Play(Effect(18), 1.0f);
        co_yield zaltro::New<OrvexEngine::WaitForSeconds>(float(Random::RangeInteger(3, 5)));
    }
    NextStep();
    // Set only after NextStep has filled from and to, as FrameUpdate acts on them as soon as this
    // is true.
    moving = true;
}

void GridWanderer::NextStep()
{
    from = get_transform()->get_position();
    bool alongX = Random::RangeInteger(0, 2) == 1;
    // A side of one cell has no step: the other axis is taken, and with no
    // way on at all the wanderer stays (drawing again would never end).
    if ((alongX ? countX : countY) < 2)
        alongX = !alongX;
    if ((alongX ? countX : countY) < 2)
    {
        // The leg is still timed, so the wanderer stands for its length and then pauses as usual.
        to = from;
        return;
    }
    // A reference, so the change below updates the member that CellPosition reads.
    int32_t& cell = alongX ? cellX : cellY;
    const int32_t count = alongX ? countX : countY;
    int32_t d;
    // A grid of two or more cells a side always has a way on; a draw that
    // stays or leaves the grid is drawn again.
    do
        d = Random::RangeInteger(-1, 2);
    while (d == 0 || cell + d < 0 || cell + d > count - 1);
    cell += d;
    // Effects 0 and 1 go with falling and rising x, 2 and 3 with falling and rising y.
    animator->Play(Effect(alongX ? (d < 0 ? 0 : 1) : (d < 0 ? 2 : 3)), 0.5f);
    to = CellPosition();
}

void GridWanderer::FrameUpdate()
{
    if (!moving)
        return;
    // At 0.2 per second one cell takes five seconds.
    t += OrvexEngine::Time::get_deltaTime() * 0.2f;
    if (t >= 1.0f)
    {
        // Lands exactly on the cell, because the next step starts from the position read here.
        get_transform()->set_position(to);
        // Cleared before the routine starts, so no frame moves the object during the pause.
        moving = false;
        t = 0.0f;
        StartCoroutine(PauseRoutine().AsEnumerator());
    }
    else
        get_transform()->set_position(Vector3::Lerp(from, to, t));
}

// Draws from 0 to 7 until the result differs from the current index, so choices needs eight
// entries.
void SpritePicker::PickDifferent()
{
    int32_t next;
    do
        next = Random::RangeInteger(0, 8);
    while (next == index);
    index = next;
    image->SetSprite((*choices)[index]);
}

// Passing either end goes to the opposite end, whatever the size of the step: 7 plus 1 gives 0,
// and 0 minus 1 gives 7.
void SpritePicker::Step(int32_t delta)
{
    index += delta;
    if (index < 0)
        index = 7;
    else if (index > 7)
        index = 0;
    image->SetSprite((*choices)[index]);
}

// Registered as Awake, so the services are in place before the Start methods of objects loaded
// with it.
void ComponentHolder::Setup()
{
    PlatformServices::Instance = GetComponent<PlatformServices>();
}

// A text that cannot be looked up shows the placeholder instead of letting the exception leave
// Start.
void UITextButton::Setup()
{
    Ref<OrvexEngine::UI::UIText> text = GetComponent<OrvexEngine::UI::UIText>();
    try
    {
        text->SetText(GameState::gameSystem->GetText(textId));
    }
    catch (const zaltro::ManagedException&)
    {
        text->SetText(String::FromUtf8(kTextMissing));
    }
}

void ObjectHider::Setup()
{
    get_gameObject()->SetActive(false);
}

ZALTRO_CLASS(SavedFlagToggle, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("objectA", &SavedFlagToggle::objectA);
    c.Field("objectB", &SavedFlagToggle::objectB);
    c.Method<&SavedFlagToggle::Setup>("Start");
}

ZALTRO_CLASS(SortingOrderSetter, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("targetRenderer", &SortingOrderSetter::targetRenderer);
    c.Method<&SortingOrderSetter::Apply>("Apply");
}

ZALTRO_CLASS(SavedFlagComponentSwitch, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("label", &SavedFlagComponentSwitch::label);
    c.Field("textA", &SavedFlagComponentSwitch::textA);
    c.Field("textB", &SavedFlagComponentSwitch::textB);
    c.Method<&SavedFlagComponentSwitch::Setup>("Start");
}

ZALTRO_CLASS(TwinkleEffect, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = TwinkleEffect;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("baseScale", &T::baseScale);
    c.Field("t", &T::t);
    c.Field("fromScale", &T::fromScale);
    c.Field("toScale", &T::toScale);
    c.Field("scaling", &T::scaling);
    c.Field("fading", &T::fading);
    c.Field("baseAlpha", &T::baseAlpha);
    c.Field("targetAlpha", &T::targetAlpha);
    c.Field("sprite", &T::sprite);
    c.Field("shrunk", &T::shrunk);
    c.Method<&T::Setup>("Start");
    c.Method<&T::FrameUpdate>("Update");
    c.Method<&T::Refade>("Refade");
}

ZALTRO_CLASS(CameraAspectFitter, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("fittedRects", &CameraAspectFitter::fittedRects);
    c.Method<&CameraAspectFitter::Fit>("Start");
    // The same method under a second name, so the fit can be repeated after Start.
    c.Method<&CameraAspectFitter::Fit>("Fit");
}

ZALTRO_CLASS(Rotator, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("eulerRate", &Rotator::eulerRate);
    c.Field("space", &Rotator::space);
    c.Ctor<&Rotator::ctor>();
    c.Method<&Rotator::FrameUpdate>("Update");
    c.Method<&Rotator::RotateBy>("RotateBy");
}

ZALTRO_CLASS(GridWanderer, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = GridWanderer;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("origin", &T::origin);
    c.Field("stepY", &T::stepY);
    c.Field("countY", &T::countY);
    c.Field("cellY", &T::cellY);
    c.Field("stepX", &T::stepX);
    c.Field("countX", &T::countX);
    c.Field("cellX", &T::cellX);
    c.Field("moving", &T::moving);
    c.Field("from", &T::from);
    c.Field("to", &T::to);
    c.Field("t", &T::t);
    c.Field("animator", &T::animator);
    c.Method<&T::Setup>("Start");
    c.Method<&T::FrameUpdate>("Update");
    c.Method<&T::PauseRoutine>("PauseRoutine");
}

ZALTRO_CLASS(SpritePicker, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("index", &SpritePicker::index);
    c.Field("choices", &SpritePicker::choices);
    c.Field("image", &SpritePicker::image);
    c.Method<&SpritePicker::PickDifferent>("PickDifferent");
    c.Method<&SpritePicker::Step>("Step");
}

ZALTRO_CLASS(ComponentHolder, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&ComponentHolder::Setup>("Awake");
}

ZALTRO_CLASS(UITextButton, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("textId", &UITextButton::textId);
    c.Method<&UITextButton::Setup>("Start");
}

ZALTRO_CLASS(ObjectHider, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&ObjectHider::Setup>("Start");
}
