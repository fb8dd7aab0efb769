/*
 * Holds a friction and a bounciness value and pushes changes out to the 2D colliders. The setters
 * and CheckConsistency pass both values through one clamp, which bounds them to 0 through
 * kMaxValue. The setters and AwakeAfterLoad end in ApplyToColliders, which asks the physics
 * manager to re-apply materials to the colliders as a whole, not just to the users of this
 * material.
 */
#include "engine/physics2d/PhysicsMaterial2D.h"

#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(PhysicsMaterial2D, "PhysicsMaterial2D", "", PhysicsMaterial2D::kClassID, false, true)

namespace
{
float ClampMaterialValue(float value)
{
    // NaN fails the test and lands on 0 like a negative value: a negative
    // friction would make the mixed friction of a pair not a number.
    if (!(value >= 0.0f))
        return 0.0f;
    return value > PhysicsMaterial2D::kMaxValue ? PhysicsMaterial2D::kMaxValue : value;
}
} // namespace

template <class TransferFunction> void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Friction, "friction");
    transfer.Transfer(m_Bounciness, "bounciness");
}
ORVEX_IMPLEMENT_TRANSFERS(PhysicsMaterial2D)

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    m_Friction = kDefaultFriction;
    m_Bounciness = kDefaultBounciness;
}

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Friction = ClampMaterialValue(m_Friction);
    m_Bounciness = ClampMaterialValue(m_Bounciness);
}

// Does not clamp here: values that were read in are bounded by CheckConsistency, not by this step.
void PhysicsMaterial2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    ApplyToColliders();
}

void PhysicsMaterial2D::SetFriction(float friction)
{
    m_Friction = ClampMaterialValue(friction);
    ApplyToColliders();
}

void PhysicsMaterial2D::SetBounciness(float bounciness)
{
    m_Bounciness = ClampMaterialValue(bounciness);
    ApplyToColliders();
}

void PhysicsMaterial2D::ApplyToColliders()
{
    // Without a manager the new value is merely stored.
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->ApplyMaterialsToColliders();
}

PhysicsMaterial2D* ResolvePhysicsMaterial2D(InstanceID id)
{
    if (id == 0)
        return nullptr;
    return dynamic_object_cast<PhysicsMaterial2D>(PPtrToObject(id));
}
