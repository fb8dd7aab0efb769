/*
 * Binds clip curves to renderers: material slots, material properties and named flags.
 * GenerateBinding packs a path into a 32-bit attribute, Resolve checks the component and, for
 * material properties, swaps the name hash for a property id, and the getters and setters decode
 * the result at each access. The three binding objects live in one heap block whose addresses go
 * to the cache, so they may be destroyed only once the cache no longer uses them.
 */
#include "engine/animation/bindings/RendererAnimationBindings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/math/Color.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/IEnlighten.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/shaders/materials/Material.h"

namespace
{
constexpr const char* kSlotPrefix = "m_Materials.Array.data[";
constexpr const char* kMaterialPrefix = "material.";
constexpr float kBoolThreshold = 0.001f;

// Gives null both for a missing target and for one that is no renderer, so callers need one check.
Renderer* RendererOf(const BoundValue& value)
{
    return value.target ? dynamic_object_cast<Renderer>(value.target) : nullptr;
}

// The component an attribute names, its kind and the property id.
struct MaterialProperty
{
    FastPropertyName name;
    int component;
    bool isFloat, isColor;
};

// Splits a bound attribute, whose low bits hold the property id and no longer the hash. 0x60000005
// has the top bits 01 and 10: a colour, component 2, property id 5. 0x80000005 is the float with
// id 5. A plain vector component sets neither flag.
MaterialProperty Decode(uint32_t attribute)
{
    MaterialProperty p;
    p.name.index = int32_t(attribute & kMaterialPropertyMask);
    p.component = int((attribute >> 28) & 3);
    p.isFloat = (attribute >> 30) == 2;
    p.isColor = (attribute >> 30) == 1;
    return p;
}

// `found` tells a missing property from one whose value is 0. The kind picks the type asked for,
// and the two component bits keep the vector index within 0 to 3.
float SheetValue(const ShaderPropertySheet& sheet, const MaterialProperty& p, bool& found)
{
    int32_t count = 0;
    const float* v =
        sheet.GetValues(p.name, p.isFloat ? ShaderPropertySheet::kFloat : ShaderPropertySheet::kVector, &count);
    found = v != nullptr && count > 0;
    if (!found)
        return 0.0f;
    return p.isFloat ? v[0] : v[p.component];
}

struct Bindings
{
    RendererAnimationBinding slots;
    RendererMaterialAnimationBinding material;
    NamedPropertyBinding properties;
};
Bindings* s_Bindings = nullptr;

// The cast is unchecked; it relies on the binding being registered under the Renderer type below.
float GetReceiveShadows(Object& o)
{
    return (static_cast<Renderer&>(o).GetFlags() & RendererFlags::kReceiveShadows) ? 1.0f : 0.0f;
}

void SetReceiveShadows(Object& o, float v)
{
    Renderer& r = static_cast<Renderer&>(o);
    const bool on = v < -kBoolThreshold || v > kBoolThreshold;
    // Sets or clears this one bit and leaves the renderer's other flags as they are.
    r.SetFlags(on ? (r.GetFlags() | RendererFlags::kReceiveShadows) : (r.GetFlags() & ~RendererFlags::kReceiveShadows));
}
} // namespace

// ---- material slots

void RendererAnimationBinding::SetPPtrValue(const BoundValue& value, InstanceID id) const
{
    Renderer* r = RendererOf(value);
    // The slot is compared with the current material count at each write, because Resolve does not
    // check it. With two materials, attribute 2 is ignored.
    if (r != nullptr && value.attribute < uint32_t(r->GetMaterialCount()))
        r->SetMaterialInstanceID(id, int(value.attribute));
}

InstanceID RendererAnimationBinding::GetPPtrValue(const BoundValue& value) const
{
    Renderer* r = RendererOf(value);
    return r != nullptr && value.attribute < uint32_t(r->GetMaterialCount()) ? r->GetMaterial(int(value.attribute)) : 0;
}

bool RendererAnimationBinding::LookupAttribute(const char* name, uint32_t& hash) const
{
    // This is the CRC of the whole path, not the slot number that GenerateBinding stores as the
    // attribute. The local binding just serves to test the path.
    hash = ComputeCrc32(name, std::strlen(name));
    GenericBinding b;
    return GenerateBinding(name, true, b);
}

bool RendererAnimationBinding::Resolve(Object& component, const GenericBinding& binding, BoundValue& out) const
{
    if (dynamic_object_cast<Renderer>(&component) == nullptr)
        return false;
    out.attribute = binding.attribute;
    out.target = &component;
    return true;
}

