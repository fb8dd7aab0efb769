/*
 * Connects the texture classes to the rest of the engine by handing function pointers to the
 * registries, callbacks and hooks of other modules. RegisterTexturesModule is the entry point and
 * installs everything once; ShutdownTextures, which it registers, takes down the shared texture
 * state. In between, the loader calls the upload and procedural hooks, and the shader side
 * resolves textures by instance id or texture id.
 */
#include "engine/textures/TexturesModule.h"

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/loading/PreloadOperationQueue.h"
#include "engine/textures/AsyncTextureUpload.h"

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/CubemapArray.h"
#include "engine/textures/GrabPass.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/Texture.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/Texture2DArray.h"
#include "engine/textures/Texture3D.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/SubstanceSystem.h"

namespace
{
void RegisterTextureClassRecords()
{
    for (TypeRecord* r :
         {&Texture::s_TypeRecord, &Texture2D::s_TypeRecord, &Cubemap::s_TypeRecord, &Texture2DArray::s_TypeRecord,
          &Texture3D::s_TypeRecord, &RenderTexture::s_TypeRecord, &CubemapArray::s_TypeRecord})
        TypeRegistry::RegisterType({r});
    RegisterProceduralClasses();
}

// Clears the grab pass function that RegisterTexturesModule installed before resetting the grab
// pass state. The texture id map goes last, after the steps that take down the textures and their
// helpers.
void ShutdownTextures()
{
    DestroyProceduralMaterialManager();
    CleanupBuiltinTextures();
    RenderSurfaceOwnerMap::Destroy();
    SetGrabPassApplyFunction(nullptr);
    ResetGrabPassState();
    Texture::DestroyTextureIDMap();
}
} // namespace

// Hands over a function pointer instead of registering the types itself. The flag makes repeated
// calls harmless, so it can be called directly as well as through RegisterTexturesModule; it is a
// plain bool with no locking.
void RegisterTextureClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    AddNativeClassRegistration(&RegisterTextureClassRecords);
}

namespace
{
// Does nothing while there is no device, so the loader can call it without checking.
void RunAsyncUploadStep()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->AsyncResourceUpload(device->GetAsyncUploadTimeSlice(), device->GetAsyncUploadBufferSize(), TextureID());
}

// Gives the loader an opaque record and ticket to poll with. Both outputs stay untouched when the
// object is not a texture or has no pending upload.
bool PendingTextureUpload(Object* object, void** record, uint64_t* ticket)
{
    Texture* texture = dynamic_object_cast<Texture>(object);
    AsyncUploadRequest* request = nullptr;
    int32_t counter = 0;
    if (!texture || !texture->GetPendingAsyncUpload(&request, &counter))
        return false;
    *record = request;
    *ticket = uint32_t(counter);
    return true;
}

// Reverses the ticket packing: the counter was widened through uint32_t, so -1 travels as
// 4294967295 and comes back as -1 here. A null record counts as finished, so nothing waits on it.
bool IsTextureUploadFinished(void* record, uint64_t ticket)
{
    return !record ||
           GetAsyncUploadManager().IsRequestDone(static_cast<AsyncUploadRequest*>(record), int32_t(uint32_t(ticket)));
}
} // namespace

void RegisterTexturesModule()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterTextureClasses();
    SetTextureBindingResolver(&ResolveTextureBindingForMaterials);
    SetMemorylessTextureQuery(&IsMemorylessTextureForShaders);
    InitGrabPassStatics();
    SetGrabPassApplyFunction(&ApplyGrabPass);
    GetEngineEventCallbacks().engineGraphicsInitialized().Register(&InitBuiltinTextures);
    GetGlobalCallbacks().shutdownModules.Register(&ShutdownTextures);
    InstallAsyncTextureUploadHooks();
    // Scene loading runs the streamed uploads while it integrates, and waits
    // for a texture's upload before the texture counts as loaded.
    PreloadModuleHooks hooks = GetPreloadModuleHooks();
    // `hooks` is a copy of the current set. The fields assigned below change in that copy, and the
    // others keep what was installed before; nothing takes effect until SetPreloadModuleHooks
    // stores it.
    hooks.asyncUploadStep = &RunAsyncUploadStep;
    hooks.pendingTextureUpload = &PendingTextureUpload;
    hooks.textureUploadFinished = &IsTextureUploadFinished;
    // Procedural work in flight is part of a load's completion.
    hooks.incrementProceduralLoadGeneration = []
    {
        // The manager is looked up at call time instead of being captured, because it may not
        // exist yet or may already have been destroyed by ShutdownTextures.
        if (SubstanceSystem* system = GetProceduralMaterialManager())
            system->IncrementLoadGeneration();
    };
    hooks.proceduralHasPendingWork = []
    {
        SubstanceSystem* system = GetProceduralMaterialManager();
        // Without a manager there is no work to wait for, so a load is not held up.
        return system && system->IsBusy();
    };
    hooks.proceduralUpdate = [](bool stopping)
    {
        if (SubstanceSystem* system = GetProceduralMaterialManager())
            system->Update(stopping);
    };
    SetPreloadModuleHooks(hooks);
    GetFrameStepServices().updateProceduralMaterials = []
    {
        // The frame step passes false for the stopping argument, whereas the load hook above
        // forwards the value it receives.
        if (SubstanceSystem* system = GetProceduralMaterialManager())
            system->Update(false);
    };
}

// An id that matches no texture answers false, so it is treated like an ordinary texture.
bool IsMemorylessTextureForShaders(TextureID id)
{
    const Texture* texture = Texture::FindTextureByID(id);
    return texture && texture->IsColorMemoryless();
}

// Looks the texture up by instance id and fills the binding from its current state. On failure
// `info` is left unwritten, so the caller must test the result before reading it.
bool ResolveTextureBindingForMaterials(int32_t textureInstanceID, TextureBindingInfo* info)
{
    Texture* texture = dynamic_object_cast<Texture>(PPtrToObject(textureInstanceID));
    if (texture == nullptr)
        return false;
    info->textureID = texture->GetTextureID();
    info->dimension = texture->GetDimension();
    info->extra = 0;
    const Vector2f texel = texture->GetTexelSize();
    info->texelWidth = texel.x;
    info->texelHeight = texel.y;
    info->width = float(texture->GetGLWidth());
    info->height = float(texture->GetGLHeight());
    info->memoryless = texture->IsColorMemoryless();
    return true;
}
