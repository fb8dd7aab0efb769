/*
 * Connects the camera code to the engine. A static object hands RegisterCameraModule to the class
 * registration; that function registers the types, and the Camera type's hooks lead to
 * StartCameraModule and StopCameraModule. Starting creates the managers and installs the function
 * pointers through which the frame steps, the texture code and the renderers reach the current
 * camera and the camera lists. The queries among them look the manager up with
 * GetCameraManagerPtr, so asking does not create one. Stopping withdraws the pointers before it
 * destroys the camera manager.
 */
#include "engine/camera/CameraModule.h"
#include "engine/camera/gui/GUILayer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/LightHaloList.h"
#include "engine/camera/customtextures/CustomRenderTexture.h"
#include "engine/camera/flares/FlareLayer.h"
#include "engine/camera/flares/FlareManager.h"
#include "engine/camera/lod/LODGroupManager.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/meshes/renderers/RendererCameraHooks.h"
#include "engine/meshes/renderers/RendererScene.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/meshes/renderers/SkinnedMeshRenderer.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/textures/GrabPass.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"

void RegisterCameraFieldRenames();
bool FillRendererCameraParametersFromCurrentCamera(RendererCameraParameters& parameters, Matrix4x4f& view);

namespace
{
void RenderOffscreen()
{
    GetCameraManager().RenderOffscreenCameras();
}
void RenderOnscreen(int32_t display)
{
    GetCameraManager().RenderOnscreenCameras(display);
}
bool HasOnscreenCameras()
{
    CameraManager* m = GetCameraManagerPtr();
    // Counts listed cameras whatever their display or state; those filters are applied only when
    // the list is rendered.
    return m && !m->GetOnscreenCameras().empty();
}
// The first step of each frame: when a camera renders motion vectors, the
// renderers' frame counter advances and every camera keeps last frame's
// view-projection.
bool AnyCameraWantsMotionVectors()
{
    CameraManager* m = GetCameraManagerPtr();
    return m && m->AnyCameraWantsMotionVectors();
}
void AdvanceMotionVectorFrame()
{
    GetRendererUpdateManager().AdvanceFrameCounter();
    // Has to run before this frame's cameras render, because each render overwrites the current
    // view-projection that is saved here as the previous one.
    GetCameraManager().SavePreviousCameraMatrices();
}

// The player loop's texture step: custom render textures, once a frame.
void UpdateCustomRenderTextures()
{
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->Update(false);
}

void VisibilityBookkeeping()
{
    GetRendererScene().UpdateVisibilityHistory();
}

// Temporaries sized -1 x -1 follow the current camera's pixel viewport.
bool CurrentCameraViewport(RectInt* viewport)
{
    CameraManager* manager = GetCameraManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    // With no current camera the output is left unwritten, and false tells the caller so.
    if (!camera)
        return false;
    int32_t v[4];
    camera->GetIntScreenViewportRect(v);
    *viewport = RectInt{v[0], v[1], v[2], v[3]};
    return true;
}

bool CurrentCameraTargetState(RenderTargetCameraState* state)
{
    const CameraHostServices& host = GetCameraHostServices();
    // Width and height are replaced together or not at all, so the host's width is never paired
    // with a height from elsewhere.
    if (host.screenWidth && host.screenHeight)
    {
        state->screenWidth = host.screenWidth();
        state->screenHeight = host.screenHeight();
    }
    CameraManager* manager = GetCameraManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    // Still true: the screen size is an answer by itself, and the camera fields keep what the
    // caller put there.
    if (!camera)
        return true;
    // Mode 2 is single-pass stereo and 1 is multi-pass; a camera without stereo leaves the field
    // as it was. The device is asked only when it exists, so stereo without a device gives 1.
    if (camera->IsStereoEnabled())
        state->stereoMode = IsGfxDeviceCreated() && GetGfxDevice().GetSinglePassStereo() != 0 ? 2 : 1;
    state->rendering = camera->IsRendering();
    const Rectf& n = camera->GetNormalizedViewportRect();
    state->normalizedRect = RectFloat{n.x, n.y, n.width, n.height};
    int32_t v[4];
    camera->GetIntScreenViewportRect(v);
    state->screenRect = RectInt{v[0], v[1], v[2], v[3]};
    return true;
}

void InitializeCameraClass()
{
    RegisterCameraFieldRenames();
}

void InitializeRendererClass()
{
    Renderer::InitializeClass();
}
void CleanupRendererClass()
{
    Renderer::CleanupClass();
}
void InitializeMeshRendererClass()
{
    MeshRenderer::InitializeClass();
}
void CleanupMeshRendererClass()
{
    MeshRenderer::CleanupClass();
}
} // namespace