bool RendererAnimationBinding::GenerateBinding(const char* path, bool pptr, GenericBinding& out) const
{
    // The prefix ends in the first bracket, so the number starts right after `open`. For
    // "m_Materials.Array.data[3]" atol stops at the closing bracket and gives 3.
    const char* open = std::strchr(path, '[');
    const char* close = std::strchr(path, ']');
    if (open == nullptr || close == nullptr || std::strncmp(path, kSlotPrefix, std::strlen(kSlotPrefix)) != 0)
        return false;
    const long slot = std::atol(open + 1);
    // A slot holds an object reference, so a float curve on the same path binds nothing.
    if (slot == -1 || slot < 0 || !pptr)
        return false;
    out.attribute = uint32_t(slot);
    return true;
}

// ---- material properties

float RendererMaterialAnimationBinding::GetFloatValue(const BoundValue& value) const
{
    Renderer* r = RendererOf(value);
    if (r == nullptr)
        return 0.0f;
    const MaterialProperty p = Decode(value.attribute);
    bool found = false;
    // The renderer's own sheet comes first, since animated values are written there. A sheet
    // without this property falls through to the materials.
    if (const ShaderPropertySheet* own = r->GetPropertySheet())
    {
        const float v = SheetValue(*own, p, found);
        if (found)
            return v;
    }
    // Not animated yet: the first material slot whose material has it.
    for (int slot = 0; slot < r->GetMaterialCount(); ++slot)
    {
        Material* m = dynamic_object_cast<Material>(PPtrToObject(r->GetMaterial(slot)));
        if (m == nullptr || !m->HasProperty(p.name))
            continue;
        // A material may have the property under another type; then nothing is found and the
        // search goes on with the next slot.
        const float v = SheetValue(m->GetProperties(), p, found);
        if (found)
            return v;
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundValue& value, float v) const
{
    Renderer* r = RendererOf(value);
    if (r == nullptr)
        return;
    const MaterialProperty p = Decode(value.attribute);
    // Values go into the renderer's sheet and not into its materials, which other renderers may
    // share.
    ShaderPropertySheet* sheet = r->GetWritablePropertySheet();
    if (sheet == nullptr)
        return;
    if (p.isFloat)
        sheet->SetFloat(p.name, v);
    else
    {
        const float zero[4] = {0, 0, 0, 0};
        // Only paths ending in r, g, b or a carry the gamma flag: "_Color.r" and "_Color.x" write
        // the same component, the second without it.
        sheet->SetVectorComponent(p.name, p.component, zero, p.isColor ? ShaderPropertySheet::kFlagGammaColor : 0, v);
    }
    // The sheet's contents have just changed, so its hash is computed anew.
    sheet->ComputeHash();
    // An emission colour animated on a renderer lit in real time reaches the
    // real-time GI once its colour is whole (its third component is written
    // last of r, g, b).
    static const FastPropertyName kEmissionColor("_EmissionColor");
    // The component is tested but not the colour kind, so a path ending in z passes as well as one
    // ending in b. Lightmap indices from 0xFFFE up stop here.
    if (p.isFloat || p.component != 2 || p.name.index != kEmissionColor.index || r->GetLightmapIndexDynamic() > 0xFFFD)
        return;
    IEnlighten* gi = GetEnlightenInterface();
    int32_t count = 0;
    // `v` is just the third component, so the full colour is read back from the sheet, which holds
    // the components written before it.
    const float* color = gi ? sheet->GetValues(p.name, ShaderPropertySheet::kVector, &count) : nullptr;
    if (color && count > 0)
        gi->SetRendererEmissiveColor(r, ColorRGBAf(color[0], color[1], color[2], color[3]));
}

bool RendererMaterialAnimationBinding::LookupAttribute(const char* name, uint32_t& hash) const
{
    // The hash covers the full path with its prefix and component letter, unlike the attribute,
    // which hashes the property name alone. Through GenerateBinding this lookup also registers the
    // property name.
    hash = ComputeCrc32(name, std::strlen(name));
    GenericBinding b;
    return GenerateBinding(name, false, b);
}

bool RendererMaterialAnimationBinding::Resolve(Object& component, const GenericBinding& binding, BoundValue& out) const
{
    if (dynamic_object_cast<Renderer>(&component) == nullptr)
        return false;
    FastPropertyName name;
    // A clip stores just the hash of the name. If no registered name matches it, the binding is
    // refused.
    name.InitFromHash(binding.attribute & kMaterialPropertyMask);
    if (!name.IsValid())
        return false;
    // Replaces the hash with the id and keeps the component and kind bits: 0x6ABCDEF1 with id 5
    // becomes 0x60000005.
    out.attribute = (uint32_t(name.index) & kMaterialPropertyMask) | (binding.attribute & ~kMaterialPropertyMask);
    out.target = &component;
    return true;
}

namespace
{
// Registered now, so that binding finds the name by its hash. Only into a
// built registry: before it is built, names wait in a queue that keeps the
// name object and its text, which is for static names and never for this
// frame's.
void RegisterPropertyName(const char* name)
{
    if (!AreFastPropertyNamesInitialized())
        return;
    // Constructing the object is what registers the name; the cast keeps the unused variable from
    // raising a warning.
    const FastPropertyName registered(name);
    (void)registered;
}
} // namespace

bool RendererMaterialAnimationBinding::GenerateBinding(const char* path, bool pptr, GenericBinding& out) const
{
    if (pptr || std::strncmp(path, kMaterialPrefix, std::strlen(kMaterialPrefix)) != 0)
        return false;
    const char* rest = path + std::strlen(kMaterialPrefix);
    const char* dot = std::strchr(rest, '.');
    // A path without a dot names a float: "material._Glossiness" hashes "_Glossiness" and adds the
    // float kind.
    if (dot == nullptr)
    {
        RegisterPropertyName(rest);
        out.attribute = kMaterialFloatKind | ComputePropertyNameHash(rest);
        return true;
    }
    // One character after the dot names the component.
    if (dot[1] == '\0' || dot[2] != '\0' || dot == rest)
        return false;
    // The name must be cut off before the dot, as the registration and the hash both take a
    // terminated string. For "_Color.g" it is the first 6 characters.
    const std::string name(rest, size_t(dot - rest));
    uint32_t component = 0;
    bool color = false;
    // Each colour letter falls through to its vector counterpart, so both give the same component
    // and differ in kind alone. Any other letter refuses the path.
    switch (dot[1])
    {
    case 'r':
        color = true;
        [[fallthrough]];
    case 'x':
        component = 0;
        break;
    case 'g':
        color = true;
        [[fallthrough]];
    case 'y':
        component = 1;
        break;
    case 'b':
        color = true;
        [[fallthrough]];
    case 'z':
        component = 2;
        break;
    case 'a':
        color = true;
        [[fallthrough]];
    case 'w':
        component = 3;
        break;
    default:
        return false;
    }
    RegisterPropertyName(name.c_str());
    // "_Color.g" adds 1 << 28 for the component and 1 << 30 for the colour, so the top hex digit
    // is 5. Joining by OR needs a name hash that leaves those four bits clear.
    out.attribute = ComputePropertyNameHash(name.c_str()) | (component << 28) | (color ? kMaterialColorKind : 0);
    return true;
}

// ---- named properties

bool NamedPropertyBinding::GenerateBinding(const char* path, bool pptr, GenericBinding& out) const
{
    uint32_t hash = 0;
    // Object-reference curves are refused before the table of registered names is searched.
    if (pptr || !LookupAttribute(path, hash))
        return false;
    out.attribute = hash;
    return true;
}

void RegisterRendererAnimationBindings(AnimationBindingCache& cache)
{
    // A repeated call keeps the existing objects and their property table, and just registers the
    // same addresses again.
    if (s_Bindings == nullptr)
    {
        s_Bindings = NewWithLabel(Bindings, kMemAnimation);
        s_Bindings->properties.RegisterProperty("m_ReceiveShadows", &GetReceiveShadows, &SetReceiveShadows);
    }
    cache.RegisterCustomBinding(&Renderer::s_TypeRecord, kRendererMaterialSlotBinding, &s_Bindings->slots);
    cache.RegisterCustomBinding(&Renderer::s_TypeRecord, kRendererMaterialPropertyBinding, &s_Bindings->material);
    cache.RegisterCustomBinding(&Renderer::s_TypeRecord, kRendererPropertyBinding, &s_Bindings->properties);
}

void DestroyRendererAnimationBindings()
{
    if (s_Bindings != nullptr)
        DeleteWithLabel(s_Bindings, kMemAnimation);
    // Clearing the pointer makes a second call harmless and lets a later registration build a new
    // set.
    s_Bindings = nullptr;
}
