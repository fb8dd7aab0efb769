#pragma once
// Flare: the asset a light's lens flare draws. One texture holds the
// images of its elements in one of a few layouts; each element is a
// textured square placed on the line from the light's screen point through
// the screen centre, sized, coloured and optionally turned, zoomed and
// faded with the flare's brightness.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Color.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/objects/persistence/TransferDeclarations.h"

class Texture;

struct FlareElement
{
    // Which image of the texture's layout.
    uint32_t imageIndex = 0;
    // Along the flare line: 0 at the light, 1 at the screen centre.
    float position = 0.0f;
    float size = 10.0f;
    ColorRGBAf color{1, 1, 1, 1};
    bool useLightColor = true;
    bool rotate = false;
    bool zoom = true;
    bool fade = true;
};
static_assert(sizeof(FlareElement) == 32);

// The texture layouts: 0 one large and four small images, 1 one large, two
// medium and eight small, n >= 2 a grid of (n - 1) x (n - 1).
constexpr int32_t kFlareLayoutCount = 6;

struct FlareTextureRect
{
    float left, right, top, bottom;
};
// The rectangle of image i in layout `layout`, in 0..1 texture coordinates,
// shrunk by half a texel (halfTexelX, halfTexelY) where the layout leaves room.
FlareTextureRect FlareImageRect(int32_t layout, uint32_t image, float halfTexelX, float halfTexelY);

class Flare : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Flare, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_Flare;
    Flare(MemoryLabel label, ObjectCreationMode mode);
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    // A layout outside 0..5, or an element whose position, size or colour is
    // not finite, is refused with a message: layout 0, the element dropped.
    void CheckConsistency() override;

    Texture* GetTexture() const;
    InstanceID GetTextureID() const { return m_FlareTexture.GetInstanceID(); }
    void SetTexture(Texture* texture);
    int32_t GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int32_t layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool fog) { m_UseFog = fog; }
    const dynamic_array<FlareElement>& GetElements() const { return m_Elements; }
    dynamic_array<FlareElement>& GetWritableElements() { return m_Elements; }

private:
    // Kept as an id, stored as a reference to a texture.
    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    bool m_UseFog = true;
    dynamic_array<FlareElement> m_Elements{kMemDefault};
};

void RegisterFlareClass();
