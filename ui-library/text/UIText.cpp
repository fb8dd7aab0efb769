/*
 * Turns a string and its font settings into quads, and answers the layout's size queries. Setters
 * store a value and mark vertices, and usually layout, dirty; the later mesh pass builds
 * generation settings, runs the draw generator and converts its vertices to UI units. Size queries
 * take the same settings through a separate generator. Both paths scale by GetPixelsPerUnit on the
 * way in and divide by it on the way out, so the two must stay matched. Font tracking follows
 * enable, disable and font changes, and leads back to OnFontTextureRebuilt.
 */
#include "ui-library/text/UIText.h"

#include "core/app/Application.h"
#include "core/app/Debug.h"
#include "core/app/RenderPipeline.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/GameObject.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/drawing/PropertyChangeHelper.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/FontRebuildTracker.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
// The name the engine's built-in resources know their default font by.
constexpr char16_t kDefaultFontName[] = u"Arial.ttf";

// Squared length below which a pixel-snapping shift counts as none.
constexpr float kNoShift = 9.9999994e-11f;

} // namespace

// The settings, text and scratch quad are set before the base constructor runs, so it never meets
// them null. The mesh path is chosen after it, so the base cannot overwrite that choice.
void UIText::ctor()
{
    fontSettings = TextFontSettings::CreateDefault();
    text = System::String::Empty();
    quadScratch = zaltro::Array<UIVertex>::New(4);
    MaskableUIDrawable::ctor();
    SetLegacyMeshPath(false);
}

Ref<TextGenerator> UIText::GetDrawGenerator()
{
    if (drawGenerator == nullptr)
    {
        // The length counts only at creation: "Hello" asks for a capacity of 5, empty text for 50.
        // Later text changes keep the same generator.
        const int32_t capacity = System::String::IsNullOrEmpty(text) ? kDefaultGeneratorCapacity : text->get_Length();
        drawGenerator = zaltro::New<TextGenerator>(capacity);
    }
    return drawGenerator;
}

Ref<TextGenerator> UIText::GetLayoutGenerator()
{
    if (layoutGenerator == nullptr)
        layoutGenerator = zaltro::New<TextGenerator>(kDefaultGeneratorCapacity);
    return layoutGenerator;
}

void UIText::SetFont(Ref<Font> font)
{
    if (fontSettings->fontAsset == font)
        return;
    // Untrack is given only the component, so it has to run while GetFont() still returns the old
    // font; Track then runs with the new one in place.
    FontRebuildTracker::Untrack(Ref<UIText>(this));
    fontSettings->fontAsset = font;
    FontRebuildTracker::Track(Ref<UIText>(this));
    MarkAllDirty();
}

void UIText::AssignDefaultFont()
{
    Ref<Object> found = Resources::GetBuiltinResource(System::Type::GetTypeFromClass(Font::StaticClass()),
                                                      System::String::FromUtf16(kDefaultFontName));
    SetFont(zaltro::IsInst<Font>(Ref<System::Object>(found.get())));
}

void UIText::SetText(Ref<System::String> value)
{
    // Null and empty count as the same value and are stored as the empty string, so this setter
    // never leaves text null.
    if (System::String::IsNullOrEmpty(value))
    {
        if (System::String::IsNullOrEmpty(text))
            return;
        text = System::String::Empty();
        MarkVerticesDirty();
        return;
    }
    if (System::String::Equals(text, value))
        return;
    text = value;
    MarkVerticesDirty();
    MarkLayoutDirty();
}

// Each generated setter returns early on an equal value, so repeated assignments cost no rebuild.
// Values are stored as given, with no range check. The float comparison is exact, so a NaN line
// spacing never equals itself and marks the text dirty every time.
#define ORVEX_TEXT_SETTER(Name, Type, member)                                                                          \
    void UIText::Set##Name(Type v)                                                                                     \
    {                                                                                                                  \
        if (fontSettings->member == v)                                                                                 \
            return;                                                                                                    \
        fontSettings->member = v;                                                                                      \
        MarkTextChanged();                                                                                             \
    }
ORVEX_TEXT_SETTER(FontSize, int32_t, pointSize)
ORVEX_TEXT_SETTER(FontStyle, int32_t, textStyle)
ORVEX_TEXT_SETTER(BestFit, bool, autoSize)
ORVEX_TEXT_SETTER(BestFitMinSize, int32_t, autoSizeMin)
ORVEX_TEXT_SETTER(BestFitMaxSize, int32_t, autoSizeMax)
ORVEX_TEXT_SETTER(Alignment, int32_t, anchor)
ORVEX_TEXT_SETTER(RichText, bool, markupEnabled)
ORVEX_TEXT_SETTER(HorizontalOverflow, int32_t, horizontalWrap)
ORVEX_TEXT_SETTER(VerticalOverflow, int32_t, verticalWrap)
ORVEX_TEXT_SETTER(LineSpacing, float, lineSpacingFactor)
#undef ORVEX_TEXT_SETTER

