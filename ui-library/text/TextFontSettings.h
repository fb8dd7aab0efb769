#pragma once
// The font and layout options every UI text stores: the font, its size and
// style, best fit with its limits, alignment, markup, wrapping and line
// spacing. A plain record kept inside the text component; loading clamps the
// sizes into the ranges the generator accepts.

#include "core/objects/SerializationCallbacks.h"
#include "text/Text.h"

namespace OrvexEngine::UI
{
class TextFontSettings : public System::Object, public ISerializationCallbackReceiver
{
    ZALTRO_DECLARE(TextFontSettings)
public:
    Ref<Font> fontAsset;
    int32_t pointSize;
    int32_t textStyle;
    bool autoSize;
    int32_t autoSizeMin;
    int32_t autoSizeMax;
    int32_t anchor;
    bool alignToGlyphBounds;
    bool markupEnabled;
    int32_t horizontalWrap;
    int32_t verticalWrap;
    float lineSpacingFactor;

    static constexpr int32_t kLargestSize = 300;

    void ctor() {}
    static Ref<TextFontSettings> CreateDefault();

    // Called by the engine once the record has been read from stored data.
    void AfterLoad();
    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override { AfterLoad(); }

    Ref<Font> GetFont() { return fontAsset; }
    void SetFont(Ref<Font> v) { fontAsset = v; }
    int32_t GetPointSize() { return pointSize; }
    void SetPointSize(int32_t v) { pointSize = v; }
    int32_t GetTextStyle() { return textStyle; }
    void SetTextStyle(int32_t v) { textStyle = v; }
    bool GetAutoSize() { return autoSize; }
    void SetAutoSize(bool v) { autoSize = v; }
    int32_t GetAutoSizeMin() { return autoSizeMin; }
    void SetAutoSizeMin(int32_t v) { autoSizeMin = v; }
    int32_t GetAutoSizeMax() { return autoSizeMax; }
    void SetAutoSizeMax(int32_t v) { autoSizeMax = v; }
    int32_t GetAnchor() { return anchor; }
    void SetAnchor(int32_t v) { anchor = v; }
    bool GetAlignToGlyphBounds() { return alignToGlyphBounds; }
    void SetAlignToGlyphBounds(bool v) { alignToGlyphBounds = v; }
    bool GetMarkupEnabled() { return markupEnabled; }
    void SetMarkupEnabled(bool v) { markupEnabled = v; }
    int32_t GetHorizontalWrap() { return horizontalWrap; }
    void SetHorizontalWrap(int32_t v) { horizontalWrap = v; }
    int32_t GetVerticalWrap() { return verticalWrap; }
    void SetVerticalWrap(int32_t v) { verticalWrap = v; }
    float GetLineSpacingFactor() { return lineSpacingFactor; }
    void SetLineSpacingFactor(float v) { lineSpacingFactor = v; }
};
} // namespace OrvexEngine::UI
