/*
 * Carries the trigger module through serialization: the shape references take part in every kind
 * of transfer, the actions and radius scale in all but reference remapping.
 */
#pragma once
#include "engine/objects/Component.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/particles/modules/TriggerModule.h"

template <class TransferFunction> void TriggerModule::Transfer(TransferFunction& transfer)
{
    TransferBase(transfer);
    static const char* const kNames[kShapeCount] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                    "collisionShape3", "collisionShape4", "collisionShape5"};
    for (int i = 0; i < kShapeCount; ++i)
    {
        /* The field is a bare instance ID, so it is wrapped for the call and read back afterwards,
           which lets a reading or remapping transfer replace it. */
        PPtr<Orvex::Component> shape(collisionShapes[i]);
        transfer.Transfer(shape, kNames[i]);
        collisionShapes[i] = shape.GetInstanceID();
    }
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        transfer.Transfer(inside, "inside");
        transfer.Transfer(outside, "outside");
        transfer.Transfer(enter, "enter");
        transfer.Transfer(exit, "exit");
        transfer.Transfer(radiusScale, "radiusScale");
    }
}
