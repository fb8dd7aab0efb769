/*
 * Ties a renderer component to its node in the renderer scene. Enabled state, rendering permission
 * and the game object's activity together decide whether it is registered; once it is,
 * m_SceneHandle leads to the node, and flags, layer, LOD mask and scene key are copied there
 * whenever they change. Setters store into the component first and touch the node or the update
 * manager only while in the scene. A table shared by all renderers counts the registered ones per
 * game object, which decides when hierarchy changes of its transform are watched. InitializeClass
 * has to run before renderers are added, or that watch is not requested for them.
 */
#include "engine/meshes/renderers/Renderer.h"

#include <algorithm>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/containers/HashMap.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/meshes/renderers/LODGroup.h"
#include "engine/meshes/renderers/RendererScene.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "engine/shaders/materials/Material.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Renderer, "Renderer", "", Renderer::kClassID, true, false)

MessageDescriptor kBecameVisible("OnBecameVisible", kMessageSendToScripts);
MessageDescriptor kBecameInvisible("OnBecameInvisible", kMessageSendToScripts);
// Tracked in the game object's supported-message mask, which is what WriteSceneNodeFlags tests to
// set the node's matching bit.
MessageDescriptor kWillRenderObject("OnWillRenderObject", kMessageSendToScripts | kMessageDontSendToDisabled |
                                                              kMessageTrackedInSupportedMask);

namespace
{
// Id of the hierarchy-change system, -1 while unregistered; adding and removing renderers then
// skip the interest calls.
int32_t s_HierarchySystem = -1;

// Registered renderers per game object id. An entry exists only while its count is above 0;
// renderers without a game object share key 0.
typedef HashMap<InstanceID, int32_t> GameObjectCountMap;
GameObjectCountMap& GameObjectCounts()
{
    // Keys: instance ids; ids are never INT32_MIN or INT32_MIN + 1.
    static GameObjectCountMap s_Counts(INT32_MIN, INT32_MIN + 1, kMemRenderer);
    return s_Counts;
}

// A reference stored under a class name that need not be registered here.
template <const char* const& TypeName> struct NamedReference
{
    InstanceID id = 0;
    static const char* GetTypeString() { return TypeName; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
};
const char* const kMaterialRef = "PPtr<Material>";
const char* const kTransformRef = "PPtr<Transform>";
const char* const kGameObjectRef = "PPtr<GameObject>";

// Gives two separate members the nested form they have in serialized data. Transfer fills it from
// the members and copies it back afterwards.
struct StaticBatchInfo
{
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0;
    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
        transfer.Transfer(subMeshCount, "subMeshCount");
    }
};

// Transfers a few bits of a flag word as a byte of their own. The value is taken out, handed to
// the transfer and put back, so one body serves reading and writing. The mask is applied again on
// the way in: a loaded 5 with mask 0x3 is stored as 1 and cannot spill into neighbouring bits.
template <class TransferFunction>
void TransferFlagBits(TransferFunction& transfer, uint32_t& flags, uint32_t shift, uint32_t mask, const char* name,
                      uint32_t meta)
{
    uint8_t value = uint8_t((flags >> shift) & mask);
    transfer.Transfer(value, name, meta);
    flags = (flags & ~(mask << shift)) | ((uint32_t(value) & mask) << shift);
}
} // namespace

Renderer::Renderer(uint32_t type, MemoryLabel label, ObjectCreationMode mode)
    : Orvex::Component(label, mode), BaseRenderer(type), m_Materials(label)
{
    using namespace RendererFlags;
    // Clears the three usage fields the base class may have set and gives each the value 1; the
    // other flags keep their base defaults.
    m_RendererFlags = (m_RendererFlags & ~(kMotionVectorsMask | kReflectionProbeUsageMask | kLightProbeUsageMask)) |
                      (1u << kMotionVectorsShift) | (1u << kReflectionProbeUsageShift) | (1u << kLightProbeUsageShift);
}

Renderer::~Renderer()
{
    ClearPropertyBlock();
}

