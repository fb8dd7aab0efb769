// The lens-flare asset. Sections: texture layouts, the stored form, checks.
#include "engine/camera/flares/Flare.h"

#include <cmath>

#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/textures/Texture.h"
#include "engine/transfer/AllTransfers.h"

// Holds the lens-flare asset: a texture, the number of its layout, a fog switch and a list of
// elements that each name an image. FlareImageRect turns a layout and an image index into the part
// of the texture to draw. Transfer reads and writes the stored form, and CheckConsistency brings
// the layout into range and drops elements with values that are not finite.
ORVEX_DEFINE_OBJECT_CLASS(Flare, "Flare", "", Flare::kClassID, false, true)

// ---------------------------------------------------------------- texture layouts

FlareTextureRect FlareImageRect(int32_t layout, uint32_t image, float h, float v)
{
    // One wide image fills the first half of v, and smaller ones follow in two columns, each a
    // quarter high. Image 4 gives k = 3, column 1, row 1: u from 0.5 to 1 and v from 0.75 to 1,
    // less the margins h and v.
    if (layout == 0)
    {
        if (image == 0)
            return {h, 1.0f - h, v, 0.5f - v};
        const uint32_t k = image - 1, c = k % 2, r = k / 2;
        return {0.5f * float(c) + h, 0.5f * float(c + 1) - h, 0.5f + 0.25f * float(r) + v,
                0.5f + 0.25f * float(r + 1) - v};
    }
    if (layout == 1)
    {
        if (image == 0)
            return {0.0f, 1.0f - h, 0.0f, 0.5f - v};
        if (image == 1)
            return {0.0f, 0.5f - h, 0.5f, 0.75f - v};
        if (image == 2)
            return {0.0f, 0.5f - h, 0.75f, 1.0f - v};
        // From image 3 on, the small images fill the quarter where u and v are both above 0.5, in
        // two columns. Image 6 gives k = 3, column 1, row 1: u from 0.75 to 1 and v from 0.625 to
        // 0.75, before the margins.
        const uint32_t k = image - 3, c = k % 2, r = k / 2;
        return {0.5f + 0.25f * float(c) + h, 0.5f + 0.25f * float(c + 1) - h, 0.5f + 0.125f * float(r) + v,
                0.5f + 0.125f * float(r + 1) - v};
    }
    // From layout 2 on, the texture is an even grid with layout - 1 images a side. Layout 4 is 3
    // by 3, and its image 5 lies in column 2, row 1. A negative layout counts as a single image,
    // which also keeps m from being 0.
    const uint32_t m = uint32_t(layout >= 2 ? layout - 1 : 1);
    const uint32_t c = image % m, r = image / m;
    const float fm = float(m);
    return {float(c) / fm + h, float(c + 1) / fm - h, float(r) / fm + v, float(r + 1) / fm - v};
}

// ---------------------------------------------------------------- the stored form

template <> struct SerializeTraits<FlareElement>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "FlareElement"; }
    template <class TransferFunction> static void Transfer(FlareElement& e, TransferFunction& transfer)
    {
        // The names and their order make up the stored form, so changing either affects how saved
        // flares are read.
        transfer.Transfer(e.imageIndex, "m_ImageIndex");
        transfer.Transfer(e.position, "m_Position");
        transfer.Transfer(e.size, "m_Size");
        transfer.Transfer(e.color, "m_Color");
        transfer.Transfer(e.useLightColor, "m_UseLightColor");
        transfer.Transfer(e.rotate, "m_Rotate");
        transfer.Transfer(e.zoom, "m_Zoom");
        transfer.Transfer(e.fade, "m_Fade");
        transfer.Align();
    }
};

Flare::Flare(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

template <class TransferFunction> void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
    transfer.Transfer(m_Elements, "m_Elements", kAlignAfter);
}
ORVEX_IMPLEMENT_TRANSFERS(Flare)

void Flare::Reset()
{
    Super::Reset();
    m_FlareTexture = PPtr<Texture>();
    m_TextureLayout = 0;
    m_Elements.clear();
    m_UseFog = true;
}

// ---------------------------------------------------------------- checks

void Flare::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_TextureLayout < 0 || m_TextureLayout >= kFlareLayoutCount)
    {
        LogReport(FormatString("Flare texture layout %d is not one of 0 to %d; layout 0 is used.", m_TextureLayout,
                               kFlareLayoutCount - 1)
                      .c_str(),
                  0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
        // The value itself is replaced, so later users of the asset see a valid layout.
        m_TextureLayout = 0;
    }
    // Packs the good elements towards the front in their old order. kept never passes i, so no
    // unread element is overwritten: if element 1 of three is bad, element 2 moves to slot 1 and
    // the size becomes 2.
    size_t kept = 0;
    for (size_t i = 0; i < m_Elements.size(); ++i)
    {
        const FlareElement& e = m_Elements[i];
        const bool finite = std::isfinite(e.position) && std::isfinite(e.size) && std::isfinite(e.color.r) &&
                            std::isfinite(e.color.g) && std::isfinite(e.color.b) && std::isfinite(e.color.a);
        if (!finite)
        {
            LogReport(
                FormatString("Flare element %d has a value that is not a number; it is left out.", int(i)).c_str(), 0,
                __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
            continue;
        }
        m_Elements[kept++] = e;
    }
    // This can only shrink the list, so no uninitialised element comes into being.
    m_Elements.resize_uninitialized(kept);
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = PPtr<Texture>(texture);
}

Texture* Flare::GetTexture() const
{
    // Gives null when the stored id leads to no object or to one that is not a texture, so callers
    // have to check.
    return dynamic_object_cast<Texture>(PPtrToObject(m_FlareTexture.GetInstanceID()));
}

void RegisterFlareClass()
{
    // Makes a repeated call harmless: the type is registered once.
    if (TypeRegistry::FindByClassID(Flare::kClassID) == &Flare::s_TypeRecord)
        return;
    TypeRegistry::RegisterType({&Flare::s_TypeRecord});
}
