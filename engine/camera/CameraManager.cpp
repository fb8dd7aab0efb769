/*
 * Renders the registered cameras list by list: ids that pass the filters are grouped into stacks,
 * and each camera of a stack is culled, drawn and cleaned up in turn. The lists hold instance ids,
 * so a camera is resolved again right before use and a destroyed one is skipped. While
 * RenderStacks runs, m_InsideRender diverts AddCamera and RemoveCamera to the pending lists. An
 * active scriptable render pipeline takes the on-screen cameras instead. PrepareSceneForRender
 * brings particles and renderers up to date ahead of culling.
 */
#include "engine/camera/CameraManager.h"

#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/RenderPipelineHooks.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/IParticleSystem.h"
#include "engine/core/registration/RenderObjectListeners.h"
#include "engine/meshes/renderers/IntermediateRenderer.h"
#include "engine/meshes/renderers/RendererScene.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/objects/GameObject.h"

namespace
{
CameraManager* s_Manager = nullptr;

// An erase slides the next element into index i, so i moves only when nothing was erased. With {5,
// 5, 8} and id 5, index 0 is tested three times: two erasures, then 8 stays.
void EraseAll(dynamic_array<InstanceID>& list, InstanceID id)
{
    for (size_t i = 0; i < list.size();)
    {
        if (list[i] == id)
            list.erase(list.begin() + i);
        else
            ++i;
    }
}

// Id 0 stands for no camera. The type is tested before the cast, so an id that names another kind
// of object, or none, gives null.
Camera* ResolveCamera(InstanceID id)
{
    Object* o = id ? InstanceIDToObject(id) : nullptr;
    return o && o->Is<Camera>() ? static_cast<Camera*>(o) : nullptr;
}

bool IsActiveAndEnabled(const Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    return go && go->IsActive() && camera.GetEnabled();
}

bool IsDisplayActive(int32_t display)
{
    const CameraHostServices& host = GetCameraHostServices();
    // Without a host query only display 0 counts as active.
    return host.isDisplayActive ? host.isDisplayActive(display) : display == 0;
}
} // namespace

void CreateCameraManager()
{
    if (!s_Manager)
        s_Manager = NewWithLabel(CameraManager, kMemCamera);
}

void DestroyCameraManager()
{
    GetRenderObjectListeners().Clear();
    DeleteWithLabel(s_Manager, kMemCamera);
    s_Manager = nullptr;
}

CameraManager& GetCameraManager()
{
    if (!s_Manager)
        CreateCameraManager();
    return *s_Manager;
}

CameraManager* GetCameraManagerPtr()
{
    return s_Manager;
}

CameraManager::CameraManager()
    : m_Onscreen(kMemCamera), m_Offscreen(kMemCamera), m_CamerasToAdd(kMemCamera), m_CamerasToRemove(kMemCamera)
{
}

void CameraManager::InvokeOnRenderObjectCallbacks()
{
    GetRenderObjectListeners().InvokeAll();
}

Camera* CameraManager::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCamera);
}

void CameraManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera ? camera->GetInstanceID() : 0;
}