// Copy on write. The sheet is reference counted and render nodes may hold it too, so it is edited
// in place only when this renderer has the sole reference. With a count of 2, a copy is made, the
// old sheet drops to 1 for its other holder, and the renderer continues with the copy.
ShaderPropertySheet* Renderer::GetWritablePropertySheet()
{
    if (m_PropertySheet && m_PropertySheet->GetRefCount() == 1)
        return m_PropertySheet;
    ShaderPropertySheet* sheet = m_PropertySheet
                                     ? NewWithLabel(ShaderPropertySheet, kMemShader, *m_PropertySheet, kMemShader)
                                     : NewWithLabel(ShaderPropertySheet, kMemShader, kMemShader);
    // Released only after the copy was built from it, since this may be the last reference by now.
    if (m_PropertySheet)
        m_PropertySheet->Release();
    m_PropertySheet = sheet;
    return sheet;
}

void Renderer::SetPropertyBlock(const ShaderPropertySheet& block)
{
    // Equal hashes count as equal contents: the current sheet stays, shared or not, and no copy is
    // made.
    if (m_PropertySheet && m_PropertySheet->GetHash() == block.GetHash())
        return;
    GetWritablePropertySheet()->CopyFrom(block);
}

void Renderer::ClearPropertyBlock()
{
    if (m_PropertySheet)
        m_PropertySheet->Release();
    m_PropertySheet = nullptr;
}

// One body for every transfer direction. Members that need another form go into locals, are
// transferred, then are stored back. The order of the calls and the Align calls shape the
// serialized layout, so moving one changes how existing data is read.
template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    using namespace RendererFlags;
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x1);
    TransferFlagBits(transfer, m_RendererFlags, kShadowCastingShift, 0x3, "m_CastShadows", 0);
    TransferFlagBits(transfer, m_RendererFlags, 8, 0x1, "m_ReceiveShadows", 0x100);
    TransferFlagBits(transfer, m_RendererFlags, 18, 0x1, "m_DynamicOccludee", 0x100);
    TransferFlagBits(transfer, m_RendererFlags, kMotionVectorsShift, 0x3, "m_MotionVectors", 0);
    TransferFlagBits(transfer, m_RendererFlags, kLightProbeUsageShift, 0x3, "m_LightProbeUsage", 0);
    TransferFlagBits(transfer, m_RendererFlags, kReflectionProbeUsageShift, 0x3, "m_ReflectionProbeUsage", 0x4000);
    transfer.Align();
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(m_LightmapST, "m_LightmapTilingOffset", 0x800001);
    transfer.Transfer(m_LightmapSTDynamic, "m_LightmapTilingOffsetDynamic", 0x800001);
    {
        // Ids are wrapped so that each element is transferred as a typed material reference rather
        // than a plain integer.
        std::vector<NamedReference<kMaterialRef>> materials(m_Materials.size());
        for (size_t i = 0; i < m_Materials.size(); ++i)
            materials[i].id = m_Materials[i];
        transfer.Transfer(materials, "m_Materials", 0x4000);
        transfer.Align();
        // The transferred list sets the slot count: after a read it may be longer or shorter than
        // before, and the loop below overwrites every slot.
        m_Materials.resize_initialized(materials.size(), 0);
        for (size_t i = 0; i < materials.size(); ++i)
            m_Materials[i] = materials[i].id;
    }
    StaticBatchInfo batch;
    batch.firstSubMesh = m_FirstSubMesh;
    batch.subMeshCount = m_SubMeshCount;
    transfer.Transfer(batch, "m_StaticBatchInfo", 0x1);
    m_FirstSubMesh = batch.firstSubMesh;
    m_SubMeshCount = batch.subMeshCount;
    NamedReference<kTransformRef> root{m_StaticBatchRoot}, anchor{m_ProbeAnchor};
    NamedReference<kGameObjectRef> volume{m_LightProbeVolumeOverride};
    transfer.Transfer(root, "m_StaticBatchRoot", 0x1);
    transfer.Transfer(anchor, "m_ProbeAnchor", 0);
    transfer.Transfer(volume, "m_LightProbeVolumeOverride", 0x4000);
    transfer.Align();
    m_StaticBatchRoot = root.id;
    m_ProbeAnchor = anchor.id;
    m_LightProbeVolumeOverride = volume.id;
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 0x800001);
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", 0x1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 0x4001);
    transfer.Align();
}
ORVEX_IMPLEMENT_TRANSFERS(Renderer)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(Renderer)

void Renderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    RefreshSceneState();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    // A static batch cannot cover more sub-meshes than there are material slots: a loaded count of
    // 5 with 3 materials becomes 3.
    m_SubMeshCount = std::min<uint16_t>(m_SubMeshCount, uint16_t(m_Materials.size()));
}

void Renderer::Reset()
{
    Super::Reset();
    // Leaves exactly one slot; if it has to be added, its material id is 0.
    SetMaterialCount(1);
}

void Renderer::MainThreadCleanup()
{
    // The group is told while the renderer is still whole, and the pointer is cleared afterwards
    // so a second call does nothing.
    if (m_LODGroup)
        m_LODGroup->RemoveRenderer(*this);
    m_LODGroup = nullptr;
}

void Renderer::CleanupBeforeDestroy()
{
    // A renderer added while the scene was locked has no handle yet and waits in the pending list.
    // It must be taken out there as well, or the scene would later add a destroyed object. The
    // scene itself may be gone already, hence the pointer form.
    if (IsInScene())
        RemoveFromScene();
    else if (RendererScene* scene = GetRendererScenePtr())
        scene->RemovePendingAddition(this);
    MainThreadCleanup();
    Super::CleanupBeforeDestroy();
}

void Renderer::SupportedMessagesDidChange(uint32_t mask)
{
    // The mask argument is not needed: the flags are rebuilt from the game object's current
    // supported messages.
    if (IsInScene())
        WriteSceneNodeFlags();
}

// Leaves m_Enabled and the LOD group alone, so a later UpdateSceneRegistration can put the
// renderer back as it was.
void Renderer::Deactivate(DeactivateKind kind)
{
    if (IsInScene())
        RemoveFromScene();
    else if (RendererScene* scene = GetRendererScenePtr())
        scene->RemovePendingAddition(this);
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    UpdateSceneRegistration();
}

void Renderer::SetRenderingAllowed(bool allowed)
{
    // A switch apart from m_Enabled: both must be true for registration, and turning this one off
    // and on does not disturb the serialized enabled state.
    m_RenderingAllowed = allowed;
    UpdateSceneRegistration();
}

int Renderer::GetLayer() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->GetLayer() : 0;
}

// Maps a material slot to a sub-mesh of the mesh. In a static batch, slots past its end repeat the
// last sub-mesh: with first 4 and count 3, slot 1 gives 5 and slot 7 gives 6. A count of 0 means
// no batch, and the slot is not clamped.
int Renderer::GetSubsetIndex(int slot) const
{
    const int c = m_SubMeshCount;
    return m_FirstSubMesh + ((c != 0 && slot >= c) ? c - 1 : slot);
}

void Renderer::SendBecameVisible()
{
    // Set before anyone is notified, so listeners and scripts already find the renderer visible.
    m_RendererFlags |= RendererFlags::kVisible;
    InvokeEvent(0);
    MessageData none;
    SendNativeMessage(kBecameVisible, none);
}

void Renderer::SendBecameInvisible()
{
    // Cleared before the notifications, which run in the reverse order of SendBecameVisible:
    // scripts first, then event listeners.
    m_RendererFlags &= ~RendererFlags::kVisible;
    MessageData none;
    SendNativeMessage(kBecameInvisible, none);
    InvokeEvent(1);
}

