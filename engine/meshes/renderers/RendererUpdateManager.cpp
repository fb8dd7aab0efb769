/*
 * Keeps the matrices and bounds in each renderer's transform info in step with its transform,
 * through one change system per distinct set of callbacks. Registering a type picks its system,
 * adding a renderer makes its transform report to that system and marks it changed, and the frame
 * update runs the type's callback over the changed transforms. A renderer needed earlier is
 * brought up to date alone through the same callback. The frame stamp then decides whether the old
 * matrix becomes the previous one. Types must be registered before their renderers are added,
 * because a renderer whose type has no system is ignored.
 */
#include "engine/meshes/renderers/RendererUpdateManager.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/meshes/renderers/RendererScene.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"

namespace
{
RendererUpdateManager* s_Manager = nullptr;

void CreateManager(void*)
{
    RendererUpdateManager::Create();
}
void DestroyManager(void*)
{
    RendererUpdateManager::Destroy();
}
RegisterRuntimeInitializeAndCleanup s_ManagerRegistration(&CreateManager, &DestroyManager, 0);

Transform* TransformOf(Renderer& renderer)
{
    GameObject* go = renderer.GetGameObjectPtr();
    return go ? go->QueryComponent<Transform>() : nullptr;
}

// Carries a type's callback and its job data through the dispatcher's single user pointer;
// DispatchTrampoline unpacks it.
struct DispatchData
{
    RendererTransformUpdate update;
    RendererUpdateJobData* data;
};

void DispatchTrampoline(const TransformAccess* transforms, size_t count, int, void* userData)
{
    auto* d = static_cast<DispatchData*>(userData);
    d->update(d->data, transforms, count);
}
} // namespace

RendererUpdateManager* GetRendererUpdateManagerPtr()
{
    return s_Manager;
}

// Creates the manager on first use, whereas the pointer getter can return null.
RendererUpdateManager& GetRendererUpdateManager()
{
    if (!s_Manager)
        RendererUpdateManager::Create();
    return *s_Manager;
}

void RendererUpdateManager::Create()
{
    if (!s_Manager)
        s_Manager = NewWithLabel(RendererUpdateManager, kMemRenderer);
}

