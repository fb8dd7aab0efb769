#pragma once
// The UI element that draws a sprite inside its rect transform: which sprite
// (a run-time substitute wins over the stored one), which material and
// textures its renderer gets, how big it wants to be for layout, whether a
// screen point hits it (optionally by the alpha of the sprite's texture),
// and its geometry in four kinds: simple, sliced (nine-slice), tiled and
// filled (a horizontal, vertical or radial share of the sprite).
//
// The geometry builders live in UIImageMesh.cpp.

#include "core/objects/SerializationCallbacks.h"
#include "graphics/Sprite.h"
#include "ui-library/layout/LayoutInterfaces.h"
#include "ui-library/masking/MaskableUIDrawable.h"

namespace OrvexEngine::UI
{
enum class ImageKind : int32_t
{
    Simple = 0,
    Sliced = 1,
    Tiled = 2,
    Filled = 3,
};
ZALTRO_DECLARE_ENUM(ImageKind)

enum class ImageFillKind : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4,
};
ZALTRO_DECLARE_ENUM(ImageFillKind)

class UIImage : public MaskableUIDrawable,
                public ILayoutSizeSource,
                public RaycastLocationFilter,
                public ISerializationCallbackReceiver
{
    ZALTRO_DECLARE(UIImage)
public:
    // A mesh takes fewer vertices than this; tiling enlarges its tiles to stay under.
    static constexpr int32_t kVertexLimit = 65000;

    Ref<Sprite> sourceSprite;
    ImageKind imageKind;
    bool keepAspect;
    bool drawCentre;
    ImageFillKind fillKind;
    float fillFraction;
    bool sweepClockwise;
    int32_t fillStart;
    Ref<Sprite> substituteSprite;
    float alphaHitTestMinimumThreshold;

    void ctor();

    // ---- sprite selection
    Ref<Sprite> GetSprite() { return sourceSprite; }
    void SetSprite(Ref<Sprite> value);
    void SetSubstituteSprite(Ref<Sprite> value);
    Ref<Sprite> GetSubstituteSprite() { return GetActiveSprite(); }
    Ref<Sprite> GetActiveSprite();

    // ---- settings
    ImageKind GetImageKind() { return imageKind; }
    void SetImageKind(ImageKind value);
    bool GetKeepAspect() { return keepAspect; }
    void SetKeepAspect(bool value);
    bool GetDrawCentre() { return drawCentre; }
    void SetDrawCentre(bool value);
    ImageFillKind GetFillKind() { return fillKind; }
    void SetFillKind(ImageFillKind value);
    float GetFillFraction() { return fillFraction; }
    void SetFillFraction(float value);
    bool GetSweepClockwise() { return sweepClockwise; }
    void SetSweepClockwise(bool value);
    int32_t GetFillStart() { return fillStart; }
    void SetFillStart(int32_t value);
    float GetAlphaHitTestMinimumThreshold() { return alphaHitTestMinimumThreshold; }
    void SetAlphaHitTestMinimumThreshold(float value) { alphaHitTestMinimumThreshold = value; }
    [[deprecated("Use the alpha hit test minimum threshold instead.")]] float GetEventAlphaThreshold()
    {
        return 1 - alphaHitTestMinimumThreshold;
    }
    [[deprecated("Use the alpha hit test minimum threshold instead.")]] void SetEventAlphaThreshold(float value)
    {
        alphaHitTestMinimumThreshold = 1 - value;
    }

    // ---- materials and textures
    static Ref<Material> GetAlphaSplitMaterial();
    Ref<Material> GetMaterial() override;
    void SetMaterial(Ref<Material> value) override { UIDrawable::SetMaterial(value); }
    Ref<Texture> GetMainTexture() override;
    void PushMaterial() override;

    // ---- sizes
    bool HasBorder();
    // Sprite pixels per UI unit.
    float GetPixelsPerUnit();
    void SnapToNativeSize() override;
    void ComputeWidthInputs() override {}
    void ComputeHeightInputs() override {}
    float widthMin() override { return 0; }
    float widthPreferred() override;
    float widthFlexible() override { return -1; }
    float heightMin() override { return 0; }
    float heightPreferred() override;
    float heightFlexible() override { return -1; }
    int32_t sizePriority() override { return 0; }

    // ---- geometry (UIImageMesh.cpp)
    void OnPopulateMesh(Ref<VertexHelper> vh) override;
    using UIDrawable::OnPopulateMesh;
    void BuildSimple(Ref<VertexHelper> vh, bool preserveAspect);
    void BuildSliced(Ref<VertexHelper> vh);
    void BuildTiled(Ref<VertexHelper> vh);
    void BuildFilled(Ref<VertexHelper> vh, bool preserveAspect);
    // (x min, y min, x max, y max) of the sprite's opaque area in the element.
    Vector4 GetDrawingDimensions(bool preserveAspect);
    // Border (left, bottom, right, top) in UI units, fitted to `rect`.
    Vector4 AdjustBorders(Vector4 border, Rect rect);
    static void AddQuad(Ref<VertexHelper> vh, Vector2 posMin, Vector2 posMax, Color32 colour, Vector2 uvMin,
                        Vector2 uvMax);
    static void AddQuad(Ref<VertexHelper> vh, Ref<zaltro::Array<Vector3>> positions, Color32 colour,
                        Ref<zaltro::Array<Vector3>> uvs);
    // Cuts a quad for a radial fill; false when nothing is left to draw.
    static bool RadialCut(Ref<zaltro::Array<Vector3>> positions, Ref<zaltro::Array<Vector3>> uvs, float fill,
                          bool invert, int32_t corner);
    static void CutQuadCorner(Ref<zaltro::Array<Vector3>> xy, float cos, float sin, bool invert, int32_t corner);

    // ---- hit test
    bool AcceptsRaycastAt(Vector2 screenPoint, Ref<Camera> eventCamera) override;
    Vector2 MapToSpriteSpace(Vector2 local, Rect rect);

    // ---- stored-data callbacks (the engine calls them around a transfer of
    // the stored fields)
    void BeforeStore() {}
    // Repairs a loaded fill origin and amount.
    void AfterLoad();
    void OnBeforeSerialize() override { BeforeStore(); }
    void OnAfterDeserialize() override { AfterLoad(); }
};
} // namespace OrvexEngine::UI
