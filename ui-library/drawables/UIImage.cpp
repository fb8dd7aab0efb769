/*
 * Chooses the sprite, material and textures of a sprite-drawing UI element, reports its preferred
 * size and tests screen points against the sprite's alpha. The property setters store a changed
 * value and mark the element dirty; the later rebuild runs PushMaterial here and the builders in
 * UIImageMesh.cpp, which read the same fields. Sprite lookups go through GetActiveSprite, so a
 * substitute changes drawing, sizing and hit testing together. The hit test maps a point back into
 * the sprite using the mesh code's border fitting, so the two must change together.
 */
#include "ui-library/drawables/UIImage.h"

#include <algorithm>
#include <cmath>

#include "core/app/Debug.h"
#include "core/app/OrvexException.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/drawing/PropertyChangeHelper.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
// Class-wide: the material of sprites whose alpha lives in a texture of its own.
Ref<Material>& SharedAlphaSplitMaterial()
{
    static Ref<Material> material;
    return material;
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp01(t);
}
float InverseLerp(float a, float b, float v)
{
    return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}
float Along(Vector2 v, int axis)
{
    return axis == 0 ? v.x : v.y;
}
// Index order is left, bottom, right, top, so i and i + 2 are the opposite borders of axis i (0 is
// x, 1 is y).
float BorderAt(Vector4 b, int i)
{
    return i == 0 ? b.x : i == 1 ? b.y : i == 2 ? b.z : b.w;
}
} // namespace

void UIImage::ctor()
{
    imageKind = ImageKind::Simple;
    drawCentre = true;
    fillKind = ImageFillKind::Radial360;
    fillFraction = 1.0f;
    sweepClockwise = true;
    fillStart = 0;
    alphaHitTestMinimumThreshold = 0;
    MaskableUIDrawable::ctor();
    SetLegacyMeshPath(false);
}

// ---- sprite selection

void UIImage::SetSprite(Ref<Sprite> value)
{
    if (PropertyChangeHelper::SetReference(sourceSprite, value))
        MarkAllDirty();
}

void UIImage::SetSubstituteSprite(Ref<Sprite> value)
{
    if (PropertyChangeHelper::SetReference(substituteSprite, value))
        MarkAllDirty();
}

// GetSubstituteSprite returns this too, so it yields the source sprite while no substitute is set.
Ref<Sprite> UIImage::GetActiveSprite()
{
    return substituteSprite != nullptr ? substituteSprite : sourceSprite;
}

// ---- settings

void UIImage::SetImageKind(ImageKind value)
{
    if (PropertyChangeHelper::SetValue(imageKind, value))
        MarkVerticesDirty();
}
void UIImage::SetKeepAspect(bool value)
{
    if (PropertyChangeHelper::SetValue(keepAspect, value))
        MarkVerticesDirty();
}
void UIImage::SetDrawCentre(bool value)
{
    if (PropertyChangeHelper::SetValue(drawCentre, value))
        MarkVerticesDirty();
}
void UIImage::SetFillKind(ImageFillKind value)
{
    if (PropertyChangeHelper::SetValue(fillKind, value))
    {
        // The mark just queues a rebuild, which reads fillStart later. The origin returns to 0
        // because its range depends on the kind: 3 suits a radial fill but not a linear one.
        MarkVerticesDirty();
        fillStart = 0;
    }
}
void UIImage::SetFillFraction(float value)
{
    if (PropertyChangeHelper::SetValue(fillFraction, Clamp01(value)))
        MarkVerticesDirty();
}
void UIImage::SetSweepClockwise(bool value)
{
    if (PropertyChangeHelper::SetValue(sweepClockwise, value))
        MarkVerticesDirty();
}
// The caller keeps the range: 0 or 1 for the linear kinds, 0 to 3 for the radial ones. BuildFilled
// passes the value straight on as a corner index for Radial90.
void UIImage::SetFillStart(int32_t value)
{
    if (PropertyChangeHelper::SetValue(fillStart, value))
        MarkVerticesDirty();
}

