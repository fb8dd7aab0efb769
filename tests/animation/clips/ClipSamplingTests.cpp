#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/animation/clips/ClipCompiler.h"
#include "engine/animation/clips/ClipSampling.h"

using anivex::memory::AnivexAllocator;
using anivex::memory::ChainedAllocator;

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve c;
    for (const Keyframe& k : keys)
        c.GetKeysForEditing().push_back(k);
    return c;
}

Keyframe Key(float t, float v, float in = 0, float out = 0)
{
    Keyframe k;
    k.time = t;
    k.value = v;
    k.inSlope = in;
    k.outSlope = out;
    return k;
}

struct CompiledClip
{
    ChainedAllocator blob{4096, kMemAnimation};
    AnivexAllocator heap{kMemAnimation};
    ClipMuscleConstant* constant = nullptr;
    dynamic_array<GenericBinding> bindings;
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;

    explicit CompiledClip(std::vector<ClipCurveGroup> groups)
    {
        constant = CompileClipMuscleConstant(groups.data(), int(groups.size()), blob, bindings);
        memory = CreateClipMemory(*constant->m_Clip, GetClipCurveCount(*constant), heap);
        output = CreateClipOutput(*constant->m_Clip, heap);
    }
    ~CompiledClip()
    {
        DestroyClipMemory(memory, heap);
        DestroyClipOutput(output, heap);
    }
    const float* Sample(float t)
    {
        SampleClipCurves(*constant->m_Clip, t, *memory, *output);
        return output->values;
    }
};

ClipCurveGroup Float(uint32_t attribute, const AnimationCurve* c)
{
    ClipCurveGroup g;
    g.binding.attribute = attribute;
    g.binding.typeID = 114;
    g.curves[0] = c;
    return g;
}

TEST(ClipSamplingTest, StreamedCurvesAtKeysBetweenKeysAndOutsideTheKeys)
{
    // Flat tangents: a smoothstep from 0 to 1 over [0, 1]: 3u^2 - 2u^3.
    const AnimationCurve ease = MakeCurve({Key(0, 0), Key(1, 1)});
    // Linear tangents (slope 2) from 1 to 5 over [1, 3], then held.
    const AnimationCurve line = MakeCurve({Key(1, 1, 2, 2), Key(3, 5, 2, 2)});
    // Stepped: infinite out-slope holds the value until the next key.
    const AnimationCurve step = MakeCurve({Key(0, 7, 0, kInf), Key(2, 9, kInf, 0)});
    CompiledClip clip({Float(1, &ease), Float(2, &line), Float(3, &step)});
    EXPECT_EQ(clip.constant->m_StartTime, 0.0f);
    EXPECT_EQ(clip.constant->m_StopTime, 3.0f);
    ASSERT_EQ(clip.output->count, 3);

    struct Row
    {
        float t, ease, line, step;
    };
    const Row rows[] = {
        {0.0f, 0.0f, 1.0f, 7.0f}, // at the first keys (line holds its first value before its key)
        {0.25f, 0.15625f, 1.0f, 7.0f}, {0.5f, 0.5f, 1.0f, 7.0f},  {1.0f, 1.0f, 1.0f, 7.0f}, // at a key
        {1.5f, 1.0f, 2.0f, 7.0f},                                 // ease held after its last key; line between keys
        {2.0f, 1.0f, 3.0f, 9.0f},                                 // the step jumps exactly at its key
        {3.0f, 1.0f, 5.0f, 9.0f},      {10.0f, 1.0f, 5.0f, 9.0f}, // after the clip: the last values hold
    };
    for (const Row& r : rows)
    {
        const float* v = clip.Sample(r.t);
        EXPECT_NEAR(v[0], r.ease, 1e-5f) << r.t;
        EXPECT_NEAR(v[1], r.line, 1e-5f) << r.t;
        EXPECT_NEAR(v[2], r.step, 1e-5f) << r.t;
    }
    // Backwards: the cache rescans and gives what a fresh cache gives.
    EXPECT_NEAR(clip.Sample(0.25f)[0], 0.15625f, 1e-5f);
    EXPECT_EQ(clip.memory->cache.cachedTime, 0.25f);
}