// Packs layer and order so that an unsigned comparison sorts by signed layer, then by signed
// order. Flipping the top bit and adding 0x8000 move negative values below positive ones: layer 0,
// order 0 gives 0x80008000; layer 0, order -1 gives 0x80007FFF; layer -1, order 0 gives
// 0x7FFF8000.
uint32_t Renderer::ComputeSortKey(int16_t layer, int16_t order)
{
    return ((uint32_t(uint16_t(layer)) << 16) ^ 0x80000000u) | uint32_t(int32_t(order) + 0x8000);
}

void Renderer::UpdateSortKey()
{
    m_SortKey = ComputeSortKey(m_SortingLayer, m_SortingOrder);
    if (GetSortingGroupID(0) != kNoSortingGroupID)
        RefreshRendererSortingGroup(*this);
}

void RefreshRendererSortingGroup(Renderer& renderer)
{
    // No component of this system forms a sorting group, so none encloses
    // the renderer: each of its entries leaves any group it was given.
    for (int entry = 0; entry < renderer.GetSortingGroupCount(); ++entry)
        renderer.SetSortingGroupID(kNoSortingGroupID, entry);
}

void Renderer::SetSortingLayerID(int32_t uniqueID)
{
    TagManager& tags = GetTagManager();
    // An unknown id is reported and the current layer stays in force.
    if (!tags.IsValidSortingLayerID(uniqueID))
    {
        LogReport("Invalid layer id. Please use the unique id of the layer (which is not the same as its index in "
                  "the list).",
                  0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    // What is kept is the layer's sorting value, not its id. Id 0 is the default layer and maps to
    // value 0 without a lookup.
    m_SortingLayer = int16_t(uniqueID == 0 ? 0 : tags.GetSortingLayerValueFromID(uniqueID));
    UpdateSortKey();
}

int32_t Renderer::GetSortingLayerID() const
{
    return GetTagManager().GetSortingLayerIDFromValue(m_SortingLayer);
}

void Renderer::SetSortingLayerName(const char* name)
{
    // A null or empty name selects the default layer.
    SetSortingLayerID(name && *name ? GetTagManager().GetSortingLayerIDFromName(name) : 0);
}

void Renderer::SetSortingOrder(int order)
{
    // Compared after narrowing to 16 bits, the width that is stored and packed into the sort key.
    if (int16_t(order) == m_SortingOrder)
        return;
    m_SortingOrder = int16_t(order);
    UpdateSortKey();
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0)
        count = 0;
    if (size_t(count) == m_Materials.size())
        return;
    // Existing slots keep their materials, and added ones start with id 0.
    m_Materials.resize_initialized(size_t(count), 0, true);
    // Shrinking the list shrinks the static batch range with it; growing it leaves the range as it
    // was.
    m_SubMeshCount = std::min<uint16_t>(uint16_t(count), m_SubMeshCount);
    if (IsInScene())
        GetRendererUpdateManager().SetTransformDirty(*this);
}

// Gives the slot a material belonging to this renderer and returns it. A slot past the end, or one
// whose object is not a Material, passes null as the shared material.
Material* Renderer::GetInstantiatedMaterial(int slot, uint32_t flags)
{
    if (slot < 0)
        return nullptr;
    Material* shared =
        slot < GetMaterialCount() ? dynamic_object_cast<Material>(PPtrToObject(GetMaterial(slot))) : nullptr;
    Material* instance = Material::GetInstanceForRenderer(shared, GetInstanceID(), flags);
    // With no instance, or when the slot already holds the renderer's own one, the slots stay
    // untouched.
    if (!instance || instance == shared)
        return instance;
    // Grows the list just far enough: slot 4 of a renderer with 2 materials makes 5 slots, with 2
    // and 3 left at id 0.
    SetMaterialCount(std::max(GetMaterialCount(), slot + 1));
    SetMaterialInstanceID(instance->GetInstanceID(), slot);
    return instance;
}

void Renderer::SetShadowCastingMode(uint32_t mode)
{
    m_RendererFlags =
        (m_RendererFlags & ~RendererFlags::kShadowCastingMask) | ((mode & 3u) << RendererFlags::kShadowCastingShift);
    if (IsInScene())
        WriteSceneNodeFlags();
}

// Compares the wanted state with the current one and acts only on a difference, so it may be
// called after any change and any number of times.
void Renderer::UpdateSceneRegistration()
{
    GameObject* go = GetGameObjectPtr();
    if (!m_Enabled || !m_RenderingAllowed || !go)
    {
        if (IsInScene())
            RemoveFromScene();
        return;
    }
    const bool active = go->IsActive();
    if (active && !IsInScene())
        AddToScene();
    else if (!active && IsInScene())
        RemoveFromScene();
}

// Rebuilds the node's flags from the component. Requires a valid m_SceneHandle, so callers check
// IsInScene first.
void Renderer::WriteSceneNodeFlags()
{
    SceneNode& node = GetRendererScene().GetNode(m_SceneHandle);
    // Only the LOD group index and the pending-removal bit survive, because they are set
    // elsewhere; every other bit is computed anew below.
    uint32_t flags = node.flags & (SceneNodeFlags::kLODMask | SceneNodeFlags::kPendingRemoval);
    GameObject* go = GetGameObjectPtr();
    // The message id is checked before the mask bit is derived from it, as a negative id has no
    // bit.
    if ((kWillRenderObject.options & kMessageTrackedInSupportedMask) && go && kWillRenderObject.messageID >= 0 &&
        (go->GetSupportedMessages() & kWillRenderObject.SupportedMaskBit()))
        flags |= SceneNodeFlags::kWillRenderObject;
    flags |= ((m_RendererFlags & RendererFlags::kShadowCastingMask) >> RendererFlags::kShadowCastingShift)
             << SceneNodeFlags::kShadowCastingShift;
    node.flags = flags;
    node.dynamicOccludee = (m_RendererFlags & RendererFlags::kDynamicOccludee) ? 1 : 0;
    node.layer = uint32_t(GetLayer());
}

void Renderer::UpdateLODGroupInScene()
{
    if (!IsInScene())
        return;
    SceneNode& node = GetRendererScene().GetNode(m_SceneHandle);
    // Without a LOD group, index and mask stay 0, which RenderNodePrepareContext::LODFadeOf reads
    // as belonging to no group.
    int32_t index = 0;
    uint8_t mask = 0;
    if (m_LODGroup)
        m_LODGroup->GetRendererLODMask(*this, &index, &mask);
    node.flags = (node.flags & ~SceneNodeFlags::kLODMask) | (uint32_t(index) & SceneNodeFlags::kLODMask);
    node.lodMask = mask;
}

void Renderer::AddToScene()
{
    RendererScene& scene = GetRendererScene();
    if (scene.IsLocked())
    {
        // While the scene is locked, the addition is only queued and no handle is stored, so
        // IsInScene stays false and this path can be taken again. Removing an earlier request
        // first keeps the renderer from being queued twice.
        scene.RemovePendingAddition(this);
        scene.AddRenderer(this);
        return;
    }
    m_SceneHandle = scene.AddRenderer(this);
    if (m_SceneHandle < 0)
        return;
    WriteSceneNodeFlags();
    UpdateLODGroupInScene();
    m_TransformUpdateFrame = -1;
    GetRendererUpdateManager().AddRenderer(*this);
    GameObject* go = GetGameObjectPtr();
    const InstanceID goID = go ? go->GetInstanceID() : 0;
    // Insert leaves an existing entry alone and says so. The first renderer of a game object
    // creates the count and turns hierarchy watching on; a second one raises it to 2.
    // RemoveFromScene mirrors this and stops watching only when the count returns to 0.
    auto inserted = GameObjectCounts().Insert(goID, 1);
    if (!inserted.second)
        ++inserted.first->second;
    else if (go && s_HierarchySystem >= 0)
        if (Transform* t = go->QueryComponent<Transform>())
            GetTransformHierarchyChangeDispatch().SetSystemInterested(t->GetTransformAccess(), s_HierarchySystem, true);
    // The node's scene key: the culling mask of its game object's scene
    // (every bit outside a scene), which cameras test against theirs.
    SceneNode& node = scene.GetNode(m_SceneHandle);
    node.sceneHandle = go ? go->GetSceneHandle() : ~uint64_t(0);
    // Called last, so an override finds the node, its flags and its scene key complete.
    OnAddedToScene();
}

void Renderer::RemoveFromScene()
{
    GetRendererUpdateManager().RemoveRenderer(*this);
    // Visibility is judged by the flags as they were before the scene removal.
    const uint32_t flags = m_RendererFlags;
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    // Invalidated before the notifications below, so code they run sees a renderer outside the
    // scene and does not reach for the released node.
    m_SceneHandle = -1;
    if (flags & RendererFlags::kVisible)
        SendBecameInvisible();
    GameObject* go = GetGameObjectPtr();
    const InstanceID goID = go ? go->GetInstanceID() : 0;
    auto it = GameObjectCounts().Find(goID);
    if (it != GameObjectCounts().end() && --it->second <= 0)
    {
        GameObjectCounts().Erase(goID);
        if (go && s_HierarchySystem >= 0)
            if (Transform* t = go->QueryComponent<Transform>())
                GetTransformHierarchyChangeDispatch().SetSystemInterested(t->GetTransformAccess(), s_HierarchySystem,
                                                                          false);
    }
    OnRemovedFromScene();
}

// Registration comes first, since the node must exist before flags can be written. AddToScene
// writes them itself, but a renderer that was already registered needs the last step to pick up
// changed values.
void Renderer::RefreshSceneState()
{
    UpdateSceneRegistration();
    UpdateSortKey();
    if (IsInScene())
        WriteSceneNodeFlags();
}

void Renderer::UpdateTransformData()
{
    // Without an update manager, the transform info stays as it was last computed.
    if (RendererUpdateManager* m = GetRendererUpdateManagerPtr())
        m->UpdateSingleRenderer(*this, GetRendererScene());
}

// Brings the info up to date before returning it, which is why this getter and the two bounds
// getters built on it are not const. The reference points at a member that later updates rewrite.
const TransformInfo& Renderer::GetTransformInfo()
{
    UpdateTransformData();
    return m_TransformInfo;
}

AABB Renderer::GetWorldAABB()
{
    return GetTransformInfo().worldAABB;
}

AABB Renderer::GetLocalAABB()
{
    return GetTransformInfo().localAABB;
}

void Renderer::SetTransformDirty()
{
    if (IsInScene())
        GetRendererUpdateManager().SetTransformDirty(*this);
}

void Renderer::ClearStaticBatchInfo()
{
    m_FirstSubMesh = 0;
    m_SubMeshCount = 0;
    // With the count at 0, GetTransformForRendering switches from the batch root to the renderer's
    // own transform, so the matrices have to be computed again.
    SetTransformDirty();
}

// A statically batched renderer is placed by its batch root. If that root is not loaded or is not
// a Transform, the result is null rather than the renderer's own transform, so callers must handle
// null.
Transform* Renderer::GetTransformForRendering() const
{
    GameObject* go = GetGameObjectPtr();
    if (m_SubMeshCount != 0)
    {
        Object* root = InstanceIDToLoadedObject(m_StaticBatchRoot);
        if (root && root->Is<Transform>())
            return static_cast<Transform*>(root);
        return nullptr;
    }
    return go ? go->QueryComponent<Transform>() : nullptr;
}

int32_t Renderer::GetRegisteredGameObjectCount(InstanceID gameObject)
{
    auto it = GameObjectCounts().Find(gameObject);
    return it == GameObjectCounts().end() ? 0 : it->second;
}

namespace
{
// A renderer moved in the hierarchy may have left or entered a sorting group.
void OnRendererHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        // Entries without a hierarchy, or with an index outside its transform list, are skipped
        // before the list is read.
        if (!access.hierarchy || access.index < 0 || size_t(access.index) >= access.hierarchy->transforms.size())
            continue;
        Transform* t = access.hierarchy->transforms[size_t(access.index)];
        GameObject* go = t ? t->GetGameObjectPtr() : nullptr;
        if (!go)
            continue;
        // Goes through all components, because one game object may carry several renderers.
        for (size_t c = 0; c < go->GetComponentCount(); ++c)
        {
            Orvex::Component* component = go->GetComponentAtIndex(c);
            if (component && component->Is<Renderer>())
                RefreshRendererSortingGroup(static_cast<Renderer&>(*component));
        }
    }
}
} // namespace

