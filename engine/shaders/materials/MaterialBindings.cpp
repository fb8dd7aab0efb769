/*
 * Lets scripts read and change materials through plain functions registered under managed names.
 * Each call that works on an existing material first turns the script object into a native
 * Material through one shared check, wraps the integer property id where it takes one, and then
 * forwards to the Material method. The functions keep no state of their own;
 * RegisterMaterialInternalCalls hands their addresses to the scripting runtime.
 */
#include "engine/shaders/materials/MaterialBindings.h"

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/shaders/materials/Material.h"

namespace
{
// A script object without a live material raises the null-reference exception.
Material& MaterialOf(ScriptingObjectPtr self)
{
    Material* material = dynamic_object_cast<Material>(GetNativeObjectOrThrow(&self));
    // The cast gives null when the native object is of another kind. The dereference below relies
    // on the raise not returning.
    if (material == nullptr)
        RaiseNullReferenceException("%s", "");
    return *material;
}

FastPropertyName NameFromID(int32_t nameID)
{
    FastPropertyName name;
    name.index = nameID;
    return name;
}

void Material_SetIntImpl(ScriptingObjectPtr self, int32_t nameID, int32_t value)
{
    // Integers are stored as floats, so whole numbers are exact only up to 16777216; 16777217 is
    // stored as 16777216.
    MaterialOf(self).SetFloat(NameFromID(nameID), float(value));
}

void Material_INTERNAL_CALL_SetColorImpl(ScriptingObjectPtr self, int32_t nameID, const ColorRGBAf* color)
{
    // The material is checked before the pointer, so a call with both missing reports the
    // material.
    Material& material = MaterialOf(self);
    if (color == nullptr)
        RaiseArgumentNullException("color");
    material.SetColor(NameFromID(nameID), *color);
}

void Material_INTERNAL_CALL_GetColorImpl(ScriptingObjectPtr self, int32_t nameID, ColorRGBAf* result)
{
    Material& material = MaterialOf(self);
    if (result == nullptr)
        RaiseArgumentNullException("result");
    *result = material.GetColor(NameFromID(nameID));
}

// A null texture clears the property; the texture is kept by instance id.
void Material_SetTextureImpl(ScriptingObjectPtr self, int32_t nameID, ScriptingObjectPtr texture)
{
    MaterialOf(self).SetTexture(NameFromID(nameID), GetInstanceIDFromScriptingWrapper(texture));
}

ScriptingObjectPtr Material_GetTextureImpl(ScriptingObjectPtr self, int32_t nameID)
{
    return InstanceIDToScriptingObject(MaterialOf(self).GetTexture(NameFromID(nameID)));
}

bool Material_HasProperty(ScriptingObjectPtr self, int32_t nameID)
{
    return MaterialOf(self).HasProperty(NameFromID(nameID));
}

// Here self is the new script object that still needs a native material, so only the source is
// checked. The copy gets hide flags 0 and is bound to self; if creation gives null, self is left
// unbound.
void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material* sourceMaterial = dynamic_object_cast<Material>(GetNativeObjectOrThrow(&source));
    if (sourceMaterial == nullptr)
        RaiseNullReferenceException("%s", "");
    Material* copy = Material::CreateMaterialCopy(*sourceMaterial, 0);
    if (copy)
        BindScriptingObject(self, copy);
}

void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = MaterialOf(self);
    // The converted string is a temporary that lives until this statement ends, so its pointer is
    // valid only during the call.
    material.EnableKeyword(ScriptingStringToUTF8(keyword).c_str());
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = MaterialOf(self);
    material.DisableKeyword(ScriptingStringToUTF8(keyword).c_str());
}

// The cast drops the function's signature, so the compiler cannot check a registered name against
// its parameters; change both sides together.
template <typename F> const void* Fn(F* f)
{
    return reinterpret_cast<const void*>(f);
}
} // namespace

void RegisterMaterialInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Material::SetIntImpl", Fn(&Material_SetIntImpl));
    RegisterInternalCall("OrvexEngine.Material::INTERNAL_CALL_SetColorImpl", Fn(&Material_INTERNAL_CALL_SetColorImpl));
    RegisterInternalCall("OrvexEngine.Material::SetTextureImpl", Fn(&Material_SetTextureImpl));
    RegisterInternalCall("OrvexEngine.Material::INTERNAL_CALL_GetColorImpl", Fn(&Material_INTERNAL_CALL_GetColorImpl));
    RegisterInternalCall("OrvexEngine.Material::GetTextureImpl", Fn(&Material_GetTextureImpl));
    RegisterInternalCall("OrvexEngine.Material::HasProperty", Fn(&Material_HasProperty));
    RegisterInternalCall("OrvexEngine.Material::Internal_CreateWithMaterial",
                         Fn(&Material_Internal_CreateWithMaterial));
    RegisterInternalCall("OrvexEngine.Material::EnableKeyword", Fn(&Material_EnableKeyword));
    RegisterInternalCall("OrvexEngine.Material::DisableKeyword", Fn(&Material_DisableKeyword));
}