TEST(ClipSamplingTest, ConstantCurvesComeLastAndNeedNoStream)
{
    const AnimationCurve flat = MakeCurve({Key(0, 4), Key(2, 4)});
    const AnimationCurve moving = MakeCurve({Key(0, 0, 1, 1), Key(2, 2, 1, 1)});
    CompiledClip clip({Float(1, &flat), Float(2, &moving)});
    EXPECT_EQ(clip.constant->m_Clip->m_StreamedClip.curveCount, 1u);
    EXPECT_EQ(clip.constant->m_Clip->m_ConstantClip.data.count, 1u);
    ASSERT_EQ(clip.bindings.size(), 2u);
    EXPECT_EQ(clip.bindings[0].attribute, 2u); // streamed first
    EXPECT_EQ(clip.bindings[1].attribute, 1u);
    const float* v = clip.Sample(1.0f);
    EXPECT_NEAR(v[0], 1.0f, 1e-6f);
    EXPECT_EQ(v[1], 4.0f);
    EXPECT_EQ(clip.constant->m_ValueArrayDelta[0].m_Stop, 2.0f);
}

// Streamed curves four to a step and the last few after them, whatever their
// count: curve k rises from k at a slope of (k + 1) / 4, so at 0.5 s it is
// k + (k + 1) / 8 exactly, and a constant curve after them, when the clip has
// one, keeps its 4 in the slot that follows the streamed ones. The second
// time reads no frame; the row is overwritten before each sample, so every
// slot must be written by it, whichever road the sample takes.
TEST(ClipSamplingTest, EveryStreamedCurveIsSampledWhateverTheirCount)
{
    const AnimationCurve flat = MakeCurve({Key(0, 4), Key(2, 4)});
    for (bool withConstant : {true, false})
        for (int n = 1; n <= 9; ++n)
        {
            std::vector<AnimationCurve> curves;
            for (int k = 0; k < n; ++k)
            {
                const float slope = float(k + 1) / 4;
                curves.push_back(
                    MakeCurve({Key(0, float(k), slope, slope), Key(2, float(k) + 2 * slope, slope, slope)}));
            }
            std::vector<ClipCurveGroup> groups;
            for (int k = 0; k < n; ++k)
                groups.push_back(Float(uint32_t(k + 1), &curves[size_t(k)]));
            if (withConstant)
                groups.push_back(Float(100, &flat));
            CompiledClip clip(groups);
            ASSERT_EQ(clip.constant->m_Clip->m_StreamedClip.curveCount, uint32_t(n));
            ASSERT_EQ(clip.output->count, withConstant ? n + 1 : n);
            for (float t : {0.5f, 1.5f})
            {
                for (int k = 0; k < clip.output->count; ++k)
                    clip.output->values[k] = -1.0f;
                const float* v = clip.Sample(t);
                for (int k = 0; k < n; ++k)
                    EXPECT_EQ(v[k], float(k) + t * float(k + 1) / 4)
                        << n << " curves, curve " << k << " at " << t << (withConstant ? " with a constant" : "");
                if (withConstant)
                {
                    EXPECT_EQ(v[n], 4.0f) << n << " curves at " << t;
                }
            }
        }
}

// Forward samples between the cached keys read no frame; one at or past the
// next frame's time must read it, also when it lands on that time exactly.
// A stepped curve 7, 8, 9 at 0, 1, 2 s and a line that changes slope at 1 s
// (1 per second, then 3), whose first segment's cubic at 1.25 s would give
// 1.25 instead of 1.75.
TEST(ClipSamplingTest, AForwardSampleReadsTheNextFrameOnceItsTimeIsReached)
{
    const AnimationCurve step = MakeCurve({Key(0, 7, 0, kInf), Key(1, 8, kInf, kInf), Key(2, 9, kInf, 0)});
    const AnimationCurve line = MakeCurve({Key(0, 0, 1, 1), Key(1, 1, 1, 3), Key(2, 4, 3, 3)});
    CompiledClip clip({Float(1, &step), Float(2, &line)});
    ASSERT_EQ(clip.constant->m_Clip->m_StreamedClip.curveCount, 2u);
    struct Row
    {
        float t, step, line, nextFrame;
    };
    const Row rows[] = {
        {0.25f, 7, 0.25f, 1}, {0.75f, 7, 0.75f, 1}, // between the first keys
        {1.0f, 8, 1, 2},      {1.0f, 8, 1, 2},      // exactly at the next frame, then again
        {1.25f, 8, 1.75f, 2}, {1.99f, 8, 3.97f, 2}, // the second segment's slope
        {2.0f, 9, 4, kInf},   {7.0f, 9, 4, kInf},   // the last frame, and past it
        {0.5f, 7, 0.5f, 1},                         // backwards: read again from the start
    };
    for (const Row& r : rows)
    {
        const float* v = clip.Sample(r.t);
        EXPECT_EQ(v[0], r.step) << r.t;
        EXPECT_NEAR(v[1], r.line, 1e-5f) << r.t;
        EXPECT_EQ(clip.memory->cache.cachedTime, r.t);
        EXPECT_EQ(clip.memory->cache.nextFrameTime, r.nextFrame) << r.t;
    }
}

