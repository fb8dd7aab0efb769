// The scripts' rect transform helpers: edge offsets, insets and sizes are
// arithmetic over the internal-call properties, the parent's size, corner
// points (logging on short arrays) and the class-wide driven-properties
// callback the engine calls by name.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "tests/support/LogCapture.h"
#include "ui/Canvas.h"
#include "zaltro/delegate.h"

namespace
{
using graphicsapitest::Wrap;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;

// Two small hierarchies serve the tests: Cell under Panel, both with rect transforms, and Under
// beneath Plain, which has an ordinary transform. Changes go mostly through the script wrappers,
// while the native pointers are kept for parenting, moving and destroying.
class RectTransformApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Parent = CreateGameObject("Panel", "RectTransform", nullptr);
        m_Child = CreateGameObject("Cell", "RectTransform", nullptr);
        m_Child->GetTransformPtr()->SetParent(m_Parent->GetTransformPtr());
        m_Plain = CreateGameObject("Plain", "Transform", nullptr);
        m_Under = CreateGameObject("Under", "RectTransform", nullptr);
        m_Under->GetTransformPtr()->SetParent(m_Plain->GetTransformPtr());
        parent = Wrap<OrvexEngine::RectTransform>(m_Parent->GetTransformPtr());
        child = Wrap<OrvexEngine::RectTransform>(m_Child->GetTransformPtr());
        under = Wrap<OrvexEngine::RectTransform>(m_Under->GetTransformPtr());
        // Panel has no parent, so its size delta is its whole size, and this is the 200 x 100 that
        // the cell's parent-size checks read back.
        parent->set_sizeDelta(Vector2{200, 100});
        Reset();
    }
    void TearDown() override
    {
        // Only the two roots are named, since Cell and Under hang beneath them. An object made
        // outside these hierarchies would need a line of its own.
        DestroyObjectWithChecks(m_Parent);
        DestroyObjectWithChecks(m_Plain);
    }
    // Pivot (0.5, 0.5), size delta (100, 100), anchored at (0, 0).
    void Reset()
    {
        child->set_pivot(Vector2{0.5f, 0.5f});
        child->set_sizeDelta(Vector2{100, 100});
        child->set_anchoredPosition(Vector2{0, 0});
        // With both anchors on one point the rect's size equals its size delta whatever the
        // parent's size, and the expected numbers below count on that.
        child->set_anchorMin(Vector2{0.5f, 0.5f});
        child->set_anchorMax(Vector2{0.5f, 0.5f});
    }
    static void ExpectVector(Vector2 v, float x, float y, const char* what)
    {
        EXPECT_FLOAT_EQ(v.x, x) << what;
        EXPECT_FLOAT_EQ(v.y, y) << what;
    }

    GameObject *m_Parent = nullptr, *m_Child = nullptr, *m_Plain = nullptr, *m_Under = nullptr;
    Ref<OrvexEngine::RectTransform> parent, child, under;
};
} // namespace

TEST_F(RectTransformApi, EdgeOffsetsInsetsAndSizes)
{
    // offset = -40 - (0 - 100 x 0.5) = 10: size 100 - 10, position 0 + 10 x 0.5.
    child->SetMinEdgeOffset(Vector2{-40, -40});
    ExpectVector(child->get_sizeDelta(), 90, 90, "min edge size");
    // The pivot is in the middle, so half of the 10 units cut from the lower left becomes a shift.
    // The upper right corner stays where it was: 5 + 90 x 0.5 = 50.
    ExpectVector(child->get_anchoredPosition(), 5, 5, "min edge position");
    Reset();
    // offset = (60, 50) - (0 + 100 x 0.5) = (10, 0).
    child->SetMaxEdgeOffset(Vector2{60, 50});
    // The y edge is already at 50, so only x grows. The left edge keeps its place: 5 - 110 x 0.5 =
    // -50.
    ExpectVector(child->get_sizeDelta(), 110, 100, "max edge size");
    ExpectVector(child->get_anchoredPosition(), 5, 0, "max edge position");

    // Both anchors are expected on the named edge, and the position runs from there to the pivot
    // at the middle of the rect. It is negative from the right and top edges, where inward means
    // down the axis: right gives -10 - 25 = -35, top gives -4 - 10 = -14.
    const struct
    {
        int32_t edge;
        float inset, size;
        int axis;
        float anchor, position;
    } insets[] = {
        {1, 10, 50, 0, 1, -10 - 0.5f * 50}, // right
        {0, 10, 50, 0, 0, 10 + 0.5f * 50},  // left
        {2, 4, 20, 1, 1, -4 - 0.5f * 20},   // top
        {3, 5, 20, 1, 0, 5 + 0.5f * 20},    // bottom
        {7, 3, 30, 0, 0, 3 + 0.5f * 30},    // outside the four: the left edge
    };
    for (const auto& c : insets)
    {
        // Each row has to start from 100 x 100. Otherwise the width of 50 set by the left row
        // would still be there when the top row checks that the other axis reads 100.
        Reset();
        child->SetEdgeInsetAndSize(c.edge, c.inset, c.size);
        const std::string what = "edge " + std::to_string(c.edge);
        EXPECT_FLOAT_EQ(child->get_anchorMin().get_Item(c.axis), c.anchor) << what;
        EXPECT_FLOAT_EQ(child->get_anchorMax().get_Item(c.axis), c.anchor) << what;
        EXPECT_FLOAT_EQ(child->get_sizeDelta().get_Item(c.axis), c.size) << what;
        EXPECT_FLOAT_EQ(child->get_anchoredPosition().get_Item(c.axis), c.position) << what;
        EXPECT_FLOAT_EQ(child->get_sizeDelta().get_Item(1 - c.axis), 100.f) << what << ": the other axis";
    }

    // The parent's size: 200 x 100 for the cell; none under a plain
    // transform or without a parent.
    ExpectVector(child->GetParentRectSize(), 200, 100, "parent size");
    ExpectVector(under->GetParentRectSize(), 0, 0, "under a plain transform");
    ExpectVector(parent->GetParentRectSize(), 0, 0, "no parent");
    // Anchors x from 0 to 0.5 of a 200-wide parent: 150 - 200 x 0.5.
    Reset();
    // Only the x anchors are spread; y keeps 0.5 for both, so the height's size delta has to stay
    // at 100 while x becomes 150 - 100 = 50.
    child->set_anchorMin(Vector2{0, 0.5f});
    child->SetSizeKeepingAnchors(0, 150);
    ExpectVector(child->get_sizeDelta(), 50, 100, "size keeping anchors");
    // An axis is 0 or 1; anything past that has to reach the caller as a managed exception.
    EXPECT_THROW(child->SetSizeKeepingAnchors(2, 150), zaltro::ManagedException);
}