void Renderer::OnLayersChanged()
{
    // Writes just the layer; the node's flags do not depend on it.
    if (IsInScene())
        GetRendererScene().GetNode(m_SceneHandle).layer = uint32_t(GetLayer());
}

namespace
{
void HandleLayersChanged(void* receiver, int32_t, MessageData&)
{
    // The receiver arrives as an Object pointer. Renderer has two base classes, so the cast steps
    // down through Component to let the compiler apply the right address offsets; casting the void
    // pointer straight to Renderer would skip them.
    static_cast<Renderer*>(static_cast<Orvex::Component*>(static_cast<Object*>(receiver)))->OnLayersChanged();
}

// The game object's culling scene changed: its node takes the new key.
void HandleCullSceneChanged(void* receiver, int32_t, MessageData&)
{
    static_cast<Renderer*>(static_cast<Orvex::Component*>(static_cast<Object*>(receiver)))
        ->RefreshSceneHandleFromRoot();
}
} // namespace

void Renderer::RegisterMessageHandlers()
{
    MessageDispatcher::RegisterMessageCallback(&Renderer::s_TypeRecord, kLayersChanged, &HandleLayersChanged, nullptr,
                                               kLayersChanged.parameterType);
    MessageDispatcher::RegisterMessageCallback(&Renderer::s_TypeRecord, kCullSceneChanged, &HandleCullSceneChanged,
                                               nullptr, kCullSceneChanged.parameterType);
}

