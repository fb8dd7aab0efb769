/*
 * Gives the collider base a box or a sphere scaled by the game object's transform. The setters
 * store the new shape and request a rebuild, BuildGeometry supplies the kit geometry, and
 * DescribeShape reports the shape in world space. Both take their sizes from the same helpers, so
 * they agree.
 */
#include "tests/support/PhysicsTestCollider.h"

#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsManager.h"

ORVEX_DEFINE_OBJECT_CLASS(PhysicsTestCollider, "PhysicsTestCollider", "", 941, false, false)

void PhysicsTestCollider::Register()
{
    TypeRegistry::RegisterType({&s_TypeRecord});
}

void PhysicsTestCollider::SetBox(const Vector3f& boxSize)
{
    kind = kBox;
    size = boxSize;
    RecreateIfActive(nullptr);
}

void PhysicsTestCollider::SetSphere(float sphereRadius)
{
    kind = kSphere;
    radius = sphereRadius;
    RecreateIfActive(nullptr);
}

bool PhysicsTestCollider::BuildGeometry(physkit::Geometry& geometry, Vector3f& centre)
{
    const Vector3f scale = GetGameObject().GetTransformPtr()->GetLossyScale();
    // Only the scale is applied to the centre here; DescribeShape gives the full world position
    // instead.
    centre = Scale(center, scale);
    if (kind == kSphere)
    {
        // The helper returns a diameter and the kit sphere takes a radius, hence the half.
        geometry = physkit::Geometry::Sphere(0.5f * SphereWorldDiameter(radius, scale));
        return geometry.isValid();
    }
    bool negative = false;
    const Vector3f half = BoxHalfExtents(size, scale, Vector3f(1.0f, 1.0f, 1.0f), negative);
    // A negative scale only queues a warning, and only if a manager exists; the box is built
    // either way.
    if (negative)
        if (PhysicsManager* manager = PhysicsManager::Get())
            manager->QueueColliderWarning(*this, kBoxNegativeScaleWarning, true);
    geometry = physkit::Geometry::Box(physkit::Vec3(half.x, half.y, half.z));
    return true;
}

bool PhysicsTestCollider::DescribeShape(ColliderShapeDescription& out) const
{
    const Transform* t = GetGameObject().GetTransformPtr();
    const Vector3f scale = t->GetLossyScale();
    out.rotation = t->GetRotation();
    out.center = t->TransformPoint(center);
    out.mesh = nullptr;
    if (kind == kSphere)
    {
        const float d = SphereWorldDiameter(radius, scale);
        out.kind = 2;
        out.size = Vector3f(d, d, d);
        return true;
    }
    bool negative = false;
    out.kind = 1;
    // Half extents are doubled to full sizes: (0.5, 1, 2) becomes (1, 2, 4).
    out.size = BoxHalfExtents(size, scale, Vector3f(1.0f, 1.0f, 1.0f), negative) * 2.0f;
    return true;
}
