#pragma once
// The one object that knows every enabled camera: off-screen cameras (with a
// target texture) apart from on-screen ones, both ordered by depth. Cameras
// that join or leave while a render entry runs are recorded and applied when
// the entry ends, so the lists never change under an iteration.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/Object.h"

class Camera;
class CameraStackRenderingState;

class CameraManager
{
public:
    CameraManager();

    Camera* GetCurrentCamera() const;
    InstanceID GetCurrentCameraID() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera);
    void SetCurrentCameraID(InstanceID id) { m_CurrentCamera = id; }

    // The state of the stack being rendered (none between stacks).
    CameraStackRenderingState* GetCurrentStackState() const { return m_CurrentStackState; }
    void SetCurrentStackState(CameraStackRenderingState* state) { m_CurrentStackState = state; }

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void ApplyPendingCameraChanges();
    bool IsInsideRender() const { return m_InsideRender; }

    void RenderOffscreenCameras();
    void RenderOnscreenCameras(int32_t display);
    // The display's on-screen cameras handed to the render pipeline asset
    // when the graphics settings name one (true), else nothing (false).
    bool RenderCustomPipelineCameras(int32_t display);

    bool AnyCameraWantsMotionVectors() const;
    void SavePreviousCameraMatrices();
    // Ends what was queued for every camera this frame (the batch-mode frame
    // step, where no camera renders and so none empties its own list).
    static void ClearAllCameraIntermediateRenderers();
    void RefreshCameraAspects();
    // OnRenderObject to the listening behaviours, after a camera's scene.
    void InvokeOnRenderObjectCallbacks();

    // The scripting API's view: on-screen cameras first, then off-screen ones.
    size_t GetCameraCount() const { return m_Onscreen.size() + m_Offscreen.size(); }
    const dynamic_array<InstanceID>& GetOnscreenCameras() const { return m_Onscreen; }
    const dynamic_array<InstanceID>& GetOffscreenCameras() const { return m_Offscreen; }

private:
    void AddNow(InstanceID id, Camera* camera);
    void RemoveNow(InstanceID id);
    void RenderOneCamera(Camera& camera);
    // The cameras of the list that pass the filter, stack by stack.
    void RenderStacks(const dynamic_array<InstanceID>& list, int32_t display);

    InstanceID m_CurrentCamera = 0;
    CameraStackRenderingState* m_CurrentStackState = nullptr;
    dynamic_array<InstanceID> m_Onscreen;
    dynamic_array<InstanceID> m_Offscreen;
    dynamic_array<InstanceID> m_CamerasToAdd;
    dynamic_array<InstanceID> m_CamerasToRemove;
    bool m_InsideRender = false;
};

void CreateCameraManager();
void DestroyCameraManager();
// Made on first use when nothing created it yet (tools, tests).
CameraManager& GetCameraManager();
CameraManager* GetCameraManagerPtr();

// The pre-render scene update of the player loop: renderer transforms.
void PrepareSceneForRender();
