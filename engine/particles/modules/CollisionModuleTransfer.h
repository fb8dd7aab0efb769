/*
 * Serializes the collision settings through one template whose branch is picked at compile time by
 * the transfer's kind. A reference remap visits the base, the six planes and the three curves,
 * then returns. The other kinds walk the whole field list in a fixed order, and a converting read
 * finally patches data stored at version 1 or 2, once the current fields are in place.
 */
#pragma once
#include <cmath>

#include "engine/objects/persistence/PPtr.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/CollisionModule.h"
#include "engine/transfer/SerializeValueTypes.h"

template <class TransferFunction> void CollisionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TransferBase(transfer);
    static const char* const kPlaneNames[kPlaneCount] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    if constexpr (TransferFunction::kKindID == kTransferKindReferenceRemap)
    {
        for (int i = 0; i < kPlaneCount; ++i)
        {
            // The module keeps bare instance IDs, so each is wrapped in a PPtr for the call.
            // Without the copy back, an ID changed by a remap or a read would be lost.
            PPtr<Transform> plane(planes[i]);
            transfer.Transfer(plane, kPlaneNames[i]);
            planes[i] = plane.GetInstanceID();
        }
        transfer.Transfer(m_Dampen, "m_Dampen");
        transfer.Transfer(m_Bounce, "m_Bounce");
        transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
        return;
    }
    else
    {
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        transfer.Transfer(colliderForce, "colliderForce");
        transfer.Transfer(multiplyColliderForceByParticleSize, "multiplyColliderForceByParticleSize");
        transfer.Transfer(multiplyColliderForceByParticleSpeed, "multiplyColliderForceByParticleSpeed");
        transfer.Transfer(multiplyColliderForceByCollisionAngle, "multiplyColliderForceByCollisionAngle");
        // Pads the stream after the run of bools. Moving a field across this call changes the
        // stored layout.
        transfer.Align();
        for (int i = 0; i < kPlaneCount; ++i)
        {
            PPtr<Transform> plane(planes[i]);
            transfer.Transfer(plane, kPlaneNames[i]);
            planes[i] = plane.GetInstanceID();
        }
        transfer.Transfer(m_Dampen, "m_Dampen");
        transfer.Transfer(m_Bounce, "m_Bounce");
        transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(maxKillSpeed, "maxKillSpeed");
        transfer.Transfer(radiusScale, "radiusScale");
        // The layer mask travels as a BitField, not as a plain integer, and is copied back so that
        // a read reaches collidesWith.
        BitField layers;
        layers.m_Bits = collidesWith;
        transfer.Transfer(layers, "collidesWith");
        collidesWith = layers.m_Bits;
        transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
        transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
        transfer.Transfer(interiorCollisions, "interiorCollisions");
        transfer.Align();
        if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
        {
            if (transfer.IsStoredVersionAtMost(1))
            {
                // The old constants, read after the new fields. A float the
                // stream lacks leaves the curve's scalar as it is.
                float dampen = NAN, bounce = NAN, loss = NAN;
                transfer.Transfer(dampen, "dampen");
                transfer.Transfer(bounce, "bounce");
                transfer.Transfer(loss, "energyLossOnCollision");
                if (!std::isnan(dampen))
                    m_Dampen.scalar = dampen;
                if (!std::isnan(bounce))
                    m_Bounce.scalar = bounce;
                if (!std::isnan(loss))
                    m_EnergyLossOnCollision.scalar = loss;
                // The scalars may have been written directly, after the curves themselves were
                // transferred, so the polynomials are rebuilt from the final values.
                m_Dampen.RebuildPolynomials();
                m_Bounce.RebuildPolynomials();
                m_EnergyLossOnCollision.RebuildPolynomials();
            }
            // This test needs type and collisionMode already read. Version 1 data passes it too
            // and so gets both conversions. Planes and 2D collision keep the radius scale they
            // have.
            if (transfer.IsStoredVersionAtMost(2) && type == kWorld && collisionMode == kMode3D)
                radiusScale = 0.01f;
        }
    }
}
