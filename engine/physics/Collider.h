#pragma once
// Collider (class 56, abstract): the base of every 3D collider. It owns the
// collider's kit shape (on its rigid body's actor, or on a static actor of its
// own), writes the shape's filter data and keeps the ignore list the filter
// consults. Concrete colliders give the geometry; the size rules of the box,
// sphere and capsule colliders are the free functions below.
#include <cstdint>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/registration/IPhysics.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/Component.h"
#include "platform/physkit/PhysKit.h"

class Rigidbody;

class Collider : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Collider, Orvex::Component)
public:
    Collider(MemoryLabel label, ObjectCreationMode mode);
    static constexpr int kClassID = kClassID_Collider;

    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;
    bool IsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateKind kind) override;
    void CleanupBeforeDestroy() override;

    // The body whose actor carries the shape (the nearest rigid body at or above the game object).
    Rigidbody* GetAttachedRigidbody() const;
    physkit::Shape* GetShape() const { return m_Shape; }
    // Drops the kit shape (the body's actor is going away, or the collider is disabled).
    void ClearShape();
    // Builds the kit shape again on `body` (found when null) or on a static actor.
    void RecreateShape(Rigidbody* body);
    void RecreateIfActive(Rigidbody* body);
    virtual void HierarchyChanged() { RecreateIfActive(nullptr); }
    virtual void ScaleChanged() { RecreateIfActive(nullptr); }
    virtual void PoseChanged(bool);

    void UpdateFilterData();
    void SetCollisionsDisabled(bool disabled);
    void SetContinuousDetectionBits(int mode);
    void UpdateBodyMass();

    // Ignore list: sorted 64-bit identities (addresses) of colliders this one ignores.
    void IgnoreCollision(const Collider& other, bool ignore);
    bool Ignores(uint64_t identity) const;
    uint64_t Identity() const { return reinterpret_cast<uintptr_t>(this); }

    static void RegisterClass();
    // The module interface's shape description (world centre, rotation, size); false when the collider has none.
    virtual bool DescribeShape(ColliderShapeDescription&) const { return false; }

protected:
    // The kit geometry of the collider at the transform's world scale and its
    // centre in the game object's space; false when it has none.
    virtual bool BuildGeometry(physkit::Geometry& geometry, Vector3f& centre) = 0;

private:
    void ReleaseShape(bool reportExit);
    physkit::Shape* m_Shape = nullptr;
    physkit::RigidStatic* m_StaticActor = nullptr;
    Rigidbody* m_Body = nullptr;
    std::vector<uint64_t> m_Ignored;
    bool m_Enabled = true;
    bool m_IsTrigger = false;
};

// Size rules (their results go to the kit's geometries and to the module interface).
// Box: half extents |size * scale * extra| / 2, at least 2^-23; `negative` tells
// that some product was negative.
Vector3f BoxHalfExtents(const Vector3f& size, const Vector3f& lossyScale, const Vector3f& extraScale, bool& negative);
// Capsule: (radius, cylinder height) of a capsule along `direction` (0 x, 1 y, 2 z).
void CapsuleGlobalSize(float radius, float height, int direction, const Vector3f& lossyScale,
                       const Vector3f& extraScale, float& outRadius, float& outCylinderHeight);
// Sphere: the world diameter.
float SphereWorldDiameter(float radius, const Vector3f& lossyScale);

extern const char* const kBoxNegativeScaleWarning;
