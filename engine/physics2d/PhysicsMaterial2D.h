#pragma once
// PhysicsMaterial2D: the asset that gives 2D colliders their friction and
// bounciness. A collider takes it from its own material, else from its rigid
// body's, else from the settings' default material. Changing a material
// re-applies it to every collider, so fixtures never keep stale values.
#include "engine/objects/ClassIDs.h"
#include "engine/objects/NamedObject.h"
#include "engine/transfer/TransferMacros.h"

class PhysicsMaterial2D : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static constexpr int kClassID = kClassID_PhysicsMaterial2D;
    static constexpr float kDefaultFriction = 0.4f;
    static constexpr float kDefaultBounciness = 0.0f;
    static constexpr float kMaxValue = 1000000.0f;

    void Reset() override;
    // Friction and bounciness below 0 or not a number become 0; above 1000000, 1000000.
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }
    void SetFriction(float friction);
    void SetBounciness(float bounciness);

    float m_Friction = kDefaultFriction;
    float m_Bounciness = kDefaultBounciness;

private:
    void ApplyToColliders();
};

// The material an instance id names, or null when it names none (or another class).
PhysicsMaterial2D* ResolvePhysicsMaterial2D(InstanceID id);
