#pragma once
// A collider for the 3D physics tests: no concrete collider is part of the
// engine, so the tests give the abstract base a box or a sphere built with
// the size rules of the real ones.
#include "engine/physics/Collider.h"

class PhysicsTestCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsTestCollider, Collider)
public:
    PhysicsTestCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    static void Register();

    enum Kind
    {
        kBox,
        kSphere
    };
    Kind kind = kBox;
    Vector3f size{1.0f, 1.0f, 1.0f}; // box size
    float radius = 0.5f;             // sphere radius
    Vector3f center;
    // Changes the geometry and builds the shape again.
    void SetBox(const Vector3f& boxSize);
    void SetSphere(float sphereRadius);

    bool DescribeShape(ColliderShapeDescription& out) const override;

protected:
    bool BuildGeometry(physkit::Geometry& geometry, Vector3f& centre) override;
};
