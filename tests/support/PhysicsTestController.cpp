/*
 * Owns at most one kit controller and keeps the game object's transform in step with it.
 * MakeCapsule and MakeBox fill a description for Make, which replaces any earlier controller, and
 * Move then drives it. The controller is released on replacement or in CleanupBeforeDestroy.
 */
#include "tests/support/PhysicsTestController.h"

#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/ControllerCallbacks.h"

ORVEX_DEFINE_OBJECT_CLASS(PhysicsTestController, "PhysicsTestController", "", 943, false, false)

void PhysicsTestController::Register()
{
    TypeRegistry::RegisterType({&s_TypeRecord});
}

// The old controller is released first, so a refused description leaves none at all. The
// description is a copy, which lets the position be filled in here.
bool PhysicsTestController::Make(physkit::ControllerDesc desc)
{
    if (m_Controller)
        m_Controller->release();
    const Vector3f p = GetGameObject().GetTransformPtr()->GetPosition();
    desc.position = physkit::ExtendedVec3(p.x, p.y, p.z);
    m_Controller = CreateCharacterController(*this, desc);
    return m_Controller != nullptr;
}

bool PhysicsTestController::MakeCapsule(float radius, float height, float contactOffset)
{
    physkit::ControllerDesc desc;
    desc.type = physkit::ControllerShapeType::kCapsule;
    desc.radius = radius;
    desc.height = height;
    desc.contactOffset = contactOffset;
    return Make(desc);
}

bool PhysicsTestController::MakeBox(const Vector3f& halfExtents, float contactOffset)
{
    physkit::ControllerDesc desc;
    desc.type = physkit::ControllerShapeType::kBox;
    desc.halfSideExtent = halfExtents.x;
    desc.halfHeight = halfExtents.y;
    desc.halfForwardExtent = halfExtents.z;
    desc.contactOffset = contactOffset;
    return Make(desc);
}

uint32_t PhysicsTestController::Move(const Vector3f& motion, float minDistance)
{
    // Without a controller nothing moves and the flags are 0.
    if (!m_Controller)
        return 0;
    const uint32_t flags = MoveCharacterController(*m_Controller, motion, minDistance, 0.02f);
    // The member is read again after the move: had it been cleared meanwhile, the transform would
    // stay where it was.
    if (m_Controller)
    {
        const physkit::ExtendedVec3 p = m_Controller->getPosition();
        GetGameObject().GetTransformPtr()->SetPosition(Vector3f(float(p.x), float(p.y), float(p.z)));
    }
    return flags;
}

void PhysicsTestController::CleanupBeforeDestroy()
{
    if (m_Controller)
        m_Controller->release();
    // Cleared so that GetController cannot hand out the released pointer.
    m_Controller = nullptr;
    Collider::CleanupBeforeDestroy();
}
