/*
 * Draws a texture, or a chosen part of it, as a single quad. The setters store a new texture or
 * window and mark as dirty only what depends on it, and OnPopulateMesh later rebuilds the quad
 * from the stored state. Drawing and native sizing both take their texture from GetMainTexture, so
 * they agree even when a fallback supplies it.
 */
#include "ui-library/drawables/UIRawImage.h"

#include <cmath>

#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
void UIRawImage::ctor()
{
    // The full 0 to 1 window shows the whole texture.
    uvWindow = Rect{0, 0, 1, 1};
    MaskableUIDrawable::ctor();
    SetLegacyMeshPath(false);
}

void UIRawImage::SetTexture(Ref<Texture> value)
{
    if (texture == value)
        return;
    texture = value;
    MarkVerticesDirty();
    // The texture affects the material as well as the vertices, while a window change moves only
    // texture coordinates and leaves the material alone.
    MarkMaterialDirty();
}

void UIRawImage::SetUVWindow(Rect value)
{
    if (Rect::Equal(uvWindow, value))
        return;
    uvWindow = value;
    MarkVerticesDirty();
}

// The element's own texture wins, then the material's main texture, then the base class's answer.
Ref<Texture> UIRawImage::GetMainTexture()
{
    if (texture == nullptr)
    {
        Ref<Material> m = GetMaterial();
        if (m != nullptr && m->get_mainTexture() != nullptr)
            return m->get_mainTexture();
        return UIDrawable::GetMainTexture();
    }
    return texture;
}

// Sizes the element to the texels its window covers: a 256 by 128 texture with a window 0.5 wide
// and 1 high gives 128 by 128.
void UIRawImage::SnapToNativeSize()
{
    Ref<Texture> t = GetMainTexture();
    if (t == nullptr)
        return;
    // Halves round to even, as the default rounding mode does.
    const float w = std::nearbyint(float(Texture::Internal_GetWidth(t)) * uvWindow.m_Width);
    const float h = std::nearbyint(float(Texture::Internal_GetHeight(t)) * uvWindow.m_Height);
    Ref<Transform> rt = GetRectTransform();
    // With both anchors at one point the size delta is the size itself; with stretched anchors it
    // would be added to the parent's span.
    RectGeometry::SetAnchorMax(rt, RectGeometry::AnchorMin(rt));
    RectGeometry::SetSizeDelta(rt, Vector2{w, h});
}

void UIRawImage::OnPopulateMesh(Ref<VertexHelper> vh)
{
    Ref<Texture> t = GetMainTexture();
    // Clearing comes before the null test, so an element without a texture ends up with an empty
    // mesh, not its previous quad.
    vh->Reset();
    if (t == nullptr)
        return;
    const Rect r = GetPixelSnappedRect();
    const float x0 = r.m_XMin, y0 = r.m_YMin, x1 = r.m_XMin + r.m_Width, y1 = r.m_YMin + r.m_Height;
    // Textures whose texel size is not 1/size (none here in practice) scale the window.
    const Vector2 texel = t->get_texelSize();
    const float sx = float(Texture::Internal_GetWidth(t)) * texel.x;
    const float sy = float(Texture::Internal_GetHeight(t)) * texel.y;
    const Color32 c = Color32::FromColor(GetColor());
    const float uMin = uvWindow.m_XMin, vMin = uvWindow.m_YMin;
    const float uMax = uvWindow.m_XMin + uvWindow.m_Width, vMax = uvWindow.m_YMin + uvWindow.m_Height;
    // Corners run bottom left, top left, top right, bottom right; the two triangles share the
    // diagonal from 0 to 2 and rely on this order.
    vh->AppendVertex(Vector3{x0, y0, 0}, c, Vector2{uMin * sx, vMin * sy});
    vh->AppendVertex(Vector3{x0, y1, 0}, c, Vector2{uMin * sx, vMax * sy});
    vh->AppendVertex(Vector3{x1, y1, 0}, c, Vector2{uMax * sx, vMax * sy});
    vh->AppendVertex(Vector3{x1, y0, 0}, c, Vector2{uMax * sx, vMin * sy});
    vh->AppendTriangle(0, 1, 2);
    vh->AppendTriangle(2, 3, 0);
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

ZALTRO_CLASS_NAMED(UIRawImage, "OrvexEngine.UI", "UIRawImage", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Raw Image", 12);
    using T = UIRawImage;
    using OrvexEngine::SerializeField;
    using OrvexEngine::Serialization::FormerlySerializedAsAttribute;
    c.Base<MaskableUIDrawable>();
    c.Field("texture", &T::texture).Private().Attr<SerializeField>().Attr<FormerlySerializedAsAttribute>("m_Tex");
    c.Field("uvWindow", &T::uvWindow).Private().Attr<SerializeField>();
    c.Ctor<&T::ctor>();
}
