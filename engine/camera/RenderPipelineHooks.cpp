/*
 * Connects native rendering to the managed render pipeline asset, asking it for default materials
 * and handing it cameras to render. Both paths resolve the asset anew through PipelineAssetObject,
 * so a changed setting takes effect at the next call. A step that cannot be completed before the
 * managed call ends the request with null. For rendering, RenderCamerasWithScriptablePipeline owns
 * the context that the managed loop works on.
 */
#include "engine/camera/RenderPipelineHooks.h"

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/meshes/renderers/IntermediateRenderer.h"
#include "engine/shaders/materials/Material.h"

namespace
{
// The managed object of the pipeline asset, null when there is none.
ScriptingObjectPtr PipelineAssetObject()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const InstanceID id = settings ? settings->GetCustomRenderPipeline() : 0;
    if (id == 0)
        return nullptr;
    // An id whose object is not a NovaBehaviour counts as no pipeline, just like id 0.
    auto* asset = dynamic_object_cast<NovaBehaviour>(PPtrToObject(id));
    return asset ? asset->GetInstance() : nullptr;
}
} // namespace

const char* GetDefaultMaterialMethodName(int32_t kind)
{
    // The position is the kind, so kind 2 asks for "GetDefaultLineMaterial". A name added here
    // also needs the bound of 8 below raised.
    static const char* const kNames[] = {"GetDefaultMaterial",
                                         "GetDefaultParticleMaterial",
                                         "GetDefaultLineMaterial",
                                         "GetDefaultTerrainMaterial",
                                         "GetDefaultUIMaterial",
                                         "GetDefaultUIOverdrawMaterial",
                                         "GetDefaultUIETC1SupportedMaterial",
                                         "GetDefault2DMaterial"};
    return kind >= 0 && kind < 8 ? kNames[kind] : nullptr;
}

bool IsScriptableRenderPipelineActive()
{
    // A configured id is not enough: the asset's managed instance must exist too.
    return PipelineAssetObject() != nullptr;
}

// Null covers an unknown kind, no asset, a class without the method, an exception and a result
// that is not a Material, so callers need a fallback of their own.
Material* GetDefaultMaterialFromPipeline(int32_t kind)
{
    const char* name = GetDefaultMaterialMethodName(kind);
    if (!name)
        return nullptr;
    ScriptingObjectPtr asset = PipelineAssetObject();
    if (!asset)
        return nullptr;
    ScriptingMethodPtr method = FindMethodByName(ScriptingObjectGetClass(asset), name);
    if (!method)
        return nullptr;
    ManagedCall call(asset, method);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    if (!result || exception)
        return nullptr;
    return dynamic_object_cast<Material>(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(result)));
}

CameraCullingResults* RunScriptableRenderLoop(ScriptableRenderContext& context, const dynamic_array<Camera*>& cameras)
{
    ScriptingObjectPtr asset = PipelineAssetObject();
    if (!asset)
        return nullptr;
    const CoreModuleClassHandles& classes = GetCoreModuleClassHandles();
    ScriptingMethodPtr loop = classes.renderPipelineManager_DoRenderLoop_Internal;
    if (!loop)
        return nullptr;
    // The array needs an element class. Without the registered handle, the first camera that
    // yields a wrapper supplies it; if none does, the loop is not called.
    ScriptingClassPtr cameraClass = classes.camera;
    if (!cameraClass)
        for (Camera* camera : cameras)
            if (ScriptingObjectPtr wrapper = camera ? GetOrCreateScriptingWrapper(camera) : nullptr)
            {
                cameraClass = ScriptingObjectGetClass(wrapper);
                break;
            }
    if (!cameraClass)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(cameraClass, sizeof(ScriptingObjectPtr), cameras.size());
    if (!array)
        return nullptr;
    // A null camera keeps its place as a null element, so array positions match those in
    // `cameras`.
    for (size_t i = 0; i < cameras.size(); ++i)
        ScriptingArraySetRef(array, i, cameras[i] ? GetOrCreateScriptingWrapper(cameras[i]) : nullptr);
    ManagedCall call(loop);
    // Arguments are positional: the asset, the camera array, then the context, in the order the
    // managed method takes them.
    call.AddObject(asset);
    call.AddArray(array);
    // The managed side receives the bare address of the caller's context, so it must not use it
    // once that context is destroyed.
    call.AddNativePointer(&context);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    return context.GetLastCullingResults();
}

void RenderCamerasWithScriptablePipeline(const dynamic_array<Camera*>& cameras, ScriptableCameraRenderCallback callback,
                                         void* userData)
{
    {
        // The inner braces destroy the context before the intermediate renderers are cleared. The
        // clearing happens even when no pipeline ran, and it is not limited to the cameras passed
        // in.
        ScriptableRenderContext context(callback, userData);
        RunScriptableRenderLoop(context, cameras);
    }
    // What was queued for these cameras this frame goes with the frame.
    ClearEveryCameraIntermediateRenderers();
}
