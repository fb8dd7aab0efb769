// The modules' introspective sort: insertion below 32 elements, three-way
// partitions of equal weights, heap sort on a spent budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/particles/IntroSort.h"
#include "engine/particles/ParticleRandom.h"

namespace
{
// The weight is the sort key; a records the original index, so a test can see ties change order
// and entries go missing.
struct Weighted
{
    float weight;
    uint32_t a, b;
};
// Strictly greater, so heavy entries come first and equals compare false both ways, as a sort
// needs.
bool Heavier(const Weighted& x, const Weighted& y)
{
    return x.weight > y.weight;
}
// Exact comparison works because Entries makes its weights from small whole numbers.
bool SameWeight(const Weighted& x, const Weighted& y)
{
    return x.weight == y.weight;
}

// Weights run from 0 to distinct - 1, so fewer distinct values mean more ties, and 1 makes all
// equal. A given seed repeats the same data.
std::vector<Weighted> Entries(size_t n, uint32_t seed, int distinct)
{
    XorShiftRandom r(seed);
    std::vector<Weighted> v;
    for (size_t i = 0; i < n; ++i)
        v.push_back({float(r.Next() % uint32_t(distinct)), uint32_t(i), 0});
    return v;
}
} // namespace

// 31 is the longest range below the limit of 32. Four possible weights among 31 entries guarantee
// ties.
TEST(IntroSort, ShortRangesAreInsertionSortedKeepingEqualsInOrder)
{
    std::vector<Weighted> v = Entries(31, 3, 4);
    particle_sort::Sort(v.data(), v.data() + v.size(), ptrdiff_t(v.size()), &Heavier, &SameWeight);
    for (size_t i = 1; i < v.size(); ++i)
    {
        EXPECT_GE(v[i - 1].weight, v[i].weight);
        if (v[i - 1].weight == v[i].weight)
        {
            EXPECT_LT(v[i - 1].a, v[i].a); // insertion moves an element only past heavier ones
        }
    }
}

// Only weights are compared with the stable result, since partitions and heap sort may reorder
// ties. The rows cover the first length past insertion sort, many ties, and small budgets of 0 and
// 2.
TEST(IntroSort, LongRangesBudgetsAndEqualWeightsAllEndSorted)
{
    struct Row
    {
        size_t n;
        int distinct;
        ptrdiff_t budget; // -1: the element count
    } rows[] = {{32, 1000, -1}, {200, 1000, -1}, {5000, 3, -1}, {1000, 1, -1}, {300, 1000, 0}, {4000, 50, 2}};
    for (const Row& r : rows)
    {
        std::vector<Weighted> v = Entries(r.n, uint32_t(r.n), r.distinct);
        std::vector<Weighted> expected = v;
        std::stable_sort(expected.begin(), expected.end(), &Heavier);
        particle_sort::Sort(v.data(), v.data() + v.size(), r.budget < 0 ? ptrdiff_t(r.n) : r.budget, &Heavier,
                            &SameWeight);
        for (size_t i = 0; i < v.size(); ++i)
            ASSERT_EQ(v[i].weight, expected[i].weight) << r.n << " " << i;
        // Nothing lost or doubled.
        std::vector<uint32_t> ids;
        for (const Weighted& w : v)
            ids.push_back(w.a);
        std::sort(ids.begin(), ids.end());
        for (size_t i = 0; i < ids.size(); ++i)
            ASSERT_EQ(ids[i], i);
    }
}

TEST(IntroSort, SubEmitterEntriesSortByTypeThenId)
{
    std::pair<int, int> entries[3] = {{1, 5}, {0, 9}, {0, 3}};
    // This call passes no equality test. Pairs compare by first, then second, so (0, 3) goes
    // before (0, 9).
    particle_sort::Sort(entries, entries + 3, 3, [](const auto& x, const auto& y) { return x < y; });
    EXPECT_EQ(entries[0], std::make_pair(0, 3));
    EXPECT_EQ(entries[1], std::make_pair(0, 9));
    EXPECT_EQ(entries[2], std::make_pair(1, 5));
    // Two-way on a large range too.
    std::vector<int> v;
    XorShiftRandom r(11);
    for (int i = 0; i < 3000; ++i)
        v.push_back(int(r.Next() % 500));
    std::vector<int> expected = v;
    std::sort(expected.begin(), expected.end());
    particle_sort::Sort(v.data(), v.data() + v.size(), ptrdiff_t(v.size()), [](int x, int y) { return x < y; });
    EXPECT_EQ(v, expected);
}
