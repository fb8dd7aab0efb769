#pragma once
// An overlay canvas over the 1024 x 768 screen for the UI suites that draw:
// elements are placed relative to the canvas centre (512, 384), and a static
// grid font whose glyphs have hand-checkable boxes.
#include <string>

#include "core/objects/GameObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/FontImpl.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasDrawing.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "text/Text.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui/Canvas.h"

namespace uicanvastest
{
// A static font of size 10: ascent 8, descent -2, line height 12; every
// listed glyph advances 10 and its quad spans x 1..9, y 1..10 below the
// line's top.
inline TextRendering::Font* MakeGridFont(const std::u16string& glyphs)
{
    auto* font = CreateObjectFromCode<TextRendering::Font>();
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_FontSize = 10;
    impl.m_Ascent = 8.f;
    impl.m_Descent = -2.f;
    impl.m_LineSpacing = 12.f;
    for (char16_t c : glyphs)
    {
        TextRendering::CharacterInfo info;
        info.index = c;
        info.uv = Rectf(0.f, 0.5f, 0.125f, -0.25f);
        info.vert = Rectf(1, 7, 8, -9);
        info.advance = 10.f;
        impl.m_CharacterRects.push_back(info);
    }
    impl.RebuildCharacterCache();
    return font;
}

// Letters, digits, space and the punctuation the field tests type.
inline std::u16string GridGlyphs()
{
    std::u16string s = u" .,@-'_*";
    for (char16_t c = u'a'; c <= u'z'; ++c)
        s += c;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        s += c;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        s += c;
    return s;
}

class OverlayCanvas
{
public:
    OverlayCanvas()
    {
        m_Root = CreateGameObject("Canvas", "RectTransform", nullptr);
        m_Canvas = static_cast<UI::Canvas*>(AddComponent(*m_Root, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
        m_Canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        root = graphicsapitest::Wrap<OrvexEngine::GameObject>(m_Root);
        root->get_transform()->set_position(OrvexEngine::Vector3{512, 384, 0});
        OrvexEngine::UI::RectGeometry::SetSizeDelta(root->get_transform(), OrvexEngine::Vector2{1024, 768});
    }
    ~OverlayCanvas() { Destroy(); }
    // Destroys the canvas and its elements now (before the fonts they use).
    void Destroy()
    {
        if (m_Root != nullptr)
            DestroyObjectWithChecks(m_Root);
        m_Root = nullptr;
    }
    OverlayCanvas(const OverlayCanvas&) = delete;
    OverlayCanvas& operator=(const OverlayCanvas&) = delete;

    // A child with a rect transform and a canvas renderer: its rectangle is
    // w x h with the given pivot, its pivot at (x, y) from the canvas centre.
    Ref<OrvexEngine::GameObject> Element(const char* name, float x, float y, float w, float h,
                                         OrvexEngine::Vector2 pivot = OrvexEngine::Vector2{0, 1})
    {
        using namespace OrvexEngine::UI;
        Ref<OrvexEngine::GameObject> g =
            graphicsapitest::Wrap<OrvexEngine::GameObject>(CreateGameObject(name, "RectTransform", nullptr));
        Ref<OrvexEngine::Transform> t = g->get_transform();
        t->SetParent(root->get_transform(), false);
        RectGeometry::SetAnchorMin(t, OrvexEngine::Vector2{0.5f, 0.5f});
        RectGeometry::SetAnchorMax(t, OrvexEngine::Vector2{0.5f, 0.5f});
        RectGeometry::SetPivot(t, pivot);
        RectGeometry::SetAnchoredPosition(t, OrvexEngine::Vector2{x, y});
        RectGeometry::SetSizeDelta(t, OrvexEngine::Vector2{w, h});
        g->AddComponent<OrvexEngine::CanvasRenderer>();
        return g;
    }

    GameObject* m_Root = nullptr;
    UI::Canvas* m_Canvas = nullptr;
    Ref<OrvexEngine::GameObject> root;
};
} // namespace uicanvastest
