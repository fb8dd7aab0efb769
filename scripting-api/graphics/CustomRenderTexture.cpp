/*
 * Lets scripts configure a material-driven render texture and ask for its initialisation or
 * update, with the settings held by the engine rather than in C++ fields. Most accessors come from
 * one macro; those for materials, the texture and the colour are written out because they cross as
 * pointers. Update zones travel as arrays: SetUpdateZones hands one over, and GetUpdateZones
 * copies the engine's zones through a temporary array into the caller's list. The registrations at
 * the end publish the methods and the zone's fields by name.
 */
#include "graphics/CustomRenderTexture.h"

#include "zaltro/exception.h"
#include "zaltro/icall.h"
#include "zaltro/metadata.h"

#define CRT_CALL(signature) "OrvexEngine.CustomRenderTexture::" signature

namespace OrvexEngine
{
using Self = CustomRenderTexture;

Ref<Material> Self::get_material()
{
    // The raw pointer the engine returns is wrapped in a Ref by the return conversion.
    return ZALTRO_ICALL(CRT_CALL("get_material()"), Material * (*)(Self*))(this);
}
void Self::set_material(Ref<Material> value)
{
    ZALTRO_ICALL(CRT_CALL("set_material(OrvexEngine.Material)"), void (*)(Self*, Material*))(this, value.get());
}
Ref<Material> Self::get_initializationMaterial()
{
    return ZALTRO_ICALL(CRT_CALL("get_initializationMaterial()"), Material * (*)(Self*))(this);
}
void Self::set_initializationMaterial(Ref<Material> value)
{
    ZALTRO_ICALL(CRT_CALL("set_initializationMaterial(OrvexEngine.Material)"), void (*)(Self*, Material*))
    (this, value.get());
}
Ref<Texture> Self::get_initializationTexture()
{
    return ZALTRO_ICALL(CRT_CALL("get_initializationTexture()"), Texture * (*)(Self*))(this);
}
void Self::set_initializationTexture(Ref<Texture> value)
{
    ZALTRO_ICALL(CRT_CALL("set_initializationTexture(OrvexEngine.Texture)"), void (*)(Self*, Texture*))
    (this, value.get());
}
Color Self::get_initializationColor()
{
    // The colour comes back through a pointer instead of a return value, so a local is needed to
    // receive it. The braces give it a defined value before the engine writes to it.
    Color result{};
    ZALTRO_ICALL(CRT_CALL("INTERNAL_get_initializationColor(OrvexEngine.Color&)"), void (*)(Self*, Color*))
    (this, &result);
    return result;
}
void Self::set_initializationColor(Color value)
{
    ZALTRO_ICALL(CRT_CALL("INTERNAL_set_initializationColor(OrvexEngine.Color&)"), void (*)(Self*, const Color*))
    (this, &value);
}

// Defines a getter and setter pair for a value that crosses by copy. The managed type appears only
// in the setter's signature text, which is why enumerations can be int32_t in C++ yet keep their
// own names there. For updatePeriod the texts end in get_updatePeriod() and
// set_updatePeriod(System.Single), and the C++ type is float. The name is both pasted into
// identifiers and turned into text, so it must match the header's spelling exactly.
#define CRT_PROPERTY(Type, name, managedType)                                                                          \
    Type Self::get_##name()                                                                                            \
    {                                                                                                                  \
        return ZALTRO_ICALL(CRT_CALL("get_" #name "()"), Type(*)(Self*))(this);                                        \
    }                                                                                                                  \
    void Self::set_##name(Type value)                                                                                  \
    {                                                                                                                  \
        ZALTRO_ICALL(CRT_CALL("set_" #name "(" managedType ")"), void (*)(Self*, Type))(this, value);                  \
    }
// Two of these properties, initializationMode and updateMode, share one enumeration, while
// initializationSource has its own.
CRT_PROPERTY(int32_t, initializationSource, "OrvexEngine.CustomRenderTextureInitializationSource")
CRT_PROPERTY(int32_t, initializationMode, "OrvexEngine.CustomRenderTextureUpdateMode")
CRT_PROPERTY(int32_t, updateMode, "OrvexEngine.CustomRenderTextureUpdateMode")
CRT_PROPERTY(float, updatePeriod, "System.Single")
CRT_PROPERTY(int32_t, shaderPass, "System.Int32")
CRT_PROPERTY(int32_t, updateZoneSpace, "OrvexEngine.CustomRenderTextureUpdateZoneSpace")
CRT_PROPERTY(uint32_t, cubemapFaceMask, "System.UInt32")
CRT_PROPERTY(bool, doubleBuffered, "System.Boolean")
CRT_PROPERTY(bool, wrapUpdateZones, "System.Boolean")
#undef CRT_PROPERTY

void Self::Initialize()
{
    ZALTRO_ICALL(CRT_CALL("Initialize()"), void (*)(Self*))(this);
}
void Self::Update()
{
    ZALTRO_ICALL(CRT_CALL("Update()"), void (*)(Self*))(this);
}
void Self::ClearUpdateZones()
{
    ZALTRO_ICALL(CRT_CALL("ClearUpdateZones()"), void (*)(Self*))(this);
}
void Self::SetUpdateZones(Ref<zaltro::Array<CustomRenderTextureUpdateZone>> updateZones)
{
    // Only null is refused here; an empty array goes on to the engine.
    if (!updateZones)
        zaltro::ThrowArgumentNull("updateZones");
    ZALTRO_ICALL(CRT_CALL("SetUpdateZonesInternal(OrvexEngine.CustomRenderTextureUpdateZone[])"),
                 void (*)(Self*, zaltro::Array<CustomRenderTextureUpdateZone>*))
    (this, updateZones.get());
}
void Self::GetUpdateZones(Ref<System::Collections::Generic::List<CustomRenderTextureUpdateZone>> updateZones)
{
    if (!updateZones)
        zaltro::ThrowArgumentNull("updateZones");
    // The engine fills an array but does not size it, so the count is asked for first and the
    // array made to fit. The same count bounds the copy below: with 3 zones, three slots are
    // allocated, filled and added.
    const int32_t count = ZALTRO_ICALL(CRT_CALL("Internal_GetUpdateZoneCount()"), int32_t(*)(Self*))(this);
    Ref<zaltro::Array<CustomRenderTextureUpdateZone>> zones = zaltro::Array<CustomRenderTextureUpdateZone>::New(count);
    ZALTRO_ICALL(CRT_CALL("Internal_GetUpdateZones(OrvexEngine.CustomRenderTextureUpdateZone[])"),
                 void (*)(Self*, zaltro::Array<CustomRenderTextureUpdateZone>*))
    (this, zones.get());
    // The list is emptied only after the engine calls have returned, so an exception from one of
    // them leaves the caller's old contents in place.
    updateZones->Clear();
    for (int32_t i = 0; i < count; ++i)
        updateZones->Add((*zones)[i]);
}
Ref<RenderTexture> Self::GetDoubleBufferRenderTexture()
{
    return ZALTRO_ICALL(CRT_CALL("GetDoubleBufferRenderTexture()"), RenderTexture * (*)(Self*))(this);
}
} // namespace OrvexEngine
#undef CRT_CALL

ZALTRO_CLASS_NAMED(OrvexEngine::CustomRenderTexture, "OrvexEngine", "CustomRenderTexture", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::CustomRenderTexture;
    // Names RenderTexture as the base in the metadata, matching the C++ inheritance.
    c.Base<OrvexEngine::RenderTexture>();
// Registers both halves of a property, so each name used needs a getter and a setter. It expands
// to two statements, the second ended by the semicolon at the point of use, and relies on the
// alias T above.
#define CRT_ACCESSORS(name)                                                                                            \
    c.Method<&T::get_##name>("get_" #name);                                                                            \
    c.Method<&T::set_##name>("set_" #name)
    CRT_ACCESSORS(material);
    CRT_ACCESSORS(initializationMaterial);
    CRT_ACCESSORS(initializationTexture);
    CRT_ACCESSORS(initializationSource);
    CRT_ACCESSORS(initializationColor);
    CRT_ACCESSORS(initializationMode);
    CRT_ACCESSORS(updateMode);
    CRT_ACCESSORS(updatePeriod);
    CRT_ACCESSORS(shaderPass);
    CRT_ACCESSORS(updateZoneSpace);
    CRT_ACCESSORS(cubemapFaceMask);
    CRT_ACCESSORS(doubleBuffered);
    CRT_ACCESSORS(wrapUpdateZones);
#undef CRT_ACCESSORS
    c.Method<&T::Initialize>("Initialize");
    c.Method<&T::Update>("Update");
    c.Method<&T::ClearUpdateZones>("ClearUpdateZones");
    c.Method<&T::GetDoubleBufferRenderTexture>("GetDoubleBufferRenderTexture");
    // Registered under its public name; the engine call inside it uses a different one,
    // SetUpdateZonesInternal.
    c.Method<&T::SetUpdateZones>("SetUpdateZones");
    c.Method<&T::GetUpdateZones>("GetUpdateZones");
}

// Arrays of this struct are handed to the engine without conversion, so its field order and types
// are part of that contract and not free to change on the C++ side alone.
ZALTRO_VALUE(OrvexEngine::CustomRenderTextureUpdateZone, "OrvexEngine", "CustomRenderTextureUpdateZone",
             "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    using Z = OrvexEngine::CustomRenderTextureUpdateZone;
    c.Field("updateZoneCenter", &Z::updateZoneCenter);
    c.Field("updateZoneSize", &Z::updateZoneSize);
    c.Field("rotation", &Z::rotation);
    c.Field("passIndex", &Z::passIndex);
    c.Field("needSwap", &Z::needSwap);
}
