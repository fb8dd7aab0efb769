#include "game/scene/effects/OrbitMover.h"

#include "core/app/Time.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "zaltro/register.h"

using OrvexEngine::Quaternion;
using OrvexEngine::Time;
using OrvexEngine::Vector3;

void OrbitMover::ctor()
{
    NovaBehaviour::ctor();
    modes = zaltro::Array<bool>::New(3);
    angularSpeed = -65.0f;
}

void OrbitMover::Halt()
{
    for (int32_t i = 0; i < 3; ++i)
        (*modes)[i] = false;
}

void OrbitMover::MoveTo(Vector3 target)
{
    Halt();
    moveProgress = 0.0f;
    moveFrom = get_transform()->get_position();
    moveTarget = target;
    (*modes)[1] = true;
}

void OrbitMover::StartOrbit()
{
    Halt();
    orbitOffset = get_transform()->get_position() - centre->get_position();
    (*modes)[0] = true;
}

void OrbitMover::FrameUpdate()
{
    const float dt = Time::get_deltaTime();
    if ((*modes)[0])
    {
        orbitOffset = Quaternion::Rotate(Quaternion::AngleAxis(angularSpeed * dt, Vector3{0, 0, 1}), orbitOffset);
        get_transform()->set_position(centre->get_position() + orbitOffset);
    }
    else if ((*modes)[1])
    {
        moveProgress += dt * speed;
        get_transform()->set_position(Vector3::Lerp(moveFrom, moveTarget, moveProgress));
    }
}

ZALTRO_CLASS(OrbitMover, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = OrbitMover;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("modes", &T::modes);
    c.Field("centre", &T::centre);
    c.Field("angularSpeed", &T::angularSpeed);
    c.Field("speed", &T::speed);
    c.Field("moveFrom", &T::moveFrom);
    c.Field("moveTarget", &T::moveTarget);
    c.Field("moveProgress", &T::moveProgress);
    c.Field("orbitOffset", &T::orbitOffset);
    c.Ctor<&T::ctor>();
    c.Method<&T::Halt>("Halt");
    c.Method<&T::MoveTo>("MoveTo");
    c.Method<&T::StartOrbit>("StartOrbit");
    c.Method<&T::FrameUpdate>("Update");
}
