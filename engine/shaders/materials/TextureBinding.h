#pragma once
// How shader code reaches texture objects. The texture classes live in a
// module above this one, so they register a resolver at start-up that turns
// a texture's instance id into what a property sheet binds. Until one is
// registered (and for ids that resolve to nothing) a reference binds as no
// texture.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/transfer/FileReferences.h"

struct TextureBindingInfo
{
    TextureID textureID;      // the id to bind
    int32_t dimension = 0;    // 2 two-dimensional ... 6 cube array
    int32_t extra = 0;        // render textures' descriptor value, else 0
    float texelWidth = 1.0f;  // 1 / width
    float texelHeight = 1.0f; // 1 / height
    float width = 0.0f;       // of the device texture
    float height = 0.0f;
    float hdrDecode[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    bool memoryless = false; // a render texture without a colour buffer in memory
};

// Fills `info` for a live texture and answers true; false for anything else.
typedef bool (*TextureBindingResolver)(InstanceID texture, TextureBindingInfo* info);
void SetTextureBindingResolver(TextureBindingResolver resolver);
TextureBindingResolver GetTextureBindingResolver();
bool ResolveTextureBinding(InstanceID texture, TextureBindingInfo* info);

// Whether the texture registered under a device texture id is a render
// texture whose colour buffer is memoryless (nothing can read or write it as
// a resource); false for every other id and until a query is registered.
typedef bool (*MemorylessTextureQuery)(TextureID texture);
void SetMemorylessTextureQuery(MemorylessTextureQuery query);
bool IsMemorylessTexture(TextureID texture);

// Binds the texture with that instance id (0 or unresolved: no texture) to
// the property, with its texel-size and decode companions.
void SetTextureFromObject(ShaderPropertySheet& sheet, ShaderTexturePropertyName& name, InstanceID texture);
// The same, then the "_ST" companion from scale and offset (snapped).
void SetTextureWithScaleOffset(ShaderPropertySheet& sheet, ShaderTexturePropertyName& name, InstanceID texture,
                               const float scale[2], const float offset[2]);
