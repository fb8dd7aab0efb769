#pragma once
// Collider2D: the abstract component that gives a game object a 2D shape in the
// solver world. The shapes a concrete collider describes become fixtures on the
// body of the rigid body on its own game object, else of the nearest ancestor's
// rigid body, else of the manager's static ground body; they are rebuilt as a
// whole whenever anything that shapes them changes.
#include "engine/objects/ClassIDs.h"
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/objects/Behaviour.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/colliders/ColliderTilingExtension.h"
#include "engine/transfer/TransferMacros.h"

class b2Body;
class b2Fixture;
class b2Shape;
class Effector2D;
class Rigidbody2D;

// Collider space to body space: body = (a, b; c, d) collider + (tx, ty).
struct ShapeMatrix2D
{
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
    Vector2f Apply(const Vector2f& p) const { return Vector2f(a * p.x + b * p.y + tx, c * p.x + d * p.y + ty); }
    bool NearlyEqual(const ShapeMatrix2D& o, float tolerance) const;
};

class Collider2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Collider2D, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Collider2D(MemoryLabel label, ObjectCreationMode mode);
    ~Collider2D() override;

    static constexpr int kClassID = kClassID_Collider2D;
    enum DestroyMode
    {
        kRebuild = 0,
        kDeactivate = 1,
        kDisable = 2,
        kReattach = 3
    };

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateKind kind) override;
    void SetEnabled(bool enabled) override;

    void DestroyFixtures(int mode, bool send);
    void Recreate(const Rigidbody2D* excluded);
    void RecreateIfEnabled();
    bool CreateFixtures(const Rigidbody2D* excluded);
    void SetOffset(const Vector2f& offset);
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetDensity(float density);
    // Friction and bounciness from the first material that resolves.
    void GetFrictionAndBounciness(float* friction, float* bounciness) const;
    void ApplyMaterial();
    void WakeTouchingBodies();
    void ReattachToRigidbody();
    void RefilterFixtures();
    // Whether any fixture's shape contains the world point.
    bool OverlapPoint(const Vector2f& point);
    // The rigid body of the first fixture's body; with search, the nearest one up the hierarchy.
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    // The body and collider-to-body matrix fixtures would be created with.
    b2Body* FindBodyAndShapeMatrix(const Rigidbody2D* excluded, ShapeMatrix2D* matrix, Vector3f* bodyScale) const;

    // Whether a composite collider may merge this collider's shapes; without
    // it "m_UsedByComposite" is cleared by the consistency check.
    virtual bool CanBeUsedByComposite() const = 0;
    // The outline a composite would merge; no collider here supplies one.
    virtual bool GetCompositePaths(Polygon2D&) const { return false; }
    // Handles "OnSetPolygon2D": concrete colliders that can take an outline fit themselves to it.
    virtual void FitToPolygon(const Polygon2D&) {}
    // Handles "OnSetPolygon2D" (registered with the module's classes).
    static void RegisterPolygonMessage();

    // The effector a collider marked "used by effector" hands its contacts to
    // (not stored: effectors attach themselves at run time).
    Effector2D* GetEffector() const { return m_Effector; }
    void SetEffector(Effector2D* effector) { m_Effector = effector; }

    const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    // The world that held the fixtures is gone: drop them without touching it.
    void ForgetFixtures() { m_Fixtures.clear(); }
    bool GetShapesMissing() const { return m_ShapesMissing; }
    const ShapeMatrix2D& GetShapeMatrix() const { return m_ShapeMatrix; }
    const Vector3f& GetBodyScale() const { return m_BodyScale; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
    // Appends body-space shapes to the list; false when nothing was made.
    virtual bool CreateShapes(dynamic_array<b2Shape*>& shapes, const ShapeMatrix2D& matrix) = 0;
    void MarkShapesMissing() { m_ShapesMissing = true; }

public:
    PhysicsMaterial2DReference m_Material;
    Vector2f m_Offset;
    float m_Density = 1.0f;
    bool m_IsTrigger = false;
    bool m_UsedByEffector = false;
    bool m_UsedByComposite = false;

private:
    Effector2D* m_Effector = nullptr;
    bool m_ShapesMissing = false;
    dynamic_array<b2Fixture*> m_Fixtures;
    ShapeMatrix2D m_ShapeMatrix;
    Vector3f m_BodyScale;
};

// BoxCollider2D: a rectangle of a size around the offset, optionally rounded,
// or the pieces of the sliced or tiled sprite it follows.
class BoxCollider2D : public Collider2D, public ColliderTilingExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    BoxCollider2D(MemoryLabel label, ObjectCreationMode mode);

    static constexpr int kClassID = kClassID_BoxCollider2D;
    static constexpr int kStoredVersion = 2;

    void Reset() override;
    // A box added to a game object takes the sprite's tiling description and
    // fits itself to the sprite's bounds (its fixtures come with the awake).
    void ResetForNewComponent() override;
    void CheckConsistency() override;
    void SetSize(const Vector2f& size);
    const Vector2f& GetSize() const { return m_Size; }
    void SetEdgeRadius(float radius);
    float GetEdgeRadius() const { return m_EdgeRadius; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetAutoTiling(bool autoTiling);
    bool CanBeUsedByComposite() const override { return true; }
    // Offset and size become the centre and extent of the bounds of every
    // point of the polygon; a polygon without points changes nothing.
    void FitToPolygon(const Polygon2D& polygon) override;
    // The tiling changed: the outline is made again.
    void OnTilingChanged() override { Recreate(nullptr); }
    // Handles "OnSpriteTilingPropertyChange" (registered with the module's classes).
    static void RegisterTilingMessage();

    Vector2f m_Size;
    float m_EdgeRadius = 0.0f;

protected:
    bool CreateShapes(dynamic_array<b2Shape*>& shapes, const ShapeMatrix2D& matrix) override;
};

// "OnSetPolygon2D": an outline (a Polygon2D) for the collider to fit.
extern MessageDescriptor kSetPolygon2D;
// The non-object type of that message's parameter.
extern const TypeRecord kTypeRecordPolygon2D;
