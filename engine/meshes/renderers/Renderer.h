#pragma once
// Renderer: the abstract component base of every renderer on a game object.
// It keeps the material list, the enabled state and an owner gate, the
// sorting layer and order, and stays registered in the renderer scene and the
// update manager exactly while it should be drawn. The BaseRenderer part is a
// second base, so the same renderer is reached as a component and as render data.
#include "engine/core/containers/dynamic_array.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/objects/Component.h"
#include "engine/objects/persistence/TransferDeclarations.h"

class Material;

class LODGroup;
class Transform;

class Renderer : public Orvex::Component, public BaseRenderer
{
    ORVEX_DECLARE_OBJECT_CLASS(Renderer, Orvex::Component)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = 25;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Renderer(uint32_t type, MemoryLabel label, ObjectCreationMode mode);
    ~Renderer() override;

    // --- Object / Component overrides ---
    void MainThreadCleanup();
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(DeactivateKind kind) override;
    void CleanupBeforeDestroy() override;
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // --- BaseRenderer implementations ---
    void SetVisible() override { SendBecameVisible(); }
    void SetInvisible() override { SendBecameInvisible(); }
    virtual void SendBecameVisible();
    virtual void SendBecameInvisible();
    virtual void OnAddedToScene() {}
    virtual void OnRemovedFromScene() {}
    int GetLayer() const override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    InstanceID GetMaterial(int slot) const override { return m_Materials[size_t(slot)]; }
    int GetSubsetIndex(int slot) const override;
    virtual void SetRenderingAllowed(bool allowed);
    virtual void UpdateSortKey();
    void SetSceneHandle(int32_t handle) override { m_SceneHandle = handle; }
    int32_t GetSceneHandle() const override { return m_SceneHandle; }
    void OnSceneAdditionApplied() override { RefreshSceneState(); }
    InstanceID GetOwnerInstanceID() const override { return GetInstanceID(); }

    // --- materials ---
    void SetMaterialCount(int count);
    void SetMaterialInstanceID(InstanceID id, int slot) { m_Materials[size_t(slot)] = id; }
    // The renderer's own instance of a slot's material (an empty or missing
    // slot starts from the default material); the slot refers to it from then
    // on, the list growing to reach a slot past its end. Null without any
    // material to copy.
    Material* GetInstantiatedMaterial(int slot, uint32_t flags);
    const dynamic_array<InstanceID>& GetMaterialIDs() const { return m_Materials; }

    // --- property block ---
    // The renderer's own sheet, unshared first (render nodes may hold the old one).
    ShaderPropertySheet* GetWritablePropertySheet();
    void SetPropertyBlock(const ShaderPropertySheet& block);
    void ClearPropertyBlock();

    // --- sorting ---
    void SetSortingLayerID(int32_t uniqueID);
    int32_t GetSortingLayerID() const;
    void SetSortingLayerName(const char* name);
    void SetSortingOrder(int order);
    int GetSortingOrder() const { return m_SortingOrder; }
    int GetSortingLayer() const { return m_SortingLayer; }
    // The key for sorting layer value `layer` and order `order`.
    static uint32_t ComputeSortKey(int16_t layer, int16_t order);

    // --- scene membership ---
    bool IsInScene() const { return m_SceneHandle >= 0; }
    bool IsRenderingAllowed() const { return m_RenderingAllowed; }
    void UpdateSceneRegistration();
    void AddToScene();
    void RemoveFromScene();
    void RefreshSceneState();
    bool IsVisibleInScene() const { return IsVisibleFlagSet(); }

    // --- transform data (brought up to date first) ---
    void UpdateTransformData();
    const TransformInfo& GetTransformInfo();
    AABB GetWorldAABB();
    AABB GetLocalAABB();
    void SetTransformDirty();
    void ClearStaticBatchInfo();
    Transform* GetTransformForRendering() const;

    // The LOD group that lists this renderer (set and cleared by the group).
    void SetLODGroup(LODGroup* group)
    {
        m_LODGroup = group;
        UpdateLODGroupInScene();
    }
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    // The node carries the group's index and this renderer's level mask,
    // both 0 without a group; culling compares them with the camera's levels.
    void UpdateLODGroupInScene();

    // Stored flag bits; setters keep the scene node in step.
    void SetShadowCastingMode(uint32_t mode);
    void SetStaticBatchInfo(uint16_t first, uint16_t count)
    {
        m_FirstSubMesh = first;
        m_SubMeshCount = count;
    }
    uint16_t GetFirstSubMesh() const { return m_FirstSubMesh; }
    uint16_t GetSubMeshCount() const { return m_SubMeshCount; }

    // Renderers on a game object share one hierarchy-change registration.
    static int32_t GetRegisteredGameObjectCount(InstanceID gameObject);
    // The game object's layer changed: the scene node culls by the new one.
    void OnLayersChanged();
    // The node's scene key from the game object's root scene (in the scene only).
    void RefreshSceneHandleFromRoot();
    // That refresh for the game object's renderer and every one below it.
    static void RefreshSceneHandlesInHierarchy(GameObject* go);
    // Message handlers of the renderer class (before the dispatcher builds its tables).
    static void RegisterMessageHandlers();
    static void InitializeClass();
    static void CleanupClass();

private:
    void WriteSceneNodeFlags();

    dynamic_array<InstanceID> m_Materials;
    int32_t m_SceneHandle = -1;
    InstanceID m_StaticBatchRoot = 0;
    LODGroup* m_LODGroup = nullptr;
    bool m_Enabled = true;
    bool m_RenderingAllowed = true;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
};

// Native messages the renderers send to their game objects' scripts.
extern MessageDescriptor kBecameVisible;    // "OnBecameVisible"
extern MessageDescriptor kBecameInvisible;  // "OnBecameInvisible"
extern MessageDescriptor kWillRenderObject; // "OnWillRenderObject"

// Finds the sorting group that encloses the renderer (on its game object or
// an ancestor) and queues it for the sorting-group update; a renderer that no
// group encloses has every group id of its entries set to "none".
void RefreshRendererSortingGroup(Renderer& renderer);
