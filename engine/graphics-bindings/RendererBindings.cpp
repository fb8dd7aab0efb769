// The native side of the scripts' renderer, property-block and shader
// property-id calls.
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/Color.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/graphics-bindings/BindingHelpers.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/GameObject.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/RenderTexture.h"

using graphicsbindings::Fn;
using graphicsbindings::Resolve;
using graphicsbindings::Self;

namespace
{
// A property block keeps its sheet's address in its native pointer field.
ShaderPropertySheet* SheetField(ScriptingObjectPtr block)
{
    return GetHandleNativePtr<ShaderPropertySheet>(block);
}

// The sheet of a block, raising "GetRef" when the block has none (disposed).
ShaderPropertySheet& SheetOf(ScriptingObjectPtr block)
{
    ShaderPropertySheet* sheet = SheetField(block);
    if (sheet == nullptr)
        RaiseNullReferenceException("%s", "GetRef");
    return *sheet;
}

FastPropertyName NameFromID(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// ---- Renderer

void Renderer_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    Self<Renderer>(self).SetEnabled(enabled);
}

// The renderer's own instance of a slot's material: the material system makes
// it unique to this renderer (or makes one when the slot is empty), and the
// slot refers to it from then on.
Material* InstanceOfSlot(Renderer& renderer, int slot)
{
    return renderer.GetInstantiatedMaterial(slot, 0);
}

ScriptingObjectPtr Renderer_get_material(ScriptingObjectPtr self)
{
    Renderer& renderer = Self<Renderer>(self);
    if (renderer.GetMaterialCount() < 1)
        renderer.SetMaterialCount(1);
    Material* instance = InstanceOfSlot(renderer, 0);
    return instance ? GetOrCreateScriptingWrapper(instance) : nullptr;
}

void Renderer_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer& renderer = Self<Renderer>(self);
    if (renderer.GetMaterialCount() <= 1)
        renderer.SetMaterialCount(1);
    renderer.SetMaterialInstanceID(GetInstanceIDFromScriptingWrapper(material), 0);
}

ScriptingArrayPtr Renderer_get_materials(ScriptingObjectPtr self)
{
    Renderer& renderer = Self<Renderer>(self);
    const int count = renderer.GetMaterialCount();
    // Scripts without a material class still get an array of engine objects.
    ScriptingClassPtr klass = GetScriptClassForNativeType(&Material::s_TypeRecord);
    if (klass == nullptr)
        klass = GetCoreModuleClassHandles().object;
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(ScriptingObjectPtr), size_t(count));
    for (int i = 0; i < count; ++i)
    {
        Material* instance = InstanceOfSlot(renderer, i);
        ScriptingArraySetRef(array, size_t(i), instance ? GetOrCreateScriptingWrapper(instance) : nullptr);
    }
    return array;
}

void Renderer_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* out)
{
    Renderer& renderer = Self<Renderer>(self);
    GameObject* go = renderer.GetGameObjectPtr();
    Renderer* first = go ? go->QueryComponent<Renderer>() : &renderer;
    const AABB box = first ? first->GetWorldAABB() : AABB();
    const bool extent = box.m_Extent.x != 0.0f || box.m_Extent.y != 0.0f || box.m_Extent.z != 0.0f;
    *out = extent ? box : AABB(Vector3f{0, 0, 0}, Vector3f{0, 0, 0});
}

void Renderer_SetPropertyBlock(ScriptingObjectPtr self, ScriptingObjectPtr block)
{
    Renderer& renderer = Self<Renderer>(self);
    ShaderPropertySheet* sheet = block ? SheetField(block) : nullptr;
    if (sheet == nullptr)
    {
        renderer.ClearPropertyBlock();
        return;
    }
    // The renderer skips a copy of a sheet whose hash it already holds, so the
    // hash must describe the block's values as they are now.
    sheet->ComputeHash();
    renderer.SetPropertyBlock(*sheet);
}

void Renderer_GetPropertyBlock(ScriptingObjectPtr self, ScriptingObjectPtr destination)
{
    Renderer& renderer = Self<Renderer>(self);
    ShaderPropertySheet* sheet = destination ? SheetField(destination) : nullptr;
    if (sheet == nullptr)
        RaiseNullReferenceException("%s", "dest property block is null");
    if (const ShaderPropertySheet* own = renderer.GetPropertySheet())
        sheet->CopyFrom(*own);
    else
        sheet->Clear();
}

void Renderer_set_sortingLayerName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Renderer& renderer = Self<Renderer>(self);
    renderer.SetSortingLayerName(name ? ScriptingStringToUTF8(name).c_str() : "");
}
int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    return Self<Renderer>(self).GetSortingLayerID();
}
void Renderer_set_sortingLayerID(ScriptingObjectPtr self, int32_t id)
{
    Self<Renderer>(self).SetSortingLayerID(id);
}
int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    return Self<Renderer>(self).GetSortingOrder();
}
void Renderer_set_sortingOrder(ScriptingObjectPtr self, int32_t order)
{
    // Orders are stored in 16 bits: the low half of the argument, sign-extended.
    Self<Renderer>(self).SetSortingOrder(int16_t(uint16_t(uint32_t(order) & 0xFFFFu)));
}

