#pragma once
// Shared stencil variants of UI materials: every distinct base material and
// stencil setting gets one reference-counted copy, so that many masked
// elements under one mask draw with one material and batch together.

#include "System/Collections/Generic/List.h"
#include "graphics/Material.h"

namespace OrvexEngine::UI
{
class StencilMaterialEntry : public System::Object
{
    ZALTRO_DECLARE(StencilMaterialEntry)
public:
    Ref<Material> baseMaterial;
    Ref<Material> stencilCopy;
    int32_t useCount;
    int32_t stencilRef;
    int32_t stencilOperation;
    int32_t stencilCompare;
    int32_t readMask;
    int32_t writeMask;
    bool alphaClip;
    int32_t colourMask;

    void ctor()
    {
        stencilOperation = 0; // keep
        stencilCompare = 8;   // always
    }
};

class StencilMaterialCache : public System::Object
{
    ZALTRO_DECLARE(StencilMaterialCache)
public:
    using EntryList = System::Collections::Generic::List<Ref<StencilMaterialEntry>>;

    // The material to draw with: a shared copy, or the base itself when no
    // stencil work is needed or the material cannot take it.
    static Ref<Material> Add(Ref<Material> baseMaterial, int32_t stencilRef, int32_t operation, int32_t compare,
                             int32_t colourMask, int32_t readMask, int32_t writeMask);
    static Ref<Material> AddDefaultMasks(Ref<Material> baseMaterial, int32_t stencilRef, int32_t operation,
                                         int32_t compare, int32_t colourMask)
    {
        return Add(baseMaterial, stencilRef, operation, compare, colourMask, 255, 255);
    }
    [[deprecated("Use Material.Add instead.")]] static Ref<Material> AddLegacy(Ref<Material>, int32_t)
    {
        return nullptr;
    }
    static void Remove(Ref<Material> material);
    static void ClearAll();
    static Ref<EntryList> Entries();
};
} // namespace OrvexEngine::UI
