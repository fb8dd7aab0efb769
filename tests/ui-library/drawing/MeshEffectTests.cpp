// Mesh effects: the shadow copies an element's triangles shifted and
// recoloured beneath it, the outline four diagonal copies, and the position
// effect writes each vertex's position into its second texture coordinate.
// The element is one quad (two triangles) built by hand.

#include <gtest/gtest.h>

#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/text/MeshEffects.h"

namespace
{
using namespace OrvexEngine::UI;
using OrvexEngine::Color32;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;

// The quad (0,0)-(10,10), vertex alpha 128 (half transparent), white.
Ref<VertexHelper> Quad()
{
    Ref<VertexHelper> vh = zaltro::New<VertexHelper>();
    const Color32 c{255, 255, 255, 128};
    vh->AppendVertex(Vector3{0, 0, 0}, c, Vector2{0, 0});
    vh->AppendVertex(Vector3{0, 10, 0}, c, Vector2{0, 1});
    vh->AppendVertex(Vector3{10, 10, 0}, c, Vector2{1, 1});
    vh->AppendVertex(Vector3{10, 0, 0}, c, Vector2{1, 0});
    vh->AppendTriangle(0, 1, 2);
    vh->AppendTriangle(2, 3, 0);
    return vh;
}
// The triangle list's corners in order: 0, 1, 2, 2, 3, 0.
const Vector3 kCorners[6] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}};

class MeshEffects : public ::testing::Test
{
protected:
    void TearDown() override { UiTests::DestroyNow(holder); }
    template <class T> Ref<T> Effect()
    {
        holder = UiTests::MakeObject("Effects");
        return holder->AddComponent<T>();
    }
    Ref<OrvexEngine::GameObject> holder;
};

TEST_F(MeshEffects, TheShadowKeepsItsOffsetWithinLimits)
{
    Ref<UIShadow> shadow = Effect<UIShadow>();
    EXPECT_EQ(shadow->GetShadowOffset().x, 1.0f);
    EXPECT_EQ(shadow->GetShadowOffset().y, -1.0f);
    shadow->SetShadowOffset(Vector2{1000, -1000});
    EXPECT_EQ(shadow->GetShadowOffset().x, 600.0f);
    EXPECT_EQ(shadow->GetShadowOffset().y, -600.0f);
}

TEST_F(MeshEffects, AShadowDrawsItsCopyFirstWithTheVertexAlphaScaled)
{
    Ref<UIShadow> shadow = Effect<UIShadow>();
    Ref<VertexHelper> vh = Quad();
    shadow->ModifyMesh(vh);
    ASSERT_EQ(vh->VertexCount(), 12);
    ASSERT_EQ(vh->IndexCount(), 12);
    for (int32_t i = 0; i < 6; ++i)
    {
        // The copy: shifted by (1, -1), black at 127 * 128 / 255 = 63.
        EXPECT_EQ(vh->positionStream->get_Item(i).x, kCorners[i].x + 1) << i;
        EXPECT_EQ(vh->positionStream->get_Item(i).y, kCorners[i].y - 1) << i;
        EXPECT_EQ(vh->colorStream->get_Item(i).r, 0) << i;
        EXPECT_EQ(vh->colorStream->get_Item(i).a, 63) << i;
        // Then the element itself, untouched.
        EXPECT_EQ(vh->positionStream->get_Item(6 + i).x, kCorners[i].x) << i;
        EXPECT_EQ(vh->colorStream->get_Item(6 + i).a, 128) << i;
        EXPECT_EQ(vh->uv0Stream->get_Item(6 + i).x, vh->uv0Stream->get_Item(i).x) << i;
    }
    vh->Release();

    // Without the scaling the copy takes the colour's own alpha: 0.5 is 127.
    shadow->SetScaleByVertexAlpha(false);
    vh = Quad();
    shadow->ModifyMesh(vh);
    EXPECT_EQ(vh->colorStream->get_Item(0).a, 127);
    vh->Release();

    // A disabled shadow leaves the mesh alone.
    shadow->set_enabled(false);
    vh = Quad();
    shadow->ModifyMesh(vh);
    EXPECT_EQ(vh->VertexCount(), 4);
    vh->Release();
}

TEST_F(MeshEffects, AnOutlineDrawsFourDiagonalCopiesBeneathTheElement)
{
    Ref<UIOutline> outline = Effect<UIOutline>();
    Ref<VertexHelper> vh = Quad();
    outline->ModifyMesh(vh);
    ASSERT_EQ(vh->VertexCount(), 30);
    const Vector2 shifts[5] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}, {0, 0}};
    for (int32_t copy = 0; copy < 5; ++copy)
        for (int32_t i = 0; i < 6; ++i)
        {
            const Vector3 p = vh->positionStream->get_Item(copy * 6 + i);
            EXPECT_EQ(p.x, kCorners[i].x + shifts[copy].x) << copy << ":" << i;
            EXPECT_EQ(p.y, kCorners[i].y + shifts[copy].y) << copy << ":" << i;
            EXPECT_EQ(vh->colorStream->get_Item(copy * 6 + i).a, copy < 4 ? 63 : 128) << copy << ":" << i;
        }
    vh->Release();

    outline->set_enabled(false);
    vh = Quad();
    outline->ModifyMesh(vh);
    EXPECT_EQ(vh->VertexCount(), 4);
    vh->Release();
}

TEST_F(MeshEffects, PositionAsUV1WritesPositionsEvenWhileDisabled)
{
    Ref<UIPositionAsUV1> effect = Effect<UIPositionAsUV1>();
    effect->set_enabled(false);
    Ref<VertexHelper> vh = Quad();
    effect->ModifyMesh(vh);
    ASSERT_EQ(vh->VertexCount(), 4);
    EXPECT_EQ(vh->uv1Stream->get_Item(2).x, 10.0f);
    EXPECT_EQ(vh->uv1Stream->get_Item(2).y, 10.0f);
    EXPECT_EQ(vh->uv1Stream->get_Item(1).y, 10.0f);
    EXPECT_EQ(vh->uv0Stream->get_Item(1).y, 1.0f); // the first coordinate stays
    vh->Release();
}
} // namespace
