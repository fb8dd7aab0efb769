#pragma once
// OrvexEngine.Renderer: thin property access to a renderer's materials,
// property block, bounds and sorting.

#include <cstdint>

#include "core/math/MathTypes.h"
#include "core/objects/Component.h"
#include "graphics/Material.h"

namespace OrvexEngine
{
class Renderer : public Component
{
    ZALTRO_DECLARE(Renderer)
public:
    void ctor() {}
    void set_enabled(bool value);
    // The renderer's own instance of its first material.
    Ref<Material> get_material();
    void set_material(Ref<Material> value);
    Ref<zaltro::Array<Ref<Material>>> get_materials();
    Bounds get_bounds();
    void SetPropertyBlock(Ref<MaterialPropertyBlock> properties);
    void GetPropertyBlock(Ref<MaterialPropertyBlock> dest);
    void set_sortingLayerName(Ref<System::String> value);
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
};

// A texture cameras draw into; scripts read its size.
class RenderTexture : public Texture
{
    ZALTRO_DECLARE(RenderTexture)
public:
    static int32_t Internal_GetWidth(Ref<RenderTexture> texture);
    static int32_t Internal_GetHeight(Ref<RenderTexture> texture);
    int32_t get_width() override { return Internal_GetWidth(Ref<RenderTexture>(this)); }
    int32_t get_height() override { return Internal_GetHeight(Ref<RenderTexture>(this)); }
};

// A renderer that draws its game object's mesh filter's mesh; everything
// scripts reach of it is the renderer's.
class MeshRenderer : public Renderer
{
    ZALTRO_DECLARE(MeshRenderer)
public:
    void ctor() {}
};
} // namespace OrvexEngine
