// Shadow caster drawing without a device: the sort keys, the depth values
// they carry and how a view's casters split into render jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GI/shadows/ShadowCasterDrawing.h"
#include "engine/shaders/ShaderPassContext.h"

namespace
{
TEST(ShadowCasterDrawingTest, SortKeysPackTheirFieldsMostSignificantFirst)
{
    struct Case
    {
        const char* what;
        bool twoSided;
        uint32_t batching, mesh, subMesh, depth;
        uint64_t key;
    };
    const Case cases[] = {
        {"all zero", false, 0, 0, 0, 0, 0},
        {"two-sided is the top bit", true, 0, 0, 0, 0, 1ull << 63},
        {"batching id from bit 40", false, 1, 0, 0, 0, 1ull << 40},
        {"batching id keeps 23 bits", false, 0xFFFFFFFFu, 0, 0, 0, 0x7FFFFFull << 40},
        {"mesh key from bit 24, 16 bits of it", false, 0, 0x12345, 0, 0, 0x2345ull << 24},
        {"sub-mesh byte from bit 16", false, 0, 0, 0x1FF, 0, 0xFFull << 16},
        {"depth in the low bits", false, 0, 0, 0, 16383, 16383},
        {"everything", true, 3, 2, 1, 5, (1ull << 63) | (3ull << 40) | (2ull << 24) | (1ull << 16) | 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadowCasterSortKey(c.twoSided, c.batching, c.mesh, c.subMesh, c.depth), c.key) << c.what;

    // Sorted: one material and mesh nearer first, another material after,
    // two-sided casters after every one-sided one.
    std::vector<uint64_t> keys = {
        ShadowCasterSortKey(true, 1, 1, 0, 10),
        ShadowCasterSortKey(false, 2, 1, 0, 5),
        ShadowCasterSortKey(false, 1, 1, 0, 900),
        ShadowCasterSortKey(false, 1, 1, 0, 30),
    };
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys[0], ShadowCasterSortKey(false, 1, 1, 0, 30));
    EXPECT_EQ(keys[1], ShadowCasterSortKey(false, 1, 1, 0, 900));
    EXPECT_EQ(keys[2], ShadowCasterSortKey(false, 2, 1, 0, 5));
    EXPECT_EQ(keys[3], ShadowCasterSortKey(true, 1, 1, 0, 10));
}

// Through the identity matrix the depth is the centre's z (w = 1): below 0
// gives 0, 0.25 gives 0.25 x 16383 = 4095.75 -> 4095, 1 and beyond 16383.
// A matrix halving w doubles it: 0.25 -> 0.5, 8191.
TEST(ShadowCasterDrawingTest, DepthValuesSpanTheLightsDepthRange)
{
    struct Case
    {
        float z;
        uint32_t identity;
        uint32_t halvedW;
    };
    const Case cases[] = {{-0.5f, 0, 0},       {0.0f, 0, 0},         {0.25f, 4095, 8191},
                          {0.5f, 8191, 16383}, {1.0f, 16383, 16383}, {7.0f, 16383, 16383}};
    Matrix4x4f halved = Matrix4x4f::identity;
    halved.Get(3, 3) = 0.5f;
    for (const Case& c : cases)
    {
        EXPECT_EQ(ShadowCasterDepthValue(Matrix4x4f::identity, Vector3f(3, -2, c.z)), c.identity) << c.z;
        EXPECT_EQ(ShadowCasterDepthValue(halved, Vector3f(3, -2, c.z)), c.halvedW) << c.z;
    }
    // A zero w gives no depth to divide: 0.
    Matrix4x4f flat = Matrix4x4f::identity;
    flat.Get(3, 3) = 0.0f;
    EXPECT_EQ(ShadowCasterDepthValue(flat, Vector3f(0, 0, 0.5f)), 0u);
}

TEST(ShadowCasterDrawingTest, AViewsCastersSplitIntoRenderJobsOfAtLeastTheMinimum)
{
    struct Case
    {
        int32_t casters, deviceJobs, minimum, jobs;
    };
    // min(device jobs, ceil(casters / minimum)), at least 1.
    const Case cases[] = {
        {0, 4, 128, 1},    {1, 4, 128, 1}, {128, 4, 128, 1}, {129, 4, 128, 2},  {300, 4, 128, 3},
        {1000, 4, 128, 4}, {5, 2, 1, 2},   {1, 8, 1, 1},     {1000, 0, 128, 1}, {10, 4, 0, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadowRenderJobsPerView(c.casters, c.deviceJobs, c.minimum), c.jobs)
            << c.casters << " casters, " << c.deviceJobs << " device jobs, at least " << c.minimum;
    SetShadowCastersPerRenderJob(16);
    EXPECT_EQ(GetShadowCastersPerRenderJob(), 16);
    SetShadowCastersPerRenderJob(0);
    EXPECT_EQ(GetShadowCastersPerRenderJob(), 128) << "0 restores the default";
}
} // namespace

namespace
{
// Sequences of each shape and size around the sort's thresholds (31 for
// insertion sort, 65 for the median of medians), sorted with the full depth
// budget, with none (heap sort at once) and with one partition before the
// heap sort. The result must hold every record once, keys ascending.
TEST(ShadowCasterDrawingTest, RecordsSortByKeyWhateverTheirShapeSizeOrBudget)
{
    enum Shape
    {
        kRandom,
        kAscending,
        kDescending,
        kEqual,
        kOrganPipe,
        kFewKeys
    };
    const size_t sizes[] = {0, 1, 2, 31, 32, 65, 66, 67, 200, 1000};
    const ptrdiff_t budgets[] = {-1, 0, 1};
    uint32_t seed = 12345u;
    for (size_t n : sizes)
        for (int shape = kRandom; shape <= kFewKeys; ++shape)
            for (ptrdiff_t budget : budgets)
            {
                std::vector<ShadowSortRecord> records(n);
                for (size_t i = 0; i < n; ++i)
                {
                    seed = seed * 1664525u + 1013904223u;
                    uint64_t key = 0;
                    switch (shape)
                    {
                    case kRandom:
                        key = (uint64_t(seed) << 20) ^ seed;
                        break;
                    case kAscending:
                        key = i;
                        break;
                    case kDescending:
                        key = n - i;
                        break;
                    case kEqual:
                        key = 7;
                        break;
                    case kOrganPipe:
                        key = i < n / 2 ? i : n - i;
                        break;
                    case kFewKeys:
                        key = seed % 3;
                        break;
                    }
                    records[i] = {key, int32_t(i), int32_t(n - i)};
                }
                std::vector<ShadowSortRecord> sorted = records;
                SortShadowRecords(sorted.data(), sorted.size(), budget);
                const std::string what =
                    "n " + std::to_string(n) + " shape " + std::to_string(shape) + " budget " + std::to_string(budget);
                for (size_t i = 1; i < n; ++i)
                    ASSERT_LE(sorted[i - 1].key, sorted[i].key) << what << " at " << i;
                // Every record once, with its own key and sub-item.
                std::vector<int> seen(n, 0);
                for (const ShadowSortRecord& r : sorted)
                {
                    ASSERT_GE(r.caster, 0) << what;
                    ASSERT_LT(size_t(r.caster), n) << what;
                    EXPECT_EQ(r.key, records[size_t(r.caster)].key) << what;
                    EXPECT_EQ(r.subItem, int32_t(n - size_t(r.caster))) << what;
                    ++seen[size_t(r.caster)];
                }
                for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(seen[i], 1) << what << " record " << i;
            }
}

// 16 bytes a record: 124 records (1984 bytes) stay within the 1999 bytes
// kept in the array itself, 125 (2000 bytes) come from the temporary
// allocator; the records read back either way.
TEST(ShadowCasterDrawingTest, SmallSortArraysLiveInTheArrayLargerOnesInTemporaryMemory)
{
    ASSERT_EQ(sizeof(ShadowSortRecord), 16u);
    struct Case
    {
        size_t count;
        bool onStack;
    };
    const Case cases[] = {{0, true}, {124, true}, {125, false}, {1000, false}};
    for (const Case& c : cases)
    {
        ShadowSortArray array(c.count);
        EXPECT_EQ(array.OnStack(), c.onStack) << c.count;
        for (size_t i = 0; i < c.count; ++i)
            array.push_back({uint64_t(i * 3), int32_t(i), -int32_t(i)});
        ASSERT_EQ(array.size(), c.count);
        for (size_t i = 0; i < c.count; ++i)
        {
            EXPECT_EQ(array.data()[i].key, uint64_t(i * 3));
            EXPECT_EQ(array.data()[i].subItem, -int32_t(i));
        }
    }
}
} // namespace

namespace
{
// Batching needs both the build's permission and a pass context that does
// not forbid it.
TEST(ShadowCasterDrawingTest, CastersBatchOnlyWhenTheBuildAllowsAndThePassContextDoesNotForbid)
{
    struct Case
    {
        bool build;
        uint8_t noBatching;
        bool batches;
    };
    const Case cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}, {false, 1, false}};
    for (const Case& c : cases)
    {
        ShaderPassContext context;
        context.noBatching = c.noBatching;
        EXPECT_EQ(ShadowCastersBatchDynamically(c.build, context), c.batches) << c.build << int(c.noBatching);
    }
    // The byte survives the copy a render job takes.
    ShaderPassContext source, copy;
    source.noBatching = 1;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.noBatching, 1);
}
} // namespace

