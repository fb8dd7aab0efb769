/*
 * Carries the shape module's settings through a transfer object, field by field, with the kind of
 * transfer fixed at compile time. A reference remap takes a short path that visits only the object
 * references, the radius and the arc, while the other kinds walk the full field list. A converting
 * read then goes over the result again and turns fields stored at version 4 or below into the
 * present ones. The nested radius and arc reach their own Transfer through the SerializeTraits
 * specialisation.
 */
#pragma once
#include "engine/objects/persistence/PPtr.h"
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/ShapeModule.h"
#include "engine/transfer/SerializeValueTypes.h"

// Stored type names of the shape's object references; the shape reads only
// their ids until mesh sampling comes.
namespace shape_refs
{
struct Record
{
    const char* className;
};
struct Mesh
{
    static inline const Record s_TypeRecord{"Mesh"};
};
struct MeshRenderer
{
    static inline const Record s_TypeRecord{"MeshRenderer"};
};
struct SkinnedMeshRenderer
{
    static inline const Record s_TypeRecord{"SkinnedMeshRenderer"};
};
} // namespace shape_refs

template <class TransferFunction> void MultiModeParameter::Transfer(TransferFunction& transfer)
{
    // A remap is after references only, so the plain numbers are left out of it, but the curve is
    // visited for every kind.
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(mode, "mode");
        transfer.Transfer(spread, "spread");
    }
    transfer.Transfer(speed, "speed");
}

template <> struct SerializeTraits<MultiModeParameter>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "MultiModeParameter"; }
    template <class TransferFunction> static void Transfer(MultiModeParameter& data, TransferFunction& t)
    {
        data.Transfer(t);
    }
};

template <class TransferFunction> void ShapeModule::Transfer(TransferFunction& transfer)
{
    // The upgrade steps below compare the stored version with 4, 3 and 2. Changing the stored form
    // of a field needs a higher number here and a matching step there.
    transfer.SetVersion(5);
    TransferBase(transfer);
    // These wrappers are local copies built from the ids. The one called mesh hides the member of
    // the same name, which is the sampling cache and is not transferred.
    PPtr<shape_refs::Mesh> mesh(m_Mesh);
    PPtr<shape_refs::MeshRenderer> meshRenderer(m_MeshRenderer);
    PPtr<shape_refs::SkinnedMeshRenderer> skinned(m_SkinnedMeshRenderer);
    if constexpr (TransferFunction::kKindID == kTransferKindReferenceRemap)
    {
        transfer.Transfer(mesh, "m_Mesh");
        transfer.Transfer(meshRenderer, "m_MeshRenderer");
        transfer.Transfer(skinned, "m_SkinnedMeshRenderer");
        // Remapped ids exist only in the wrappers until they are copied back here.
        m_Mesh = mesh.GetInstanceID();
        m_MeshRenderer = meshRenderer.GetInstanceID();
        m_SkinnedMeshRenderer = skinned.GetInstanceID();
        transfer.Transfer(radius, "radius");
        transfer.Transfer(arc, "arc");
        return;
    }
    else
    {
        transfer.Transfer(type, "type");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxThickness, "boxThickness");
        transfer.Transfer(radiusThickness, "radiusThickness");
        transfer.Transfer(donutRadius, "donutRadius");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Rotation, "m_Rotation");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(mesh, "m_Mesh");
        transfer.Transfer(meshRenderer, "m_MeshRenderer");
        transfer.Transfer(skinned, "m_SkinnedMeshRenderer");
        // Ids that a read put into the wrappers must be taken back, or the members would keep
        // their old values.
        m_Mesh = mesh.GetInstanceID();
        m_MeshRenderer = meshRenderer.GetInstanceID();
        m_SkinnedMeshRenderer = skinned.GetInstanceID();
        transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
        transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
        transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
        transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
        transfer.Transfer(alignToDirection, "alignToDirection");
        // Three bools come just before, so the stream is aligned again ahead of the floats that
        // follow.
        transfer.Align();
        transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
        transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
        transfer.Transfer(randomPositionAmount, "randomPositionAmount");
        // At version 3 and below, "radius" and "arc" were plain floats under the same names, so
        // the structured read must be skipped for them. Only a converting read asks for the stored
        // version; for other kinds this stays false.
        bool oldRadius = false;
        if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
            oldRadius = transfer.IsStoredVersionAtMost(3);
        if (!oldRadius)
        {
            transfer.Transfer(radius, "radius");
            transfer.Transfer(arc, "arc");
        }
        if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
        {
            // The version tests overlap: data at version 2 passes all three, data at version 4
            // only this one. They have to follow the plain fields, because they test the type read
            // above and overwrite values already set.
            if (transfer.IsStoredVersionAtMost(4))
            {
                if (type == kShapeBox || type == kShapeBoxShell || type == kShapeBoxEdge)
                {
                    // The box size used to have three fields of its own and now lives in the
                    // scale.
                    transfer.Transfer(m_Scale.x, "boxX");
                    transfer.Transfer(m_Scale.y, "boxY");
                    transfer.Transfer(m_Scale.z, "boxZ");
                }
                if (type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer)
                {
                    // One number served all three axes, so a stored 0.5 becomes a scale of (0.5,
                    // 0.5, 0.5).
                    transfer.Transfer(m_Scale.x, "m_MeshScale");
                    m_Scale.y = m_Scale.z = m_Scale.x;
                }
                // A shell is now its filled shape with no radius thickness: stored type 7 (cone
                // shell) becomes 4 (cone) with radiusThickness 0, replacing the thickness read
                // above. The box shell and box edge are not in the table and keep their types.
                static const int32_t kLegacy[][2] = {{1, 0}, {3, 2}, {7, 4}, {9, 8}, {11, 10}};
                for (const auto& pair : kLegacy)
                    if (type == pair[0])
                    {
                        type = pair[1];
                        radiusThickness = 0.0f;
                        break;
                    }
            }
            if (oldRadius)
            {
                // The floats start from the current values, so a read that leaves them untouched
                // changes nothing. Mode, spread and speed had no stored form here and get fixed
                // values: random placing, no spread, constant speed 1.
                float r = radius.value, a = arc.value;
                transfer.Transfer(r, "radius");
                transfer.Transfer(a, "arc");
                radius.value = r;
                arc.value = a;
                radius.mode = arc.mode = kMultiModeRandom;
                radius.spread = arc.spread = 0.0f;
                radius.speed.SetMode(kMinMaxCurveConstant, 1.0f);
                arc.speed.SetMode(kMinMaxCurveConstant, 1.0f);
            }
            if (transfer.IsStoredVersionAtMost(2))
            {
                // The old switch becomes an amount of 1 or 0 and replaces whatever
                // randomDirectionAmount held after the field list.
                bool randomDirection = true;
                transfer.Transfer(randomDirection, "randomDirection");
                randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
            }
        }
    }
}
