/*
 * Checks how a rect transform gets its rectangle and local position from anchors, pivot, size
 * delta and anchored position, how a change to a parent reaches its children, and how nearly equal
 * anchor values compare. The layout test sets up one child afresh for each row, while the
 * propagation test runs its steps in order on one tree. That test watches two channels: the
 * dimension messages, counted by a listener component on each rectangle, and the position changes,
 * drained from the transform change dispatch. The listener's message handler is registered by its
 * class initialiser when the test environment starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/RectTransform.h"
#include "tests/objects/ObjectTestEnvironment.h"

using UI::RectTransform;

namespace
{
// Counts the dimension messages its game object receives.
class DimensionListener : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(DimensionListener, Orvex::Component)
public:
    using Orvex::Component::Component;
    // Only ever counts up by itself; tests set it back to zero through Dimensions.
    int dimensionChanges = 0;
};
ORVEX_DEFINE_OBJECT_CLASS(DimensionListener, "DimensionListener", "", 930, false, false)

void InitDimensionListener()
{
    // The receiver arrives as a void pointer. The cast fits because the callback is registered for
    // this class's own type record.
    MessageDispatcher::RegisterMessageCallback(&DimensionListener::s_TypeRecord, kRectTransformDimensionsChange,
                                               [](void* r, int32_t, MessageData&)
                                               { ++static_cast<DimensionListener*>(r)->dimensionChanges; });
}
TestClassRegistrar s_DimensionListener({&DimensionListener::s_TypeRecord, InitDimensionListener});

// The listener is there from creation, before the parent is set, so messages caused by the set-up
// can be counted too.
RectTransform* MakeRect(const char* name, Transform* parent)
{
    GameObject* go = CreateGameObject(name, "RectTransform", "DimensionListener", nullptr);
    auto* rt = go->QueryComponent<RectTransform>();
    if (parent)
        rt->SetParent(parent, kLocalPositionStays);
    return rt;
}

// Returns a reference so that tests can also reset the counter. The object needs a
// DimensionListener, as those from MakeRect have.
int& Dimensions(RectTransform* rt)
{
    return rt->QueryComponent<DimensionListener>()->dimensionChanges;
}

void Place(RectTransform* rt, Vector2f anchorMin, Vector2f anchorMax, Vector2f pivot, Vector2f sizeDelta,
           Vector2f anchoredPosition)
{
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(sizeDelta);
    rt->SetAnchoredPosition(anchoredPosition);
}

void ExpectRect(const Rectf& r, const Rectf& e)
{
    EXPECT_FLOAT_EQ(r.x, e.x);
    EXPECT_FLOAT_EQ(r.y, e.y);
    EXPECT_FLOAT_EQ(r.width, e.width);
    EXPECT_FLOAT_EQ(r.height, e.height);
}

// Leaves z out. The tolerance is absolute, because expected values are often 0, where a relative
// one would allow almost nothing.
void ExpectXY(const Vector3f& v, Vector2f e)
{
    EXPECT_NEAR(v.x, e.x, 1e-4f);
    EXPECT_NEAR(v.y, e.y, 1e-4f);
}

void Destroy(Transform* t)
{
    DestroyObjectWithChecks(t->GetGameObjectPtr());
}
} // namespace

TEST(RectTransform, RectAndLocalPositionFromAnchorsPivotAndSize)
{
    // Parent rectangle: 200 x 100 centred on the parent's origin.
    RectTransform* parent = MakeRect("parent", nullptr);
    // Without a parent the size is the size delta, and with the pivot in the middle the rectangle
    // starts at (-100, -50).
    parent->SetSizeDelta({200, 100});
    ExpectRect(parent->GetRect(), {-100, -50, 200, 100});
    RectTransform* child = MakeRect("child", parent);

    // Size is the parent's size times the anchor span, plus the size delta; the rectangle starts
    // at minus pivot times size. The local position is the anchor point, taken between the anchors
    // at the pivot's fraction, plus the anchored position. For "horizontal band" the width is 200
    // - 40 = 160, x is -0.25 * 160 = -40, and the local x is -100 + 0.25 * 200 + 2 = -48.
    struct Case
    {
        const char* what;
        Vector2f anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        // A negative size is kept and not clamped: a width of -10 with the pivot at 0.5 puts x at
        // 5.
        Rectf rect;
        Vector2f local;
    } cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {-50, -50, 100, 100}, {0, 0}},
        {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {-100, -50, 200, 100}, {0, 0}},
        {"stretched with margins", {0, 0}, {1, 1}, {0, 0}, {-20, -10}, {10, 5}, {0, 0, 180, 90}, {-90, -45}},
        {"lower-left corner", {0, 0}, {0, 0}, {1, 1}, {40, 20}, {5, 5}, {-40, -20, 40, 20}, {-95, -45}},
        {"upper-right corner", {1, 1}, {1, 1}, {0, 1}, {30, 10}, {-3, -4}, {0, -10, 30, 10}, {97, 46}},
        {"horizontal band", {0, 0.5f}, {1, 0.5f}, {0.25f, 0.5f}, {-40, 20}, {2, 0}, {-40, -10, 160, 20}, {-48, 0}},
        {"negative size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-10, 4}, {0, 0}, {5, -2, -10, 4}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // All five values are written for each row, so nothing carries over from the row before.
        Place(child, c.anchorMin, c.anchorMax, c.pivot, c.sizeDelta, c.anchoredPosition);
        ExpectRect(child->GetRect(), c.rect);
        ExpectXY(child->GetLocalPosition(), c.local);
        // Anchored position stays what was written, whatever the order of setters.
        EXPECT_EQ(child->GetAnchoredPosition(), c.anchoredPosition);
    }

    // Without a rect-transform parent the anchors have nothing to span: the
    // size is the size delta and the anchored position is the local position.
    GameObject* plain = CreateGameObject("plain", "Transform", nullptr);
    child->SetParent(plain->GetTransformPtr(), kLocalPositionStays);
    Place(child, {0, 0}, {1, 1}, {0.25f, 0.5f}, {40, 20}, {7, 8});
    // The anchors from 0 to 1 stretch nothing here; x is -0.25 * 40 = -10.
    ExpectRect(child->GetRect(), {-10, -10, 40, 20});
    ExpectXY(child->GetLocalPosition(), {7, 8});
    Destroy(parent);
    DestroyObjectWithChecks(plain);
}

TEST(RectTransform, ChangesReachChildrenPositionsAndDimensionMessages)
{
    RectTransform* p = MakeRect("p", nullptr);
    p->SetSizeDelta({200, 100});
    RectTransform* s = MakeRect("stretched", p);
    // The three children react differently to the parent: this one follows its size, the next one
    // its lower-left corner, and the last one keeps its size and stays in the middle.
    Place(s, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    RectTransform* c = MakeRect("corner", p);
    Place(c, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {0, 0});
    RectTransform* k = MakeRect("centred", p);
    Place(k, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {0, 0});

    TransformChangeDispatch& d = GetTransformChangeDispatch();
    TransformChangeSystemID moved = d.RegisterSystem(kInterestPosition);
    // Only the parent and the corner child are watched for movement.
    for (RectTransform* t : {p, c})
        d.SetSystemInterested(t->GetTransformAccess(), moved, true);
    dynamic_array<TransformAccess> drained;
    // Takes away the changes made by the set-up, so that the first step reports just its own. The
    // counters are cleared for the same reason.
    d.GetChangedTransforms(moved, drained);
    for (RectTransform* t : {p, s, c, k})
        Dimensions(t) = 0;

    // Steps run in order on the same tree; each row gives what that step did.
    struct Step
    {
        const char* what;
        void (*apply)(RectTransform* p);
        int dimensions[4]; // p, stretched, corner, centred
        Vector2f cornerLocal, stretchedLocal;
        bool parentMoved, cornerMoved;
    } steps[] = {
        {"move parent",
         [](RectTransform* p) {
             // The corner child keeps its local position but counts as moved, since its world
             // position follows the parent.
             p->SetAnchoredPosition({5, 5});
         },
         {0, 0, 0, 0},
         {-100, -50},
         {0, 0},
         true,
         true},
        {"widen parent",
         [](RectTransform* p) {
             // The corner goes to -0.5 * 300 = -150. The parent grows around its pivot, so it does
             // not move itself, and the children of fixed size get no message.
             p->SetSizeDelta({300, 100});
         },
         {1, 1, 0, 0},
         {-150, -50},
         {0, 0},
         false,
         true},
        {"pivot to corner",
         [](RectTransform* p) {
             // The parent's rectangle now starts at its pivot, so the corner lies at (0, 0) and
             // the middle at (150, 50). No size changes, so no message is sent.
             p->SetPivot({0, 0});
         },
         {0, 0, 0, 0},
         {0, 0},
         {150, 50},
         false,
         true},
        {"same pivot",
         [](RectTransform* p) {
             p->SetPivot({0, 0});
         },
         {0, 0, 0, 0},
         {0, 0},
         {150, 50},
         false,
         false},
        {"anchor within 10 ulp",
         [](RectTransform* p) {
             // Two steps above 0.5 are within the tolerance, so the write is dropped; the check
             // after the loop expects exactly 0.5.
             p->SetAnchorMin({std::nextafter(std::nextafter(0.5f, 1.0f), 1.0f), 0.5f});
         },
         {0, 0, 0, 0},
         {0, 0},
         {150, 50},
         false,
         false},
        {"raise parent",
         [](RectTransform* p) {
             // The lower-left corner is at the pivot and stays there, while the middle rises from
             // 50 to 100.
             p->SetSizeDelta({300, 200});
         },
         {1, 1, 0, 0},
         {0, 0},
         {150, 100},
         false,
         false},
        {"same position",
         [](RectTransform* p) {
             p->SetAnchoredPosition({5, 5});
         },
         {0, 0, 0, 0},
         {0, 0},
         {150, 100},
         false,
         false},
    };
    // Must match the order of Step::dimensions.
    RectTransform* order[4] = {p, s, c, k};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.apply(p);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(Dimensions(order[i]), step.dimensions[i]) << order[i]->GetName();
            Dimensions(order[i]) = 0;
        }
        ExpectXY(c->GetLocalPosition(), step.cornerLocal);
        ExpectXY(s->GetLocalPosition(), step.stretchedLocal);
        dynamic_array<TransformAccess> changed;
        // Draining also empties the list, so the next step starts clean.
        d.GetChangedTransforms(moved, changed);
        bool parentMoved = false, cornerMoved = false;
        for (const TransformAccess& a : changed)
        {
            // An access names a slot in a hierarchy block, so the transform is looked up through
            // that block before it is compared.
            parentMoved |= a.hierarchy->transforms[a.index] == p;
            cornerMoved |= a.hierarchy->transforms[a.index] == c;
        }
        EXPECT_EQ(parentMoved, step.parentMoved);
        EXPECT_EQ(cornerMoved, step.cornerMoved);
    }
    // The anchors really did not move in the within-ulp step.
    EXPECT_EQ(p->GetAnchorMin(), Vector2f(0.5f, 0.5f));

    // A plain local position write keeps the element where it is written and
    // re-derives the anchored position (corner's anchor point is the parent
    // rectangle's lower-left corner, (0, 0) now).
    c->SetLocalPosition({12, 30, 0});
    EXPECT_EQ(c->GetAnchoredPosition(), Vector2f(12, 30));
    c->SetLocalTRS({2, 3, 0}, Quaternionf::Identity(), {1, 1, 1});
    EXPECT_EQ(c->GetAnchoredPosition(), Vector2f(2, 3));

    // Re-parenting keeps the world position; the stretched child loses its
    // parent rectangle, so its size falls to its size delta and it hears of it.
    Vector3f world = s->GetPosition();
    // The element is at (150, 100) in a parent at (5, 5), so the world position to keep is (155,
    // 105).
    EXPECT_TRUE(s->SetParent(nullptr, kWorldPositionStays));
    ExpectXY(s->GetPosition(), {world.x, world.y});
    EXPECT_EQ(s->GetAnchoredPosition(), Vector2f(world.x, world.y));
    ExpectRect(s->GetRect(), {0, 0, 0, 0});
    EXPECT_EQ(Dimensions(s), 1);
    // Back under the parent with the local values kept: the layout is kept,
    // so the anchored position (the root's, its world position) holds in the
    // parent's rectangle, which the element spans again; its anchor point is
    // that rectangle's middle, (150, 100) from the parent's pivot.
    EXPECT_TRUE(s->SetParent(p, kLocalPositionStays));
    ExpectRect(s->GetRect(), {-150, -100, 300, 200});
    EXPECT_EQ(s->GetAnchoredPosition(), Vector2f(world.x, world.y));
    ExpectXY(s->GetLocalPosition(), {150 + world.x, 100 + world.y});
    // The counter was not reset in between: one message for losing the parent's rectangle and one
    // for spanning it again.
    EXPECT_EQ(Dimensions(s), 2);

    // The dispatch is shared, so the system is given back before the test ends.
    d.UnregisterSystem(moved);
    Destroy(p);
}

TEST(RectTransform, AnchorComparisonInUnitsInTheLastPlace)
{
    auto ulps = [](float f, int n)
    {
        // Each call moves to the next float above, so n calls give a distance of n units.
        for (int i = 0; i < n; ++i)
            f = std::nextafter(f, std::numeric_limits<float>::infinity());
        return f;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Ten units apart still count as equal, eleven do not. The distance runs on through zero, so 6
    // units below and 5 above make 11. NaN is not equal even to itself.
    struct Case
    {
        float a, b;
        bool equal;
    } cases[] = {
        {1.0f, 1.0f, true},
        {1.0f, ulps(1.0f, 10), true},
        {1.0f, ulps(1.0f, 11), false},
        {0.0f, -0.0f, true},
        {-0.0f, ulps(0.0f, 5), true}, // across zero, through the denormals
        {-ulps(0.0f, 6), ulps(0.0f, 5), false},
        {1.0f, -1.0f, false},
        {nan, nan, false},
    };
    for (const Case& c : cases)
    {
        // Checked both ways round, because the result must not depend on which value is larger.
        EXPECT_EQ(RectTransform::CompareApproximatelyULP(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(RectTransform::CompareApproximatelyULP(c.b, c.a), c.equal) << c.b << " vs " << c.a;
    }
}
