// The scripts' custom render textures: their materials, initialisation
// texture, colour and modes, update period, pass, zone space, cube faces,
// double buffering, zone wrapping and update zones, and the requests to
// initialise, update and clear zones, each on the engine's texture.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/camera/customtextures/CustomRenderTexture.h"
#include "engine/core/math/Color.h"
#include "engine/graphics-bindings/BindingHelpers.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/shaders/materials/Material.h"

namespace
{
using graphicsbindings::Fn;
using graphicsbindings::Resolve;
using graphicsbindings::Self;
using CRT = CustomRenderTexture;

// Turns an engine object into the script object that stands for it. Null stays null, so a texture
// with no material, initialisation texture or second buffer gives scripts a null reference, and
// the wrapper function is not asked to wrap nothing.
ScriptingObjectPtr WrapperOf(Object* object)
{
    return object ? GetOrCreateScriptingWrapper(object) : nullptr;
}

ScriptingObjectPtr CRT_get_material(ScriptingObjectPtr self)
{
    return WrapperOf(Self<CRT>(self).GetMaterial());
}
void CRT_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // The texture is held by reference because it is needed twice: first to store the material,
    // then as the entry handed to the manager.
    CRT& t = Self<CRT>(self);
    t.SetMaterial(Resolve<Material>(material));
    // A new material may read other textures: the manager relinks them.
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueMaterialsChanged(&t);
}
ScriptingObjectPtr CRT_get_initializationMaterial(ScriptingObjectPtr self)
{
    return WrapperOf(Self<CRT>(self).GetInitializationMaterial());
}
void CRT_set_initializationMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    CRT& t = Self<CRT>(self);
    t.SetInitializationMaterial(Resolve<Material>(material));
    // The same relink request as for the update material, queued after the new material is stored.
    // Without a manager the material is still set and only the request is dropped.
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueMaterialsChanged(&t);
}
ScriptingObjectPtr CRT_get_initializationTexture(ScriptingObjectPtr self)
{
    return WrapperOf(Self<CRT>(self).GetInitializationTexture());
}
void CRT_set_initializationTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    CRT& t = Self<CRT>(self);
    t.SetInitializationTexture(Resolve<Texture>(texture));
    // The initialisation texture is no material but goes through the same queue, since it too can
    // change which texture this one reads from.
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueMaterialsChanged(&t);
}
void CRT_get_initializationColor(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = Self<CRT>(self).GetInitializationColor();
}
void CRT_set_initializationColor(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    // No relink is queued here, unlike in the material and texture setters: a colour refers to no
    // other texture.
    Self<CRT>(self).SetInitializationColor(*color);
}

// Defines a getter and setter pair that passes a plain value straight through to the engine's
// texture. Nothing is clamped or checked at this level, so a property that needs either has to be
// written by hand, as updatePeriod is. Type is also the type that crosses to scripts, so modes and
// sources travel as 32-bit integers.
#define CRT_ACCESSORS(Type, name, Getter, Setter)                                                                      \
    Type CRT_get_##name(ScriptingObjectPtr self)                                                                       \
    {                                                                                                                  \
        return Self<CRT>(self).Getter();                                                                               \
    }                                                                                                                  \
    void CRT_set_##name(ScriptingObjectPtr self, Type value)                                                           \
    {                                                                                                                  \
        Self<CRT>(self).Setter(value);                                                                                 \
    }
// This line yields CRT_get_initializationSource and CRT_set_initializationSource. The registration
// below builds the same names by pasting, so the second argument must match the one used there.
CRT_ACCESSORS(int32_t, initializationSource, GetInitializationSource, SetInitializationSource)
CRT_ACCESSORS(int32_t, initializationMode, GetInitializationMode, SetInitializationMode)
CRT_ACCESSORS(int32_t, updateMode, GetUpdateMode, SetUpdateMode)
CRT_ACCESSORS(int32_t, shaderPass, GetShaderPass, SetShaderPass)
CRT_ACCESSORS(int32_t, updateZoneSpace, GetUpdateZoneSpace, SetUpdateZoneSpace)
CRT_ACCESSORS(uint32_t, cubemapFaceMask, GetCubemapFaceMask, SetCubemapFaceMask)
CRT_ACCESSORS(bool, doubleBuffered, IsDoubleBuffered, SetDoubleBuffered)
CRT_ACCESSORS(bool, wrapUpdateZones, GetWrapUpdateZones, SetWrapUpdateZones)
#undef CRT_ACCESSORS

float CRT_get_updatePeriod(ScriptingObjectPtr self)
{
    return Self<CRT>(self).GetUpdatePeriod();
}
// The order of the comparison matters: NaN compares false with everything, so it falls to the zero
// branch along with negatives. Thus -2 and NaN both become 0, while 0.5 passes unchanged. Testing
// for seconds below zero instead would let NaN through.
void CRT_set_updatePeriod(ScriptingObjectPtr self, float seconds)
{
    // A period is never negative (nor anything but a number).
    Self<CRT>(self).SetUpdatePeriod(seconds > 0.0f ? seconds : 0.0f);
}

