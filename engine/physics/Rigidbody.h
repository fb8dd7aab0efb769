/*
 * Declares the component that ties a game object to a physkit dynamic actor, the record that holds
 * a body's earlier pose, and a rotation check. Simple getters such as GetMass and GetUseGravity
 * answer from stored fields, so they give a result even while m_Actor is null. The pose last
 * exchanged with the kit is remembered as well, and NoteTransformWritten refreshes it after a
 * physics step has moved the transform. Two of the settings have a second, applied copy beside the
 * requested one.
 */
#pragma once
// Rigidbody (class 54, sealed): puts its game object under the simulation. It
// owns one dynamic kit actor, keeps the body's settings in stored fields and
// offers the moves scripts, the module interface and root motion use.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/Component.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/transfer/TransferMacros.h"
#include "platform/physkit/PhysKit.h"

// A forward declaration is enough because this header handles colliders through pointers alone.
class Collider;
class Rigidbody;

// Keeps an earlier pose next to a pointer back to its body. A new record has a null body, so body
// must be set before the pointer is followed.
struct RigidbodyInterpolationRecord
{
    Vector3f previousPosition;
    Quaternionf previousRotation;
    Rigidbody* body = nullptr;
    int32_t skip = 1;
};

class Rigidbody : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Rigidbody, Orvex::Component)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Rigidbody(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody() override;
    static constexpr int kClassID = kClassID_Rigidbody;
    static constexpr int kStoredVersion = 2;

    // Bit flags that are combined with | and tested with &. Freezing Y movement and all rotation
    // gives 4 | 112 = 116.
    enum Constraints
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
        // The three rotation bits together: 16 + 32 + 64 = 112.
        kFreezeRotation = 112
    };

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateKind kind) override;
    void CleanupBeforeDestroy() override;
    void SupportedMessagesDidChange(uint32_t mask) override;

    // Settings.
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag);
    void SetAngularDrag(float drag);
    void SetUseGravity(bool value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool value);
    bool GetIsKinematic() const { return m_IsKinematic; }
    // Takes a plain integer because a mixture such as 4 | 8 = 12 has no enumerator of its own.
    void SetConstraints(int32_t constraints);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool value);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetInterpolation(uint8_t mode);
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetCenterOfMass(const Vector3f& centre);
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetInertiaTensor(const Vector3f& tensor);
    bool HasImplicitInertiaTensor() const { return m_ImplicitInertiaTensor; }

    // Motion.
    Vector3f GetVelocity() const;
    Vector3f GetAngularVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    physkit::Pose GetPose() const;
    bool IsSleeping() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void AddForce(const Vector3f& force, int mode);
    void WakeUpIfAsleep();
    void SyncFromTransform(bool teleport);
    // The physics steps wrote the transform: that pose is not a change to push back.
    void NoteTransformWritten(const Vector3f& position, const Quaternionf& rotation)
    {
        // Stores the pose and leaves the actor alone. Position and rotation are replaced together
        // so that the remembered pose never mixes two moments.
        m_KnownPosition = position;
        m_KnownRotation = rotation;
    }
    void ApplyConstraints();
    void ApplyRootMotion(RootMotionData& motion);

    // Actor management.
    void CreateOrRecreateActor(bool inScene);
    void ReleaseActor(bool reattachColliders);
    void UpdateMassDistribution();
    void UpdateInterpolationRecord();
    void SetPoseFromTransform();
    // The pointer starts as null, so callers have to test it before use. The component remains the
    // owner.
    physkit::RigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_IsInScene; }
    bool KinematicTargetFromTransform() const { return m_KinematicTargetFromTransform; }
    RigidbodyInterpolationRecord* GetInterpolationRecord() const { return m_InterpolationRecord; }
    // The request bits of word 0 for a handled-message mask.
    static uint32_t ContactRequestBits(uint32_t mask);
    void AttachCollider(Collider* collider);
    void DetachCollider(Collider* collider);

    static void RegisterClass();

    int m_DepthBucket = -1;

private:
    void RetargetKinematic(const physkit::Vec3* position, const physkit::Quat* rotation, bool syncFirst);

    // Raw pointers: clearing the list destroys no collider, and a collider that is destroyed while
    // listed would leave a dangling entry.
    std::vector<Collider*> m_AttachedColliders;
    physkit::RigidDynamic* m_Actor = nullptr;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_IsInScene = false;
    bool m_ImplicitInertiaTensor = true;
    bool m_ImplicitCenterOfMass = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    // Starts equal to m_CollisionDetection, so a new body shows no difference between the
    // requested and applied mode.
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    // Starts equal to m_DetectCollisions for the same reason: a difference between the two marks a
    // change still to be carried over.
    bool m_AppliedDetectCollisions = true;
    bool m_KinematicTargetFromTransform = false;
    uint8_t m_Interpolate = 0;
    RigidbodyInterpolationRecord* m_InterpolationRecord = nullptr;
    // The transform pose last pushed to or written from the kit (NaN: none yet).
    Vector3f m_KnownPosition{NAN, NAN, NAN};
    // Has no NaN marker of its own; the position carries it. NaN is unequal to every number,
    // itself included, so an exact comparison with the first real position finds a difference.
    Quaternionf m_KnownRotation;
};

// A valid rotation: four finite components, length within 0.01 of 1.
bool IsValidRotation(const Quaternionf& q);
extern const char* const kRotationUnitLengthError;
