#pragma once
// Rigidbody2D: makes its game object a moving 2D body. It owns one solver body
// in the manager's world; the colliders on its game object and on descendants
// without a nearer rigid body put their fixtures on that body.
#include "engine/objects/ClassIDs.h"
#include <cstdint>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/Component.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "engine/transfer/TransferMacros.h"

class b2Joint;
class Collider2D;
struct RootMotionData;

// The pose record used for interpolation between fixed steps.
struct PoseRecord2D
{
    Vector3f previousPosition;
    Quaternionf previousRotation;
    Vector3f transformPosition;
    Quaternionf transformRotation;
    Vector3f currentPosition;
    Quaternionf currentRotation;
    Vector2f savedLinearVelocity;
    float savedAngularVelocity = 0.0f;
    bool recorded = false;
    bool positionMovePending = false;
    bool rotationMovePending = false;
};

class Rigidbody2D : public Orvex::Component, public b2BodyOwner
{
    ORVEX_DECLARE_OBJECT_CLASS(Rigidbody2D, Orvex::Component)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Rigidbody2D(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    static constexpr int kClassID = kClassID_Rigidbody2D;
    static constexpr int kStoredVersion = 4;
    enum BodyType
    {
        kDynamic = 0,
        kKinematic = 1,
        kStatic = 2
    };
    enum Constraints
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4
    };

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateKind kind) override;

    void CreateSolverBody();
    b2Body* GetBody() const { return m_Body; }
    // The world that held the body is gone: drop it (and its joints) without touching it.
    void ForgetBody()
    {
        m_Body = nullptr;
        m_XConstraint = nullptr;
        m_YConstraint = nullptr;
    }
    void SetBodyType(int32_t type, bool force);
    int32_t GetBodyType() const { return m_BodyType; }
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetGravityScale(float scale);
    void SetSleepingMode(int32_t mode);
    void SetConstraints(int32_t constraints);
    void SetUseAutoMass(bool value);
    void SetAwakeState(bool sleep);
    bool IsBodySleeping() const { return m_Body && !m_Body->IsAwake(); }
    void UpdateConstraints(bool destroyOnly);
    // The body's linear velocity (a pending move's saved velocity while one is running).
    Vector2f GetVelocityForScripts() const;
    void AddForceToBody(const Vector2f& force, int mode);
    // Turns the body to the angle (degrees) over the next world step.
    void MoveRotation(float degrees);
    // The animator's root motion ("OnAnimatorMoveBuiltin"): a kinematic body
    // is moved, a dynamic one driven by velocity and a rotation move.
    void ApplyRootMotion(RootMotionData& motion);
    // Ends a pending rotation or position move after the step that carried it.
    void EndRotationMove();
    void EndPositionMove();
    // Angular velocity in degrees per second (the saved one while a rotation move runs).
    float GetAngularVelocityDegrees() const;
    Rigidbody2D* GetParentBody() const { return m_ParentBody; }
    // The nearest rigid body of each child branch finds its parent body again.
    void FindParentBodiesBelow(const Rigidbody2D* excluded);
    void FindParentBody(const Rigidbody2D* excluded);
    // The distinct colliders that own fixtures on the solver body.
    int GetAttachedColliders(dynamic_array<Collider2D*>& out) const;
    // After the transform moved the body: colliders re-filtered, body woken,
    // the pose record restarted from the transform's pose.
    void OnTeleported();
    // Moves a non-finite body back to the origin and stops it.
    void ResetInvalidBody();
    PoseRecord2D& GetPoseRecord() { return m_Pose; }
    int32_t GetHierarchyDepth() const;
    bool GetSimulated() const { return m_Simulated; }
    bool GetUseFullKinematicContacts() const { return m_UseFullKinematicContacts; }
    int32_t GetInterpolate() const { return m_Interpolate; }
    void SetInterpolate(int32_t mode);

    // The Rigidbody2D of the game object or its nearest ancestor that is not
    // `excluded` and whose game object is active.
    static Rigidbody2D* FindRigidbodyForCollider(GameObject& go, const Rigidbody2D* excluded);

    // --- b2BodyOwner
    bool UsesAutoMass() const override { return m_UseAutoMass; }
    float32 GetOwnerMass() const override { return m_Mass; }
    void SetOwnerMass(float32 mass) override { m_Mass = mass; }
    bool HasExplicitCenterOfMass(b2Vec2* center) const override;
    bool HasExplicitInertia(float32* inertia) const override;
    void ApplyMotionConstraints() override { UpdateConstraints(false); }

    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_Simulated = true;
    bool m_UseAutoMass = false;
    bool m_UseFullKinematicContacts = false;
    int32_t m_Constraints = 0;
    int32_t m_Interpolate = 0;
    int32_t m_SleepingMode = 1;
    int32_t m_CollisionDetection = 0;
    int32_t m_BodyType = 0;
    PhysicsMaterial2DReference m_Material;

private:
    void RefreshColliders();
    void ResetPoseRecord();
    void ReadTransformPose(b2Vec2* position, float* angle);

    bool m_ExplicitCenterOfMassSet = false;
    bool m_ExplicitInertiaSet = false;
    Vector2f m_ExplicitCenterOfMass;
    float m_ExplicitInertia = 1.0f;
    b2Body* m_Body = nullptr;
    b2Joint* m_XConstraint = nullptr;
    b2Joint* m_YConstraint = nullptr;
    PoseRecord2D m_Pose;
    Rigidbody2D* m_ParentBody = nullptr;
    bool m_UpdatingConstraints = false;
};

// Angle about z of a rotation: 2 atan2(z, w) with w made non-negative.
float ZAngleOf(const Quaternionf& q);
