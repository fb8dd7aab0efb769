#include "engine/textures/TexturesModule.h"

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/GrabPass.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/Texture.h"
#include "engine/textures/Texture2DArray.h"
#include "engine/textures/Texture3D.h"

void AddNativeClassRegistration(void (*registerClasses)());

namespace
{
void RegisterTextureClassRecords()
{
    for (TypeRecord* r : {&Texture::s_TypeRecord, &Texture2D::s_TypeRecord, &Cubemap::s_TypeRecord,
                          &Texture2DArray::s_TypeRecord, &Texture3D::s_TypeRecord, &RenderTexture::s_TypeRecord})
        TypeRegistry::RegisterType({r});
}

void ShutdownTextures()
{
    CleanupBuiltinTextures();
    RenderSurfaceOwnerMap::Destroy();
    SetGrabPassApplyFunction(nullptr);
    ResetGrabPassState();
    Texture::DestroyTextureIDMap();
}
} // namespace

void RegisterTextureClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    AddNativeClassRegistration(&RegisterTextureClassRecords);
}

void RegisterTexturesModule()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterTextureClasses();
    SetTextureBindingResolver(&ResolveTextureBindingForMaterials);
    InitGrabPassStatics();
    SetGrabPassApplyFunction(&ApplyGrabPassImmediate);
    GetEngineEventCallbacks().engineGraphicsInitialized().Register(&InitBuiltinTextures);
    GetGlobalCallbacks().shutdownModules.Register(&ShutdownTextures);
}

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
    return true;
}