void CameraManager::AddCamera(Camera* camera)
{
    const InstanceID id = camera ? camera->GetInstanceID() : 0;
    if (m_InsideRender)
    {
        // The last call during a render wins: an earlier removal of this camera is dropped here,
        // just as RemoveNow drops an earlier addition.
        EraseAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    AddNow(id, camera);
}

void CameraManager::AddNow(InstanceID id, Camera* camera)
{
    // Leaving all four lists first keeps an id from being listed twice, so adding a camera again
    // moves it to the place its present target and depth ask for.
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    EraseAll(m_Onscreen, id);
    EraseAll(m_Offscreen, id);
    if (!camera)
        camera = ResolveCamera(id);
    if (!camera)
        return;
    dynamic_array<InstanceID>& list = camera->GetTargetTexture() ? m_Offscreen : m_Onscreen;
    const float depth = camera->GetDepth();
    // Goes in before the first camera with a greater depth, hence after those of equal depth: with
    // depths -1, 0, 0, 5 a new 0 lands at index 3. Ids that no longer resolve are passed over.
    for (size_t i = 0; i < list.size(); ++i)
    {
        Camera* other = ResolveCamera(list[i]);
        if (other && other->GetDepth() > depth)
        {
            list.insert(list.begin() + i, id);
            return;
        }
    }
    list.push_back(id);
}

void CameraManager::RemoveCamera(Camera* camera)
{
    RemoveNow(camera ? camera->GetInstanceID() : 0);
}

void CameraManager::RemoveNow(InstanceID id)
{
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    if (m_InsideRender)
    {
        m_CamerasToRemove.push_back(id);
        return;
    }
    EraseAll(m_Onscreen, id);
    EraseAll(m_Offscreen, id);
    // The current camera must not name one that left, so the first on-screen camera takes over, or
    // 0 when there is none.
    if (id == m_CurrentCamera)
        m_CurrentCamera = m_Onscreen.empty() ? 0 : m_Onscreen[0];
}

void CameraManager::ApplyPendingCameraChanges()
{
    dynamic_array<InstanceID> removals(kMemTempAlloc);
    // RemoveNow and AddNow erase from the pending lists themselves, so the ids are swapped into a
    // local array before the loop.
    removals.swap(m_CamerasToRemove);
    for (InstanceID id : removals)
        RemoveNow(id);
    dynamic_array<InstanceID> additions(kMemTempAlloc);
    additions.swap(m_CamerasToAdd);
    for (InstanceID id : additions)
        AddNow(id, nullptr);
}

void CameraManager::RenderOneCamera(Camera& camera)
{
    RendererScene& scene = GetRendererScene();
    scene.PrepareForCamera();
    m_CurrentCamera = camera.GetInstanceID();
    {
        // The block ends the culling results before the intermediate renderers they may point at
        // are cleared and the scene applies its pending changes.
        CameraCullingResults results;
        if (IsActiveAndEnabled(camera))
            camera.Cull(results);
        // Asked again because the answer can change during Cull; a camera switched off there is
        // not drawn, yet the clean-up below still runs.
        if (IsActiveAndEnabled(camera))
        {
            camera.UpdateVelocity();
            camera.StandardRender(results);
        }
    }
    ClearCameraIntermediateRenderers(camera.GetInstanceID());
    scene.ApplyPendingChanges();
}

void CameraManager::RenderStacks(const dynamic_array<InstanceID>& list, int32_t display)
{
    m_InsideRender = true;
    // Cameras are visited by id: a script may destroy one while an earlier one renders.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    for (InstanceID id : list)
    {
        Camera* camera = ResolveCamera(id);
        if (!camera || !IsActiveAndEnabled(*camera))
            continue;
        // Display -1, passed for the off-screen cameras, skips the display and stereo tests.
        if (display >= 0)
        {
            if (camera->GetTargetDisplay() != display || !IsDisplayActive(camera->GetTargetDisplay()))
                continue;
            if (camera->GetStereoEnabled())
                continue; // no VR device in this build: a stereo camera is not drawn
        }
        ids.push_back(id);
    }
    dynamic_array<CameraStack> stacks(kMemTempAlloc);
    BuildCameraStacks(ids, stacks);
    for (size_t s = 0; s < stacks.size(); ++s)
    {
        CameraStackRenderingState state;
        state.Begin(stacks[s], s == 0);
        // Camera::Render reads this pointer to learn which target the stack draws into. It points
        // at a local, so it is cleared before the state goes out of scope.
        m_CurrentStackState = &state;
        for (InstanceID id : stacks[s].cameras)
        {
            Camera* camera = ResolveCamera(id);
            if (!camera || !IsActiveAndEnabled(*camera))
                continue;
            state.SetCurrentCamera(camera);
            RenderOneCamera(*camera);
        }
        state.End();
        state.ReleaseTemporaries();
        m_CurrentStackState = nullptr;
    }
    // Has to drop before the pending changes are applied: with it still set, RemoveNow would only
    // record the removals again.
    m_InsideRender = false;
    ApplyPendingCameraChanges();
}

void CameraManager::RenderOffscreenCameras()
{
    RenderStacks(m_Offscreen, -1);
    if (void (*after)() = GetCameraLightingServices().afterOffscreenCameras)
        after();
}

void CameraManager::RenderOnscreenCameras(int32_t display)
{
    if (RenderCustomPipelineCameras(display))
        return;
    RenderStacks(m_Onscreen, display);
}

bool CameraManager::RenderCustomPipelineCameras(int32_t display)
{
    if (!IsScriptableRenderPipelineActive())
        return false;
    // The pipeline decides what each camera draws, enabled or not; it takes
    // them as they stand, without stacks.
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    for (InstanceID id : m_Onscreen)
        if (Camera* camera = ResolveCamera(id))
            if (camera->GetTargetDisplay() == display && IsDisplayActive(display))
                cameras.push_back(camera);
    RendererScene& scene = GetRendererScene();
    scene.PrepareForCamera();
    RenderCamerasWithScriptablePipeline(cameras, nullptr, nullptr);
    scene.ApplyPendingChanges();
    // True even when no camera matched the display, so RenderOnscreenCameras does not go on to
    // draw stacks.
    return true;
}

bool CameraManager::AnyCameraWantsMotionVectors() const
{
    for (const dynamic_array<InstanceID>* list : {&m_Onscreen, &m_Offscreen})
        for (InstanceID id : *list)
            if (Camera* c = ResolveCamera(id))
                if (c->GetEnabled() && (c->GetDepthTextureMode() & 4))
                    return true;
    return false;
}

void CameraManager::SavePreviousCameraMatrices()
{
    for (const dynamic_array<InstanceID>* list : {&m_Onscreen, &m_Offscreen})
        for (InstanceID id : *list)
            if (Camera* c = ResolveCamera(id))
                c->CopyCurrentToPreviousViewProjection();
}

void CameraManager::ClearAllCameraIntermediateRenderers()
{
    ClearEveryCameraIntermediateRenderers();
}

void CameraManager::RefreshCameraAspects()
{
    for (InstanceID id : m_Onscreen)
        if (Camera* c = ResolveCamera(id))
            if (c->IsAspectImplicit())
                c->ResetAspect();
}

void PrepareSceneForRender()
{
    if (IParticleSystem* particles = GetParticleSystemInterface())
        particles->SyncAllParticleUpdates();
    RendererScene& scene = GetRendererScene();
    // The frame callbacks run ahead of UpdateAll, and the lighting hook comes last so that it
    // finds the renderers already updated.
    if (RendererUpdateManager* updates = GetRendererUpdateManagerPtr())
    {
        updates->CallFrameCallbacks(scene);
        updates->UpdateAll(scene);
    }
    if (void (*after)() = GetCameraLightingServices().afterRendererUpdate)
        after();
}
