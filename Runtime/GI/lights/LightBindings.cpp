/*
 * Lets scripts read and write a light's colour: RegisterLightInternalCalls binds two functions by
 * name, and each resolves its wrapper to a live light through SelfLight first.
 */
#include "Runtime/GI/lights/LightBindings.h"

#include "Runtime/GI/lights/Light.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"

namespace
{
// A null wrapper or a dead light raises the null-reference exception before
// anything else happens.
Light& SelfLight(ScriptingObjectPtr wrapper)
{
    Light* light =
        wrapper ? dynamic_object_cast<Light>(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper))) : nullptr;
    // The return below dereferences the pointer, so it relies on the raise not coming back.
    if (light == nullptr)
        RaiseNullReferenceException("%s", "");
    return *light;
}

void Light_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = SelfLight(self).GetColor();
}

void Light_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    // SetColor also refreshes the derived values, halo and flare, so the script needs no further
    // call.
    SelfLight(self).SetColor(*color);
}
} // namespace

void RegisterLightInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Light::INTERNAL_get_color",
                         reinterpret_cast<const void*>(&Light_INTERNAL_get_color));
    RegisterInternalCall("OrvexEngine.Light::INTERNAL_set_color",
                         reinterpret_cast<const void*>(&Light_INTERNAL_set_color));
}
