#include "engine/meshes/renderers/RendererScene.h"

#include <algorithm>

#include "engine/core/log/LogReport.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/meshes/renderers/BaseRenderer.h"

namespace
{
RendererScene* s_Scene = nullptr;

void CreateRendererScene(void*)
{
    if (!s_Scene)
        s_Scene = NewWithLabel(RendererScene, kMemRenderer);
}
void DestroyRendererScene(void*)
{
    DeleteWithLabel(s_Scene, kMemRenderer);
    s_Scene = nullptr;
}
RegisterRuntimeInitializeAndCleanup s_SceneRegistration(&CreateRendererScene, &DestroyRendererScene, 0);
} // namespace

RendererScene* GetRendererScenePtr()
{
    return s_Scene;
}

RendererScene& GetRendererScene()
{
    // Tools and tests that never ran the runtime initialisation still get one.
    if (!s_Scene)
        CreateRendererScene(nullptr);
    return *s_Scene;
}

RendererScene::RendererScene()
    : m_Nodes(kMemRenderer), m_Bounds(kMemRenderer), m_PendingAdditions(kMemRenderer), m_PendingRemovals(kMemRenderer)
{
}

RendererScene::~RendererScene()
{
    for (SceneNode& node : m_Nodes)
        if (node.renderer != nullptr && (node.flags & SceneNodeFlags::kPendingRemoval) == 0)
            node.renderer->SetSceneHandle(-1);
}

int32_t RendererScene::AddRenderer(BaseRenderer* renderer)
{
    if (IsLocked())
    {
        // One entry per renderer (its last); it may join before the recorded
        // removals unless one of them is its own old node, which must leave first.
        PendingAddition* entry = nullptr;
        for (size_t i = m_PendingAdditions.size(); i-- > 0;)
            if (m_PendingAdditions[i].renderer == renderer)
            {
                entry = &m_PendingAdditions[i];
                break;
            }
        if (entry == nullptr)
        {
            m_PendingAdditions.push_back({renderer, 1});
            entry = &m_PendingAdditions.back();
        }
        entry->beforeRemovals = 1;
        for (int32_t handle : m_PendingRemovals)
            if (m_Nodes[size_t(handle)].renderer == renderer)
                entry->beforeRemovals = 0;
        return -1;
    }
    AddNow(renderer);
    return int32_t(m_Nodes.size() - 1);
}

void RendererScene::AddNow(BaseRenderer* renderer)
{
    SceneNode node = {};
    node.renderer = renderer;
    node.layer = uint32_t(renderer->GetLayer());
    // An occludee until its renderer says otherwise.
    node.dynamicOccludee = 1;
    node.order = m_NextOrder++;
    m_Nodes.push_back(node);
    m_Bounds.push_back(renderer->GetTransformInfoRaw().worldAABB);
    renderer->SetSceneHandle(int32_t(m_Nodes.size() - 1));
}

void RendererScene::RemoveRenderer(int32_t handle)
{
    if (handle < 0 || size_t(handle) >= m_Nodes.size())
    {
        ErrorString("Invalid SceneHandle");
        return;
    }
    if (IsLocked())
    {
        // A node already waiting for its removal is listed once; its
        // renderer let go of it then and may be gone since.
        if ((m_Nodes[size_t(handle)].flags & SceneNodeFlags::kPendingRemoval) != 0)
            return;
        // A queued addition of the renderer that holds this node is void:
        // the renderer is leaving.
        for (PendingAddition& p : m_PendingAdditions)
            if (p.renderer != nullptr && p.renderer->GetSceneHandle() == handle)
                p.renderer = nullptr;
        // The node keeps its slot until the scene is unlocked; its renderer
        // no longer owns it.
        m_Nodes[size_t(handle)].renderer->SetSceneHandle(-1);
        m_Nodes[size_t(handle)].flags |= SceneNodeFlags::kPendingRemoval;
        m_PendingRemovals.push_back(handle);
        return;
    }
    // Removals recorded while locked go first, so that the moves below never
    // move a node that a recorded removal still names by index.
    BaseRenderer* renderer = m_Nodes[size_t(handle)].renderer;
    ApplyPendingRemovals();
    handle = renderer->GetSceneHandle();
    renderer->SetSceneHandle(-1);
    RemoveNow(handle);
}

void RendererScene::RemoveNow(int32_t handle)
{
    // A static slot stays (the occlusion data names it by index); it only
    // loses its renderer and its visibility until the static part is rebuilt.
    if (uint32_t(handle) < StaticCount())
    {
        m_Nodes[size_t(handle)].visibility = 0;
        m_Nodes[size_t(handle)].renderer = nullptr;
        return;
    }
    // The last node fills the slot; the order of equal draws is kept by the
    // nodes' registration order, not by their place.
    const size_t last = m_Nodes.size() - 1;
    if (size_t(handle) != last)
        MoveNode(last, size_t(handle));
    m_Nodes.pop_back();
    m_Bounds.pop_back();
}

