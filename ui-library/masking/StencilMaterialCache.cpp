/*
 * Shares stencil variants of materials between elements, so that those with the same base material
 * and settings use one copy. Add looks for a matching entry and raises its use count, or builds a
 * configured copy with a count of 1. Remove takes the copy, not the base material, and destroys it
 * when the last use is gone. Callers therefore have to pair each Add with one Remove. All entries
 * live in a single list that is searched linearly.
 */
#include "ui-library/masking/StencilMaterialCache.h"

#include <cstdio>
#include <string>

#include "core/app/Debug.h"
#include "ui-library/drawing/UIObjectUtility.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
// The property names of the UI shaders' stencil and colour-mask state.
constexpr const char* kStencilRef = "_Stencil";
constexpr const char* kStencilOp = "_StencilOp";
constexpr const char* kStencilComp = "_StencilComp";
constexpr const char* kReadMask = "_StencilReadMask";
constexpr const char* kWriteMask = "_StencilWriteMask";
constexpr const char* kColourMask = "_ColorMask";
// Optional, unlike the six names above: Add does not demand this property and sets it only where
// the shader has it.
constexpr const char* kAlphaClipSwitch = "_AlphaClipSwitch";
// The keyword the UI shaders test to discard transparent pixels.
constexpr const char* kAlphaClipKeyword = "ORVEX_UI_ALPHACLIP";

Ref<System::String> S(const char* text)
{
    return System::String::FromUtf8(text);
}
} // namespace

Ref<StencilMaterialCache::EntryList> StencilMaterialCache::Entries()
{
    // A function-local static, so the list is created on first use and then shared by all calls.
    static Ref<EntryList> entries = zaltro::New<EntryList>();
    return entries;
}

Ref<Material> StencilMaterialCache::Add(Ref<Material> baseMaterial, int32_t stencilRef, int32_t operation,
                                        int32_t compare, int32_t colourMask, int32_t readMask, int32_t writeMask)
{
    // Reference 0 with all colours written asks for nothing special, so no copy is made. Reference
    // 0 with a reduced colour mask still gets one.
    if ((stencilRef <= 0 && colourMask == 15) || baseMaterial == nullptr)
        return baseMaterial;
    // The first missing property ends the attempt with a warning and the unchanged base material.
    // No use is counted then, and a later Remove of that material finds no entry and does nothing.
    for (const char* property : {kStencilRef, kStencilOp, kStencilComp, kReadMask, kWriteMask, kColourMask})
    {
        if (!baseMaterial->HasProperty(S(property)))
        {
            Debug::LogWarning(S(("The material " + baseMaterial->get_name()->ToUtf8() +
                                 " cannot be masked: it has no property " + property)
                                    .c_str()),
                              Ref<OrvexEngine::Object>(baseMaterial.get()));
            return baseMaterial;
        }
    }
    Ref<EntryList> entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<StencilMaterialEntry> e = entries->get_Item(i);
        // Every setting must match. alphaClip is left out because it follows from the operation
        // and write mask, which are compared.
        if (e->baseMaterial == baseMaterial && e->stencilRef == stencilRef && e->stencilOperation == operation &&
            e->stencilCompare == compare && e->readMask == readMask && e->writeMask == writeMask &&
            e->colourMask == colourMask)
        {
            ++e->useCount;
            return e->stencilCopy;
        }
    }
    Ref<StencilMaterialEntry> e = zaltro::New<StencilMaterialEntry>();
    e->useCount = 1;
    e->baseMaterial = baseMaterial;
    e->stencilCopy = zaltro::New<Material>(baseMaterial);
    e->stencilCopy->set_hideFlags(61);
    e->stencilRef = stencilRef;
    e->stencilOperation = operation;
    e->stencilCompare = compare;
    e->readMask = readMask;
    e->writeMask = writeMask;
    e->colourMask = colourMask;
    // True only when drawing can alter the stencil: operation 2 with write mask 1 gives true,
    // while operation 0 with write mask 0, as MaskableUIDrawable passes, gives false. Discarding
    // transparent pixels then keeps them from marking the stencil.
    e->alphaClip = writeMask > 0 && operation != 0;

    char name[128];
    // The text fits: 56 fixed characters, six numbers of at most 11 and one clip digit make 123,
    // plus the terminator. The material's name can be any length, so it is appended outside the
    // buffer.
    std::snprintf(name, sizeof(name), "UI stencil ref %d op %d cmp %d write %d read %d colours %d clip %d of ",
                  stencilRef, operation, compare, writeMask, readMask, colourMask, e->alphaClip ? 1 : 0);
    e->stencilCopy->set_name(S((std::string(name) + baseMaterial->get_name()->ToUtf8()).c_str()));

    Ref<Material> copy = e->stencilCopy;
    copy->SetInt(S(kStencilRef), stencilRef);
    copy->SetInt(S(kStencilOp), operation);
    copy->SetInt(S(kStencilComp), compare);
    copy->SetInt(S(kReadMask), readMask);
    copy->SetInt(S(kWriteMask), writeMask);
    copy->SetInt(S(kColourMask), colourMask);
    if (copy->HasProperty(S(kAlphaClipSwitch)))
        copy->SetInt(S(kAlphaClipSwitch), e->alphaClip ? 1 : 0);
    // Set in both directions, so the keyword depends on alphaClip alone and not on the state the
    // copy started with.
    if (e->alphaClip)
        copy->EnableKeyword(S(kAlphaClipKeyword));
    else
        copy->DisableKeyword(S(kAlphaClipKeyword));
    entries->Add(e);
    return copy;
}

