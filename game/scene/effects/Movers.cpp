#include "game/scene/effects/Movers.h"

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/math/Geometry.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "game/core/data/SaveTables.h"
#include "game/scene/effects/Routines.h"
#include "ui-library/drawables/UIImage.h"
#include "zaltro/register.h"

using OrvexEngine::Quaternion;
using OrvexEngine::Time;
using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;

namespace
{
float Sign(float v)
{
    return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f;
}
} // namespace

// ---- lerp and constant movers

void LocalMoveLerp::Begin(Vector3 from_, Vector3 to_, float speed_)
{
    from = from_;
    to = to_;
    speed = speed_;
    progress = 0.0f;
    started = true;
}

void LocalMoveLerp::FrameUpdate()
{
    if (!started && progress >= 1.0f)
        return;
    progress += speed * Time::get_deltaTime();
    get_transform()->set_localPosition(Vector3::Lerp(from, to, progress));
}

void WorldMoveLerp::Begin(Vector3 from_, Vector3 to_, float speed_)
{
    from = from_;
    to = to_;
    speed = speed_;
    progress = 0.0f;
    started = true;
}

void WorldMoveLerp::FrameUpdate()
{
    if (!started && progress >= 1.0f)
        return;
    progress += speed * Time::get_deltaTime();
    get_transform()->set_position(Vector3::Lerp(from, to, progress));
}

void ConstantMover::FrameUpdate()
{
    get_transform()->Translate(velocity * Time::get_deltaTime());
}

// ---- DriftMover

void DriftMover::Setup()
{
    ChooseTarget();
}

void DriftMover::ChooseTarget()
{
    static const Vector3 kCorners[4] = {{32, 32, 0}, {-32, 32, 0}, {32, -32, 0}, {-32, -32, 0}};
    driftFrom = driftTo = get_transform()->get_position();
    do
        driftTo = kCorners[OrvexEngine::Random::RangeInteger(0, 4)];
    while (Vector3::Equal(driftTo, driftFrom));
    drifting = true;
}

void DriftMover::FrameUpdate()
{
    if (!drifting)
        return;
    const Vector3 direction{Sign(driftTo.x - driftFrom.x), Sign(driftTo.y - driftFrom.y), 0.0f};
    Ref<OrvexEngine::Transform> t = get_transform();
    t->Translate(direction * (8.0f * Time::get_deltaTime()));
    const Vector3 p = t->get_position();
    if ((p.x <= -32 || p.x >= 32) && (p.y <= -32 || p.y >= 32))
    {
        drifting = false;
        driftFrom = driftTo;
        ChooseTarget();
    }
}

// ---- ScaleGrow

void ScaleGrow::ctor()
{
    NovaBehaviour::ctor();
    growSpeed = 4.0f;
}

void ScaleGrow::Begin()
{
    growing = true;
}

void ScaleGrow::Cancel()
{
    growing = false;
}

void ScaleGrow::FrameUpdate()
{
    const float dt = Time::get_deltaTime();
    Ref<OrvexEngine::Transform> t = get_transform();
    Vector3 s = t->get_localScale();
    if (growing)
    {
        s = s + Vector3{(grownScale.x - 1) * dt, (grownScale.y - 1) * dt, 0} * growSpeed / 2.0f;
        t->set_localScale(s);
        if (grownScale.x >= 1 ? s.x >= grownScale.x : s.x <= grownScale.x)
        {
            growing = false;
            t->set_localScale(grownScale);
            settling = true;
        }
    }
    else if (settling)
    {
        s = s + Vector3{(settleScale.x - grownScale.x) * dt, (settleScale.y - grownScale.y) * dt, 0} * growSpeed;
        t->set_localScale(s);
        if (settleScale.x >= grownScale.x ? s.x >= settleScale.x : s.x <= settleScale.x)
        {
            settling = false;
            t->set_localScale(settleScale);
        }
    }
    else
    {
        s = s + Vector3{(1 - settleScale.x) * dt, (1 - settleScale.y) * dt, 0} * growSpeed / 2.0f;
        t->set_localScale(s);
        if (settleScale.x <= 1 ? s.x >= 1 : s.x <= 1)
        {
            t->set_localScale(Vector3::get_one());
            set_enabled(false);
        }
    }
}