void RendererUpdateManager::Destroy()
{
    if (!s_Manager)
        return;
    // Release must come first: it hands the systems back to the dispatcher, which the entries
    // could no longer do once deleted.
    s_Manager->Release();
    DeleteWithLabel(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

RendererUpdateJobData* CreateRendererUpdateJobData(RendererScene& scene, MemoryLabel label)
{
    auto* data = NewWithLabel(RendererUpdateJobData, label);
    data->sceneBounds = scene.GetBoundsArray();
    // A placeholder: UpdateAll and UpdateSingleRenderer overwrite it with the frame counter before
    // any callback runs.
    data->frame = -1;
    return data;
}

RendererUpdateJobData* CreateRendererUpdateJobDataForOne(RendererScene& scene, BaseRenderer&, MemoryLabel label)
{
    return CreateRendererUpdateJobData(scene, label);
}

void DestroyRendererUpdateJobData(RendererUpdateJobData* data, MemoryLabel label)
{
    DeleteWithLabel(data, label);
}

void RendererUpdateManager::RegisterRendererType(uint32_t type, RendererTransformUpdate update,
                                                 RendererCreateJobData create, RendererCreateJobDataForOne createForOne,
                                                 RendererDestroyJobData destroy)
{
    if (type >= 12)
        return;
    TypeEntry& entry = m_Types[type];
    for (const TypeEntry& other : m_Types)
    {
        // createForOne is not compared, so types that differ only there still share a system, each
        // keeping its own createForOne.
        if (&other != &entry && other.system >= 0 && other.update == update && other.create == create &&
            other.destroy == destroy)
        {
            entry.update = update;
            entry.create = create;
            entry.createForOne = createForOne;
            entry.destroy = destroy;
            entry.system = other.system;
            // The sharing type does not own the system, so UpdateAll dispatches it once and
            // Release unregisters it once.
            entry.ownsSystem = 0;
            return;
        }
    }
    entry.update = update;
    entry.create = create;
    entry.createForOne = createForOne;
    entry.destroy = destroy;
    entry.system = GetTransformChangeDispatch().RegisterSystem(kInterestPosition | kInterestRotation | kInterestScale |
                                                               kInterestParent);
    entry.ownsSystem = entry.system >= 0 ? 1 : 0;
    // Read after the registration so that the new system's bit is in the mask. A type that shares
    // a system returns earlier, as that bit is already there.
    m_SystemMask = GetTransformChangeDispatch().GetSystemMaskForInterests(kInterestParent);
}

void RendererUpdateManager::AddRenderer(Renderer& renderer)
{
    // The modulo keeps the index inside the twelve entries whatever the type value is.
    const TypeEntry& entry = m_Types[renderer.GetRendererType() % 12];
    Transform* t = TransformOf(renderer);
    if (entry.system < 0 || !t)
        return;
    const TransformAccess access = t->GetTransformAccess();
    GetTransformChangeDispatch().SetSystemInterested(access, entry.system, true);
    // Must follow the interest call: SetTransformDirty marks only systems the transform is
    // registered for, so in the other order a new renderer would get no first update.
    SetTransformDirty(renderer);
}

void RendererUpdateManager::RemoveRenderer(Renderer& renderer)
{
    const TypeEntry& entry = m_Types[renderer.GetRendererType() % 12];
    Transform* t = TransformOf(renderer);
    if (entry.system < 0 || !t)
        return;
    GetTransformChangeDispatch().SetSystemInterested(t->GetTransformAccess(), entry.system, false);
}

void RendererUpdateManager::SetTransformDirty(Renderer& renderer)
{
    Transform* t = TransformOf(renderer);
    if (!t)
        return;
    const TransformAccess access = t->GetTransformAccess();
    TransformHierarchy& h = *access.hierarchy;
    // Only systems in both masks are marked. With a system mask of 0110 and interested systems
    // 0011, just 0010 is set, and the OR below keeps changes already recorded.
    const uint64_t bits = m_SystemMask & h.interestedSystems[size_t(access.index)];
    h.changedSystems[size_t(access.index)] |= bits;
    GetTransformChangeDispatch().QueueHierarchy(h);
}

// True only when the transform reports to the type's system and that system's bit is clear; system
// 3, for example, tests bit value 8. A type without a system or an object without a transform
// counts as out of date.
bool RendererUpdateManager::IsTransformUpToDate(Renderer& renderer) const
{
    const int32_t s = m_Types[renderer.GetRendererType() % 12].system;
    Transform* t = TransformOf(renderer);
    if (s < 0 || !t)
        return false;
    const TransformAccess access = t->GetTransformAccess();
    return GetTransformChangeDispatch().IsSystemInterested(access, s) &&
           (access.hierarchy->changedSystems[size_t(access.index)] & (uint64_t(1) << s)) == 0;
}

void RendererUpdateManager::UpdateSingleRenderer(Renderer& renderer, RendererScene& scene)
{
    if (IsTransformUpToDate(renderer))
        return;
    const TypeEntry& entry = m_Types[renderer.GetRendererType() % 12];
    Transform* t = TransformOf(renderer);
    if (!entry.createForOne || !entry.update || !t)
        return;
    RendererUpdateJobData* data = entry.createForOne(scene, renderer, kMemTempAlloc);
    data->frame = m_FrameCounter;
    // Outside the scene there is no bounds slot to write, so a null array sends the world box to
    // scratchBounds.
    if (renderer.GetSceneHandle() < 0)
        data->sceneBounds = nullptr;
    const TransformAccess access = t->GetTransformAccess();
    entry.update(data, &access, 1);
    entry.destroy(data, kMemTempAlloc);
}

void RendererUpdateManager::CallFrameCallbacks(RendererScene& scene)
{
    for (const TypeEntry& entry : m_Types)
        if (entry.frameCallback)
            entry.frameCallback(scene, m_FrameCounter);
}

void RendererUpdateManager::UpdateAll(RendererScene& scene)
{
    for (const TypeEntry& entry : m_Types)
    {
        if (!entry.ownsSystem || !entry.update || !entry.create)
            continue;
        RendererUpdateJobData* data = entry.create(scene, kMemTempAlloc);
        data->frame = m_FrameCounter;
        DispatchData d = {entry.update, data};
        // The jobs read d and data, which end with this pass, so the dispatch must have finished
        // them before it returns.
        GetTransformChangeDispatch().DispatchChangesAsJobs(uint64_t(1) << entry.system, &DispatchTrampoline, &d);
        entry.destroy(data, kMemTempAlloc);
    }
    if (m_LastProcessedFrame < m_FrameCounter)
    {
        // Renderers stamped with the last processed frame did not move in this one, so their
        // previous matrix catches up. One that moved in frame 5 and rests in frame 6 is reset in
        // 6, while one updated in 6 carries the new stamp and keeps its motion.
        scene.ResetPreviousMatrices(m_LastProcessedFrame);
        m_LastProcessedFrame = m_FrameCounter;
    }
}

void RendererUpdateManager::Release()
{
    for (TypeEntry& entry : m_Types)
    {
        if (entry.ownsSystem)
            GetTransformChangeDispatch().UnregisterSystem(entry.system);
        entry = TypeEntry();
    }
}

void UpdateRendererTransformData(BaseRenderer& renderer, const Matrix4x4f& world, const AABB& localBounds,
                                 RendererUpdateJobData& data)
{
    TransformInfo& info = renderer.GetWritableTransformInfo();
    // Copied before the overwrite, since it may become the previous matrix below.
    const Matrix4x4f old = info.worldMatrix;
    info.worldMatrix = world;
    // A chain with an odd number of negative scales mirrors: its matrix's
    // 3 x 3 part has a negative determinant (the product of the levels').
    const float x[3] = {world.Get(0, 0), world.Get(1, 0), world.Get(2, 0)};
    const float y[3] = {world.Get(0, 1), world.Get(1, 1), world.Get(2, 1)};
    const float z[3] = {world.Get(0, 2), world.Get(1, 2), world.Get(2, 2)};
    // Scales of (-1, 1, 1) give -1 and set the flag; (-1, -1, 1) give +1 and leave it clear.
    const float determinant =
        x[0] * (y[1] * z[2] - y[2] * z[1]) - y[0] * (x[1] * z[2] - x[2] * z[1]) + z[0] * (x[1] * y[2] - x[2] * y[1]);
    info.transformType =
        uint32_t(ComputeTransformType(world)) | (determinant < 0.0f ? uint32_t(kOddNegativeScale) : 0u);
    info.localAABB = localBounds;
    info.worldAABB = TransformAABB(localBounds, world);
    const int32_t handle = renderer.GetSceneHandle();
    if (handle >= 0 && data.sceneBounds)
        data.sceneBounds[handle] = info.worldAABB;
    else
        data.scratchBounds = info.worldAABB;
    // Only the first update in a frame moves the previous matrix. If frame 7 takes a renderer from
    // A to B and then to C, the previous matrix stays A.
    if (data.frame != renderer.GetTransformUpdateFrame())
    {
        // A stamp of -1 means no update yet, so the new matrix serves as the previous one too and
        // no false motion appears.
        info.previousWorldMatrix = renderer.GetTransformUpdateFrame() == -1 ? world : old;
        renderer.SetTransformUpdateFrame(data.frame);
    }
}

void UpdateRendererTransformsWithOwnBounds(RendererUpdateJobData* data, const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Transform* t = transforms[i].hierarchy->transforms[size_t(transforms[i].index)];
        GameObject* go = t ? t->GetGameObjectPtr() : nullptr;
        if (!go)
            continue;
        const Matrix4x4f world = t->ComputeLocalToWorldMatrix();
        // One object can carry several renderers, so every component is checked, and the type test
        // must pass before the static cast.
        for (size_t c = 0; c < go->GetComponentCount(); ++c)
        {
            Orvex::Component* component = go->GetComponentAtIndex(c);
            if (component && component->IsDerivedFrom(&Renderer::s_TypeRecord))
            {
                Renderer& r = static_cast<Renderer&>(*component);
                if (r.GetSubMeshCount() == 0)
                {
                    UpdateRendererTransformData(r, world, r.GetTransformInfoRaw().localAABB, *data);
                    continue;
                }
                // Statically batched vertices are already in the batch root's
                // space (world space when the root is not loaded).
                Matrix4x4f batchWorld;
                if (Transform* root = r.GetTransformForRendering())
                    batchWorld = root->ComputeLocalToWorldMatrix();
                else
                    batchWorld.MakeIdentity();
                UpdateRendererTransformData(r, batchWorld, r.GetTransformInfoRaw().localAABB, *data);
            }
        }
    }
}
