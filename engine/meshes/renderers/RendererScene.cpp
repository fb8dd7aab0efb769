#include "engine/meshes/renderers/RendererScene.h"

#include <algorithm>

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
    m_Nodes.push_back(node);
    m_Bounds.push_back(renderer->GetTransformInfoRaw().worldAABB);
    renderer->SetSceneHandle(int32_t(m_Nodes.size() - 1));
}

void RendererScene::RemoveRenderer(int32_t handle)
{
    if (handle < 0 || size_t(handle) >= m_Nodes.size())
        return;
    if (IsLocked())
    {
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
    const size_t last = m_Nodes.size() - 1;
    if (size_t(handle) != last)
    {
        m_Nodes[size_t(handle)] = m_Nodes[last];
        m_Bounds[size_t(handle)] = m_Bounds[last];
        // The moved node's renderer may already have let go of it (a pending removal).
        if ((m_Nodes[size_t(handle)].flags & SceneNodeFlags::kPendingRemoval) == 0)
            m_Nodes[size_t(handle)].renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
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

void RendererScene::ApplyPendingChanges()
{
    if (IsLocked())
        return;
    ApplyAdditions(true);
    ApplyPendingRemovals();
    ApplyAdditions(false);
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty())
        return;
    // Highest index first: each swap with the last node leaves the lower indices valid.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    for (size_t i = m_PendingRemovals.size(); i-- > 0;)
    {
        if (i + 1 < m_PendingRemovals.size() && m_PendingRemovals[i] == m_PendingRemovals[i + 1])
            continue;
        RemoveNow(m_PendingRemovals[i]);
    }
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