// ---- SwingEffect

void SwingEffect::Begin(float factor)
{
    speedFactor = factor;
    active = true;
    StartCoroutine(SwingRoutine().AsEnumerator());
}

void SwingEffect::ResetPose()
{
    Ref<OrvexEngine::Transform> t = get_transform();
    t->set_localRotation(Quaternion::get_identity());
    t->set_localPosition(slideMode ? slideRestPosition : swingRestPosition);
    active = false;
}

void SwingEffect::Cancel()
{
    active = false;
}

void SwingEffect::FrameUpdate()
{
    if (!active)
        return;
    const float dt = Time::get_deltaTime();
    if (slideMode)
        get_transform()->Translate((reverse ? -5.0f : 5.0f) * speedFactor * dt, 0.0f, 0.0f);
    else
        get_transform()->Rotate(0.0f, 0.0f, (reverse ? 450.0f : -450.0f) * speedFactor * dt);
}

zaltro::Iterator SwingEffect::SwingRoutine()
{
    co_yield zaltro::New<WaitForSeconds>(0.2f / speedFactor);
    active = false;
    if (!slideMode)
        get_transform()->set_localRotation(Quaternion::FromEulerDegrees(0.0f, 0.0f, reverse ? 90.0f : -90.0f));
}

// ---- HopEffect, BounceEffect, WobbleEffect

void HopEffect::Setup()
{
    origin = get_transform()->get_localPosition();
    StartCoroutine(HopRoutine().AsEnumerator());
}

void HopEffect::HandleEvent()
{
    StopAllCoroutines();
    get_transform()->set_localPosition(origin);
}

zaltro::Iterator HopEffect::HopRoutine()
{
    co_yield zaltro::New<WaitForSeconds>(float(OrvexEngine::Random::RangeInteger(1, 2)));
    for (int32_t n = 0; n < OrvexEngine::Random::RangeInteger(2, 5); ++n)
    {
        get_transform()->set_localPosition(origin + Vector3{0, 2, 0});
        co_yield zaltro::New<WaitForSeconds>(0.1f);
        get_transform()->set_localPosition(origin);
    }
    StartAgain(this, [this] { return HopRoutine(); });
}

void BounceEffect::Shake(int32_t count_, float interval_)
{
    count = count_;
    interval = interval_;
    origin = get_transform()->get_localPosition();
    StartCoroutine(ShakeRoutine().AsEnumerator());
}

zaltro::Iterator BounceEffect::ShakeRoutine()
{
    Ref<OrvexEngine::Transform> t = get_transform();
    for (int32_t i = 0; i < count; ++i)
    {
        t->set_localPosition(origin + Vector3{1, 0, 0});
        co_yield zaltro::New<WaitForSeconds>(interval);
        t->set_localPosition(origin);
        co_yield zaltro::New<WaitForSeconds>(interval);
        t->set_localPosition(origin + Vector3{-1, 0, 0});
        co_yield zaltro::New<WaitForSeconds>(interval);
    }
    t->set_localPosition(origin);
}

void WobbleEffect::Setup()
{
    if ((*SaveTables::CategoryRows())[categoryIndex * 4] != nullptr)
    {
        image->SetSprite((*sprites)[OrvexEngine::Random::RangeInteger(0, sprites->Count())]);
        active = true;
        rising = true;
        progress = 0.0f;
    }
    else
    {
        image->SetSprite(fallbackSprite);
        image->get_transform()->set_localPosition(Vector3::get_zero());
    }
}

