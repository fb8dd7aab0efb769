/*
 * Exercises transform trees together with the two dispatchers that report changes to them. Trees
 * come from MakeT and go through Destroy on their roots, and in between the tests check world and
 * local math, re-parenting rules and the structure epoch. The dispatcher tests share one order of
 * calls: register a system, mark transforms as interesting to it, drain what creation left
 * pending, make a change, then read or dispatch and compare. Most of them use the dispatchers
 * returned by the global getters, so their systems are unregistered before the test ends.
 * Transforms arrive as TransformAccess, a hierarchy block plus an index, which is turned back into
 * a pointer for comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/jobs/JobSystem.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "tests/objects/ObjectTestEnvironment.h"
#include "tests/support/LogCapture.h"

namespace
{
Transform* MakeT(const char* name, Transform* parent = nullptr)
{
    // The names after the first argument are the components to create, and nullptr ends that list.
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    // kLocalPositionStays keeps the local values the new transform was created with, so they are
    // not recomputed against a parent that is already moved, turned or scaled.
    if (parent)
        go->GetTransformPtr()->SetParent(parent, kLocalPositionStays);
    return go->GetTransformPtr();
}

// The tolerance is absolute and applies per axis, so callers comparing larger or longer computed
// values pass a wider eps.
void ExpectNear(const Vector3f& a, const Vector3f& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void Destroy(Transform* t)
{
    // Destruction takes the owning game object, not the transform. A test calls this on the roots
    // that remain; anything detached earlier needs a call of its own.
    DestroyObjectWithChecks(t->GetGameObjectPtr());
}
} // namespace

TEST(Transform, WorldLocalRoundTripsAndScaleFlags)
{
    Transform* root = MakeT("root");
    Transform* mid = MakeT("mid", root);
    Transform* leaf = MakeT("leaf", mid);
    root->SetLocalTRS({1, 2, 3}, AxisAngleToQuaternion({0, 1, 0}, 0.7f), {2, 2, 2});
    // The mirrored, uneven y scale in the middle of the chain makes the round trips below depend
    // on the right order of scale, rotation and translation. With unit scales a wrong order could
    // pass unnoticed.
    mid->SetLocalTRS({-1, 0, 4}, AxisAngleToQuaternion({1, 0, 0}, -0.3f), {1, -3, 1});
    leaf->SetLocalPosition({0.5f, 0.25f, -2});

    struct Case
    {
        Vector3f point;
    } points[] = {{{0, 0, 0}}, {{1, 2, 3}}, {{-5, 0.5f, 8}}};
    for (const Case& c : points)
        ExpectNear(leaf->InverseTransformPoint(leaf->TransformPoint(c.point)), c.point);
    // The matrices and the point functions are two routes to the same result. The origin must map
    // to the leaf's world position, the inverse must bring it back, and an ordinary point must
    // agree on both routes.
    Matrix4x4f l2w = leaf->ComputeLocalToWorldMatrix();
    Matrix4x4f w2l = leaf->GetWorldToLocalMatrix();
    ExpectNear(l2w.MultiplyPoint3({0, 0, 0}), leaf->GetPosition());
    ExpectNear(w2l.MultiplyPoint3(leaf->GetPosition()), {0, 0, 0});
    ExpectNear(leaf->TransformPoint({1, 1, 1}), l2w.MultiplyPoint3({1, 1, 1}));

    // Uniform root scale commutes with rotations: the lossy scale is exact here.
    ExpectNear(leaf->GetLossyScale(), {2, -6, 2}, 1e-3f);
    // World position writes land where asked, whatever the parents do.
    leaf->SetPosition({7, -2, 5});
    ExpectNear(leaf->GetPosition(), {7, -2, 5});
    // Normalized because the check below reads a dot product of 1 as equality, which holds for
    // unit quaternions alone.
    Quaternionf q = Normalize(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f));
    leaf->SetRotation(q);
    Quaternionf got = leaf->GetRotation();
    // q and -q describe the same rotation, so the sign of the dot product is dropped before
    // comparing with 1.
    EXPECT_NEAR(std::fabs(Dot(got, q)), 1.0f, 1e-4f);

    // Flags describe the product of scales along the chain. In the fifth case -2, -2, -2 holds
    // three negatives and 1, -1, 1 a fourth; the even count cancels the mirroring, and since the
    // magnitudes are equal on all axes only kUniformScale remains. In the sixth case one negative
    // and an uneven y give both other flags. A chain of magnitude 1 has neither size flag,
    // whatever its signs.
    struct ScaleCase
    {
        Vector3f rootScale, midScale;
        uint8_t flags;
    } scales[] = {
        {{1, 1, 1}, {1, 1, 1}, 0},
        {{2, 2, 2}, {1, 1, 1}, kUniformScale},
        {{2, 2, 2}, {1, 3, 1}, kNonUniformScale},
        {{1, 1, 1}, {-1, 1, 1}, kOddNegativeScale},
        {{-2, -2, -2}, {1, -1, 1}, kUniformScale},
        {{-1, 1, 1}, {1, 2, 1}, kNonUniformScale | kOddNegativeScale},
    };
    // The leaf keeps its own unit scale throughout, so the flags read from it come from root and
    // mid.
    for (const ScaleCase& s : scales)
    {
        root->SetLocalScale(s.rootScale);
        mid->SetLocalScale(s.midScale);
        EXPECT_EQ(GetCombinedScaleFlags(*leaf), s.flags);
    }
    // Zero scale: reciprocals below 1e-9 become 0, not infinities.
    root->SetLocalScale({0, 1, 1});
    Matrix4x4f inv = leaf->GetWorldToLocalMatrix();
    for (float v : inv.m_Data)
        EXPECT_TRUE(std::isfinite(v));
    // A quaternion of length zero is no rotation and cannot be normalized; the setter stores
    // identity in its place.
    leaf->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(leaf->GetLocalRotation(), Quaternionf::Identity());
    Destroy(root);
}

// Contrasts the two parenting modes on one child, then tries moves that would form a cycle, and
// finally follows sibling order and active state through further moves.
TEST(Transform, SetParentModesAndRefusals)
{
    Transform* a = MakeT("a");
    Transform* b = MakeT("b");
    Transform* c = MakeT("c", a);
    a->SetLocalTRS({10, 0, 0}, AxisAngleToQuaternion({0, 0, 1}, 1.0f), {2, 2, 2});
    b->SetLocalTRS({0, 5, 0}, Quaternionf::Identity(), {1, 1, 1});
    c->SetLocalPosition({1, 1, 0});

    // Captured before the move, because afterwards the same getters compute through the new
    // parent.
    Vector3f world = c->GetPosition();
    Quaternionf worldRotation = c->GetRotation();
    EXPECT_TRUE(c->SetParent(b, kWorldPositionStays));
    ExpectNear(c->GetPosition(), world);
    EXPECT_NEAR(std::fabs(Dot(c->GetRotation(), worldRotation)), 1.0f, 1e-4f);
    // b has unit scale, so keeping the world pose means c's local scale has to take over the 2
    // that came from a. a's scale is uniform, which leaves no shear that a local scale could not
    // express.
    ExpectNear(c->GetLossyScale(), {2, 2, 2});
    EXPECT_EQ(&c->GetRoot(), b);

    // This is c's local position under b. Keeping it while moving below a gives c a different
    // world position, the reverse of the previous move.
    Vector3f local = c->GetLocalPosition();
    EXPECT_TRUE(c->SetParent(a, kLocalPositionStays));
    ExpectNear(c->GetLocalPosition(), local);
    EXPECT_EQ(a->GetChildrenCount(), 1u);
    EXPECT_EQ(b->GetChildrenCount(), 0u);
    EXPECT_TRUE(c->SetParent(a)); // same parent: success, nothing changes
    EXPECT_EQ(a->GetChildrenCount(), 1u);

    // Refusals leave the hierarchy as it was.
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(c->GetHierarchyDepth(), 1);

    // Appended as last child; sibling index follows.
    Transform* d = MakeT("d", a);
    // c already holds index 0, so d lands at 1 and can then be moved in front of it.
    EXPECT_EQ(d->GetSiblingIndex(), 1);
    d->SetSiblingIndex(0);
    EXPECT_EQ(&a->GetChild(0), d);

    // An inactive new parent deactivates the moved object.
    b->GetGameObjectPtr()->SetActive(false);
    d->SetParent(b);
    EXPECT_FALSE(d->GetGameObjectPtr()->IsActive());
    // The object's own active setting was not changed by the inactive parent, so leaving that
    // parent makes it active again.
    d->SetParent(nullptr);
    EXPECT_TRUE(d->GetGameObjectPtr()->IsActive());
    Destroy(a);
    Destroy(b);
    // d was made a root above, so it is destroyed separately from a and b.
    Destroy(d);
}

namespace
{
// Re-parents from within activation: refused with the activation message.
class Reparenter : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Reparenter, Orvex::Component)
public:
    using Orvex::Component::Component;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        // Awake can also run before the test has set target, and in other modes; both are ignored,
        // so the attempt happens only on an activation with a child to move.
        if (mode == kAwakeActivation && target)
            result = target->SetParent(nullptr);
    }
    Transform* target = nullptr;
    // Starts as true so that the test also fails if the hook never ran: false can only come from a
    // refused SetParent.
    bool result = true;
};
ORVEX_DEFINE_OBJECT_CLASS(Reparenter, "Reparenter", "", 920, false, false)
TestClassRegistrar s_Reparenter({&Reparenter::s_TypeRecord});
} // namespace

// The structure epoch moves with every change of a transform's place in a
// tree (what a system keeping a copy of a tree's shape must notice), and with
// nothing else: writes of values and refused or empty changes leave it.
TEST(Transform, StructureEpochMovesOnlyWithTheTreesShape)
{
    Transform* a = MakeT("a");
    Transform* b = MakeT("b");
    Transform* c = MakeT("c", a);
    Transform* d = MakeT("d", a);
    Transform* made = nullptr;
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool moves;
    };
    // The cases run in order on one tree and lean on each other. c begins at index 0 before d, so
    // asking for 0 changes nothing and asking for 1 swaps them; later c goes to b and then becomes
    // a root. The lambdas capture by reference, which lets a later case store its result in made.
    const Case cases[] = {
        {"a local position write",
         [&] {
             c->SetLocalPosition({1, 2, 3});
         },
         false},
        {"a marked write that notifies nobody",
         [&] {
             c->SetLocalPositionAndMark({4, 5, 6}, 0);
         },
         false},
        {"the same parent again", [&] { c->SetParent(a); }, false},
        {"a parent below itself (refused)", [&] { a->SetParent(c); }, false},
        {"the sibling place it has", [&] { c->SetSiblingIndex(0); }, false},
        {"another sibling place", [&] { c->SetSiblingIndex(1); }, true},
        {"another parent", [&] { c->SetParent(b); }, true},
        {"no parent", [&] { c->SetParent(nullptr); }, true},
        {"a new transform", [&] { made = MakeT("made"); }, true},
        {"a destroyed child", [&] { Destroy(d); }, true},
    };
    for (const Case& k : cases)
    {
        // Read anew for every case, so earlier moves do not count. Only a difference is checked,
        // not by how much the epoch moved, since one change may advance it more than once.
        const uint64_t before = Transform::GetStructureEpoch();
        k.change();
        EXPECT_EQ(Transform::GetStructureEpoch() != before, k.moves) << k.what;
    }
    // d is missing here because the last case destroyed it, and c is listed because it ended
    // without a parent.
    for (Transform* t : {a, b, c, made})
        Destroy(t);
}

TEST(Transform, SetParentRefusedWhileParentActivates)
{
    GameObject* parent = CreateGameObject("p", "Transform", "Reparenter", nullptr);
    Transform* child = MakeT("ch", parent->GetTransformPtr());
    auto* r = parent->QueryComponent<Reparenter>();
    // Set after creation, so the first activation that can try the move is the one caused by
    // SetActive(true) below. The object is switched off first because activating an already active
    // object would not be a change.
    r->target = child;
    parent->SetActive(false);
    // Starts just before the activation, so the captured text belongs to the refused move.
    LogCapture log;
    parent->SetActive(true);
    EXPECT_FALSE(r->result);
    EXPECT_NE(log.Take().find("Cannot change GameObject hierarchy while activating or deactivating the parent."),
              std::string::npos);
    EXPECT_EQ(child->GetParent(), parent->GetTransformPtr());
    DestroyObjectWithChecks(parent);
}

TEST(TransformChangeDispatch, SystemLimitsAndChangedSetConsumption)
{
    // A local dispatcher starts with no systems, which makes the exact ids predictable whatever
    // other tests have registered.
    TransformChangeDispatch dispatch;
    std::vector<TransformChangeSystemID> ids;
    for (int i = 0; i < 64; ++i)
        ids.push_back(dispatch.RegisterSystem(kInterestPosition));
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 63);
    {
        LogCapture log;
        EXPECT_EQ(dispatch.RegisterSystem(kInterestPosition), -1);
        EXPECT_NE(log.Take().find("Only up to 64 systems are supported in TransformChangeDispatch"), std::string::npos);
    }
    // 17 is freed before 5, so receiving 5 shows that ids are reused by value and not by the order
    // in which they were freed.
    dispatch.UnregisterSystem(17);
    dispatch.UnregisterSystem(5);
    EXPECT_EQ(dispatch.RegisterSystem(kInterestScale), 5); // the lowest free id
    // The remaining systems follow position, so the mask for scale holds the single bit of id 5.
    EXPECT_EQ(dispatch.GetSystemMaskForInterests(kInterestScale), uint64_t(1) << 5);

    TransformHierarchyChangeDispatch hierarchy;
    // A null callback will do here because nothing is dispatched from this object.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(hierarchy.RegisterSystem(kHierarchyAnyChange, nullptr), i);
    LogCapture log;
    EXPECT_EQ(hierarchy.RegisterSystem(kHierarchyAnyChange, nullptr), -1);
    EXPECT_NE(log.Take().find("TransformHierarchyChangeDispatch only supports up to 31 systems"), std::string::npos);
}

// Uses the polling side of the dispatcher: each system collects its own list of changed
// transforms, and collecting it consumes the changes for that system alone.
TEST(TransformChangeDispatch, ChangesReachInterestedSystemsOnce)
{
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    TransformChangeSystemID pose = d.RegisterSystem(kInterestAllPose);
    TransformChangeSystemID scaleOnly = d.RegisterSystem(kInterestScale);
    TransformChangeSystemID physics = d.RegisterSystem(kInterestPhysics);
    Transform* root = MakeT("root");
    Transform* child = MakeT("child", root);
    Transform* loner = MakeT("loner");
    // loner is left out on purpose. It is moved in one of the cases below and must reach no
    // system.
    for (Transform* t : {root, child})
        for (TransformChangeSystemID s : {pose, scaleOnly, physics})
            d.SetSystemInterested(t->GetTransformAccess(), s, true);
    EXPECT_TRUE(d.IsSystemInterested(child->GetTransformAccess(), pose));
    EXPECT_FALSE(d.IsSystemInterested(loner->GetTransformAccess(), pose));
    dynamic_array<TransformAccess> out;
    d.GetChangedTransforms(pose, out); // drain what creation left
    d.GetChangedTransforms(scaleOnly, out);
    d.GetChangedTransforms(physics, out);

    // Counts are the transforms expected per system. Moving root gives pose 2, since the child's
    // world position moves along, while scaleOnly gets 0. Scaling the child gives 1 and 1, scaling
    // root 2 and 2. The physics system hears nothing from these plain writes and gets its 2 when a
    // physics change is dispatched over the subtree.
    struct Case
    {
        void (*change)(Transform* root, Transform* child, Transform* loner);
        size_t poseCount, scaleCount, physicsCount;
    } cases[] = {
        {[](Transform* r, Transform*, Transform*) {
             r->SetLocalPosition({1, 0, 0});
         },
         2, 0, 0},
        {[](Transform* r, Transform*, Transform*) {
             r->SetLocalPosition({1, 0, 0});
         },
         0, 0, 0}, // unchanged value
        {[](Transform*, Transform* c, Transform*) {
             c->SetLocalScale({2, 2, 2});
         },
         1, 1, 0},
        {[](Transform* r, Transform*, Transform*) {
             r->SetLocalScale({3, 3, 3});
         },
         2, 2, 0},
        {[](Transform*, Transform*, Transform* l) {
             l->SetLocalPosition({4, 4, 4});
         },
         0, 0, 0},
        {[](Transform* r, Transform*, Transform*) { r->DispatchSubtreeChanges(kInterestPhysics); }, 0, 0, 2},
        {[](Transform*, Transform* c, Transform*) { c->QueueChanges(kChangedRotation); }, 1, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        cases[i].change(root, child, loner);
        dynamic_array<TransformAccess> p, s, ph;
        d.GetChangedTransforms(pose, p);
        d.GetChangedTransforms(scaleOnly, s);
        d.GetChangedTransforms(physics, ph);
        EXPECT_EQ(p.size(), cases[i].poseCount) << i;
        EXPECT_EQ(s.size(), cases[i].scaleCount) << i;
        EXPECT_EQ(ph.size(), cases[i].physicsCount) << i;
        // Emptied first, so anything found in p afterwards comes from the second read.
        p.clear();
        d.GetChangedTransforms(pose, p); // consumed
        EXPECT_TRUE(p.empty());
    }
    root->SetLocalPosition({9, 9, 9});
    bool any = false;
    // Asks whether anything changed for a mask of systems without listing the transforms. The
    // first call also clears the mark, so the second reports false.
    d.GetAndClearChangedFlag(uint64_t(1) << pose, &any);
    EXPECT_TRUE(any);
    d.GetAndClearChangedFlag(uint64_t(1) << pose, &any);
    EXPECT_FALSE(any);
    for (TransformChangeSystemID s : {pose, scaleOnly, physics})
        d.UnregisterSystem(s);
    Destroy(root);
    Destroy(loner);
}

namespace
{
// What each hierarchy system received, by transform.
std::vector<Transform*> s_HierarchyGot[3];
// The callback type carries no user pointer, so the template argument selects the list, giving
// each system a function of its own.
template <int N> void RecordHierarchy(const TransformAccess* changed, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        s_HierarchyGot[N].push_back(changed[i].hierarchy->transforms[changed[i].index]);
}

// Builds the expected list in the same pointer order that TakeSorted uses, so delivery order does
// not matter. Duplicates are kept on both sides, which makes a double delivery show up as a
// mismatch.
std::vector<Transform*> Pick(Transform* const* t, std::initializer_list<int> indices)
{
    std::vector<Transform*> v;
    for (int i : indices)
        v.push_back(t[i]);
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<Transform*> TakeSorted(std::vector<Transform*>& got)
{
    std::vector<Transform*> v = std::move(got);
    // A moved-from vector is valid but its contents are unspecified, so it is cleared before the
    // next step records into it.
    got.clear();
    std::sort(v.begin(), v.end());
    return v;
}
} // namespace

TEST(TransformHierarchyChangeDispatch, DeliversEachKindToInterestedSystemsOnce)
{
    TransformHierarchyChangeDispatch& hd = GetTransformHierarchyChangeDispatch();
    // The number in each RecordHierarchy matches the column of the expected lists in Step: 0 for
    // children, 1 for parent, 2 for any.
    int32_t children = hd.RegisterSystem(kHierarchyChildrenChanged, &RecordHierarchy<0>);
    int32_t parent = hd.RegisterSystem(kHierarchyParentChanged, &RecordHierarchy<1>);
    int32_t any = hd.RegisterSystem(kHierarchyAnyChange, &RecordHierarchy<2>);
    enum
    {
        A,
        B,
        C,
        D,
        E,
        Loner
    };
    Transform* t[6];
    t[A] = MakeT("a");
    t[B] = MakeT("b");
    t[C] = MakeT("c", t[A]);
    t[D] = MakeT("d", t[C]);
    t[E] = MakeT("e", t[B]);
    t[Loner] = MakeT("loner");
    // Loner has no interest set, so when it moves below A only A is reported.
    for (int i : {A, B, C, D, E})
        for (int32_t s : {children, parent, any})
            hd.SetSystemInterested(t[i]->GetTransformAccess(), s, true);
    hd.DispatchSystems(); // drain what building the tree left
    for (auto& got : s_HierarchyGot)
        got.clear();

    // Steps run in order on the same tree.
    struct Step
    {
        const char* what;
        void (*apply)(Transform** t);
        std::initializer_list<int> got[3]; // children, parent, any
    } steps[] = {
        {"move c below b", [](Transform** t) { t[C]->SetParent(t[B]); }, {{A, B}, {C, D}, {A, B, C, D}}},
        {"same parent again", [](Transform** t) { t[C]->SetParent(t[B]); }, {{}, {}, {}}},
        {"reorder b's children", [](Transform** t) { t[C]->SetSiblingIndex(0); }, {{B}, {}, {B}}},
        {"uninterested node moves", [](Transform** t) { t[Loner]->SetParent(t[A]); }, {{A}, {}, {A}}},
        {"two moves, one delivery",
         [](Transform** t)
         {
             t[D]->SetParent(t[A]);
             t[D]->SetParent(t[B]);
         },
         {{A, B, C}, {D}, {A, B, C, D}}},
        {"nothing changed", [](Transform**) {}, {{}, {}, {}}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.apply(t);
        hd.DispatchSystems();
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(TakeSorted(s_HierarchyGot[s]), Pick(t, step.got[s])) << "system " << s;
    }
    // With these two gone, the remaining system follows children only, so p's own change of parent
    // cannot be what brings it into the list below.
    hd.UnregisterSystem(parent);
    hd.UnregisterSystem(any);

    // A pending change travels with its node into another block, even when
    // the move itself marks nothing for that system.
    Transform* p = MakeT("p");
    Transform* q = MakeT("q");
    hd.SetSystemInterested(p->GetTransformAccess(), children, true);
    MakeT("r", p);   // p's children changed
    p->SetParent(q); // p now lives in q's block
    hd.DispatchSystems();
    EXPECT_EQ(TakeSorted(s_HierarchyGot[0]), std::vector<Transform*>{p});

    // An unregistered system hears nothing more.
    t[C]->SetParent(p);
    hd.UnregisterSystem(children);
    hd.DispatchSystems();
    EXPECT_TRUE(s_HierarchyGot[0].empty());
    Destroy(t[A]);
    Destroy(t[B]);
    // By now p hangs below q and C below p, so the three calls cover the roots of everything built
    // here.
    Destroy(q);
}

namespace
{
// Has one slot per possible part, so tasks running at the same time write to different elements.
// calls shows whether a part index was used twice.
struct PartRecord
{
    std::vector<TransformAccess> lists[TransformChangeDispatch::kMaxDispatchParts];
    int calls[TransformChangeDispatch::kMaxDispatchParts] = {};
};
void RecordPart(const TransformAccess* transforms, size_t count, int part, void* user)
{
    // One list per part index: parts run in parallel without a lock.
    auto* r = static_cast<PartRecord*>(user);
    ++r->calls[part];
    r->lists[part].insert(r->lists[part].end(), transforms, transforms + count);
}
} // namespace

// Moves a large tree and then a lone transform, and checks that the parts together hold each
// changed transform exactly once.
TEST(TransformChangeDispatch, DispatchAsJobsDeliversEveryChangeOnceInParts)
{
    InitializeJobSystem(3);
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    TransformChangeSystemID pose = d.RegisterSystem(kInterestAllPose);
    TransformChangeSystemID other = d.RegisterSystem(kInterestPosition);
    Transform* root = MakeT("root");
    // With the root this makes 3000 transforms, enough for the work to be split into 3 parts.
    constexpr int kChildren = 2999;
    for (int i = 0; i < kChildren; ++i)
        MakeT("child", root);
    Transform* single = MakeT("single");
    std::vector<Transform*> all{root};
    for (Transform* child : root->GetChildren())
        all.push_back(child);
    for (Transform* x : all)
        for (TransformChangeSystemID s : {pose, other})
            d.SetSystemInterested(x->GetTransformAccess(), s, true);
    // single is of interest to pose but not to other, hence the 0 left for other in the second
    // case.
    d.SetSystemInterested(single->GetTransformAccess(), pose, true);
    dynamic_array<TransformAccess> drained;
    for (TransformChangeSystemID s : {pose, other})
        d.GetChangedTransforms(s, drained);

    struct Case
    {
        Transform* moved;
        size_t expected;
        int parts;
    } cases[] = {{root, 3000, 3}, {single, 1, 1}};
    for (const Case& c : cases)
    {
        // Adds to the present value so that the write is a real change; writing an equal value
        // would mark nothing.
        c.moved->SetLocalPosition(c.moved->GetLocalPosition() + Vector3f(1, 0, 0));
        PartRecord record;
        // record is a local and is read on the following lines, so this relies on the jobs being
        // finished when the call returns.
        d.DispatchChangesAsJobs(uint64_t(1) << pose, &RecordPart, &record);
        std::vector<Transform*> got;
        int parts = 0;
        for (int p = 0; p < TransformChangeDispatch::kMaxDispatchParts; ++p)
        {
            EXPECT_LE(record.calls[p], 1) << p;
            parts += record.calls[p];
            for (const TransformAccess& a : record.lists[p])
                got.push_back(a.hierarchy->transforms[a.index]);
        }
        EXPECT_EQ(parts, c.parts);
        // Sorting puts equal pointers side by side, which is what lets adjacent_find detect a
        // repeat.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()); // each once
        EXPECT_EQ(got.size(), c.expected);
        // The dispatched system's bits are cleared; another system's are not.
        dynamic_array<TransformAccess> left;
        d.GetChangedTransforms(pose, left);
        EXPECT_TRUE(left.empty());
        // This read also consumes the changes of other, so the second case starts with none left
        // over from the first.
        d.GetChangedTransforms(other, left);
        EXPECT_EQ(left.size(), c.moved == root ? 3000u : 0u);
    }
    d.UnregisterSystem(pose);
    d.UnregisterSystem(other);
    Destroy(root);
    Destroy(single);
    ShutdownJobSystem();
}
