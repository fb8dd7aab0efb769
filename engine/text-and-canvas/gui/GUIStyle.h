#pragma once
// How one kind of immediate-mode control looks: a background per interaction
// state with its text colour, border, margin, padding and overflow, font and
// text settings, and where an image goes beside the text. Drawing happens only
// on repaint, inside the clip the GUI clip stack set up.
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/gui/GUIState.h"
#include "engine/textures/Texture2D.h"

struct RectOffset
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }

    Rectf Add(const Rectf& r) const
    {
        return Rectf(r.x - float(left), r.y - float(top), r.width + float(left + right),
                     r.height + float(top + bottom));
    }
    Rectf Remove(const Rectf& r) const
    {
        return Rectf(r.x + float(left), r.y + float(top), r.width - float(left + right),
                     r.height - float(top + bottom));
    }
};

struct GUIStyleState
{
    InstanceID background = 0; // a Texture2D
    ColorRGBAf textColor{0.0f, 0.0f, 0.0f, 1.0f};

    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        PPtr<Texture2D> texture(background);
        transfer.Transfer(texture, "m_Background");
        background = texture.GetInstanceID();
        transfer.Transfer(textColor, "m_TextColor");
    }
};

enum GUIStyleStateIndex : int32_t
{
    kStyleNormal = 0,
    kStyleHover,
    kStyleActive,
    kStyleFocused,
    kStyleOnNormal,
    kStyleOnHover,
    kStyleOnActive,
    kStyleOnFocused,
    kStyleStateCount
};

enum GUIImagePosition : int32_t
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

// Native content: what a control shows.
struct GUIContent
{
    core::string text{kMemUTF16String}; // UTF-8 here; converted where laid out
    core::string tooltip{kMemUTF16String};
    InstanceID image = 0;
};

struct GUIStyle
{
    core::string name{kMemEditorGui};
    GUIStyleState states[kStyleStateCount];
    RectOffset border, margin, padding, overflow;
    InstanceID font = 0;
    int32_t alignment = 0; // row = index / 3 (upper, middle, lower), column = index % 3
    bool wordWrap = false;
    bool richText = true;
    int32_t textClipping = 0; // 0 overflow, 1 clip
    int32_t imagePosition = kImageLeft;
    Vector2f contentOffset{0.0f, 0.0f};
    Vector2f clipOffset{0.0f, 0.0f}; // not stored; added when content is clipped
    float fixedWidth = 0.0f, fixedHeight = 0.0f;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    bool stretchWidth = true, stretchHeight = false;

    RectOffset* GetRectOffset(int32_t index);

    // The stored form of a style field; the clip offset is not stored.
    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kStateNames[kStyleStateCount] = {
            "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        transfer.Transfer(name, "m_Name");
        for (int32_t i = 0; i < kStyleStateCount; ++i)
            transfer.Transfer(states[i], kStateNames[i]);
        transfer.Transfer(border, "m_Border");
        transfer.Transfer(margin, "m_Margin");
        transfer.Transfer(padding, "m_Padding");
        transfer.Transfer(overflow, "m_Overflow");
        PPtr<TextRendering::Font> fontPtr(font);
        transfer.Transfer(fontPtr, "m_Font");
        font = fontPtr.GetInstanceID();
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(fontStyle, "m_FontStyle");
        transfer.Transfer(alignment, "m_Alignment");
        transfer.Transfer(wordWrap, "m_WordWrap");
        transfer.Transfer(richText, "m_RichText");
        transfer.Align();
        transfer.Transfer(textClipping, "m_TextClipping");
        transfer.Transfer(imagePosition, "m_ImagePosition");
        transfer.Transfer(contentOffset, "m_ContentOffset", kContentOffsetMeta);
        transfer.Transfer(fixedWidth, "m_FixedWidth");
        transfer.Transfer(fixedHeight, "m_FixedHeight");
        transfer.Transfer(stretchWidth, "m_StretchWidth");
        transfer.Transfer(stretchHeight, "m_StretchHeight");
        transfer.Align();
    }
    static constexpr uint32_t kContentOffsetMeta = 0x200000;
};

// Where content goes inside a content rectangle.
struct GUIContentLayout
{
    Rectf imageRect;
    Rectf textRect;
    Vector2f totalSize;
};

// The drawing primitives styles use; the defaults draw through the GUI
// materials with the graphics device, a test may record instead.
struct GUIStylePainter
{
    // A texture stretched over the rectangle, its borders kept unscaled.
    void (*drawTexture)(const Rectf& rect, InstanceID texture, const ColorRGBA32& tint,
                        const RectOffset& border) = nullptr;
    // Text laid out into the rectangle by the style's settings.
    void (*drawText)(const GUIStyle& style, const GUIState& state, const Rectf& rect, const char* text,
                     const ColorRGBA32& color) = nullptr;
    // The text's laid-out size; (0, 0) without a font.
    Vector2f (*measureText)(const GUIStyle& style, const GUIState& state, const char* text, float wrapWidth) = nullptr;
    // The size of a texture, (0, 0) when it does not resolve.
    Vector2f (*textureSize)(InstanceID texture) = nullptr;
    // The visible part of the clip for backgrounds and text (the clip-texture rectangle).
    void (*setClipRect)(const Rectf& rect) = nullptr;
};
GUIStylePainter& GetGUIStylePainter();
// Puts the device-backed painter back.
void ResetGUIStylePainter();

namespace GUIStyleDrawing
{
// Rounds a rectangle to whole pixels, keeping its far edges where they round to.
Rectf SnapToPixels(const Rectf& r);
// The state to draw; `mouseUsable` gates hover.
int32_t ChooseState(const GUIStyle& style, bool enabled, bool mouseUsable, bool hover, bool active, bool on,
                    bool keyboardFocus);
GUIContentLayout LayoutContent(const Rectf& content, Vector2f imageSize, Vector2f textSize, int32_t imagePosition,
                               int32_t alignment, const Vector2f& offset);
ColorRGBA32 ToColor32(const ColorRGBAf& c);

// Draws with hover, active and keyboard focus taken from the control id.
void Draw(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID,
          bool on);
void DrawStates(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, bool hover,
                bool active, bool on, bool keyboardFocus);

void Label(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
bool Button(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
} // namespace GUIStyleDrawing