void WobbleEffect::FrameUpdate()
{
    if (!active)
        return;
    const float dt = Time::get_deltaTime();
    const float step = progress >= 0.8f || progress <= 0.2f ? 0.05f : 0.1f;
    if (rising)
    {
        progress += dt * step;
        if (progress >= 1.0f)
        {
            progress = 1.0f;
            rising = false;
        }
    }
    else
    {
        progress -= dt * step;
        if (progress <= 0.0f)
        {
            progress = 0.0f;
            rising = true;
        }
    }
    image->get_transform()->set_localPosition(Vector3::Lerp(Vector3{96, -8, 0}, Vector3{-94, -8, 0}, progress));
}

ZALTRO_CLASS(LocalMoveLerp, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = LocalMoveLerp;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("started", &T::started);
    c.Field("from", &T::from);
    c.Field("to", &T::to);
    c.Field("speed", &T::speed);
    c.Field("progress", &T::progress);
    c.Method<&T::Begin>("Begin");
    c.Method<&T::FrameUpdate>("Update");
}

ZALTRO_CLASS(WorldMoveLerp, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = WorldMoveLerp;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("started", &T::started);
    c.Field("from", &T::from);
    c.Field("to", &T::to);
    c.Field("speed", &T::speed);
    c.Field("progress", &T::progress);
    c.Method<&T::Begin>("Begin");
    c.Method<&T::FrameUpdate>("Update");
}

ZALTRO_CLASS(ConstantMover, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("velocity", &ConstantMover::velocity);
    c.Method<&ConstantMover::FrameUpdate>("Update");
}

ZALTRO_CLASS(DriftMover, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = DriftMover;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("drifting", &T::drifting);
    c.Field("driftFrom", &T::driftFrom);
    c.Field("driftTo", &T::driftTo);
    c.Method<&T::Setup>("Start");
    c.Method<&T::ChooseTarget>("ChooseTarget");
    c.Method<&T::FrameUpdate>("Update");
}

ZALTRO_CLASS(ScaleGrow, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = ScaleGrow;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("grownScale", &T::grownScale);
    c.Field("settleScale", &T::settleScale);
    c.Field("growing", &T::growing);
    c.Field("settling", &T::settling);
    c.Field("growSpeed", &T::growSpeed);
    c.Ctor<&T::ctor>();
    // Enabling the behaviour plays the pop; disabling it stops the growth.
    c.Method<&T::Begin>("OnEnable");
    c.Method<&T::Cancel>("OnDisable");
    c.Method<&T::FrameUpdate>("Update");
}

ZALTRO_CLASS(SwingEffect, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = SwingEffect;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("speedFactor", &T::speedFactor);
    c.Field("active", &T::active);
    c.Field("reverse", &T::reverse);
    c.Field("slideMode", &T::slideMode);
    c.Field("largeItem", &T::largeItem);
    c.Field("swingRestPosition", &T::swingRestPosition);
    c.Field("slideRestPosition", &T::slideRestPosition);
    c.Method<&T::Begin>("Begin");
    c.Method<&T::ResetPose>("ResetPose");
    c.Method<&T::Cancel>("OnDisable");
    c.Method<&T::FrameUpdate>("Update");
}

ZALTRO_CLASS(HopEffect, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("origin", &HopEffect::origin);
    c.Method<&HopEffect::Setup>("Start");
    c.Method<&HopEffect::HandleEvent>("HandleEvent");
}

ZALTRO_CLASS(BounceEffect, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = BounceEffect;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("interval", &T::interval);
    c.Field("count", &T::count);
    c.Field("origin", &T::origin);
    c.Method<&T::Shake>("Shake");
}

ZALTRO_CLASS(WobbleEffect, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = WobbleEffect;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("image", &T::image);
    c.Field("sprites", &T::sprites);
    c.Field("active", &T::active);
    c.Field("rising", &T::rising);
    c.Field("progress", &T::progress);
    c.Field("categoryIndex", &T::categoryIndex);
    c.Field("fallbackSprite", &T::fallbackSprite);
    c.Method<&T::Setup>("Start");
    c.Method<&T::FrameUpdate>("Update");
}