namespace
{
// Sorted casters join the running batch only while the key's two-sided bit
// and material id (bits 40 to 63), the transform's handedness and the
// shadow-bias choice stay the run's and the batcher takes the node; the
// mesh, sub-mesh and depth bits below may change.
TEST(ShadowCasterDrawingTest, ACasterJoinsTheRunOnlyWhileMaterialSideHandednessAndBiasStay)
{
    ShadowDrawRun run;
    run.running = true;
    run.keyHigh = ShadowCasterSortKey(false, 7, 3, 1, 100) >> 40;
    run.mirrored = false;
    run.biasChoice = 0;
    struct Case
    {
        const char* what;
        uint64_t key;
        bool mirrored;
        int32_t bias;
        bool takes;
        bool joins;
    };
    const Case cases[] = {
        {"same material, other mesh, sub-mesh and depth", ShadowCasterSortKey(false, 7, 9, 2, 16000), false, 0, true,
         true},
        {"another material", ShadowCasterSortKey(false, 8, 3, 1, 100), false, 0, true, false},
        {"two-sided", ShadowCasterSortKey(true, 7, 3, 1, 100), false, 0, true, false},
        {"mirrored", ShadowCasterSortKey(false, 7, 3, 1, 100), true, 0, true, false},
        {"without normal bias", ShadowCasterSortKey(false, 7, 3, 1, 100), false, 1, true, false},
        {"the batcher refuses the node", ShadowCasterSortKey(false, 7, 3, 1, 100), false, 0, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadowCasterContinuesRun(run, c.key, c.mirrored, c.bias, c.takes), c.joins) << c.what;
    // Nothing running: the first caster always starts a run.
    ShadowDrawRun idle;
    EXPECT_FALSE(ShadowCasterContinuesRun(idle, 0, false, -1, true));
}
} // namespace