// ---- materials and textures

Ref<Material> UIImage::GetAlphaSplitMaterial()
{
    if (SharedAlphaSplitMaterial() == nullptr)
        SharedAlphaSplitMaterial() = Canvas::GetETC1SupportedCanvasMaterial();
    return SharedAlphaSplitMaterial();
}

Ref<Material> UIImage::GetMaterial()
{
    if (customMaterial != nullptr)
        return customMaterial;
    Ref<Sprite> sprite = GetActiveSprite();
    if (sprite != nullptr && sprite->get_associatedAlphaSplitTexture() != nullptr)
        return GetAlphaSplitMaterial();
    return GetDefaultMaterial();
}

Ref<Texture> UIImage::GetMainTexture()
{
    Ref<Sprite> sprite = GetActiveSprite();
    if (sprite == nullptr)
    {
        Ref<Material> m = GetMaterial();
        if (m != nullptr && m->get_mainTexture() != nullptr)
            return m->get_mainTexture();
        return UIDrawable::GetMainTexture();
    }
    return Ref<Texture>(sprite->get_texture().get());
}

void UIImage::PushMaterial()
{
    UIDrawable::PushMaterial();
    Ref<Sprite> sprite = GetActiveSprite();
    if (sprite == nullptr)
    {
        // Clears the slot so that an alpha texture from an earlier sprite does not stay on the
        // renderer.
        GetCanvasRenderer()->SetAlphaTexture(nullptr);
        return;
    }
    Ref<Texture2D> alpha = sprite->get_associatedAlphaSplitTexture();
    if (alpha != nullptr)
        GetCanvasRenderer()->SetAlphaTexture(Ref<Texture>(alpha.get()));
}

// ---- sizes

bool UIImage::HasBorder()
{
    Ref<Sprite> sprite = GetActiveSprite();
    if (sprite == nullptr)
        return false;
    const Vector4 b = sprite->get_border();
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0;
}

// Both parts fall back to 100. A sprite of 200 pixels per unit on a canvas with a reference of 100
// gives 2, so 64 sprite pixels take 32 UI units.
float UIImage::GetPixelsPerUnit()
{
    Ref<Sprite> sprite = GetActiveSprite();
    const float spritePixels = sprite != nullptr ? sprite->get_pixelsPerUnit() : 100.0f;
    Ref<Canvas> canvas = GetCanvas();
    const float reference = canvas != nullptr ? canvas->get_referencePixelsPerUnit() : 100.0f;
    return spritePixels / reference;
}

void UIImage::SnapToNativeSize()
{
    Ref<Sprite> sprite = GetActiveSprite();
    if (sprite == nullptr)
        return;
    const Rect r = sprite->get_rect();
    const float p = GetPixelsPerUnit();
    Ref<Transform> rt = GetRectTransform();
    // With the anchors brought together, the size delta is the full size. A 100 by 60 sprite at 2
    // pixels per unit becomes 50 by 30.
    RectGeometry::SetAnchorMax(rt, RectGeometry::AnchorMin(rt));
    RectGeometry::SetSizeDelta(rt, Vector2{r.m_Width / p, r.m_Height / p});
    MarkAllDirty();
}

float UIImage::widthPreferred()
{
    Ref<Sprite> sprite = GetActiveSprite();
    if (sprite == nullptr)
        return 0;
    // Sliced and tiled images can cover a large area from a small sprite, so they ask just for the
    // sprite's minimum size.
    if (imageKind == ImageKind::Sliced || imageKind == ImageKind::Tiled)
        return Sprites::DataUtility::GetMinSize(sprite).x / GetPixelsPerUnit();
    return sprite->get_rect().m_Width / GetPixelsPerUnit();
}

