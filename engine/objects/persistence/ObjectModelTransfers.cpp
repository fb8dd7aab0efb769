// The transfer routines of the object model's classes, compiled here with the
// transfer kinds: the object model library declares them and links without
// this library's headers. The stored layouts are the ones ClassIDs.h lists.
//
// References held as object pointers are read into the ids the classes keep
// for their awakening after the load (the objects they name may not exist
// yet while a file is read). The reference walk visits them; it does not
// write them back, since a hierarchy link changes only through the hierarchy
// operations, which keep the transform blocks and the owners in step.
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/transfer/AllTransfers.h"

namespace
{
// One entry of a game object's stored component list.
struct StoredComponentPair
{
    PPtr<Orvex::Component> component;
    static const char* GetTypeString() { return "ComponentPair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(component, "component", kStrongReference);
    }
};

template <class TransferFunction> bool TransfersHierarchy(TransferFunction& transfer)
{
    return (transfer.GetFlags() & kTransferSkipHierarchyReferences) == 0;
}
} // namespace

// --- NamedObject -----------------------------------------------------------------

template <class TransferFunction> void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kAlignAfter);
}
ORVEX_IMPLEMENT_TRANSFERS(NamedObject)
// Base of the named assets of the feature modules.
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(NamedObject)

// --- managers: the Object part only ---------------------------------------------

template <class TransferFunction> void GameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
template <class TransferFunction> void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
// Managers of other subsystems start their routines with this part.
template void GlobalGameManager::Transfer(BinaryWriteTransfer&);
template void GlobalGameManager::Transfer(BinaryReadTransfer&);
template void GlobalGameManager::Transfer(ReferenceRemapTransfer&);
template void GlobalGameManager::Transfer(TypeTreeBuildTransfer&);
template void GlobalGameManager::Transfer(ConvertingReadTransfer&);

template <class TransferFunction> void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
template void LevelGameManager::Transfer(BinaryWriteTransfer&);
template void LevelGameManager::Transfer(BinaryReadTransfer&);
template void LevelGameManager::Transfer(ReferenceRemapTransfer&);
template void LevelGameManager::Transfer(TypeTreeBuildTransfer&);
template void LevelGameManager::Transfer(ConvertingReadTransfer&);
template <class TransferFunction> void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
ORVEX_IMPLEMENT_TRANSFERS(GameManager)
ORVEX_IMPLEMENT_TRANSFERS(GlobalGameManager)
ORVEX_IMPLEMENT_TRANSFERS(LevelGameManager)
ORVEX_IMPLEMENT_TRANSFERS(DelayedCallManager)

// --- TagManager ------------------------------------------------------------------

template <class TransferFunction> void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UserTags, "tags");
    dynamic_array<CoreString> layers(kMemTagManager);
    if constexpr (!TransferFunction::kIsReading)
        for (const CoreString& name : m_LayerNames)
            layers.push_back(name);
    else
        layers.assign(m_LayerNames, m_LayerNames + kLayerCount);
    transfer.Transfer(layers, "layers");
    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    if constexpr (TransferFunction::kIsReading)
    {
        // Ids above the 16-bit range cannot be stored on a game object.
        if (m_UserTags.size() > kMaxUserTags)
            m_UserTags.resize(kMaxUserTags);
        for (int32_t i = 0; i < kLayerCount; ++i)
            m_LayerNames[i] = static_cast<size_t>(i) < layers.size() ? layers[i] : CoreString(kMemTagManager);
    }
}
ORVEX_IMPLEMENT_TRANSFERS(TagManager)

// --- Component, Behaviour --------------------------------------------------------

template <class TransferFunction> void Orvex::Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!TransfersHierarchy(transfer))
        return;
    PPtr<GameObject> owner(m_GameObject);
    transfer.Transfer(owner, "m_GameObject", kStrongReference);
    if constexpr (TransferFunction::kIsReading)
        m_LoadedGameObject = owner.GetInstanceID();
}
ORVEX_IMPLEMENT_TRANSFERS(Orvex::Component)
// Base of the components of the feature modules.
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(Orvex::Component)

template <class TransferFunction> void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    uint8_t enabled = m_Enabled ? 1 : 0;
    transfer.Transfer(enabled, "m_Enabled", kAlignAfter);
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        m_Enabled = enabled != 0;
}
ORVEX_IMPLEMENT_TRANSFERS(Behaviour)
// Base of the behaviours of the feature modules.
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(Behaviour)

// --- GameObject ------------------------------------------------------------------

template <class TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (TransfersHierarchy(transfer))
    {
        dynamic_array<StoredComponentPair> components(kMemTempAlloc);
        if constexpr (!TransferFunction::kIsReading)
            for (const ComponentPair& pair : m_Components)
                components.push_back({PPtr<Orvex::Component>(pair.component)});
        transfer.Transfer(components, "m_Component", kStrongReference);
        if constexpr (TransferFunction::kIsReading)
        {
            m_LoadedComponents.clear();
            for (const StoredComponentPair& pair : components)
                m_LoadedComponents.push_back(pair.component.GetInstanceID());
            m_HasLoadedComponents = true;
        }
    }
    uint32_t layer = static_cast<uint32_t>(m_Layer);
    transfer.Transfer(layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name", kAlignAfter);
    uint16_t tag = m_Tag;
    transfer.Transfer(tag, "m_Tag");
    bool active = m_IsActive;
    transfer.Transfer(active, "m_IsActive", kAlignAfter);
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // A layer outside 0-31 would index past every layer table.
        m_Layer = layer < 32 ? static_cast<int32_t>(layer) : 0;
        SetTag(tag);
        m_IsActive = active;
        m_LoadedActivityPending = true;
    }
}
ORVEX_IMPLEMENT_TRANSFERS(GameObject)

// --- Transform, RectTransform -----------------------------------------------------

template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Quaternionf rotation = GetLocalRotation();
    Vector3f position = GetLocalPosition();
    Vector3f scale = GetLocalScale();
    transfer.Transfer(rotation, "m_LocalRotation");
    transfer.Transfer(position, "m_LocalPosition");
    transfer.Transfer(scale, "m_LocalScale");
    if constexpr (TransferFunction::kIsReading)
        SetLoadedLocalTRS(position, rotation, scale);
    if (!TransfersHierarchy(transfer))
        return;
    dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
    if constexpr (!TransferFunction::kIsReading)
        for (Transform* child : m_Children)
            children.push_back(PPtr<Transform>(child));
    transfer.Transfer(children, "m_Children", kStrongReference);
    PPtr<Transform> father(m_Parent);
    transfer.Transfer(father, "m_Father");
    if constexpr (TransferFunction::kIsReading)
    {
        m_LoadedChildren.clear();
        for (const PPtr<Transform>& child : children)
            m_LoadedChildren.push_back(child.GetInstanceID());
        m_LoadedFather = father.GetInstanceID();
        m_HasLoadedLinks = true;
    }
}
ORVEX_IMPLEMENT_TRANSFERS(Transform)

template <class TransferFunction> void UI::RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if constexpr (TransferFunction::kIsReading)
        MarkLayoutDirty();
}
ORVEX_IMPLEMENT_TRANSFERS(UI::RectTransform)