// Aligning by the glyphs' geometry moves the glyphs but not the text's
// measured size, so the layout is left alone.
void UIText::SetAlignByGeometry(bool v)
{
    if (fontSettings->alignToGlyphBounds == v)
        return;
    fontSettings->alignToGlyphBounds = v;
    MarkVerticesDirty();
}

// The font's own texture comes first, because the glyph quads sample from it. Missing font,
// material or texture falls through to the next source.
Ref<Texture> UIText::GetMainTexture()
{
    Ref<Font> font = GetFont();
    if (font != nullptr)
    {
        Ref<Material> material = font->get_material();
        if (material != nullptr)
            if (Ref<Texture> texture = material->get_mainTexture(); texture != nullptr)
                return texture;
    }
    // Unlike the font's texture, this one is returned even when it is null; the base is asked only
    // when there is no custom material.
    if (customMaterial != nullptr)
        return customMaterial->get_mainTexture();
    return UIDrawable::GetMainTexture();
}

void UIText::PushGeometry()
{
    if (GetFont() == nullptr)
        return;
    UIDrawable::PushGeometry();
}

// Gives the factor between generator pixels and UI units. Dynamic fonts, and a missing font, use
// the canvas scale. A fixed-size font is scaled from its own size instead: one made at 32 and
// shown at 16 gives 2, so its pixels are halved when drawn. Sizes below 1 give 1, which also
// avoids dividing by zero.
float UIText::GetPixelsPerUnit()
{
    Ref<Canvas> canvas = GetCanvas();
    if (canvas == nullptr)
        return 1;
    Ref<Font> font = GetFont();
    if (font == nullptr || font->get_dynamic())
        return canvas->get_scaleFactor();
    const int32_t own = font->get_fontSize();
    if (fontSettings->pointSize < 1 || own < 1)
        return 1;
    return float(own) / float(fontSettings->pointSize);
}

TextGenerationSettings UIText::MakeGenerationSettings(Vector2 extents)
{
    TextGenerationSettings s{};
    s.generationExtents = extents;
    Ref<Font> font = GetFont();
    // Only a dynamic font gets the requested sizes; for others they keep their initial values, and
    // the size difference is handled by the scale factor.
    if (font != nullptr && font->get_dynamic())
    {
        s.fontSize = fontSettings->pointSize;
        s.resizeTextMinSize = fontSettings->autoSizeMin;
        s.resizeTextMaxSize = fontSettings->autoSizeMax;
    }
    s.textAnchor = fontSettings->anchor;
    s.alignByGeometry = fontSettings->alignToGlyphBounds;
    s.scaleFactor = GetPixelsPerUnit();
    s.color = GetColor();
    s.font = font;
    s.pivot = RectGeometry::Pivot(GetRectTransform());
    s.richText = fontSettings->markupEnabled;
    s.lineSpacing = fontSettings->lineSpacingFactor;
    s.fontStyle = fontSettings->textStyle;
    s.resizeTextForBestFit = fontSettings->autoSize;
    s.updateBounds = false;
    s.horizontalOverflow = fontSettings->horizontalWrap;
    s.verticalOverflow = fontSettings->verticalWrap;
    return s;
}

// Anchors 0 to 8 run left to right, top row first. Anchor 5 is column 2 of row 1, hence x = 1 and
// y = 0.5. Anything out of range gives the bottom left corner, like 6.
Vector2 UIText::AnchorPivot(int32_t anchor)
{
    switch (anchor)
    {
    case 0:
        return Vector2{0, 1};
    case 1:
        return Vector2{0.5f, 1};
    case 2:
        return Vector2{1, 1};
    case 3:
        return Vector2{0, 0.5f};
    case 4:
        return Vector2{0.5f, 0.5f};
    case 5:
        return Vector2{1, 0.5f};
    case 6:
        return Vector2{0, 0};
    case 7:
        return Vector2{0.5f, 0};
    case 8:
        return Vector2{1, 0};
    default:
        return Vector2{0, 0};
    }
}

bool UIText::Generate(Ref<TextGenerator> generator, Ref<System::String> value, const TextGenerationSettings& s,
                      Ref<Object> context)
{
    const int32_t errors = generator->PopulateWithError(value, s);
    if (errors == 0)
        return true;
    // The error value is a set of bits, so 3 logs both messages. A value with neither bit set logs
    // nothing but still returns false.
    Ref<System::String> name = s.font != nullptr ? s.font->get_name() : ZSTR(u"(none)");
    if ((errors & 1) != 0)
        Debug::LogError(
            Ref<System::Object>(
                System::String::Concat(ZSTR(u"Only a dynamic font can take a style other than its own; font "), name)
                    .get()),
            context);
    if ((errors & 2) != 0)
        Debug::LogError(
            Ref<System::Object>(System::String::Concat(
                                    ZSTR(u"Only a dynamic font can be drawn at a size other than its own; font "), name)
                                    .get()),
            context);
    return false;
}