void Renderer::RefreshSceneHandleFromRoot()
{
    if (!IsInScene())
        return;
    GameObject* go = GetGameObjectPtr();
    GetRendererScene().GetNode(m_SceneHandle).sceneHandle = go ? go->GetSceneHandle() : ~uint64_t(0);
}

void Renderer::RefreshSceneHandlesInHierarchy(GameObject* go)
{
    // Also ends the recursion for a child transform that has no game object.
    if (go == nullptr)
        return;
    if (Renderer* renderer = go->QueryComponent<Renderer>())
        renderer->RefreshSceneHandleFromRoot();
    if (Transform* t = go->QueryComponent<Transform>())
        for (Transform* child : t->GetChildren())
            RefreshSceneHandlesInHierarchy(child->GetGameObjectPtr());
}

void Renderer::InitializeClass()
{
    // Both registrations are guarded, so a repeated call does not register anything twice.
    if (s_HierarchySystem < 0)
        s_HierarchySystem =
            GetTransformHierarchyChangeDispatch().RegisterSystem(kHierarchyAnyChange, &OnRendererHierarchyChanged);
    // A game object moved into another scene takes that scene's culling key,
    // and so does every renderer below it.
    CallbackArray& moved = GetEngineEventCallbacks().gameObjectSceneChanged();
    if (!moved.Contains(&RefreshSceneHandlesInHierarchy))
        moved.Register(&RefreshSceneHandlesInHierarchy);
}

void Renderer::CleanupClass()
{
    if (s_HierarchySystem >= 0)
        GetTransformHierarchyChangeDispatch().UnregisterSystem(s_HierarchySystem);
    // Back to -1, so later removals skip the interest calls and another InitializeClass registers
    // a new system.
    s_HierarchySystem = -1;
    GetEngineEventCallbacks().gameObjectSceneChanged().Unregister(&RefreshSceneHandlesInHierarchy);
}