TEST(ClipSamplingTest, NaNTimeResetsTheCacheAndAppliesNoFrame)
{
    const AnimationCurve line = MakeCurve({Key(0, 0, 1, 1), Key(1, 1, 1, 1)});
    CompiledClip clip({Float(1, &line)});
    clip.Sample(0.5f);
    clip.Sample(std::nanf(""));
    EXPECT_EQ(clip.memory->cache.readOffset, 0);
    EXPECT_TRUE(std::isnan(clip.memory->cache.cachedTime));
    EXPECT_NEAR(clip.Sample(0.75f)[0], 0.75f, 1e-6f);
}

TEST(ClipSamplingTest, ClonedMemoryReadsZeroUntilItsFirstSample)
{
    const AnimationCurve line = MakeCurve({Key(0, 3, 1, 1), Key(1, 4, 1, 1)});
    CompiledClip clip({Float(1, &line)});
    clip.Sample(0.5f);
    ClipMemory* clone = CloneClipMemory(*clip.memory, clip.heap);
    ASSERT_EQ(clone->cache.curveCount, 1);
    EXPECT_EQ(clone->cache.Key(kStreamedKeyC3, 0), 0.0f);
    EXPECT_EQ(clone->cache.cachedTime, -kInf);
    DestroyClipMemory(clone, clip.heap);
}

TEST(ClipSamplingTest, DenseFramesInterpolateAndClamp)
{
    DenseClip dense;
    float samples[] = {0, 10, 2, 20, 4, 40}; // three frames of two curves
    dense.m_FrameCount = 3;
    dense.m_CurveCount = 2;
    dense.m_SampleRate = 2.0f; // frames at 0, 0.5, 1
    dense.m_BeginTime = 0.0f;
    dense.m_SampleArray.count = 6;
    dense.m_SampleArray.data.Set(samples);
    struct Row
    {
        float t, a, b;
    };
    const Row rows[] = {
        {0.5f, 2, 20},   // exactly on frame 1
        {0.75f, 3, 30},  // half way to frame 2
        {1.0f, 4, 40},   // the last frame
        {5.0f, 4, 40},   // past the end: both clamp to the last frame
        {-0.25f, -1, 5}, // between -1 and 0 frames: extrapolates from frames 0 and 1
        {-1.0f, 0, 10},  // at or below -1 frame: row 0
    };
    for (const Row& r : rows)
    {
        float v[2] = {-99, -99};
        SampleDenseClip(dense, v, r.t);
        EXPECT_FLOAT_EQ(v[0], r.a) << r.t;
        EXPECT_FLOAT_EQ(v[1], r.b) << r.t;
    }
    // Stored counts larger than the samples are refused rather than read past.
    dense.m_FrameCount = 4;
    float v[2] = {-99, -99};
    SampleDenseClip(dense, v, 0.0f);
    EXPECT_EQ(v[0], -99.0f);
}

TEST(ClipSamplingTest, AStreamThatEndsEarlyOrNamesBadCurvesIsReadSafely)
{
    ChainedAllocator blob(4096, kMemAnimation);
    StreamedClip streamed;
    streamed.curveCount = 1;
    // One frame at 0 claiming 3 keys but holding one, and a key for curve 9.
    uint32_t words[] = {0, 3, 0, 0, 0, 0, 0x40000000 /* 2.0f */};
    streamed.data.count = 7;
    streamed.data.data.Set(words);
    StreamedClipCache cache;
    float keys[kStreamedKeyFieldCount * kStreamedKeyLanes] = {};
    cache.keys = keys;
    cache.curveCount = 1;
    cache.stride = kStreamedKeyLanes;
    cache.cachedTime = -kInf;
    float value = -1;
    SampleStreamedClip(streamed, cache, &value, 1.0f);
    EXPECT_EQ(value, 0.0f); // the short frame is not applied
    // It stays the next frame, so a later time tries it again, and fails again.
    EXPECT_EQ(cache.readOffset, 0);
    EXPECT_EQ(cache.nextFrameTime, 0.0f);
    SampleStreamedClip(streamed, cache, &value, 1.5f);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(cache.readOffset, 0);
    uint32_t badCurve[] = {0, 1, 9, 0, 0, 0, 0x40000000};
    streamed.data.data.Set(badCurve);
    cache.cachedTime = -kInf;
    SampleStreamedClip(streamed, cache, &value, 1.0f);
    EXPECT_EQ(value, 0.0f);
}
} // namespace