// ---- MaterialPropertyBlock

void Block_InitBlock(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    SetHandleNativePtr(self, NewWithLabel(ShaderPropertySheet, kMemShader, kMemShader));
}

// The field is cleared with the release, so a second release or a later call
// finds no sheet instead of a freed one.
void Block_DestroyBlock(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    if (ShaderPropertySheet* sheet = TakeHandleNativePtr<ShaderPropertySheet>(self))
        sheet->Release();
}

void Block_SetFloatImpl(ScriptingObjectPtr self, int32_t nameID, float value)
{
    RequireNonNull(self);
    SheetOf(self).SetFloat(NameFromID(nameID), value);
}

void Block_SetColorImpl(ScriptingObjectPtr self, int32_t nameID, const ColorRGBAf* color)
{
    RequireNonNull(self);
    const float value[4] = {color->r, color->g, color->b, color->a};
    SheetOf(self).SetVector(NameFromID(nameID), value, ShaderPropertySheet::kFlagGammaColor);
}

// ---- RenderTexture

// The texture comes as an argument: a null or destroyed one raises the empty
// null-reference exception.
int32_t RenderTexture_Internal_GetWidth(ScriptingObjectPtr texture)
{
    return Self<RenderTexture>(texture).GetWidth();
}
int32_t RenderTexture_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return Self<RenderTexture>(texture).GetHeight();
}

// ---- CullingGroup

// The native side of a script's culling group. Nothing computes visibility
// for it yet; its life follows the managed group's Dispose.
struct NativeCullingGroup
{
    uint32_t eventsSent = 0;
};

void CullingGroup_Init(ScriptingObjectPtr self, ScriptingObjectPtr)
{
    RequireNonNull(self);
    SetHandleNativePtr(self, NewWithLabel(NativeCullingGroup, kMemCulling));
}

// The field is cleared with the release: a second Dispose finds nothing.
void CullingGroup_Dispose(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    if (NativeCullingGroup* group = TakeHandleNativePtr<NativeCullingGroup>(self))
        DeleteWithLabel(group, kMemCulling);
}

// Runs from the finaliser, on whatever thread it runs: logs and frees
// without locking, as the message warns.
void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
                "likely result in a crash.");
    CullingGroup_Dispose(self);
}

// ---- Shader

int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    return FastPropertyName(name ? ScriptingStringToUTF8(name).c_str() : "").index;
}
} // namespace

void RegisterRendererInternalCalls()
{
#define RENDERER_CALL(name, fn) RegisterInternalCall("OrvexEngine.Renderer::" name, Fn(&fn))
    RENDERER_CALL("set_enabled", Renderer_set_enabled);
    RENDERER_CALL("get_material", Renderer_get_material);
    RENDERER_CALL("set_material", Renderer_set_material);
    RENDERER_CALL("get_materials", Renderer_get_materials);
    RENDERER_CALL("INTERNAL_get_bounds", Renderer_INTERNAL_get_bounds);
    RENDERER_CALL("SetPropertyBlock", Renderer_SetPropertyBlock);
    RENDERER_CALL("GetPropertyBlock", Renderer_GetPropertyBlock);
    RENDERER_CALL("set_sortingLayerName", Renderer_set_sortingLayerName);
    RENDERER_CALL("get_sortingLayerID", Renderer_get_sortingLayerID);
    RENDERER_CALL("set_sortingLayerID", Renderer_set_sortingLayerID);
    RENDERER_CALL("get_sortingOrder", Renderer_get_sortingOrder);
    RENDERER_CALL("set_sortingOrder", Renderer_set_sortingOrder);
#undef RENDERER_CALL
    RegisterInternalCall("OrvexEngine.MaterialPropertyBlock::InitBlock", Fn(&Block_InitBlock));
    RegisterInternalCall("OrvexEngine.MaterialPropertyBlock::DestroyBlock", Fn(&Block_DestroyBlock));
    RegisterInternalCall("OrvexEngine.MaterialPropertyBlock::SetFloatImpl", Fn(&Block_SetFloatImpl));
    RegisterInternalCall("OrvexEngine.MaterialPropertyBlock::INTERNAL_CALL_SetColorImpl", Fn(&Block_SetColorImpl));
    RegisterInternalCall("OrvexEngine.Shader::PropertyToID", Fn(&Shader_PropertyToID));
    RegisterInternalCall("OrvexEngine.CullingGroup::Init", Fn(&CullingGroup_Init));
    RegisterInternalCall("OrvexEngine.CullingGroup::Dispose", Fn(&CullingGroup_Dispose));
    RegisterInternalCall("OrvexEngine.CullingGroup::FinalizerFailure", Fn(&CullingGroup_FinalizerFailure));
    RegisterInternalCall("OrvexEngine.RenderTexture::Internal_GetWidth", Fn(&RenderTexture_Internal_GetWidth));
    RegisterInternalCall("OrvexEngine.RenderTexture::Internal_GetHeight", Fn(&RenderTexture_Internal_GetHeight));
}