TEST_F(RectTransformApi, CornerPointsAndShortArrays)
{
    // Size 100 x 50 about the centre, moved to (10, 20) in the world.
    child->set_sizeDelta(Vector2{100, 50});
    // Moving the parent and not the cell tells the two calls apart: local corners ignore the move,
    // world corners carry it.
    m_Parent->GetTransformPtr()->SetPosition(Vector3f(10, 20, 0));
    // One element more than the four corners, holding a marker, so that a write past the fourth
    // would show.
    auto corners = zaltro::Array<Vector3>::New(5);
    (*corners)[4] = Vector3{7, 7, 7};
    child->GetLocalCornerPoints(corners);
    // The corners start at the lower left and go clockwise. The world check reuses the table with
    // the parent's offset, so its first corner is (-50 + 10, -25 + 20) = (-40, -5).
    const float local[4][2] = {{-50, -25}, {-50, 25}, {50, 25}, {50, -25}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ((*corners)[i].x, local[i][0]) << i;
        EXPECT_FLOAT_EQ((*corners)[i].y, local[i][1]) << i;
        EXPECT_FLOAT_EQ((*corners)[i].z, 0.f) << i;
    }
    EXPECT_FLOAT_EQ((*corners)[4].x, 7.f) << "past the fourth: untouched";
    child->GetWorldCornerPoints(corners);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ((*corners)[i].x, local[i][0] + 10) << i;
        EXPECT_FLOAT_EQ((*corners)[i].y, local[i][1] + 20) << i;
    }

    // One element too few for four corners. The marker in the first slot shows whether anything
    // was written before the length was checked.
    auto shortArray = zaltro::Array<Vector3>::New(3);
    (*shortArray)[0] = Vector3{1, 2, 3};
    for (bool world : {false, true})
    {
        LogCapture log;
        if (world)
            child->GetWorldCornerPoints(shortArray);
        else
            child->GetLocalCornerPoints(shortArray);
        // The message must name the method that was called, so the local and world variants cannot
        // stand in for each other.
        EXPECT_NE(log.Take().find(world ? "GetWorldCornerPoints" : "GetLocalCornerPoints"), std::string::npos);
        // Not even the corners that would fit are written: x is still 1, not -50 or -40.
        EXPECT_FLOAT_EQ((*shortArray)[0].x, 1.f);
        // A second capture keeps the null case from passing on the message already logged for the
        // short array.
        LogCapture none;
        if (world)
            child->GetWorldCornerPoints(Ref<zaltro::Array<Vector3>>());
        else
            child->GetLocalCornerPoints(Ref<zaltro::Array<Vector3>>());
        EXPECT_FALSE(none.Take().empty()) << "a null array logs too";
    }
}

TEST_F(RectTransformApi, TheDrivenPropertiesCallbackRunsWhenTheEngineAsks)
{
    std::vector<OrvexEngine::RectTransform*> seen;
    auto callback = zaltro::BindLambda<OrvexEngine::RectTransform::ReapplyDrivenProperties>(
        [&seen](Ref<OrvexEngine::RectTransform> driven) { seen.push_back(driven.get()); });
    // With no callback attached, the send has to come back without raising.
    OrvexEngine::RectTransform::SendReapplyDrivenProperties(child);
    EXPECT_TRUE(seen.empty()) << "no callback yet";
    OrvexEngine::RectTransform::add_reapplyDrivenProperties(callback);
    OrvexEngine::RectTransform::SendReapplyDrivenProperties(child);
    OrvexEngine::RectTransform::SendReapplyDrivenProperties(parent);
    // Comparing raw pointers checks identity and order at once: each send delivers the very
    // wrapper it was given.
    EXPECT_EQ(seen, (std::vector<OrvexEngine::RectTransform*>{child.get(), parent.get()}));
    // The event is shared by the whole class and the lambda refers to the local vector, so a
    // callback left attached could write to it after this test has ended.
    OrvexEngine::RectTransform::remove_reapplyDrivenProperties(callback);
    OrvexEngine::RectTransform::SendReapplyDrivenProperties(child);
    EXPECT_EQ(seen.size(), 2u);
}
