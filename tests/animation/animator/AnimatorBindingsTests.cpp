/*
 * Checks how animation bindings, addressed by hashed transform paths, are matched to a scene
 * hierarchy or to an avatar, and which values they then start from. Each fixture test gets a fresh
 * Hero with Arm/Hand and Leg below it, and hand-made binding sets take the place of real clips.
 * The value tests follow one order: create the evaluation values, tie them to skeleton nodes or
 * transforms, capture the defaults, and destroy the values with the allocator that made them. The
 * last two tests build small skeletons from parent indices and path hashes and search a hierarchy
 * for the transform that fits them as root.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "engine/animation/animator/AnimatorBindings.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/animation/skeleton/Skeleton.h"
#include "engine/core/hash/Crc32.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"

namespace
{
// Hashes the characters without the terminating null. A whole path such as "Arm/Hand" hashed in
// one go must equal the hash the hierarchy walk builds up name by name, which is what the expected
// values below rely on.
uint32_t Crc(const char* s)
{
    return ComputeCrc32(s, std::strlen(s));
}

// A null parent leaves the new object at the top of its own hierarchy. Expected results depend on
// siblings standing in the order of these calls: Arm is made before Leg, so the walk reports Hero,
// Arm, Hand, Leg.
Transform* MakeChild(const char* name, Transform* parent)
{
    Transform* t = CreateGameObject(name, "Transform", nullptr)->QueryComponent<Transform>();
    if (parent)
        t->SetParent(parent);
    return t;
}

// A binding set of transform bindings only: `animated` of them animated, the
// rest constant with `constants`.
struct HandSet
{
    std::vector<TransformBindingEntry> bindings;
    std::vector<float> constants;
    ClipBindingSet set;
    // The set keeps raw pointers into the two vectors, so it is usable only while this HandSet
    // lives and its vectors are not resized. A copied HandSet would still point into the vectors
    // of the one it was copied from.
    HandSet(std::vector<TransformBindingEntry> b, int64_t animated, std::vector<float> c)
        : bindings(std::move(b)), constants(std::move(c))
    {
        set.transformBindings = bindings.data();
        set.transformBindingCount = int64_t(bindings.size());
        // The animated bindings come first in the list. Those after this index take their values
        // from the constants in order: three floats for a position, scale or Euler binding, four
        // for a quaternion.
        set.animatedTransformCount = animated;
        set.constantValues = constants.data();
        set.constantValueCount = int64_t(constants.size());
    }
};

class AnimatorBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = MakeChild("Hero", nullptr);
        arm = MakeChild("Arm", root);
        hand = MakeChild("Hand", arm);
        leg = MakeChild("Leg", root);
    }
    // Destroying the root takes its children along, so a test may destroy Arm or Leg itself but
    // has to leave the root alive for this call.
    void TearDown() override { DestroyImmediateChecked(&root->GetGameObject()); }

    Transform *root = nullptr, *arm = nullptr, *hand = nullptr, *leg = nullptr;
};

// The root's own name never enters a path: its hash is 0 and its child is "Arm", not "Hero/Arm".
TEST_F(AnimatorBindingsTest, PathHashesJoinNamesBelowTheRootDepthFirst)
{
    // The avatar's skeleton knows "Arm/Hand" (node 1) and "Leg" (node 0); its
    // path id array lists "Arm" only.
    const uint32_t nodes[] = {Crc("Leg"), Crc("Arm/Hand")};
    const uint32_t paths[] = {Crc("Arm")};
    AvatarBindingData avatar;
    avatar.skeletonNodeIDs = nodes;
    avatar.skeletonNodeCount = 2;
    avatar.pathIDs = paths;
    avatar.pathIDCount = 1;

    dynamic_array<HierarchyBinding> byHierarchy(kMemAnimation), byAvatar(kMemAnimation);
    // The same field, skeletonIndex, is filled from different arrays: bound through the hierarchy
    // it is an index into skeletonNodeIDs, bound through the avatar an index into pathIDs. Arm
    // therefore gets -1 here and 0 in the next call, while Hand gets 1 and then -1.
    CollectHierarchyBindings(*root, kRootPathHashState, byHierarchy, &avatar, kBindThroughHierarchy);
    CollectHierarchyBindings(*root, kRootPathHashState, byAvatar, &avatar, kBindThroughAvatar);
    struct Row
    {
        Transform* transform;
        uint32_t hash;
        int32_t skeletonNode, pathIndex;
    };
    const Row rows[] = {
        {root, 0u, -1, -1},
        {arm, Crc("Arm"), -1, 0},
        {hand, Crc("Arm/Hand"), 1, -1},
        {leg, Crc("Leg"), 0, -1},
    };
    // These stop the test on a wrong size, as the loop below reads four entries of both arrays.
    ASSERT_EQ(byHierarchy.size(), 4u);
    ASSERT_EQ(byAvatar.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(byHierarchy[i].transform, rows[i].transform) << i;
        EXPECT_EQ(byHierarchy[i].pathHash, rows[i].hash) << i;
        EXPECT_EQ(byHierarchy[i].skeletonIndex, rows[i].skeletonNode) << i;
        EXPECT_EQ(byAvatar[i].skeletonIndex, rows[i].pathIndex) << i;
    }
    // Without an avatar nothing matches.
    dynamic_array<HierarchyBinding> bare(kMemAnimation);
    CollectHierarchyBindings(*root, kRootPathHashState, bare, nullptr, kBindThroughHierarchy);
    // Entry 2 is Hand, which matched node 1 when the avatar was given.
    EXPECT_EQ(bare[2].skeletonIndex, -1);
}

TEST_F(AnimatorBindingsTest, ConstantBindingsEqualToTheSceneAreTrimmedFromTheEnd)
{
    arm->SetLocalPosition(Vector3f(1, 2, 3));
    // 30 degrees about y: q = (0, sin 15deg, 0, cos 15deg); Euler angles (0, 30, 0).
    const float s15 = 0.25881904510252074f, c15 = 0.9659258262890683f;
    hand->SetLocalRotation(Quaternionf(0, s15, 0, c15));
    leg->SetLocalScale(Vector3f(2, 2, 2));
    dynamic_array<HierarchyBinding> hierarchy(kMemAnimation);
    CollectHierarchyBindings(*root, kRootPathHashState, hierarchy, nullptr, kBindThroughHierarchy);
    const TransformBindingEntry armPos{Crc("Arm"), kBindTransformPosition};
    const TransformBindingEntry handEuler{Crc("Arm/Hand"), kBindTransformEuler};
    const TransformBindingEntry handQuat{Crc("Arm/Hand"), kBindTransformRotation};
    const TransformBindingEntry legScale{Crc("Leg"), kBindTransformScale};
    // No transform has this path, so its index below stays -1.
    const TransformBindingEntry ghost{Crc("Tail"), kBindTransformPosition};
    struct Case
    {
        const char* what;
        std::vector<TransformBindingEntry> bindings;
        int64_t animated;
        std::vector<float> constants;
        // How many bindings remain, counted from the front: the animated ones plus the constants
        // up to the last one that differs from the scene.
        int64_t expected;
    };
    // A difference of 5e-6 counts as equal and one of 2e-5 does not. In the fourth case the scale
    // differs while the position and the quaternion behind it are equal, so those two go and 1
    // remains. In the last case the unmatched path uses up 9, 9, 9; were the cursor not moved,
    // Leg's scale would be compared with the nines instead of its 2, 2, 2 and be kept.
    const Case cases[] = {
        {"no constant bindings", {armPos, legScale}, 2, {}, 2},
        {"equal position dropped", {legScale, armPos}, 1, {1, 2, 3.000005f}, 1},
        {"position off by 2e-5 kept", {legScale, armPos}, 1, {1, 2, 3.00002f}, 2},
        {"a differing one keeps every one before it",
         {legScale, armPos, handQuat},
         0,
         {2.00002f, 2, 2, 1, 2, 3, 0, s15, 0, c15},
         1},
        {"equal Euler angles in degrees dropped", {armPos, handEuler}, 1, {0, 30, 0}, 1},
        {"unmatched path is skipped, the cursor still moves", {armPos, ghost, legScale}, 1, {9, 9, 9, 2, 2, 2}, 1},
    };
    for (const Case& c : cases)
    {
        HandSet h(c.bindings, c.animated, c.constants);
        // Runs parallel to the bindings: entry n is the place in the hierarchy array of the
        // transform that binding n addresses, or -1.
        std::vector<int32_t> index;
        for (const TransformBindingEntry& b : c.bindings)
        {
            int32_t at = -1;
            for (size_t i = 0; i < hierarchy.size(); ++i)
                if (hierarchy[i].pathHash == b.path)
                    at = int32_t(i);
            index.push_back(at);
        }
        EXPECT_EQ(CountChangingConstantBindings(h.set, hierarchy, index.data(), nullptr, kBindThroughHierarchy),
                  c.expected)
            << c.what;
    }
}

// The scene's Arm is left unrotated here, so a comparison with the scene instead of the pose would
// find the first binding changed.
TEST_F(AnimatorBindingsTest, ThroughTheAvatarTheDefaultPoseIsCompared)
{
    // Node 0 "Arm": rotated 30 degrees about y in the default pose.
    const float s15 = 0.25881904510252074f, c15 = 0.9659258262890683f;
    const uint32_t nodes[] = {Crc("Arm")};
    // Parallel to the node ids: entry n is the default pose of node n.
    AvatarPoseEntry pose[1];
    pose[0].position = Vector3f(0, 1, 0);
    pose[0].rotation = Quaternionf(0, s15, 0, c15);
    pose[0].scale = Vector3f(1, 1, 1);
    AvatarBindingData avatar;
    avatar.skeletonNodeIDs = nodes;
    avatar.skeletonNodeCount = 1;
    avatar.defaultPose = pose;
    // Empty, and passed with a null index array: this mode finds its node by path hash in the
    // avatar alone.
    dynamic_array<HierarchyBinding> none(kMemAnimation);
    HandSet equal({{Crc("Arm"), kBindTransformEuler}}, 0, {0, 30, 0});
    EXPECT_EQ(CountChangingConstantBindings(equal.set, none, nullptr, &avatar, kBindThroughAvatar), 0);
    // Only y differs, 1.5 against the pose's 1, and that is enough to keep the binding.
    HandSet moved({{Crc("Arm"), kBindTransformPosition}}, 0, {0, 1.5f, 0});
    EXPECT_EQ(CountChangingConstantBindings(moved.set, none, nullptr, &avatar, kBindThroughAvatar), 1);
}

// An ordinal counts bindings of one kind in list order, and quaternion and Euler bindings share
// the rotation count. Arm/Hand's Euler binding is fourth in the list but second among rotations,
// so it gets 1.
TEST_F(AnimatorBindingsTest, SkeletonNodesGetTheOrdinalsOfTheirBindingsAndDefaultsComeFromThePose)
{
    // Bindings: pos Arm, rot Leg, pos Leg, Euler Arm/Hand, scale Arm.
    // Ordinals: positions Arm 0, Leg 1; rotations Leg 0, Arm/Hand 1; scales Arm 0.
    const uint32_t nodes[] = {Crc("Arm"), Crc("Leg"), Crc("Arm/Hand")};
    AvatarPoseEntry pose[3];
    for (int i = 0; i < 3; ++i)
    {
        // Each node gets its own x, so a captured value shows which node it came from: 0 for Arm,
        // 1 for Leg.
        pose[i].position = Vector3f(float(i), 0, 0);
        pose[i].rotation = Quaternionf(0, 0, 0, 1);
        pose[i].scale = Vector3f(float(i + 1), 1, 1);
    }
    pose[2].rotation = Quaternionf(0, 1, 0, 0);
    AvatarBindingData avatar;
    avatar.skeletonNodeIDs = nodes;
    avatar.skeletonNodeCount = 3;
    avatar.defaultPose = pose;
    HandSet h({{Crc("Arm"), kBindTransformPosition},
               {Crc("Leg"), kBindTransformRotation},
               {Crc("Leg"), kBindTransformPosition},
               {Crc("Arm/Hand"), kBindTransformEuler},
               {Crc("Arm"), kBindTransformScale}},
              5, {});
    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    ControllerBindings bindings;
    bindings.values = CreateEvaluationValues(h.set, 5, &avatar, allocator);
    ASSERT_EQ(bindings.values->skeletonCount, 3u);
    dynamic_array<HierarchyBinding> none(kMemAnimation);
    // Has to come before the capture. No transforms are added to these bindings, so the ordinals
    // written here are the link between a node's default pose and its value slots.
    AssignSkeletonBindingIndices(h.set, &avatar, 5, nullptr, none, kBindThroughAvatar, bindings.values->skeleton);
    const SkeletonNodeBindings* t = bindings.values->skeleton;
    EXPECT_EQ(t[0].position, 0);
    // -1 means the clip set has no binding of that kind for the node.
    EXPECT_EQ(t[0].rotation, -1);
    EXPECT_EQ(t[0].scale, 0);
    EXPECT_EQ(t[1].position, 1);
    EXPECT_EQ(t[1].rotation, 0);
    EXPECT_EQ(t[1].scale, -1);
    EXPECT_EQ(t[2].position, -1);
    EXPECT_EQ(t[2].rotation, 1);

    CaptureDefaultValues(bindings, &avatar, kBindThroughAvatar);
    const AnimatorPose& v = bindings.values->values;
    ASSERT_EQ(v.positions.size(), 2u);
    ASSERT_EQ(v.rotations.size(), 2u);
    EXPECT_EQ(v.positions[0].x, 0.0f); // Arm
    EXPECT_EQ(v.positions[1].x, 1.0f); // Leg
    EXPECT_EQ(v.rotations[1].y, 1.0f); // Arm/Hand
    EXPECT_EQ(v.scales[0].x, 1.0f);    // Arm
    DestroyEvaluationValues(bindings.values, allocator);
}

TEST_F(AnimatorBindingsTest, DefaultsFromTheHierarchyAndDestroyedObjectsLeaveInertEntries)
{
    arm->SetLocalPosition(Vector3f(1, 2, 3));
    leg->SetLocalPosition(Vector3f(4, 5, 6));
    HandSet h({{Crc("Arm"), kBindTransformPosition}, {Crc("Leg"), kBindTransformPosition}}, 2, {});
    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    ControllerBindings bindings;
    bindings.values = CreateEvaluationValues(h.set, 2, nullptr, allocator);
    EXPECT_EQ(bindings.values->skeleton, nullptr);
    // Added in the order of the set's bindings, since the first position entry fills position slot
    // 0 and the second slot 1.
    bindings.transforms.push_back(BoundTransform{kBindTransformPosition, arm});
    bindings.transforms.push_back(BoundTransform{kBindTransformPosition, leg});
    CaptureDefaultValues(bindings, nullptr, kBindThroughHierarchy);
    EXPECT_EQ(bindings.values->values.positions[0].z, 3.0f);
    EXPECT_EQ(bindings.values->values.positions[1].x, 4.0f);

    // The watch has to be in place before the object is destroyed, as it is what gets the entry's
    // pointer cleared.
    WatchBoundObjects(bindings);
    WatchBoundObjects(bindings); // a second watch adds nothing
    DestroyImmediateChecked(&arm->GetGameObject());
    // Hand went with its parent, so both fixture pointers would dangle.
    arm = hand = nullptr;
    // The entry keeps its attribute, so later positions still find their slot.
    EXPECT_EQ(bindings.transforms[0].transform, nullptr);
    EXPECT_EQ(bindings.transforms[0].attribute, kBindTransformPosition);
    EXPECT_EQ(bindings.transforms[1].transform, leg);
    // Leg is still watched at this point and is destroyed further down while these bindings are in
    // scope.
    UnwatchBoundObjects(bindings);
    DestroyEvaluationValues(bindings.values, allocator);
    // Null is accepted and does nothing.
    DestroyEvaluationValues(nullptr, allocator);

    // The same transform is put in both lists, to show that its destruction clears each of them.
    HierarchyTable table;
    table.nodes.push_back(leg);
    table.entries.push_back(leg);
    table.pose.resize_initialized(1, AvatarPoseEntry());
    // Unlike Leg's own scale, so a capture that wrote the scale would show.
    table.pose[0].scale = Vector3f(7, 7, 7);
    CaptureDefaultPose(table, table.pose.data());
    EXPECT_EQ(table.pose[0].position.y, 5.0f);
    EXPECT_EQ(table.pose[0].scale.x, 7.0f); // scale is left as it was
    WatchHierarchyTransforms(table);
    DestroyImmediateChecked(&leg->GetGameObject());
    leg = nullptr;
    EXPECT_EQ(table.nodes[0], nullptr);
    EXPECT_EQ(table.entries[0], nullptr);
}
} // namespace

namespace
{
// The skeleton's root is node 0; `parents` and `ids` give the others.
struct SkeletonFixture
{
    anivex::memory::AnivexAllocator allocator{kMemAnimation};
    Skeleton* skeleton;
    // Both lists are parallel and the count is taken from the parents, so ids needs at least as
    // many entries. Parents -1, 0, 1 make a chain, and -1, 0, 0 two children of the root.
    SkeletonFixture(std::vector<int32_t> parents, std::vector<uint32_t> ids)
    {
        skeleton = CreateSkeleton(uint32_t(parents.size()), parents.data(), ids.data(), allocator);
    }
    ~SkeletonFixture() { DestroySkeleton(skeleton, allocator); }
};

// The start is a candidate too, and is the result when nothing matches. For the full skeleton Hero
// scores 0, as its direct child Spine is not "Hips/Spine", while A scores 2 with Hips and
// Hips/Spine. Started at B, the search stays below B and does not return the equal A.
TEST(AvatarRootSearch, TheFirstCandidateThatMatchesMostOfTheSkeletonIsTheRoot)
{
    // Hero / A / Hips / Spine, Hero / B / Hips / Spine, Hero / Spine
    Transform* hero = MakeChild("Hero", nullptr);
    Transform* a = MakeChild("A", hero);
    MakeChild("Spine", MakeChild("Hips", a));
    Transform* b = MakeChild("B", hero);
    MakeChild("Spine", MakeChild("Hips", b));
    MakeChild("Spine", hero);

    // Paths of the nodes below the root, hashed relative to it.
    SkeletonFixture full({-1, 0, 1}, {0, Crc("Hips"), Crc("Hips/Spine")});
    SkeletonFixture spineOnly({-1, 0}, {0, Crc("Spine")});
    SkeletonFixture none({-1, 0}, {0, Crc("Tail")});
    // Names for the flat count.
    SkeletonFixture names({-1, 0, 0}, {0, Crc("Hips"), Crc("Spine")});
    struct Case
    {
        const char* what;
        const Skeleton* skeleton;
        // True matches whole paths down the skeleton; false only compares the names of a
        // candidate's direct children with the ids.
        bool hierarchy;
        Transform* start;
        Transform* root;
    };
    const Case cases[] = {
        // A and B both match two nodes: the first in the walk stays.
        {"two equal candidates", full.skeleton, true, hero, a},
        // Hero matches its own Spine child once, as does each Hips; Hero comes first.
        {"the start matches", spineOnly.skeleton, true, hero, hero},
        {"nothing matches", none.skeleton, true, hero, hero},
        {"searched from below", full.skeleton, true, b, b},
        // Flat: Hero has one named child (Spine), each Hips one (Spine), A and B one (Hips).
        {"flat, first of equals", names.skeleton, false, hero, hero},
        {"flat from A", names.skeleton, false, a, a},
    };
    for (const Case& c : cases)
        EXPECT_EQ(&FindAvatarRootTransform(*c.start, *c.skeleton, c.hierarchy), c.root) << c.what;
    DestroyImmediateChecked(&hero->GetGameObject());
}

// The scene has Leg before Arm, the skeleton the reverse. After Arm is matched at the second
// child, the search for Leg has to wrap round to the first.
TEST(AvatarRootSearch, ChildrenAreMatchedFromTheNextChildOnAndWrapAround)
{
    // Rig / Armature / {Leg, Arm / Hand}; the skeleton lists Arm before Leg.
    Transform* rig = MakeChild("Rig", nullptr);
    Transform* armature = MakeChild("Armature", rig);
    MakeChild("Leg", armature);
    MakeChild("Hand", MakeChild("Arm", armature));
    // Parent 1 puts Hand below Arm. The paths start below the skeleton's root, so "Armature" is in
    // none of them.
    SkeletonFixture skeleton({-1, 0, 0, 1}, {0, Crc("Arm"), Crc("Leg"), Crc("Arm/Hand")});
    // Armature matches Arm (with Hand below it) and Leg: 3; Rig matches nothing.
    EXPECT_EQ(&FindAvatarRootTransform(*rig, *skeleton.skeleton, true), armature);
    DestroyImmediateChecked(&rig->GetGameObject());
}
} // namespace