void UIText::OnPopulateMesh(Ref<VertexHelper> vh)
{
    if (GetFont() == nullptr)
        return;
    // While this is set, OnFontTextureRebuilt returns at once, so a texture rebuild during
    // generation cannot invalidate the generator being read here.
    populating = true;
    const Rect r = RectGeometry::GetRect(GetRectTransform());
    const TextGenerationSettings s = MakeGenerationSettings(Vector2{r.m_Width, r.m_Height});
    Ref<TextGenerator> generator = GetDrawGenerator();
    Generate(generator, GetText(), s, Ref<Object>(get_gameObject().get()));

    Ref<System::Collections::Generic::List<UIVertex>> verts = generator->get_verts();
    const float unitsPerPixel = 1.0f / GetPixelsPerUnit();
    // The generator's last four vertices are not drawn: 12 vertices give n = 8, two quads. With
    // four or fewer the mesh is reset and stays empty.
    const int32_t n = verts->get_Count() - 4;
    vh->Reset();
    if (n > 0)
    {
        // The first vertex sets one shift for the whole text, so spacing between glyphs is kept.
        const UIVertex first = verts->get_Item(0);
        const Vector2 origin{first.position.x * unitsPerPixel, first.position.y * unitsPerPixel};
        const Vector2 snapped = SnapPointToPixels(origin);
        const Vector2 shift{snapped.x - origin.x, snapped.y - origin.y};
        const bool shifted = shift.x * shift.x + shift.y * shift.y >= kNoShift;
        UIVertex* quad = quadScratch->Data();
        for (int32_t i = 0; i < n; ++i)
        {
            // The low two bits pick the slot, so vertex 5 goes to slot 1. Every fourth vertex
            // completes a quad, which is appended before the next one overwrites the array.
            UIVertex& v = quad[i & 3];
            v = verts->get_Item(i);
            v.position.x *= unitsPerPixel;
            v.position.y *= unitsPerPixel;
            v.position.z *= unitsPerPixel;
            if (shifted)
            {
                v.position.x += shift.x;
                v.position.y += shift.y;
            }
            if ((i & 3) == 3)
                vh->AppendQuad(quadScratch);
        }
    }
    populating = false;
}

void UIText::OnFontTextureRebuilt()
{
    if (IsDestroyed() || populating)
        return;
    // This comes before the active check, so an inactive text also drops its outdated layout.
    if (drawGenerator != nullptr)
        drawGenerator->Invalidate();
    if (!IsActive())
        return;
    // During a running rebuild the geometry is pushed directly instead of being marked dirty for a
    // later one.
    if (UIRebuildQueue::IsRebuildingGraphics() || UIRebuildQueue::IsRebuildingLayout())
        PushGeometry();
    else
        MarkAllDirty();
}

// Measures with zero extents, so the result does not depend on the current rectangle. The
// generator answers in pixels: 120 at 2 pixels per unit gives 60.
float UIText::widthPreferred()
{
    const TextGenerationSettings s = MakeGenerationSettings(Vector2{0, 0});
    return GetLayoutGenerator()->GetPreferredWidth(text, s) / GetPixelsPerUnit();
}

float UIText::heightPreferred()
{
    // Height depends on where lines wrap, so the current width is passed in and must be settled
    // before this is asked.
    const TextGenerationSettings s = MakeGenerationSettings(Vector2{GetPixelSnappedRect().m_Width, 0});
    return GetLayoutGenerator()->GetPreferredHeight(text, s) / GetPixelsPerUnit();
}

void UIText::OnEnable()
{
    MaskableUIDrawable::OnEnable();
    // Forces a fresh layout, since rebuild notices are not tracked while the component is
    // disabled.
    GetDrawGenerator()->Invalidate();
    FontRebuildTracker::Track(Ref<UIText>(this));
}

void UIText::OnDisable()
{
    FontRebuildTracker::Untrack(Ref<UIText>(this));
    MaskableUIDrawable::OnDisable();
}
} // namespace OrvexEngine::UI

using OrvexEngine::UI::UIText;

ZALTRO_CLASS_NAMED(UIText, "OrvexEngine.UI", "UIText", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Text", 10);
    using T = UIText;
    using OrvexEngine::SerializeField;
    c.Base<OrvexEngine::UI::MaskableUIDrawable>();
    c.Implements<OrvexEngine::UI::ILayoutSizeSource>();
    c.Field("fontSettings", &T::fontSettings).Private().Attr<SerializeField>();
    c.Field("text", &T::text).Private().Attr<SerializeField>().Attr<OrvexEngine::InspectorTextAreaAttribute>(3, 10);
    // The remaining fields are registered without SerializeField: they are working state, created
    // on demand or by the constructor.
    c.Field("drawGenerator", &T::drawGenerator).Private();
    c.Field("layoutGenerator", &T::layoutGenerator).Private();
    c.Field("populating", &T::populating).Private();
    c.Field("quadScratch", &T::quadScratch).Private();
    c.Ctor<&T::ctor>();
}
