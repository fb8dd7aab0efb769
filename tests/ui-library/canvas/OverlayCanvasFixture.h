#pragma once
// An overlay canvas covering the 1024 x 768 screen of the graphics API suite,
// its centre at (512, 384), and elements placed in it by their lower-left
// corner: an element at (x, y) of size (w, h) with pivot (0, 0) covers screen
// x in [512 + x, 512 + x + w] and has the local rectangle (0, 0, w, h).

#include <gtest/gtest.h>

#include "core/objects/GameObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasDrawing.h"
#include "engine/textures/Texture2D.h"
#include "graphics/Sprite.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui/Canvas.h"

namespace uicanvastest
{
class OverlayCanvasFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = CreateGameObject("Canvas", "RectTransform", nullptr);
        CoreString error(kMemTempAlloc);
        m_Canvas = static_cast<UI::Canvas*>(AddComponent(*m_Root, &UI::Canvas::s_TypeRecord, nullptr, &error));
        ASSERT_NE(m_Canvas, nullptr) << error.c_str();
        m_Canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        root = graphicsapitest::Wrap<OrvexEngine::GameObject>(m_Root);
        Ref<OrvexEngine::Transform> rt = root->get_transform();
        rt->set_position(OrvexEngine::Vector3{512, 384, 0});
        OrvexEngine::UI::RectGeometry::SetSizeDelta(rt, OrvexEngine::Vector2{1024, 768});
    }
    void TearDown() override
    {
        DestroyObjectWithChecks(m_Root);
        for (Object* o : m_Assets)
            Object::DestroyObject(o);
    }

    // A rect-transform child with a canvas renderer, its pivot as given.
    Ref<OrvexEngine::GameObject> Element(const char* name, Ref<OrvexEngine::GameObject> parent, float x, float y,
                                         float w, float h, OrvexEngine::Vector2 pivot = {0, 0})
    {
        using namespace OrvexEngine::UI;
        Ref<OrvexEngine::GameObject> g =
            graphicsapitest::Wrap<OrvexEngine::GameObject>(CreateGameObject(name, "RectTransform", nullptr));
        Ref<OrvexEngine::Transform> t = g->get_transform();
        t->SetParent(parent->get_transform(), false);
        RectGeometry::SetAnchorMin(t, OrvexEngine::Vector2{0.5f, 0.5f});
        RectGeometry::SetAnchorMax(t, OrvexEngine::Vector2{0.5f, 0.5f});
        RectGeometry::SetPivot(t, pivot);
        RectGeometry::SetSizeDelta(t, OrvexEngine::Vector2{w, h});
        RectGeometry::SetAnchoredPosition(t, OrvexEngine::Vector2{x + pivot.x * w, y + pivot.y * h});
        g->AddComponent<OrvexEngine::CanvasRenderer>();
        return g;
    }

    // A readable RGBA texture, freed after the test.
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* t = CreateObjectFromCode<Texture2D>();
        t->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1);
        m_Assets.push_back(t);
        return t;
    }
    // A sprite over the texture's region at `ppu` pixels per unit with a border
    // (left, bottom, right, top) in pixels, freed after the test.
    Ref<OrvexEngine::Sprite> MakeSprite(Texture2D* texture, OrvexEngine::Rect region,
                                        OrvexEngine::Vector4 border = {0, 0, 0, 0}, float ppu = 100)
    {
        OrvexEngine::Vector2 pivot{0.5f, 0.5f};
        Ref<OrvexEngine::Sprite> s = OrvexEngine::Sprite::INTERNAL_CALL_Create(
            graphicsapitest::Wrap<OrvexEngine::Texture2D>(texture), &region, &pivot, ppu, 0, 0, &border);
        if (s.get() != nullptr)
            m_Assets.push_back(
                static_cast<Object*>(GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(s.get()))));
        return s;
    }

    // One frame of the canvases: clippers, then the rebuild queue's meshes.
    static void Frame() { UI::WillRenderCanvases(); }

    GameObject* m_Root = nullptr;
    UI::Canvas* m_Canvas = nullptr;
    Ref<OrvexEngine::GameObject> root;
    std::vector<Object*> m_Assets;
};
} // namespace uicanvastest
