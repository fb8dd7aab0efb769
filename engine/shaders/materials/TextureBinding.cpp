/*
 * Turns texture instance ids into property-sheet bindings through a registered resolver, and
 * answers memoryless queries through a second callback. Both callbacks sit in atomics that start
 * as null, which reads as no texture or not memoryless.
 */
#include "engine/shaders/materials/TextureBinding.h"

#include <atomic>

namespace
{
std::atomic<TextureBindingResolver> g_Resolver{nullptr};
std::atomic<MemorylessTextureQuery> g_MemorylessQuery{nullptr};
const float kNoTextureDecode[4] = {1.0f, 1.0f, 0.0f, 0.0f};
const float kUnitTexel[4] = {1.0f, 1.0f, 1.0f, 1.0f};
} // namespace

void SetTextureBindingResolver(TextureBindingResolver resolver)
{
    // Release pairs with the acquire load in the getter: a thread that sees the pointer also sees
    // what was written before registration.
    g_Resolver.store(resolver, std::memory_order_release);
}

TextureBindingResolver GetTextureBindingResolver()
{
    return g_Resolver.load(std::memory_order_acquire);
}

bool ResolveTextureBinding(InstanceID texture, TextureBindingInfo* info)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces it.
    TextureBindingResolver resolver = GetTextureBindingResolver();
    if (texture == 0 || !resolver)
        return false;
    return resolver(texture, info);
}

void SetMemorylessTextureQuery(MemorylessTextureQuery query)
{
    g_MemorylessQuery.store(query, std::memory_order_release);
}

bool IsMemorylessTexture(TextureID texture)
{
    MemorylessTextureQuery query = g_MemorylessQuery.load(std::memory_order_acquire);
    return texture.m_ID != 0 && query && query(texture);
}

void SetTextureFromObject(ShaderPropertySheet& sheet, ShaderTexturePropertyName& name, InstanceID texture)
{
    TextureBindingInfo info;
    // A memoryless colour buffer cannot be sampled: it binds as no texture.
    if (!ResolveTextureBinding(texture, &info) || info.memoryless)
    {
        // The companions are written here too; otherwise the previous texture's texel size and
        // decode values would remain.
        sheet.SetTextureWithCompanions(name, TextureID(), 0, 0, kUnitTexel, kNoTextureDecode);
        return;
    }
    // A 256 by 128 texture gives 1/256, 1/128, 256, 128.
    const float texel[4] = {info.texelWidth, info.texelHeight, info.width, info.height};
    sheet.SetTextureWithCompanions(name, info.textureID, info.dimension, info.extra, texel, info.hdrDecode);
}

void SetTextureWithScaleOffset(ShaderPropertySheet& sheet, ShaderTexturePropertyName& name, InstanceID texture,
                               const float scale[2], const float offset[2])
{
    SetTextureFromObject(sheet, name, texture);
    sheet.SetTextureScaleOffset(name, scale, offset);
}