float UIImage::heightPreferred()
{
    Ref<Sprite> sprite = GetActiveSprite();
    if (sprite == nullptr)
        return 0;
    if (imageKind == ImageKind::Sliced || imageKind == ImageKind::Tiled)
        return Sprites::DataUtility::GetMinSize(sprite).y / GetPixelsPerUnit();
    return sprite->get_rect().m_Height / GetPixelsPerUnit();
}

// ---- hit test

bool UIImage::AcceptsRaycastAt(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    const float threshold = alphaHitTestMinimumThreshold;
    // Zero or less turns the alpha test off, so the point is accepted; above 1 no alpha can reach
    // the threshold, so it is refused.
    if (threshold <= 0)
        return true;
    if (threshold > 1)
        return false;
    Ref<Sprite> sprite = GetActiveSprite();
    if (sprite == nullptr)
        return true;
    Vector2 local{};
    if (!RectGeometry::ScreenPointToLocalPointInRectangle(GetRectTransform(), screenPoint, eventCamera, local))
        return false;
    const Rect r = GetPixelSnappedRect();
    const Vector2 pivot = RectGeometry::Pivot(GetRectTransform());
    // The local point is measured from the pivot; this moves the origin to the lower left corner.
    // In a 200 by 100 rect with a centred pivot, (0, 0) becomes (100, 50).
    local.x += pivot.x * r.m_Width;
    local.y += pivot.y * r.m_Height;
    local = MapToSpriteSpace(local, r);
    const Rect tr = sprite->get_textureRect();
    Ref<Texture2D> texture = sprite->get_texture();
    // Lerp clamps, so the sample point stays within the sprite's texture rect. With a rect
    // starting at 128 and 64 wide in a 256 wide texture, x = 32 gives 160 / 256 = 0.625.
    const float u = Lerp(tr.m_XMin, tr.m_XMin + tr.m_Width, local.x / tr.m_Width) / texture->get_width();
    const float v = Lerp(tr.m_YMin, tr.m_YMin + tr.m_Height, local.y / tr.m_Height) / texture->get_height();
    try
    {
        return texture->GetPixelBilinear(u, v).a >= threshold;
    }
    catch (const zaltro::ManagedException& e)
    {
        // A failed texture read is logged and counts as a hit; a managed exception of another type
        // passes on to the caller.
        Ref<OrvexException> failure = e.As<OrvexException>();
        if (failure.get() == nullptr)
            throw;
        Debug::LogError(Ref<System::Object>(
                            System::String::FromUtf8(("The alpha hit test of an image could not read its texture: " +
                                                      failure->get_Message()->ToUtf8() + " The point counts as a hit.")
                                                         .c_str())
                                .get()),
                        Ref<OrvexEngine::Object>(this));
        return true;
    }
}

// Takes a point measured from the rect's lower left corner and returns sprite pixels. The active
// sprite must not be null, which AcceptsRaycastAt checks first.
Vector2 UIImage::MapToSpriteSpace(Vector2 local, Rect rect)
{
    Ref<Sprite> sprite = GetActiveSprite();
    const Rect sr = sprite->get_rect();
    const Vector2 s{sr.m_Width, sr.m_Height};
    // These kinds stretch the whole sprite, so one scale per axis is enough: x = 100 in a 200 wide
    // rect over a 64 pixel sprite gives 32.
    if (imageKind == ImageKind::Simple || imageKind == ImageKind::Filled)
        return Vector2{local.x * s.x / rect.m_Width, local.y * s.y / rect.m_Height};
    const Vector4 b = sprite->get_border();
    const float ppu = GetPixelsPerUnit();
    const Vector4 a = AdjustBorders(Vector4{b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu}, rect);
    float out[2] = {local.x, local.y};
    for (int i = 0; i < 2; ++i)
    {
        const float length = i == 0 ? rect.m_Width : rect.m_Height;
        const float lo = BorderAt(a, i), hi = BorderAt(a, i + 2);
        const float size = Along(s, i);
        const float lowBorder = BorderAt(b, i), highBorder = BorderAt(b, i + 2);
        if (out[i] <= lo)
            continue;
        // The high border is tied to the far edge: with a 200 wide rect and a 64 pixel sprite, 190
        // moves down by 136 to 54.
        if (length - out[i] <= hi)
        {
            out[i] -= length - size;
            continue;
        }
        if (imageKind == ImageKind::Sliced)
        {
            // The middle is stretched. With borders of 16 at one pixel per unit, 100 lies halfway
            // between 16 and 184 and lands halfway between 16 and 48, at 32.
            const float f = InverseLerp(lo, length - hi, out[i]);
            out[i] = Lerp(lowBorder, size - highBorder, f);
            continue;
        }
        const float n = size - lowBorder - highBorder;
        float x = out[i] - lo;
        // The middle repeats with period n. With the same numbers n is 32 and x is 84; two whole
        // tiles come off, leaving 20, and the result is 36. The test for 0 avoids a division by
        // zero.
        x = n != 0 ? std::clamp(x - std::floor(x / n) * n, 0.0f, n) : 0.0f;
        out[i] = x + lowBorder;
    }
    return Vector2{out[0], out[1]};
}