void StencilMaterialCache::Remove(Ref<Material> material)
{
    if (material == nullptr)
        return;
    Ref<EntryList> entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<StencilMaterialEntry> e = entries->get_Item(i);
        // Matching is by the copy itself, so a base material that Add handed back is passed over.
        if (e->stencilCopy != material)
            continue;
        // With two users the first Remove leaves 1 and keeps the copy; the second reaches 0,
        // destroys it and drops the entry.
        if (--e->useCount == 0)
        {
            UIObjectUtility::DestroyImmediate(Ref<OrvexEngine::Object>(e->stencilCopy.get()));
            e->baseMaterial = nullptr;
            entries->RemoveAt(i);
        }
        // Returning at once also means the loop never goes on over a list that RemoveAt has just
        // shifted.
        return;
    }
}

// Destroys the copies whatever their use counts, so materials obtained from Add before this call
// must not be used after it.
void StencilMaterialCache::ClearAll()
{
    Ref<EntryList> entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<StencilMaterialEntry> e = entries->get_Item(i);
        UIObjectUtility::DestroyImmediate(Ref<OrvexEngine::Object>(e->stencilCopy.get()));
        e->baseMaterial = nullptr;
    }
    entries->Clear();
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

// Registered without the public flag, as entries are bookkeeping that Add and Remove do not hand
// out.
ZALTRO_CLASS_NAMED(StencilMaterialEntry, "OrvexEngine.UI", "StencilMaterialEntry", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Sealed)
{
    using T = StencilMaterialEntry;
    c.Field("baseMaterial", &T::baseMaterial);
    c.Field("stencilCopy", &T::stencilCopy);
    c.Field("useCount", &T::useCount);
    c.Field("stencilRef", &T::stencilRef);
    c.Field("stencilOperation", &T::stencilOperation);
    c.Field("stencilCompare", &T::stencilCompare);
    c.Field("readMask", &T::readMask);
    c.Field("writeMask", &T::writeMask);
    c.Field("alphaClip", &T::alphaClip);
    c.Field("colourMask", &T::colourMask);
    c.Ctor<&T::ctor>();
}

ZALTRO_CLASS_NAMED(StencilMaterialCache, "OrvexEngine.UI", "StencilMaterialCache", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Sealed)
{
}
