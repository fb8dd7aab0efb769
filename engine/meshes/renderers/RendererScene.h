#pragma once
// The global array of scene nodes of every renderer in the loaded scenes, with
// a parallel array of world bounds that culling reads. While the scene is
// locked (a camera walks it, scripts hear visibility messages) additions and
// removals are recorded and applied afterwards. A removal moves the last node
// into the freed slot; the order of equal draws is the nodes' registration
// order (`order`), which cameras restore in their visible lists.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"

class BaseRenderer;

// Visibility byte of a node: seen this frame, seen last frame, already told.
enum SceneNodeVisibility : uint8_t
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kVisibilityNotified = 4,
};

// Scene node flag bits owned by the renderers.
namespace SceneNodeFlags
{
constexpr uint32_t kLODMask = 0x0FFFFFFF;
constexpr uint32_t kWillRenderObject = 1u << 28;
// The node's removal waits for the scene to unlock; its renderer has left.
constexpr uint32_t kPendingRemoval = 1u << 29;
constexpr uint32_t kShadowCastingShift = 30;
} // namespace SceneNodeFlags

struct SceneNode
{
    BaseRenderer* renderer;
    uint32_t layer;
    uint32_t flags;
    uint64_t sceneHandle;
    // 1 (the default) while an occlusion test may hide the node; 0 for a
    // renderer that opted out, which camera culling keeps off that path.
    uint16_t dynamicOccludee;
    uint8_t lodMask;
    uint8_t visibility;
    // Registration order: later registrations draw after earlier ones when
    // every other key is equal, wherever removals moved their nodes.
    uint32_t order;
};

class RendererScene
{
public:
    RendererScene();
    ~RendererScene();

    // The node handle, or -1 when the scene is locked and the renderer was
    // queued; the scene then calls the renderer's OnSceneAdditionApplied,
    // before the recorded removals unless one of them is this renderer's.
    int32_t AddRenderer(BaseRenderer* renderer);
    // Removes now (the last node moves into the slot), or records the removal
    // while locked (the node stays until then).
    void RemoveRenderer(int32_t handle);
    void RemovePendingAddition(BaseRenderer* renderer);
    // The recorded changes; the full variant also rebuilds the static part
    // when it is marked dirty.
    void ApplyPendingChanges(bool full = false);
    // Applies pending changes before a camera culls.
    void PrepareForCamera() { ApplyPendingChanges(); }
    void Lock() { ++m_LockCount; }
    void Unlock() { --m_LockCount; }
    bool IsLocked() const { return m_LockCount > 0; }

    // A camera saw the node this frame, marked by the culling job over its
    // range (only this node's visibility byte is written): true for the
    // first sighting after an unseen frame, when its renderer must be told
    // it became visible, which NotifyBecameVisible then does on the main thread.
    static bool MarkVisibleWithoutNotifying(SceneNode& node);
    // Tells the renderers of the `count` handles, in order, that they became visible.
    void NotifyBecameVisible(const int32_t* handles, uint32_t count);
    SceneNode* GetMutableNodes() { return m_Nodes.data(); }
    // Once per frame: nodes seen last frame and not this one become invisible;
    // then this frame's bit becomes last frame's.
    void UpdateVisibilityHistory();
    // Previous matrix := current for renderers last updated in `frame`.
    void ResetPreviousMatrices(int32_t frame);

    size_t GetNodeCount() const { return m_Nodes.size(); }
    SceneNode& GetNode(int32_t handle) { return m_Nodes[size_t(handle)]; }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    AABB* GetBoundsArray() { return m_Bounds.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    // The nodes form a static part (the first StaticCount, the objects of
    // the scene's occlusion data) and a dynamic part. This program has no
    // occlusion data, so the static part stays empty and every node is
    // dynamic.
    uint32_t StaticCount() const { return m_HasOcclusionData ? m_OcclusionObjectCount : 0u; }
    uint32_t DynamicCount() const { return uint32_t(m_Nodes.size()) - StaticCount(); }
    const SceneNode* GetStaticNodes() const { return m_Nodes.data(); }
    const AABB* GetStaticBounds() const { return m_Bounds.data(); }
    const SceneNode* GetDynamicNodes() const { return m_Nodes.data() + StaticCount(); }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + StaticCount(); }
    // The static part is rebuilt at the next full application of the changes.
    void SetStaticDirty() { m_StaticDirty = 1; }
    bool IsStaticDirty() const { return m_StaticDirty != 0; }
    size_t GetPendingAdditionCount() const { return m_PendingAdditions.size(); }
    size_t GetPendingRemovalCount() const { return m_PendingRemovals.size(); }

private:
    struct PendingAddition
    {
        BaseRenderer* renderer;
        uint8_t beforeRemovals;
    };
    void AddNow(BaseRenderer* renderer);
    void ApplyAdditions(bool beforeRemovals);
    void ApplyPendingRemovals();
    void RemoveNow(int32_t handle);
    void MoveNode(size_t from, size_t to);
    void RebuildStaticPart();

    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<PendingAddition> m_PendingAdditions;
    dynamic_array<int32_t> m_PendingRemovals;
    int m_LockCount = 0;
    bool m_HasOcclusionData = false;
    uint32_t m_OcclusionObjectCount = 0;
    uint8_t m_StaticDirty = 0;
    uint32_t m_NextOrder = 0;
};

// Puts visible node indices back into the nodes' registration order (the
// order of equal draws); a list already in order is left as it is.
void SortVisibleByRegistrationOrder(const SceneNode* nodes, int32_t* indices, uint32_t count);

// The process-wide scene (created at runtime initialisation; made on first
// use before it, for tools and tests).
RendererScene& GetRendererScene();
// Null before it exists and after the runtime clean-up destroyed it.
RendererScene* GetRendererScenePtr();
