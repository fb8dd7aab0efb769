#pragma once
// The UI element that draws a string with a font inside its rectangle. Its
// font settings become generation settings for the engine's text generator,
// whose quads are converted from text pixels to UI units and shifted so the
// first glyph sits on the pixel grid. It answers the layout's size queries
// with a second generator, so measuring never throws away the drawn layout,
// and rebuilds when its dynamic font's glyph texture is rebuilt.

#include "ui-library/layout/LayoutInterfaces.h"
#include "ui-library/masking/MaskableUIDrawable.h"
#include "ui-library/text/TextFontSettings.h"

namespace OrvexEngine::UI
{
class UIText : public MaskableUIDrawable, public ILayoutSizeSource
{
    ZALTRO_DECLARE(UIText)
public:
    Ref<TextFontSettings> fontSettings;
    Ref<System::String> text;
    Ref<TextGenerator> drawGenerator;
    Ref<TextGenerator> layoutGenerator;
    bool populating;
    Ref<zaltro::Array<UIVertex>> quadScratch;

    static constexpr int32_t kDefaultGeneratorCapacity = 50;

    void ctor();

    Ref<TextGenerator> GetDrawGenerator();
    Ref<TextGenerator> GetLayoutGenerator();

    Ref<Font> GetFont() { return fontSettings->fontAsset; }
    void SetFont(Ref<Font> font);
    void AssignDefaultFont();
    virtual Ref<System::String> GetText() { return text; }
    virtual void SetText(Ref<System::String> value);

    int32_t GetFontSize() { return fontSettings->pointSize; }
    void SetFontSize(int32_t v);
    int32_t GetFontStyle() { return fontSettings->textStyle; }
    void SetFontStyle(int32_t v);
    bool GetBestFit() { return fontSettings->autoSize; }
    void SetBestFit(bool v);
    int32_t GetBestFitMinSize() { return fontSettings->autoSizeMin; }
    void SetBestFitMinSize(int32_t v);
    int32_t GetBestFitMaxSize() { return fontSettings->autoSizeMax; }
    void SetBestFitMaxSize(int32_t v);
    int32_t GetAlignment() { return fontSettings->anchor; }
    void SetAlignment(int32_t v);
    bool GetAlignByGeometry() { return fontSettings->alignToGlyphBounds; }
    void SetAlignByGeometry(bool v);
    bool GetRichText() { return fontSettings->markupEnabled; }
    void SetRichText(bool v);
    int32_t GetHorizontalOverflow() { return fontSettings->horizontalWrap; }
    void SetHorizontalOverflow(int32_t v);
    int32_t GetVerticalOverflow() { return fontSettings->verticalWrap; }
    void SetVerticalOverflow(int32_t v);
    float GetLineSpacing() { return fontSettings->lineSpacingFactor; }
    void SetLineSpacing(float v);

    Ref<Texture> GetMainTexture() override;
    void PushGeometry() override;
    void OnPopulateMesh(Ref<VertexHelper> vh) override;
    using UIDrawable::OnPopulateMesh;
    float GetPixelsPerUnit();
    TextGenerationSettings MakeGenerationSettings(Vector2 extents);
    static Vector2 AnchorPivot(int32_t anchor);
    void OnFontTextureRebuilt();
    // Lays `value` out and reports the generator's failures against `context`.
    static bool Generate(Ref<TextGenerator> generator, Ref<System::String> value, const TextGenerationSettings& s,
                         Ref<Object> context);

    void ComputeWidthInputs() override {}
    void ComputeHeightInputs() override {}
    float widthMin() override { return 0; }
    float widthPreferred() override;
    float widthFlexible() override { return -1; }
    float heightMin() override { return 0; }
    float heightPreferred() override;
    float heightFlexible() override { return -1; }
    int32_t sizePriority() override { return 0; }

    void OnEnable() override;
    void OnDisable() override;

private:
    // Marks vertices and layout; the common answer of the settings' setters.
    void MarkTextChanged()
    {
        MarkVerticesDirty();
        MarkLayoutDirty();
    }
};
} // namespace OrvexEngine::UI
