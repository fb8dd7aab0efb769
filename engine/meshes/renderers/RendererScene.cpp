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
        if ((node.flags & SceneNodeFlags::kPendingRemoval) == 0)
            node.renderer->SetSceneHandle(-1);
}

int32_t RendererScene::AddRenderer(BaseRenderer* renderer, bool addBeforeRemovals)
{
    if (IsLocked())
    {
        m_PendingAdditions.push_back({renderer, uint8_t(addBeforeRemovals ? 1 : 0)});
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
        // The node keeps its slot until the scene is unlocked; its renderer
        // no longer owns it.
        m_Nodes[size_t(handle)].renderer->SetSceneHandle(-1);
        m_Nodes[size_t(handle)].flags |= SceneNodeFlags::kPendingRemoval;
        m_PendingRemovals.push_back(handle);
        return;
    }
    // Removals recorded while locked go first, so that the swaps below never
    // move a node that a recorded removal still names by index.
    BaseRenderer* renderer = m_Nodes[size_t(handle)].renderer;
    ApplyPendingRemovals();
    handle = renderer->GetSceneHandle();
    renderer->SetSceneHandle(-1);
    RemoveNow(handle);
}

void RendererScene::RemoveNow(int32_t handle)
{
    // The nodes after it move down one place each, keeping their order: the
    // scene's order is the order in which equal draws are made (the last
    // key of the render loops' sorts), so hiding one renderer must not move
    // another in front of its neighbours.
    const size_t count = m_Nodes.size();
    for (size_t i = size_t(handle) + 1; i < count; ++i)
        MoveNode(i, i - 1);
    m_Nodes.pop_back();
    m_Bounds.pop_back();
}

void RendererScene::MoveNode(size_t from, size_t to)
{
    m_Nodes[to] = m_Nodes[from];
    m_Bounds[to] = m_Bounds[from];
    // The moved node's renderer may already have let go of it (a pending removal).
    if ((m_Nodes[to].flags & SceneNodeFlags::kPendingRemoval) == 0)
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
        if ((p.beforeRemovals != 0) == beforeRemovals)
            apply.push_back(p.renderer);
        else
            keep.push_back(p);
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
    // One pass over the nodes: the removed ones drop out, the others close
    // up in their order.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    const size_t count = m_Nodes.size();
    size_t next = 0, kept = size_t(m_PendingRemovals[0]);
    for (size_t i = kept; i < count; ++i)
    {
        while (next < m_PendingRemovals.size() && size_t(m_PendingRemovals[next]) < i)
            ++next;
        if (next < m_PendingRemovals.size() && size_t(m_PendingRemovals[next]) == i)
            continue;
        if (i != kept)
            MoveNode(i, kept);
        ++kept;
    }
    m_Nodes.resize_uninitialized(kept);
    m_Bounds.resize_uninitialized(kept);
    m_PendingRemovals.clear();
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
        if ((node.flags & SceneNodeFlags::kPendingRemoval) == 0 && node.renderer->GetTransformUpdateFrame() == frame)
            node.renderer->UpdatePreviousMatrix();
}