void RendererScene::MoveNode(size_t from, size_t to)
{
    m_Nodes[to] = m_Nodes[from];
    m_Bounds[to] = m_Bounds[from];
    // The moved node's renderer may already have let go of it (a pending removal).
    if (m_Nodes[to].renderer != nullptr && (m_Nodes[to].flags & SceneNodeFlags::kPendingRemoval) == 0)
        m_Nodes[to].renderer->SetSceneHandle(int32_t(to));
}

void RendererScene::RemovePendingAddition(BaseRenderer* renderer)
{
    for (size_t i = 0; i < m_PendingAdditions.size();)
    {
        if (m_PendingAdditions[i].renderer == renderer)
            m_PendingAdditions.erase(m_PendingAdditions.begin() + i);
        else
            ++i;
    }
}

void RendererScene::ApplyAdditions(bool beforeRemovals)
{
    dynamic_array<PendingAddition> keep(kMemRenderer);
    dynamic_array<BaseRenderer*> apply(kMemTempAlloc);
    for (const PendingAddition& p : m_PendingAdditions)
    {
        if ((p.beforeRemovals != 0) != beforeRemovals)
            keep.push_back(p);
        else if (p.renderer != nullptr)
            apply.push_back(p.renderer);
    }
    m_PendingAdditions.swap(keep);
    // Renderers decide again whether they still belong in the scene.
    for (BaseRenderer* r : apply)
        r->OnSceneAdditionApplied();
}

void RendererScene::ApplyPendingChanges(bool full)
{
    if (IsLocked())
        return;
    ApplyAdditions(true);
    ApplyPendingRemovals();
    ApplyAdditions(false);
    if (full && m_StaticDirty)
    {
        m_StaticDirty = 0;
        RebuildStaticPart();
    }
}

void RendererScene::RebuildStaticPart()
{
    // The occlusion data is forgotten; nodes left without a renderer (static
    // slots whose renderer went) drop out, the others close up in order.
    // Without occlusion data in this program nothing moves to the front, and
    // the static part stays empty.
    m_HasOcclusionData = false;
    m_OcclusionObjectCount = 0;
    size_t kept = 0;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        if (m_Nodes[i].renderer == nullptr)
            continue;
        if (i != kept)
            MoveNode(i, kept);
        ++kept;
    }
    m_Nodes.resize_uninitialized(kept);
    m_Bounds.resize_uninitialized(kept);
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty())
        return;
    // From the highest handle down: each removal moves the last node, which
    // is never one still waiting (those above were removed already).
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    for (size_t i = m_PendingRemovals.size(); i-- > 0;)
        RemoveNow(m_PendingRemovals[i]);
    m_PendingRemovals.clear();
}

void SortVisibleByRegistrationOrder(const SceneNode* nodes, int32_t* indices, uint32_t count)
{
    auto before = [nodes](int32_t a, int32_t b) { return nodes[a].order < nodes[b].order; };
    if (!std::is_sorted(indices, indices + count, before))
        std::sort(indices, indices + count, before);
}

bool RendererScene::MarkVisibleWithoutNotifying(SceneNode& node)
{
    const uint8_t before = node.visibility;
    node.visibility = uint8_t(before | kVisibleThisFrame);
    if ((before & (kVisibleLastFrame | kVisibilityNotified)) != 0 ||
        (node.flags & SceneNodeFlags::kPendingRemoval) != 0)
        return false;
    node.visibility |= kVisibilityNotified;
    return true;
}

void RendererScene::NotifyBecameVisible(const int32_t* handles, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        m_Nodes[size_t(handles[i])].renderer->SetVisible();
}

void RendererScene::UpdateVisibilityHistory()
{
    Lock();
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        SceneNode& node = m_Nodes[i];
        if (node.visibility == kVisibleLastFrame && (node.flags & SceneNodeFlags::kPendingRemoval) == 0)
            node.renderer->SetInvisible();
        node.visibility = uint8_t((node.visibility & kVisibleThisFrame) << 1);
    }
    Unlock();
    ApplyPendingChanges();
}

void RendererScene::ResetPreviousMatrices(int32_t frame)
{
    for (SceneNode& node : m_Nodes)
        if (node.renderer != nullptr && (node.flags & SceneNodeFlags::kPendingRemoval) == 0 &&
            node.renderer->GetTransformUpdateFrame() == frame)
            node.renderer->UpdatePreviousMatrix();
}