// ---- stored-data callbacks

void UIImage::AfterLoad()
{
    const bool linear = fillKind == ImageFillKind::Horizontal || fillKind == ImageFillKind::Vertical;
    // Linear fills have two origins and radial ones four. Loaded data does not pass through the
    // setters, so the range is restored here.
    if (fillStart < 0 || (linear && fillStart > 1) || (!linear && fillStart > 3))
        fillStart = 0;
    fillFraction = Clamp01(fillFraction);
}

ZALTRO_ENUM(ImageKind, "OrvexEngine.UI", "ImageKind", "OrvexEngine.UI.dll")
{
    c.Value("Simple", 0);
    c.Value("Sliced", 1);
    c.Value("Tiled", 2);
    c.Value("Filled", 3);
}
ZALTRO_ENUM(ImageFillKind, "OrvexEngine.UI", "ImageFillKind", "OrvexEngine.UI.dll")
{
    c.Value("Horizontal", 0);
    c.Value("Vertical", 1);
    c.Value("Radial90", 2);
    c.Value("Radial180", 3);
    c.Value("Radial360", 4);
}

} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

ZALTRO_CLASS_NAMED(UIImage, "OrvexEngine.UI", "UIImage", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Image", 11);
    using T = UIImage;
    using OrvexEngine::SerializeField;
    using OrvexEngine::Serialization::FormerlySerializedAsAttribute;
    c.Base<MaskableUIDrawable>();
    c.Implements<ILayoutSizeSource>();
    c.Implements<OrvexEngine::UI::RaycastLocationFilter>();
    c.Implements<OrvexEngine::ISerializationCallbackReceiver>();
    // The former name lets data stored under m_Frame still load into this field.
    c.Field("sourceSprite", &T::sourceSprite)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("m_Frame");
    c.Field("imageKind", &T::imageKind).Private().Attr<SerializeField>();
    c.Field("keepAspect", &T::keepAspect).Private().Attr<SerializeField>();
    c.Field("drawCentre", &T::drawCentre).Private().Attr<SerializeField>();
    c.Field("fillKind", &T::fillKind).Private().Attr<SerializeField>();
    c.Field("fillFraction", &T::fillFraction).Private().Attr<SerializeField>();
    c.Field("sweepClockwise", &T::sweepClockwise).Private().Attr<SerializeField>();
    c.Field("fillStart", &T::fillStart).Private().Attr<SerializeField>();
    // Neither this field nor the threshold below carries SerializeField, so they are not stored
    // with the element.
    c.Field("substituteSprite", &T::substituteSprite).Private();
    c.Field("alphaHitTestMinimumThreshold", &T::alphaHitTestMinimumThreshold).Private();
    c.Method<&T::OnBeforeSerialize>("OnBeforeSerialize").Virtual();
    c.Method<&T::OnAfterDeserialize>("OnAfterDeserialize").Virtual();
    c.Ctor<&T::ctor>();
}
