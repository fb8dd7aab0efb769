// The layout components on real rect transforms, rebuilt through the rebuild
// queue as a frame would: linear groups with margins, spacing, alignment,
// child control and expanding; nested groups rebuilt once per frame; the
// grid; the content size fitter; the aspect ratio fitter. Expected values
// are worked out by hand in the comments (sizes from the rules; a child's
// near edge from its anchored position and pivot 0.5).

#include <gtest/gtest.h>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/GameObject.h"
#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/drawing/UIRebuildQueue.h"
#include "ui-library/layout/Fitters.h"
#include "ui-library/layout/LayoutElement.h"
#include "ui-library/layout/LayoutGroups.h"
#include "ui-library/layout/RectGeometry.h"

namespace
{
using namespace OrvexEngine::UI;
using OrvexEngine::Transform;
using OrvexEngine::Vector2;
using UiTests::DestroyNow;
namespace Rects = OrvexEngine::UI::RectGeometry;

Ref<OrvexEngine::GameObject> MakeRect(const char* name, Ref<OrvexEngine::GameObject> parent, float w = 0, float h = 0)
{
    ::GameObject* native = CreateGameObject(name, "RectTransform", nullptr);
    Ref<OrvexEngine::GameObject> go(static_cast<OrvexEngine::GameObject*>(GetOrCreateScriptingWrapper(native)));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    Rects::SetSizeDelta(go->get_transform(), Vector2{w, h});
    return go;
}

Ref<LayoutElement> Sized(Ref<OrvexEngine::GameObject> go, float minW, float prefW, float prefH = -1)
{
    Ref<LayoutElement> e = go->AddComponent<LayoutElement>();
    e->SetWidthMin(minW);
    e->SetWidthPreferred(prefW);
    e->SetHeightPreferred(prefH);
    return e;
}

// The near edge and size of a placed child: left edge on axis 0, distance
// below the parent's top on axis 1.
float Edge(const Ref<OrvexEngine::GameObject>& go, int axis)
{
    Ref<Transform> t = go->get_transform();
    const float size = Rects::Along(Rects::SizeDelta(t), axis);
    const float pos = Rects::Along(Rects::AnchoredPosition(t), axis);
    return axis == 0 ? pos - size * 0.5f : -pos - size * 0.5f;
}
float Size(const Ref<OrvexEngine::GameObject>& go, int axis)
{
    return Rects::SizeOf(go->get_transform(), axis);
}

TEST(LayoutGroups, HorizontalGroupOfThreeByFlags)
{
    struct Case
    {
        const char* what;
        bool expand;
        int32_t anchor;
        std::vector<std::pair<float, float>> placed; // left edge, width
    };
    // Margins 5 + 5, spacing 10, group 300 wide, children 50, 60, 70.
    const std::vector<Case> cases = {
        {"expanding: 90 extra, 30 per child", true, 0, {{5, 80}, {95, 90}, {195, 100}}},
        {"upper left block", false, 0, {{5, 50}, {65, 60}, {135, 70}}},
        {"upper right block: 90 before it", false, 2, {{95, 50}, {155, 60}, {225, 70}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<OrvexEngine::GameObject> root = MakeRect("row", nullptr, 300, 100);
        Ref<HorizontalLayoutGroup> group = root->AddComponent<HorizontalLayoutGroup>();
        Ref<OrvexEngine::RectOffset> margin = zaltro::New<OrvexEngine::RectOffset>();
        margin->set_left(5);
        margin->set_right(5);
        group->set_padding(margin);
        group->set_spacing(10);
        group->set_childForceExpandWidth(c.expand);
        group->set_childAlignment(c.anchor);
        std::vector<Ref<OrvexEngine::GameObject>> kids;
        for (float w : {50.0f, 60.0f, 70.0f})
        {
            kids.push_back(MakeRect("cell", root));
            Sized(kids.back(), w, w);
        }
        UIRebuildQueue::PerformUpdate();
        EXPECT_FLOAT_EQ(group->widthPreferred(), 210);
        for (size_t i = 0; i < kids.size(); ++i)
        {
            EXPECT_FLOAT_EQ(Edge(kids[i], 0), c.placed[i].first) << "child " << i;
            EXPECT_FLOAT_EQ(Size(kids[i], 0), c.placed[i].second) << "child " << i;
            // Across: the children expand to the full 100 of height.
            EXPECT_FLOAT_EQ(Edge(kids[i], 1), 0) << "child " << i;
            EXPECT_FLOAT_EQ(Size(kids[i], 1), 100) << "child " << i;
        }
        DestroyNow(root);
    }
}

TEST(LayoutGroups, NestedGroupsFollowAChangeOnceInTheNextFrame)
{
    // A column of two rows, each row two cells of preferred height 30; the
    // column neither expands nor controls more than the preferred heights, so
    // row 1 starts at 30. Growing a cell of row 0 to 50 moves row 1 to 50.
    Ref<OrvexEngine::GameObject> column = MakeRect("column", nullptr, 200, 300);
    Ref<VerticalLayoutGroup> v = column->AddComponent<VerticalLayoutGroup>();
    v->set_childForceExpandHeight(false);
    std::vector<Ref<OrvexEngine::GameObject>> rows;
    std::vector<Ref<LayoutElement>> cells;
    for (int r = 0; r < 2; ++r)
    {
        rows.push_back(MakeRect("row", column));
        Ref<HorizontalLayoutGroup> h = rows.back()->AddComponent<HorizontalLayoutGroup>();
        h->set_childForceExpandWidth(false);
        h->set_childForceExpandHeight(false);
        for (int c = 0; c < 2; ++c)
            cells.push_back(Sized(MakeRect("cell", rows.back()), 40, 40, 30));
    }
    UIRebuildQueue::PerformUpdate();
    EXPECT_FLOAT_EQ(Edge(rows[1], 1), 30);
    EXPECT_FLOAT_EQ(Size(rows[0], 1), 30);
    // The rows fill the column's width (expanding across); the cells sit at
    // 0 and 40 in their row.
    EXPECT_FLOAT_EQ(Size(rows[0], 0), 200);
    EXPECT_FLOAT_EQ(Edge(cells[1]->get_gameObject(), 0), 40);

    cells[0]->SetHeightPreferred(50);
    cells[3]->SetWidthPreferred(70);
    // Two changes in two rows: one task, for the column.
    EXPECT_EQ(UIRebuildQueue::GetInstance()->layoutQueue->get_Count(), 1);
    UIRebuildQueue::PerformUpdate();
    EXPECT_FLOAT_EQ(Size(rows[0], 1), 50);
    EXPECT_FLOAT_EQ(Edge(rows[1], 1), 50);
    EXPECT_FLOAT_EQ(Size(cells[3]->get_gameObject(), 0), 70);
    EXPECT_EQ(UIRebuildQueue::GetInstance()->layoutQueue->get_Count(), 0);
    DestroyNow(column);
}

TEST(LayoutGroups, GridPlacesCellsRowsFirstFromTheTopLeft)
{
    // Five 100 x 100 cells in 250 x 300: two columns, three rows.
    Ref<OrvexEngine::GameObject> root = MakeRect("grid", nullptr, 250, 300);
    root->AddComponent<GridLayoutGroup>();
    std::vector<Ref<OrvexEngine::GameObject>> kids;
    for (int i = 0; i < 5; ++i)
        kids.push_back(MakeRect("cell", root));
    // A child that asks to be left out takes no cell.
    Ref<OrvexEngine::GameObject> skipped = MakeRect("skipped", root);
    skipped->AddComponent<LayoutElement>()->SetExcludeFromLayout(true);
    UIRebuildQueue::PerformUpdate();
    const std::vector<std::pair<float, float>> expected = {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {0, 200}};
    for (size_t i = 0; i < kids.size(); ++i)
    {
        EXPECT_FLOAT_EQ(Edge(kids[i], 0), expected[i].first) << "child " << i;
        EXPECT_FLOAT_EQ(Edge(kids[i], 1), expected[i].second) << "child " << i;
        EXPECT_FLOAT_EQ(Size(kids[i], 0), 100) << "child " << i;
    }
    EXPECT_FLOAT_EQ(Size(skipped, 0), 0);
    DestroyNow(root);
}

TEST(Fitters, ContentSizeFitterTakesTheGroupsPreferredWidth)
{
    // 5 + 50 + 10 + 60 + 10 + 70 + 5 = 210, the width the fitter sets before
    // the group places its children inside it.
    Ref<OrvexEngine::GameObject> root = MakeRect("fitted", nullptr, 500, 40);
    Ref<ContentSizeFitter> fitter = root->AddComponent<ContentSizeFitter>();
    Ref<HorizontalLayoutGroup> group = root->AddComponent<HorizontalLayoutGroup>();
    Ref<OrvexEngine::RectOffset> margin = zaltro::New<OrvexEngine::RectOffset>();
    margin->set_left(5);
    margin->set_right(5);
    group->set_padding(margin);
    group->set_spacing(10);
    std::vector<Ref<OrvexEngine::GameObject>> kids;
    for (float w : {50.0f, 60.0f, 70.0f})
    {
        kids.push_back(MakeRect("cell", root));
        Sized(kids.back(), w, w);
    }
    fitter->SetWidthFit(SizeFitRule::FitPreferred);
    UIRebuildQueue::PerformUpdate();
    EXPECT_FLOAT_EQ(Size(root, 0), 210);
    EXPECT_FLOAT_EQ(Size(root, 1), 40); // no fit on the height
    EXPECT_FLOAT_EQ(Edge(kids[2], 0), 135);
    EXPECT_FLOAT_EQ(Size(kids[2], 0), 70);
    DestroyNow(root);
}

TEST(Fitters, AspectRatioFitterInsideAndCoveringItsParent)
{
    struct Case
    {
        LayoutMath::AspectMode mode;
        float parentW, parentH;
        float w, h;
    };
    const std::vector<Case> cases = {
        {LayoutMath::AspectMode::FitInside, 400, 300, 400, 200},
        {LayoutMath::AspectMode::CoverParent, 400, 300, 600, 300},
        {LayoutMath::AspectMode::FitInside, 400, 100, 200, 100},
        {LayoutMath::AspectMode::CoverParent, 400, 100, 400, 200},
    };
    for (const Case& c : cases)
    {
        Ref<OrvexEngine::GameObject> parent = MakeRect("frame", nullptr, c.parentW, c.parentH);
        Ref<OrvexEngine::GameObject> child = MakeRect("picture", parent, 10, 10);
        Ref<AspectRatioFitter> fitter = child->AddComponent<AspectRatioFitter>();
        fitter->SetTargetRatio(2);
        fitter->SetFitMode(c.mode);
        EXPECT_FLOAT_EQ(Size(child, 0), c.w) << int(c.mode) << " in " << c.parentW << "x" << c.parentH;
        EXPECT_FLOAT_EQ(Size(child, 1), c.h) << int(c.mode) << " in " << c.parentW << "x" << c.parentH;
        DestroyNow(parent);
    }
    UIRebuildQueue::PerformUpdate();
}
} // namespace
