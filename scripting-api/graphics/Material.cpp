/*
 * Forwards material and property-block work to the engine, with one internal call per operation.
 * The value accessors end in overloads that take an integer id; those that take a name first get
 * the id from Shader::PropertyToID. The colour and main-texture shortcuts use the name overloads,
 * so one get_color makes two engine calls: name to id, then id to value. A property block pairs
 * InitBlock in its constructor with DestroyBlock in its finaliser.
 */
#include "graphics/Material.h"

#include "zaltro/icall.h"
#include "zaltro/marshal.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
namespace
{
// The properties the colour and main-texture shortcuts name.
Ref<System::String> MainColorName()
{
    // Builds a new string on each call. Code that reads the colour often can keep the id from
    // PropertyToID and use the int32_t overload instead.
    return System::String::FromUtf8("_Color");
}
Ref<System::String> MainTextureName()
{
    return System::String::FromUtf8("_MainTex");
}
} // namespace

// The name overloads in the header all pass through here. A null name is not checked on this side
// and reaches the engine as a null pointer.
int32_t Shader::PropertyToID(Ref<System::String> name)
{
    return ZALTRO_ICALL("OrvexEngine.Shader::PropertyToID(System.String)", int32_t(*)(System::String*))(name.get());
}

// ---- Material

#define MATERIAL_CALL(sig) "OrvexEngine.Material::" sig

void Material::ctor(Ref<Material> source)
{
    // The base constructor runs first, then the engine call receives this already constructed
    // object as the one to set up from the source.
    Object::ctor();
    Internal_CreateWithMaterial(Ref<Material>(this), source);
}
void Material::Internal_CreateWithMaterial(Ref<Material> self, Ref<Material> source)
{
    ZALTRO_ICALL(MATERIAL_CALL("Internal_CreateWithMaterial(OrvexEngine.Material,OrvexEngine.Material)"),
                 void (*)(Material*, Material*))
    (self.get(), source.get());
}
Color Material::get_color()
{
    return GetColor(MainColorName());
}
void Material::set_color(Color value)
{
    SetColor(MainColorName(), value);
}
Ref<Texture> Material::get_mainTexture()
{
    return GetTexture(MainTextureName());
}
void Material::set_mainTexture(Ref<Texture> value)
{
    SetTexture(MainTextureName(), value);
}
Color Material::GetColor(int32_t nameID)
{
    // The colour comes back through an out pointer rather than as a return value, so the local
    // must exist before the call; it is zeroed until the engine fills it.
    Color result{};
    ZALTRO_ICALL(MATERIAL_CALL("INTERNAL_CALL_GetColorImpl(OrvexEngine.Material,System.Int32,OrvexEngine.Color&)"),
                 void (*)(Material*, int32_t, Color*))
    (this, nameID, &result);
    return result;
}
void Material::SetColor(int32_t nameID, Color value)
{
    // Passes the address of the by-value parameter, so the pointer is good only for the length of
    // the call and the caller's own colour cannot change.
    ZALTRO_ICALL(MATERIAL_CALL("INTERNAL_CALL_SetColorImpl(OrvexEngine.Material,System.Int32,OrvexEngine.Color&)"),
                 void (*)(Material*, int32_t, Color*))
    (this, nameID, &value);
}
Ref<Texture> Material::GetTexture(int32_t nameID)
{
    return ZALTRO_ICALL(MATERIAL_CALL("GetTextureImpl(System.Int32)"), Texture * (*)(Material*, int32_t))(this, nameID);
}
void Material::SetTexture(int32_t nameID, Ref<Texture> value)
{
    // A null texture is passed on as a null pointer, with no check here.
    ZALTRO_ICALL(MATERIAL_CALL("SetTextureImpl(System.Int32,OrvexEngine.Texture)"),
                 void (*)(Material*, int32_t, Texture*))
    (this, nameID, value.get());
}
void Material::SetInt(int32_t nameID, int32_t value)
{
    ZALTRO_ICALL(MATERIAL_CALL("SetIntImpl(System.Int32,System.Int32)"), void (*)(Material*, int32_t, int32_t))
    (this, nameID, value);
}
bool Material::HasProperty(int32_t nameID)
{
    return ZALTRO_ICALL(MATERIAL_CALL("HasProperty(System.Int32)"), bool (*)(Material*, int32_t))(this, nameID);
}
void Material::EnableKeyword(Ref<System::String> keyword)
{
    ZALTRO_ICALL(MATERIAL_CALL("EnableKeyword(System.String)"), void (*)(Material*, System::String*))
    (this, keyword.get());
}
void Material::DisableKeyword(Ref<System::String> keyword)
{
    ZALTRO_ICALL(MATERIAL_CALL("DisableKeyword(System.String)"), void (*)(Material*, System::String*))
    (this, keyword.get());
}
#undef MATERIAL_CALL

// ---- MaterialPropertyBlock

void MaterialPropertyBlock::ctor()
{
    ZALTRO_ICALL("OrvexEngine.MaterialPropertyBlock::InitBlock()", void (*)(MaterialPropertyBlock*))(this);
}

// The base finaliser runs whatever the release does.
void MaterialPropertyBlock::Finalize()
{
    // The local's destructor runs when the scope is left, after DestroyBlock has returned or while
    // an exception from it unwinds. The release therefore comes before the base finaliser on both
    // paths.
    struct Base
    {
        MaterialPropertyBlock* self;
        ~Base() { self->System::Object::Finalize(); }
    } base{this};
    ZALTRO_ICALL("OrvexEngine.MaterialPropertyBlock::DestroyBlock()", void (*)(MaterialPropertyBlock*))(this);
}

void MaterialPropertyBlock::SetFloat(int32_t nameID, float value)
{
    ZALTRO_ICALL("OrvexEngine.MaterialPropertyBlock::SetFloatImpl(System.Int32,System.Single)",
                 void (*)(MaterialPropertyBlock*, int32_t, float))
    (this, nameID, value);
}
void MaterialPropertyBlock::SetColor(int32_t nameID, Color value)
{
    // The two adjacent literals join into one signature, so a space added at the break would
    // change the name.
    ZALTRO_ICALL("OrvexEngine.MaterialPropertyBlock::INTERNAL_CALL_SetColorImpl(OrvexEngine.MaterialPropertyBlock,"
                 "System.Int32,OrvexEngine.Color&)",
                 void (*)(MaterialPropertyBlock*, int32_t, Color*))
    (this, nameID, &value);
}
} // namespace OrvexEngine

using namespace OrvexEngine;

namespace
{
constexpr const char* kCore = "OrvexEngine.CoreModule.dll";
constexpr auto kPublic = zaltro::TypeAttr::Public;
} // namespace

ZALTRO_CLASS_NAMED(OrvexEngine::Shader, "OrvexEngine", "Shader", kCore, kPublic | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::Object>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Material, "OrvexEngine", "Material", kCore, kPublic)
{
    c.Base<OrvexEngine::Object>();
    c.Ctor<&Material::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::MaterialPropertyBlock, "OrvexEngine", "MaterialPropertyBlock", kCore,
                   kPublic | zaltro::TypeAttr::Sealed)
{
    // Registered as private for managed code, although the C++ member is public.
    c.Field("m_Ptr", &MaterialPropertyBlock::m_Ptr).Private();
    // Names m_Ptr as the field that holds the native pointer when a block is marshalled.
    c.Marshal(zaltro::NativePointerMarshal<MaterialPropertyBlock, &MaterialPropertyBlock::m_Ptr>());
    c.Ctor<&MaterialPropertyBlock::ctor>();
}
