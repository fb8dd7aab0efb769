#pragma once
// A character controller for the 3D physics tests: no controller component is
// part of the engine, so the tests give the collider base a kit controller
// (a capsule or a box) that moves through the engine's move path and takes
// its game object along.
#include "engine/physics/Collider.h"

class PhysicsTestController : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsTestController, Collider)
public:
    PhysicsTestController(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    static void Register();

    // Builds the kit controller at the game object's position; false when refused.
    bool MakeCapsule(float radius, float height, float contactOffset = 0.1f);
    bool MakeBox(const Vector3f& halfExtents, float contactOffset = 0.1f);
    // Moves through the engine's move path and places the transform where the controller ended.
    uint32_t Move(const Vector3f& motion, float minDistance = 0.001f);
    physkit::Controller* GetController() const { return m_Controller; }
    void CleanupBeforeDestroy() override;

protected:
    // The kit controller carries the shape; the collider base makes none.
    bool BuildGeometry(physkit::Geometry&, Vector3f&) override { return false; }

private:
    bool Make(physkit::ControllerDesc desc);
    physkit::Controller* m_Controller = nullptr;
};
