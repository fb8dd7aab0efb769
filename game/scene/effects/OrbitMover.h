#pragma once
// OrbitMover: the general mover of the field's figures. It either orbits a
// centre at a fixed angular speed or moves in a straight line to a target,
// where it is held until it is halted or given another move.

#include "core/math/Vector.h"
#include "core/objects/Component.h"

class OrbitMover final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(OrbitMover)
    using Vector3 = OrvexEngine::Vector3;

    // 0 orbiting, 1 moving to a target, 2 unused.
    Ref<zaltro::Array<bool>> modes;
    Ref<OrvexEngine::Transform> centre;
    float angularSpeed;
    float speed;
    Vector3 moveFrom;
    Vector3 moveTarget;
    float moveProgress;
    Vector3 orbitOffset;

    void ctor();
    void Halt();
    void MoveTo(Vector3 target);
    void StartOrbit();
    void FrameUpdate();
};
