/*
 * Passes renderer properties and render-texture sizes straight to the engine, one internal call
 * per method, with no checks or cached values on this side. Object arguments are unwrapped from
 * Ref to raw pointers, and returned pointers are wrapped again. The registrations at the end give
 * the class chain: MeshRenderer derives from Renderer, which derives from Component, while
 * RenderTexture derives from Texture.
 */
#include "graphics/Renderer.h"

#include "zaltro/icall.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
// Prefixes the class name by literal joining, so RENDERER_CALL("get_material()") becomes
// "OrvexEngine.Renderer::get_material()".
#define RENDERER_CALL(sig) "OrvexEngine.Renderer::" sig

void Renderer::set_enabled(bool value)
{
    ZALTRO_ICALL(RENDERER_CALL("set_enabled(System.Boolean)"), void (*)(Renderer*, bool))(this, value);
}
Ref<Material> Renderer::get_material()
{
    return ZALTRO_ICALL(RENDERER_CALL("get_material()"), Material * (*)(Renderer*))(this);
}
void Renderer::set_material(Ref<Material> value)
{
    // A null material is not filtered out; the engine receives a null pointer.
    ZALTRO_ICALL(RENDERER_CALL("set_material(OrvexEngine.Material)"), void (*)(Renderer*, Material*))
    (this, value.get());
}
Ref<zaltro::Array<Ref<Material>>> Renderer::get_materials()
{
    return ZALTRO_ICALL(RENDERER_CALL("get_materials()"), zaltro::Array<Ref<Material>> * (*)(Renderer*))(this);
}
Bounds Renderer::get_bounds()
{
    // The struct is returned through an out pointer, so it needs storage here before the call.
    Bounds value{};
    ZALTRO_ICALL(RENDERER_CALL("INTERNAL_get_bounds(OrvexEngine.Bounds&)"), void (*)(Renderer*, Bounds*))
    (this, &value);
    return value;
}
void Renderer::SetPropertyBlock(Ref<MaterialPropertyBlock> properties)
{
    // The block object itself is passed, not its m_Ptr, and null goes through as a null pointer.
    ZALTRO_ICALL(RENDERER_CALL("SetPropertyBlock(OrvexEngine.MaterialPropertyBlock)"),
                 void (*)(Renderer*, MaterialPropertyBlock*))
    (this, properties.get());
}
void Renderer::GetPropertyBlock(Ref<MaterialPropertyBlock> dest)
{
    // Returns nothing: the caller supplies the block object that the engine is handed as
    // destination.
    ZALTRO_ICALL(RENDERER_CALL("GetPropertyBlock(OrvexEngine.MaterialPropertyBlock)"),
                 void (*)(Renderer*, MaterialPropertyBlock*))
    (this, dest.get());
}
void Renderer::set_sortingLayerName(Ref<System::String> value)
{
    ZALTRO_ICALL(RENDERER_CALL("set_sortingLayerName(System.String)"), void (*)(Renderer*, System::String*))
    (this, value.get());
}
int32_t Renderer::get_sortingLayerID()
{
    return ZALTRO_ICALL(RENDERER_CALL("get_sortingLayerID()"), int32_t(*)(Renderer*))(this);
}
void Renderer::set_sortingLayerID(int32_t value)
{
    ZALTRO_ICALL(RENDERER_CALL("set_sortingLayerID(System.Int32)"), void (*)(Renderer*, int32_t))(this, value);
}
int32_t Renderer::get_sortingOrder()
{
    return ZALTRO_ICALL(RENDERER_CALL("get_sortingOrder()"), int32_t(*)(Renderer*))(this);
}
void Renderer::set_sortingOrder(int32_t value)
{
    ZALTRO_ICALL(RENDERER_CALL("set_sortingOrder(System.Int32)"), void (*)(Renderer*, int32_t))(this, value);
}
#undef RENDERER_CALL

// Static, so the texture is an explicit argument; the get_width override passes itself.
// RENDERER_CALL would give the wrong class prefix, hence the full name.
int32_t RenderTexture::Internal_GetWidth(Ref<RenderTexture> texture)
{
    return ZALTRO_ICALL("OrvexEngine.RenderTexture::Internal_GetWidth(OrvexEngine.RenderTexture)",
                        int32_t(*)(RenderTexture*))(texture.get());
}
int32_t RenderTexture::Internal_GetHeight(Ref<RenderTexture> texture)
{
    return ZALTRO_ICALL("OrvexEngine.RenderTexture::Internal_GetHeight(OrvexEngine.RenderTexture)",
                        int32_t(*)(RenderTexture*))(texture.get());
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::Renderer, "OrvexEngine", "Renderer", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Component>();
    c.Ctor<&OrvexEngine::Renderer::ctor>();
}
// Adds only its base and its own empty constructor, so a change to Renderer's methods applies here
// too.
ZALTRO_CLASS_NAMED(OrvexEngine::MeshRenderer, "OrvexEngine", "MeshRenderer", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Renderer>();
    c.Ctor<&OrvexEngine::MeshRenderer::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::RenderTexture, "OrvexEngine", "RenderTexture", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::RenderTexture;
    c.Base<OrvexEngine::Texture>();
    // Both size getters are registered as virtual, matching the C++ overrides of Texture's
    // methods. No constructor is registered for this class.
    c.Method<&T::get_width>("get_width").Virtual();
    c.Method<&T::get_height>("get_height").Virtual();
}