void RegisterCameraModule()
{
    // The Camera record serves as the mark for the whole module: once the registry holds it, a
    // further call returns before registering anything twice.
    if (TypeRegistry::FindByClassID(Camera::kClassID) == &Camera::s_TypeRecord)
        return;
    TypeRegistrationDesc renderer{&Renderer::s_TypeRecord};
    renderer.initialize = &InitializeRendererClass;
    renderer.cleanup = &CleanupRendererClass;
    TypeRegistry::RegisterType(renderer);
    Renderer::RegisterMessageHandlers();
    TypeRegistrationDesc meshRenderer{&MeshRenderer::s_TypeRecord};
    meshRenderer.initialize = &InitializeMeshRendererClass;
    meshRenderer.cleanup = &CleanupMeshRendererClass;
    TypeRegistry::RegisterType(meshRenderer);
    TypeRegistry::RegisterType({&SkinnedMeshRenderer::s_TypeRecord});
    TypeRegistrationDesc camera{&Camera::s_TypeRecord};
    camera.initialize = &InitializeCameraClass;
    // The module starts and stops through the hooks of the Camera type, which is why nothing here
    // calls StartCameraModule directly.
    camera.postInitialize = &StartCameraModule;
    camera.cleanup = &StopCameraModule;
    TypeRegistry::RegisterType(camera);
    GraphicsSettings::RegisterClass();
    TypeRegistry::RegisterType({&CustomRenderTexture::s_TypeRecord});
    RegisterGUILayerClasses();
    RegisterFlareClasses();
    // Data written under the old name reads into the current field.
    RegisterCameraFieldRenames();
}

void StartCameraModule()
{
    // Keeps a manager that GetCameraManager already made on first use, along with the cameras
    // added to it.
    CreateCameraManager();
    CreateLightHaloList();
    CreateCustomRenderTextureManager();
    InitializeLODGroupManager();
    // The mesh renderer type is registered with this manager just below, so it has to be created
    // first.
    RendererUpdateManager::Create();
    // Mesh renderers' world bounds follow their transforms from the mesh's local bounds.
    GetRendererUpdateManager().RegisterRendererType(kRendererMesh, &UpdateRendererTransformsWithOwnBounds,
                                                    &CreateRendererUpdateJobData, &CreateRendererUpdateJobDataForOne,
                                                    &DestroyRendererUpdateJobData);
    GetRendererCameraHooks().fillCurrentCamera = &FillRendererCameraParametersFromCurrentCamera;
    SetRenderTextureReleaseHooks(&CameraTargetReleaseCheck, &CameraTargetTextureReleaseCheck);
    SetTempRenderTextureCameraViewportQuery(&CurrentCameraViewport);
    SetRenderTargetCameraQuery(&CurrentCameraTargetState);
    // A grab pass applied on its own grabs what the current camera covers.
    SetGrabPassCameraQuery(&QueryCurrentGrabPassCamera);
    FrameStepServices& services = GetFrameStepServices();
    // These two slots carry the motion-vector test and its step. No cameras are sorted here: the
    // manager places each one by depth as it is added.
    services.camerasNeedSorting = &AnyCameraWantsMotionVectors;
    services.sortCameras = &AdvanceMotionVectorFrame;
    services.renderOffscreenCameras = &RenderOffscreen;
    services.renderOnscreenCameras = &RenderOnscreen;
    services.hasOnscreenCameras = &HasOnscreenCameras;
    services.rendererFrameBookkeeping = &VisibilityBookkeeping;
    services.prepareSceneForRender = &PrepareSceneForRender;
    // The batch-mode render step: no camera renders there, so the lists
    // queued for cameras are ended by the step itself.
    services.batchModeLightingUpdate = &CameraManager::ClearAllCameraIntermediateRenderers;
    services.updateTextures = &UpdateCustomRenderTextures;
}

void StopCameraModule()
{
    // Callbacks are withdrawn ahead of the managers: RenderOnscreen, for one, calls
    // GetCameraManager, which would make a new manager after the old one was destroyed.
    SetGrabPassCameraQuery(nullptr);
    FrameStepServices& services = GetFrameStepServices();
    // The one slot stands for the whole table: if it no longer holds RenderOnscreen, something
    // else has filled it since, and the services are left as they are.
    if (services.renderOnscreenCameras == &RenderOnscreen)
    {
        services.camerasNeedSorting = nullptr;
        services.sortCameras = nullptr;
        services.renderOffscreenCameras = nullptr;
        services.renderOnscreenCameras = nullptr;
        services.hasOnscreenCameras = nullptr;
        services.rendererFrameBookkeeping = nullptr;
        services.prepareSceneForRender = nullptr;
        services.batchModeLightingUpdate = nullptr;
        services.updateTextures = nullptr;
    }
    GetRendererCameraHooks().fillCurrentCamera = nullptr;
    ReleaseSpareRenderNodeStorage();
    SetRenderTextureReleaseHooks(nullptr, nullptr);
    SetTempRenderTextureCameraViewportQuery(nullptr);
    SetRenderTargetCameraQuery(nullptr);
    DestroyCustomRenderTextureManager();
    CleanupLODGroupManager();
    DestroyLightHaloList();
    FlareManager::Destroy();
    // Also clears the render-object listeners, and comes last so that the other managers go while
    // this one still exists.
    DestroyCameraManager();
}

// When the module is linked, the engine's class registration picks it up.
namespace
{
struct CameraClassRegistration
{
    // Runs while static objects are constructed, so it only hands over the function's address; the
    // types are registered when that function is called.
    CameraClassRegistration() { AddNativeClassRegistration(&RegisterCameraModule); }
} s_CameraClassRegistration;
} // namespace