void CRT_Initialize(ScriptingObjectPtr self)
{
    Self<CRT>(self).Initialize();
}
void CRT_Update(ScriptingObjectPtr self)
{
    Self<CRT>(self).Update();
}
void CRT_ClearUpdateZones(ScriptingObjectPtr self)
{
    Self<CRT>(self).ClearUpdateZones();
}
// Zones cross to scripts as the engine holds them: two vectors, the
// rotation, the pass and the swap flag, 36 bytes.
static_assert(sizeof(CustomRenderTextureUpdateZone) == 36 && offsetof(CustomRenderTextureUpdateZone, size) == 12 &&
                  offsetof(CustomRenderTextureUpdateZone, rotation) == 24 &&
                  offsetof(CustomRenderTextureUpdateZone, passIndex) == 28 &&
                  offsetof(CustomRenderTextureUpdateZone, needSwap) == 32,
              "a script update zone has the engine's layout");

// Replaces the texture's zones with the contents of a script array. An empty array is valid and
// passes a null pointer with a count of 0.
void CRT_SetUpdateZonesInternal(ScriptingObjectPtr self, ScriptingArrayPtr zones)
{
    CRT& t = Self<CRT>(self);
    // The check has to come before the length is read from the array.
    RequireNonNull(zones);
    const int64_t count = ScriptingArrayGetLength(zones);
    // An empty array has no element 0, so its address is taken only when the count is positive.
    // The pointer leads straight into the script array's storage, read as engine zones without
    // conversion, which relies on the layout asserted above.
    const auto* first = count > 0 ? static_cast<const CustomRenderTextureUpdateZone*>(
                                        ScriptingArrayElementAddress(zones, 0, sizeof(CustomRenderTextureUpdateZone)))
                                  : nullptr;
    t.SetUpdateZones(first, size_t(count));
}
int32_t CRT_Internal_GetUpdateZoneCount(ScriptingObjectPtr self)
{
    // Scripts can size an array with this count before asking for the zones. The two are separate
    // calls, so the copy below does not assume that the array still fits.
    return int32_t(Self<CRT>(self).GetUpdateZones().size());
}
// Fills as many zones as the array holds.
void CRT_Internal_GetUpdateZones(ScriptingObjectPtr self, ScriptingArrayPtr zones)
{
    const CRT& t = Self<CRT>(self);
    RequireNonNull(zones);
    // The smaller of the two sizes bounds both the read and the write. With 5 zones and an array
    // of 2, the first 2 are copied, 72 bytes; with 2 zones and an array of 5, the last 3 elements
    // keep what they held.
    const size_t count = std::min<size_t>(size_t(ScriptingArrayGetLength(zones)), t.GetUpdateZones().size());
    // With nothing to copy, the address of element 0 must not be requested, as the array may be
    // empty.
    if (count > 0)
        std::memcpy(ScriptingArrayElementAddress(zones, 0, sizeof(CustomRenderTextureUpdateZone)),
                    t.GetUpdateZones().data(), count * sizeof(CustomRenderTextureUpdateZone));
}
ScriptingObjectPtr CRT_GetDoubleBufferRenderTexture(ScriptingObjectPtr self)
{
    return WrapperOf(Self<CRT>(self).GetDoubleBufferRenderTexture());
}
} // namespace

// Binds each function above to the name by which scripts call it. A function left out here
// compiles but cannot be reached from scripts through this table.
void RegisterCustomRenderTextureInternalCalls()
{
// One token gives both the script name and the function: CRT_CALL(Update) registers the name
// ending in ::Update with CRT_Update. Renaming a function therefore also changes the name scripts
// must use.
#define CRT_CALL(name) RegisterInternalCall("OrvexEngine.CustomRenderTexture::" #name, Fn(&CRT_##name))
    CRT_CALL(get_material);
    CRT_CALL(set_material);
    CRT_CALL(get_initializationMaterial);
    CRT_CALL(set_initializationMaterial);
    CRT_CALL(get_initializationTexture);
    CRT_CALL(set_initializationTexture);
    // The two colour calls are written out because their script names carry an INTERNAL_ prefix
    // that the functions lack, so the macro cannot form the pair.
    RegisterInternalCall("OrvexEngine.CustomRenderTexture::INTERNAL_get_initializationColor",
                         Fn(&CRT_get_initializationColor));
    RegisterInternalCall("OrvexEngine.CustomRenderTexture::INTERNAL_set_initializationColor",
                         Fn(&CRT_set_initializationColor));
    // Most accessors from here to wrapUpdateZones are generated by CRT_ACCESSORS, so a search for
    // their full names finds no definition.
    CRT_CALL(get_initializationSource);
    CRT_CALL(set_initializationSource);
    CRT_CALL(get_initializationMode);
    CRT_CALL(set_initializationMode);
    CRT_CALL(get_updateMode);
    CRT_CALL(set_updateMode);
    CRT_CALL(get_updatePeriod);
    CRT_CALL(set_updatePeriod);
    CRT_CALL(get_shaderPass);
    CRT_CALL(set_shaderPass);
    CRT_CALL(get_updateZoneSpace);
    CRT_CALL(set_updateZoneSpace);
    CRT_CALL(get_cubemapFaceMask);
    CRT_CALL(set_cubemapFaceMask);
    CRT_CALL(get_doubleBuffered);
    CRT_CALL(set_doubleBuffered);
    CRT_CALL(get_wrapUpdateZones);
    CRT_CALL(set_wrapUpdateZones);
    CRT_CALL(Initialize);
    CRT_CALL(Update);
    CRT_CALL(ClearUpdateZones);
    CRT_CALL(GetDoubleBufferRenderTexture);
    CRT_CALL(SetUpdateZonesInternal);
    // Here Internal_ is part of the function's own name, so the macro still fits.
    CRT_CALL(Internal_GetUpdateZoneCount);
    CRT_CALL(Internal_GetUpdateZones);
#undef CRT_CALL
}
