/*
 * Checks the broad phase of the 2D solver on its own, with no world or bodies. Proxies are created
 * from plain boxes, and UpdatePairs reports overlaps to a recorder through the integer tags stored
 * as user data. It considers just the proxies buffered as created, moved or touched since the last
 * update, so the tests call it to flush that buffer as well as to collect pairs. The last test
 * also uses the tree directly to check how its node pool grows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/physics2d/solver/broadphase/b2BroadPhase.h"

namespace
{

b2AABB Box(float x0, float y0, float x1, float y1)
{
    b2AABB b;
    b.lowerBound.Set(x0, y0);
    b.upperBound.Set(x1, y1);
    return b;
}

// UpdatePairs calls AddPair on whatever callback object it is given, so the method's name and its
// two pointer parameters must stay as they are.
struct PairRecorder
{
    void AddPair(void* a, void* b)
    {
        pairs.emplace_back(static_cast<int>(reinterpret_cast<intptr_t>(a)),
                           static_cast<int>(reinterpret_cast<intptr_t>(b)));
    }
    std::vector<std::pair<int, int>> pairs;
};

// Carries a small integer in the pointer itself. It is never dereferenced, and tag 0 is simply a
// null pointer.
void* Tag(int i)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(i));
}

TEST(Physics2DBroadPhase, PairsOnceEachInAscendingOrder)
{
    b2BroadPhase tagged;
    std::vector<int> tids(4, -1);
    for (int i = 0; i < 4; ++i)
    {
        // Box 0 is widened to end at 1.1. Box 2 starts at 0.9 and pairs with it, but box 3 starts
        // at 1.4 and does not.
        int id = tagged.CreateProxy(Box(i * 0.5f, 0, i * 0.5f + 1, 1), Tag(i));
        tids[i] = id;
    }
    PairRecorder rec;
    tagged.UpdatePairs(&rec);
    // Every box overlaps its neighbours (and with the 0.1 margins, the one after).
    std::vector<std::pair<int, int>> expected = {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}};
    ASSERT_EQ(rec.pairs.size(), expected.size());
    // Reported in ascending (smaller id, larger id) order of proxy ids.
    for (size_t k = 1; k < rec.pairs.size(); ++k)
    {
        // The recorder holds tags, so they are mapped back to proxy IDs, on which the order is
        // defined. The strict comparison also rejects a repeated pair.
        auto prev = std::make_pair(std::min(tids[rec.pairs[k - 1].first], tids[rec.pairs[k - 1].second]),
                                   std::max(tids[rec.pairs[k - 1].first], tids[rec.pairs[k - 1].second]));
        auto cur = std::make_pair(std::min(tids[rec.pairs[k].first], tids[rec.pairs[k].second]),
                                  std::max(tids[rec.pairs[k].first], tids[rec.pairs[k].second]));
        EXPECT_LT(prev, cur);
    }
    std::vector<std::pair<int, int>> got;
    for (auto p : rec.pairs)
        got.emplace_back(std::min(p.first, p.second), std::max(p.first, p.second));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    // Nothing moved: no pairs.
    PairRecorder again;
    tagged.UpdatePairs(&again);
    EXPECT_TRUE(again.pairs.empty());
}

TEST(Physics2DBroadPhase, MarginsAndMotionPrediction)
{
    b2BroadPhase bp;
    int id = bp.CreateProxy(Box(0, 0, 1, 1), nullptr);
    PairRecorder rec;
    // Empties the buffer holding the new proxy, so the move counts below start from 0.
    bp.UpdatePairs(&rec);
    // 0.05 per step stays inside the 0.1 margin for two steps (touching counts as inside).
    float x = 0.0f;
    for (int step = 1; step <= 2; ++step)
    {
        b2AABB prev = Box(x, 0, x + 1, 1);
        x += 0.05f;
        b2AABB cur = Box(x, 0, x + 1, 1);
        b2AABB swept;
        swept.Combine(prev, cur);
        bp.MoveProxy(id, swept, b2Vec2(0.05f, 0));
        EXPECT_EQ(bp.GetMoveCount(), 0) << step;
    }
    b2AABB prev = Box(x, 0, x + 1, 1);
    x += 0.05f;
    b2AABB cur = Box(x, 0, x + 1, 1);
    b2AABB swept;
    swept.Combine(prev, cur);
    // This third step reaches x = 1.15, past the widened edge at 1.1, so the proxy is reinserted
    // and buffered.
    bp.MoveProxy(id, swept, b2Vec2(0.05f, 0));
    EXPECT_EQ(bp.GetMoveCount(), 1);
    const b2AABB& fat = bp.GetFatAABB(id);
    // The leading side gets the 0.1 margin plus twice the 0.05 displacement, which makes 0.2. The
    // trailing side gets the margin alone.
    EXPECT_NEAR(fat.upperBound.x - swept.upperBound.x, 0.2f, 1e-5f);
    EXPECT_NEAR(swept.lowerBound.x - fat.lowerBound.x, 0.1f, 1e-5f);

    bp.MoveProxy(id, Box(5, 0, 6, 1), b2Vec2(1, 0));
    EXPECT_NEAR(bp.GetFatAABB(id).upperBound.x, 6.0f + 2.1f, 1e-5f);
}

TEST(Physics2DBroadPhase, DestroyedMovedProxyAndTreeGrowth)
{
    b2BroadPhase bp;
    int a = bp.CreateProxy(Box(0, 0, 1, 1), Tag(1));
    int b = bp.CreateProxy(Box(0.5f, 0, 1.5f, 1), Tag(2));
    // Destroyed while still buffered, so the update must skip it and not report its overlap with
    // b.
    bp.DestroyProxy(a);
    PairRecorder rec;
    bp.UpdatePairs(&rec);
    EXPECT_TRUE(rec.pairs.empty());
    // Touching twice buffers the proxy twice, and it still must not be paired with itself.
    bp.TouchProxy(b);
    bp.TouchProxy(b);
    bp.UpdatePairs(&rec);
    EXPECT_TRUE(rec.pairs.empty());

    b2DynamicTree tree;
    for (int i = 0; i < 8; ++i)
        tree.CreateProxy(Box(i * 3.0f, 0, i * 3.0f + 1, 1), nullptr);
    // A tree with n leaves has 2n - 1 nodes: 8 boxes need 15 and fit in 16, while the ninth needs
    // 17 and doubles the pool to 32.
    EXPECT_EQ(tree.GetNodeCapacity(), 16);
    tree.CreateProxy(Box(30, 0, 31, 1), nullptr);
    EXPECT_EQ(tree.GetNodeCount(), 17);
    EXPECT_EQ(tree.GetNodeCapacity(), 32);
    EXPECT_LE(tree.GetHeight(), 5);
}

} // namespace
