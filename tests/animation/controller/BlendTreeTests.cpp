/*
 * Builds small blend trees from plain descriptions, evaluates them at chosen parameter values and
 * compares clip weights, leaf numbers and blended durations with figures worked out by hand.
 * TreeFixture carries a tree through the builder into a constant, then evaluates it into one
 * reusable result and scratch. Parameter values are read from the constant's own default values,
 * so a test edits those in place and must evaluate again before it reads the result. The
 * threshold, directional and Cartesian weight functions are also called directly, with arrays that
 * the test owns.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/controller/BlendTreeEvaluation.h"
#include "engine/animation/controller/ControllerBuilder.h"

using namespace controllerdesc;
using anivex::memory::AnivexAllocator;
using anivex::memory::ChainedAllocator;

namespace
{
// A node with no children; `duration` multiplies the length of the clip. In the tests' trees the
// root is element 0, so the first leaf is child index 1 even when it plays clip 0.
BlendNode Leaf(int clip, float duration = 1)
{
    BlendNode n;
    n.clip = clip;
    n.duration = duration;
    return n;
}

// One state whose tree is `tree`, parameters given as (name, value) floats.
struct TreeFixture
{
    // The constant is built in this allocator, while the result and scratch come from `heap`. Both
    // are members, so they are still alive while the destructor body hands the result and scratch
    // back.
    ChainedAllocator blob{4096, kMemAnimation};
    AnivexAllocator heap{kMemAnimation};
    ControllerConstant* constant = nullptr;
    BlendTreeArgs args;
    BlendTreeResult* result = nullptr;
    BlendTreeScratch* scratch = nullptr;
    // Indexed by clip. Clips 0, 1 and 2 have different lengths (2, 4, 1), so a blended duration
    // depends on which clips took part.
    float lengths[8] = {2, 4, 1, 1, 1, 1, 1, 1};

    TreeFixture(std::vector<BlendNode> tree, std::vector<std::pair<std::string, float>> parameters)
    {
        Controller desc;
        for (auto& [name, value] : parameters)
        {
            Parameter p;
            p.name = name;
            p.defaultFloat = value;
            desc.parameters.push_back(p);
        }
        StateMachine sm;
        State s;
        s.name = "Blend";
        s.tree = tree;
        sm.states.push_back(s);
        desc.stateMachines.push_back(sm);
        desc.layers.push_back(Layer{"Base", 0, 1, 0});
        constant = BuildControllerConstant(desc, blob);
        // These point into the constant and copy nothing, which is why a later Set() is seen by
        // the next Evaluate().
        args.parameters = constant->m_Values.Get();
        args.values = constant->m_DefaultValues.Get();
        // The result has room for eight clips; the scratch is sized by the node count, root
        // included.
        result = CreateBlendTreeResult(8, heap);
        scratch = CreateBlendTreeScratch(uint32_t(tree.size()), heap);
    }
    ~TreeFixture()
    {
        DestroyBlendTreeResult(result, heap);
        DestroyBlendTreeScratch(scratch, heap);
    }
    const BlendTreeConstant& Tree()
    {
        return *constant->m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0];
    }
    // `index` follows the order of the parameters given to the constructor, as all of them are
    // floats here: with "a", "b", "c", index 2 is "c".
    void Set(uint32_t index, float value) { constant->m_DefaultValues->m_FloatValues[index] = value; }
    void Evaluate() { EvaluateBlendTree(Tree(), args, *result, *scratch, BlendTreeClipLengths{lengths, 8}); }
    // Weight of a clip in the result, 0 when absent.
    float WeightOf(uint32_t clip)
    {
        // The list ends at the first 0xFFFFFFFF clip or, when full, at the capacity, so the
        // capacity has to be tested before the entry is read. The first match wins: a clip listed
        // twice would report just its first weight, so each leaf in these trees plays a different
        // clip.
        for (uint32_t i = 0; i < result->capacity && result->entries[i].clipIndex != 0xFFFFFFFFu; ++i)
            if (result->entries[i].clipIndex == clip)
                return result->entries[i].weight;
        return 0;
    }
};

TEST(BlendTreeTest, ASingleLeafHasWeightOneAndItsScaledLength)
{
    TreeFixture f({Leaf(1, 0.5f)}, {});
    f.Evaluate();
    EXPECT_EQ(f.result->entries[0].clipIndex, 1u);
    EXPECT_EQ(f.result->entries[0].weight, 1.0f);
    // Reciprocal of the leaf's own multiplier, 1 / 0.5 = 2. The reciprocal of the scaled length
    // would be 0.5.
    EXPECT_EQ(f.result->entries[0].reciprocalDuration, 2.0f);
    EXPECT_EQ(f.result->entries[1].clipIndex, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(f.result->blendedDuration, 2.0f); // |4 x 0.5|
}

TEST(BlendTreeTest, OneDimensionalThresholds)
{
    BlendNode root;
    root.type = kBlendTree1D;
    root.parameterX = "speed";
    root.children = {1, 2, 3};
    root.thresholds = {0, 1, 3};
    TreeFixture f({root, Leaf(0), Leaf(1), Leaf(2)}, {{"speed", 0}});
    struct Case
    {
        float x, w0, w1, w2, duration;
    };
    // At 0.25 the input is a quarter of the way from 0 to 1, giving 0.75 and 0.25; at 2 it is half
    // way from 1 to 3. Both rows have a duration of 2.5, so it takes the weight checks to tell
    // them apart.
    const Case cases[] = {
        {-5, 1, 0, 0, 2}, // below the first threshold
        {0.25f, 0.75f, 0.25f, 0, 0.75f * 2 + 0.25f * 4},
        {2, 0, 0.5f, 0.5f, 0.5f * 4 + 0.5f * 1},
        {9, 0, 0, 1, 1}, // above the last
    };
    for (const Case& c : cases)
    {
        f.Set(0, c.x);
        f.Evaluate();
        EXPECT_FLOAT_EQ(f.WeightOf(0), c.w0) << c.x;
        EXPECT_FLOAT_EQ(f.WeightOf(1), c.w1) << c.x;
        EXPECT_FLOAT_EQ(f.WeightOf(2), c.w2) << c.x;
        EXPECT_FLOAT_EQ(f.result->blendedDuration, c.duration) << c.x;
    }
    // Leaf numbers count leaves that got no weight too.
    f.Set(0, 2);
    // At 2 the first leaf has no weight and is left out of the entries, so entry 0 is leaf 1. The
    // position in the list is therefore not the leaf number.
    f.Evaluate();
    EXPECT_EQ(f.result->entries[0].leafNumber, 1);
    EXPECT_EQ(f.result->entries[1].leafNumber, 2);
}

// With the input on two equal thresholds there is no distance to interpolate over. The weights
// then add up to 2, so a sum of one can't be assumed for every set of thresholds.
TEST(BlendTreeTest, EqualNeighbouringThresholdsBothGetOne)
{
    float w[2];
    const float t[] = {1, 1};
    ThresholdWeights(t, 2, 1, w);
    EXPECT_EQ(w[0], 1.0f);
    EXPECT_EQ(w[1], 1.0f);
}

TEST(BlendTreeTest, SimpleDirectionalWeights)
{
    // Centre, right (1, 0), up (0, 1), left (-1, 0), down (0, -1).
    const Vector2f p[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(-1, 0), Vector2f(0, -1)};
    float w[5];
    // Half way right: centre 0.5, right 0.5.
    DirectionalPairWeights(p, 5, 0.5f, 0, w);
    EXPECT_NEAR(w[0], 0.5f, 1e-6f);
    EXPECT_NEAR(w[1], 0.5f, 1e-6f);
    EXPECT_NEAR(w[2] + w[3] + w[4], 0.0f, 1e-6f);
    // (0.5, 0.5): det of up (0, 1) and right (1, 0) = -1; wa (up) = 0.5, wb (right) = 0.5, centre 0.
    DirectionalPairWeights(p, 5, 0.5f, 0.5f, w);
    EXPECT_NEAR(w[2], 0.5f, 1e-6f);
    EXPECT_NEAR(w[1], 0.5f, 1e-6f);
    EXPECT_NEAR(w[0], 0.0f, 1e-6f);
    // Far outside: weights normalised over the pair, centre 0: (2, 2) -> 0.5 / 0.5.
    DirectionalPairWeights(p, 5, 2, 2, w);
    EXPECT_NEAR(w[1], 0.5f, 1e-6f);
    EXPECT_NEAR(w[2], 0.5f, 1e-6f);
    // Input (0, 0) without a centre child: 1/n each.
    DirectionalPairWeights(p + 1, 4, 0, 0, w);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(w[i], 0.25f);
    // Two children at the centre leave everything 0.
    const Vector2f twoCentres[] = {Vector2f(0, 0), Vector2f(0, 0), Vector2f(1, 0)};
    // Even the child at (1, 0), which the input points straight at, gets nothing.
    DirectionalPairWeights(twoCentres, 3, 0.3f, 0, w);
    EXPECT_EQ(w[0] + w[1] + w[2], 0.0f);
}

TEST(BlendTreeTest, DirectWeightsNormaliseOnlyWhenAsked)
{
    for (bool normalise : {true, false})
    {
        BlendNode root;
        root.type = kBlendTreeDirect;
        root.children = {1, 2, 3};
        root.directParameters = {"a", "b", "c"};
        root.normalize = normalise;
        TreeFixture f({root, Leaf(0), Leaf(1), Leaf(2)}, {{"a", 0.8f}, {"b", 0.6f}, {"c", 0.0f}});
        f.Evaluate();
        // The total is 0.8 + 0.6 + 0 = 1.4, so the normalised weights are about 0.571 and 0.429.
        EXPECT_NEAR(f.WeightOf(0), normalise ? 0.8f / 1.4f : 0.8f, 1e-6f);
        EXPECT_NEAR(f.WeightOf(1), normalise ? 0.6f / 1.4f : 0.6f, 1e-6f);
        // A negative value gives 0 and lowers the total: 0.8 + 0.6 - 0.5 = 0.9, no normalising.
        f.Set(2, -0.5f);
        // Checked with the flag on as well: dividing by 0.9 would turn 0.8 into about 0.889, and
        // the test expects 0.8 either way.
        f.Evaluate();
        EXPECT_NEAR(f.WeightOf(0), 0.8f, 1e-6f);
        EXPECT_EQ(f.WeightOf(2), 0.0f);
    }
}

// The weighted length is divided by the weight sum, so a lone clip at half weight keeps its full
// length.
TEST(BlendTreeTest, WeightSumsScaleTheDuration)
{
    BlendNode root;
    root.type = kBlendTreeDirect;
    root.children = {1};
    root.directParameters = {"a"};
    TreeFixture f({root, Leaf(0)}, {{"a", 0.5f}});
    f.Evaluate();
    EXPECT_FLOAT_EQ(f.result->blendedDuration, 2.0f); // 2 x 0.5 / 0.5
    f.Set(0, 0);
    f.Evaluate();
    // Without any weight there is no sum to divide by; the duration becomes 1 and the list is
    // empty.
    EXPECT_FLOAT_EQ(f.result->blendedDuration, 1.0f);
    EXPECT_EQ(f.result->entries[0].clipIndex, 0xFFFFFFFFu);
}

TEST(BlendTreeTest, FreeformKindsFavourTheNearestChildAndSumToOne)
{
    for (uint32_t type : {uint32_t(kBlendTreeFreeformCartesian2D), uint32_t(kBlendTreeFreeformDirectional2D)})
    {
        BlendNode root;
        root.type = type;
        root.parameterX = "x";
        root.parameterY = "y";
        root.children = {1, 2, 3};
        root.positions = {Vector2f(0, 1), Vector2f(1, 0), Vector2f(-1, 0)};
        // The input starts on the second child's position, (1, 0), which plays clip 1.
        TreeFixture f({root, Leaf(0), Leaf(1), Leaf(2)}, {{"x", 1}, {"y", 0}});
        f.Evaluate();
        // On a child's own position it takes everything.
        EXPECT_NEAR(f.WeightOf(1), 1.0f, 1e-5f) << type;
        f.Set(0, 0.5f);
        f.Set(1, 0.5f);
        f.Evaluate();
        // (0.5, 0.5) is equally far from the first two children and farther from the third. Just
        // the sum and the ranking are checked, so the same lines serve both kinds.
        const float sum = f.WeightOf(0) + f.WeightOf(1) + f.WeightOf(2);
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << type;
        EXPECT_GT(f.WeightOf(0), f.WeightOf(2)) << type;
        EXPECT_GT(f.WeightOf(1), f.WeightOf(2)) << type;
    }
    // Cartesian at (0.5, 0.5) between (0, 1) and (1, 0) with (-1, 0) far: worked by hand.
    // Child 0: vs 1: delta (0.5, -0.5), pair (1, -1), |pair|^2 = 2: 1 - 1/2 = 0.5;
    //          vs 2: pair (-1, -1): 1 - (-0.5 + 0.5)/2 = 1 -> min 0.5.
    // Child 1: vs 0: delta (-0.5, 0.5), pair (-1, 1): 1 - 1/2 = 0.5; vs 2: pair (-2, 0): 1 - 1/4 = 0.75 -> 0.5.
    // Child 2: delta (1.5, 0.5); vs 0: pair (1, 1): 1 - 2/2 = 0 -> 0.
    const Vector2f p[] = {Vector2f(0, 1), Vector2f(1, 0), Vector2f(-1, 0)};
    // Built without TreeFixture because the weight function needs the root node's 2D data itself.
    // The input is passed as arguments, so no parameters are declared.
    ChainedAllocator blob(4096, kMemAnimation);
    Controller desc;
    BlendNode root;
    root.type = kBlendTreeFreeformCartesian2D;
    root.positions.assign(p, p + 3);
    root.children = {1, 2, 3};
    State s;
    s.tree = {root, Leaf(0), Leaf(1), Leaf(2)};
    StateMachine sm;
    sm.states.push_back(s);
    desc.stateMachines.push_back(sm);
    ControllerConstant* c = BuildControllerConstant(desc, blob);
    const Blend2dDataConstant& d =
        *c->m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_Blend2dData;
    float w[3];
    Vector2f inputs[3];
    // The raw weights 0.5, 0.5 and 0 already add up to 1, so dividing by their sum leaves the
    // hand-worked values unchanged.
    CartesianBandWeights(d, 3, 0.5f, 0.5f, inputs, w);
    EXPECT_NEAR(w[0], 0.5f, 1e-6f);
    EXPECT_NEAR(w[1], 0.5f, 1e-6f);
    EXPECT_NEAR(w[2], 0.0f, 1e-6f);
}
} // namespace
