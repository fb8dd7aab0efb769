#include "engine/animation/clips/ClipSampling.h"

#include <cmath>
#include <cstring>
#include <limits>

using anivex::memory::Allocator;

namespace
{
constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();
constexpr float kPositiveInfinity = std::numeric_limits<float>::infinity();

// A clip memory and its key cache, or a clip output and its row, share one
// block: the sampler reads the record and then at once what it points to,
// and an update over many animators then finds them in neighbouring lines
// instead of paying a second miss somewhere else in the heap.
constexpr size_t kMemoryHead = (sizeof(ClipMemory) + 15) / 16 * 16;
constexpr size_t kOutputHead = (sizeof(ClipOutput) + alignof(float) - 1) / alignof(float) * alignof(float);

size_t KeyFloats(int32_t curveCount)
{
    return kStreamedKeyFieldCount * size_t(StreamedKeyStride(curveCount > 0 ? curveCount : 0));
}

ClipMemory* MakeClipMemory(int32_t curveCount, int32_t constantCount, Allocator& a)
{
    const int32_t curves = curveCount > 0 ? curveCount : 0;
    const size_t stride = size_t(StreamedKeyStride(curves));
    const size_t keyFloats = KeyFloats(curves);
    constexpr size_t kHead = kMemoryHead;
    void* block = a.Allocate(kHead + sizeof(float) * keyFloats, 16);
    if (block == nullptr)
        return nullptr;
    ClipMemory* memory = new (block) ClipMemory();
    memory->constantCount = constantCount;
    StreamedClipCache& cache = memory->cache;
    if (keyFloats != 0)
    {
        cache.keys = reinterpret_cast<float*>(static_cast<uint8_t*>(block) + kHead);
        std::memset(cache.keys, 0, sizeof(float) * keyFloats);
    }
    cache.curveCount = curves;
    cache.stride = int32_t(stride);
    cache.cachedTime = kNegativeInfinity;
    cache.readOffset = 0;
    cache.nextFrameTime = kNegativeInfinity;
    return memory;
}

float ReadFloat(const uint32_t* words, uint32_t i)
{
    float f;
    std::memcpy(&f, words + i, sizeof(f));
    return f;
}
} // namespace

ClipMemory* CreateClipMemory(const Clip& clip, int32_t curvesToSample, Allocator& allocator)
{
    const int32_t s = int32_t(clip.m_StreamedClip.curveCount);
    const int32_t d = int32_t(clip.m_DenseClip.m_CurveCount);
    const int32_t constants = int32_t(clip.m_ConstantClip.data.count);
    int32_t copy = curvesToSample - s - d;
    // Never copy more constants than the clip holds, nor a negative count.
    return MakeClipMemory(s, copy < 0 ? 0 : (copy > constants ? constants : copy), allocator);
}

size_t ClipMemoryBytes(const Clip& clip)
{
    return kMemoryHead + sizeof(float) * KeyFloats(int32_t(clip.m_StreamedClip.curveCount));
}

size_t ClipOutputBytes(const Clip& clip)
{
    const int32_t count = int32_t(GetClipCurveCount(clip));
    return kOutputHead + sizeof(float) * (count > 0 ? size_t(count) : 0);
}

ClipMemory* CloneClipMemory(const ClipMemory& source, Allocator& allocator)
{
    return MakeClipMemory(source.cache.curveCount, source.constantCount, allocator);
}

void DestroyClipMemory(ClipMemory* memory, Allocator& allocator)
{
    // The key cache lives in the same block.
    if (memory != nullptr)
        allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, Allocator& allocator)
{
    const int32_t count = int32_t(GetClipCurveCount(clip));
    const size_t valueCount = count > 0 ? size_t(count) : 0;
    constexpr size_t kHead = kOutputHead;
    void* block = allocator.Allocate(kHead + sizeof(float) * valueCount, 8);
    if (block == nullptr)
        return nullptr;
    ClipOutput* output = new (block) ClipOutput();
    if (valueCount != 0)
    {
        output->values = reinterpret_cast<float*>(static_cast<uint8_t*>(block) + kHead);
        std::memset(output->values, 0, sizeof(float) * valueCount);
        output->count = count;
    }
    return output;
}

void DestroyClipOutput(ClipOutput* output, Allocator& allocator)
{
    // The row lives in the same block.
    if (output != nullptr)
        allocator.Deallocate(output);
}

namespace
{
typedef float KeyLanes __attribute__((vector_size(sizeof(float) * kStreamedKeyLanes)));

inline KeyLanes LoadLanes(const float* p)
{
    KeyLanes v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// A seek that reads frames (or restarts on a backward step), out of line:
// nearly every sample lands between the keys the cache holds already, and
// the frame walk's registers would otherwise be saved on every call.
[[gnu::noinline]] void SeekFrames(const StreamedClip& streamed, StreamedClipCache& cache, float time)
{
    if (time == cache.cachedTime)
        return;
    if (!(cache.cachedTime <= time))
    {
        cache.cachedTime = kNegativeInfinity;
        cache.readOffset = 0;
    }
    const uint32_t* words = streamed.data.begin();
    const uint32_t wordCount = streamed.data.count;
    // The stream is read as stored: every frame and key is checked against the
    // end of the data and every curve index against the cache.
    uint32_t at = uint32_t(cache.readOffset) / 4;
    float nextFrameTime = kPositiveInfinity;
    while (words != nullptr && at + 2 <= wordCount)
    {
        const float frameTime = ReadFloat(words, at);
        // A frame the walk stops at is the next one to read, whether it lies
        // ahead of the time or could not be read whole.
        nextFrameTime = frameTime;
        if (!(frameTime <= time))
            break;
        const uint32_t keyCount = words[at + 1];
        if (keyCount > (wordCount - at - 2) / 5)
            break;
        const uint32_t* key = words + at + 2;
        for (uint32_t k = 0; k < keyCount; ++k, key += 5)
        {
            const uint32_t curve = key[0];
            if (curve >= uint32_t(cache.curveCount))
                continue;
            const int32_t c = int32_t(curve);
            cache.Key(kStreamedKeyTime, c) = frameTime;
            cache.Key(kStreamedKeyC0, c) = ReadFloat(key, 1);
            cache.Key(kStreamedKeyC1, c) = ReadFloat(key, 2);
            cache.Key(kStreamedKeyC2, c) = ReadFloat(key, 3);
            cache.Key(kStreamedKeyC3, c) = ReadFloat(key, 4);
        }
        at += 2 + 5 * keyCount;
        nextFrameTime = kPositiveInfinity;
    }
    cache.readOffset = int32_t(at * 4);
    cache.cachedTime = time;
    cache.nextFrameTime = nextFrameTime;
}

// Whether a sample at `time` reads no frame of the stream (see SeekStream).
[[gnu::always_inline]] inline bool ReadsNoFrame(const StreamedClipCache& cache, float time)
{
    return cache.cachedTime <= time && time < cache.nextFrameTime;
}

// The body of SeekStreamedClip, inlined into SampleClipCurves: every animator
// samples its clips every update. A time at or after the cached one and
// before the next frame's reads no frame (the walk would stop at that frame
// at once), so only the time is kept. A frame that cannot be read whole
// stays the next one, and a time at or past it takes the walk, which stops
// there again, as it would without this check; so does a NaN, which is below
// nothing.
[[gnu::always_inline]] inline void SeekStream(const StreamedClip& streamed, StreamedClipCache& cache, float time)
{
    if (ReadsNoFrame(cache, time))
    {
        cache.cachedTime = time;
        return;
    }
    SeekFrames(streamed, cache, time);
}

// One cubic per curve, written straight to the output row, a vector of
// curves at a time: each lane does the scalar cubic's operations in the same
// order, so the values are the same to the bit. The keys are read through
// local pointers so the stores cannot make the compiler reload them.
[[gnu::always_inline]] inline void EvaluateCubics(const StreamedClipCache& cache, float* values, float time)
{
    const int32_t n = cache.curveCount;
    const int32_t stride = cache.stride;
    const float* times = cache.keys + kStreamedKeyTime * stride;
    const float* c0 = cache.keys + kStreamedKeyC0 * stride;
    const float* c1 = cache.keys + kStreamedKeyC1 * stride;
    const float* c2 = cache.keys + kStreamedKeyC2 * stride;
    const float* c3 = cache.keys + kStreamedKeyC3 * stride;
    const KeyLanes at = {time, time, time, time};
    int32_t i = 0;
    for (; i + kStreamedKeyLanes <= n; i += kStreamedKeyLanes)
    {
        const KeyLanes d = at - LoadLanes(times + i);
        const KeyLanes v =
            ((LoadLanes(c0 + i) * d + LoadLanes(c1 + i)) * d + LoadLanes(c2 + i)) * d + LoadLanes(c3 + i);
        std::memcpy(values + i, &v, sizeof(v));
    }
    for (; i < n; ++i)
    {
        const float d = time - times[i];
        values[i] = ((c0[i] * d + c1[i]) * d + c2[i]) * d + c3[i];
    }
}

[[gnu::always_inline]] inline void SampleStream(const StreamedClip& streamed, StreamedClipCache& cache, float* values,
                                                float time)
{
    SeekStream(streamed, cache, time);
    EvaluateCubics(cache, values, time);
}

// SampleClipCurves past its checks, for every clip: streamed curves, then
// dense, then constant.
[[gnu::noinline]] void SampleClipParts(const Clip& clip, float time, ClipMemory& memory, float* out)
{
    const uint32_t s = clip.m_StreamedClip.curveCount;
    const uint32_t d = clip.m_DenseClip.m_CurveCount;
    if (s != 0)
    {
        SampleStream(clip.m_StreamedClip, memory.cache, out, time);
        out += s;
    }
    if (d != 0)
    {
        SampleDenseClip(clip.m_DenseClip, out, time);
        out += d;
    }
    if (memory.constantCount != 0)
        std::memcpy(out, clip.m_ConstantClip.data.begin(), sizeof(float) * size_t(memory.constantCount));
}

} // namespace

void SeekStreamedClip(const StreamedClip& streamed, StreamedClipCache& cache, float time)
{
    SeekStream(streamed, cache, time);
}

void SampleStreamedClip(const StreamedClip& streamed, StreamedClipCache& cache, float* values, float time)
{
    SampleStream(streamed, cache, values, time);
}

void SampleDenseClip(const DenseClip& dense, float* values, float time)
{
    if (dense.m_FrameCount <= 0 || dense.m_CurveCount == 0)
        return;
    // Rows beyond the stored samples would be read past the array.
    if (uint64_t(dense.m_FrameCount) * dense.m_CurveCount > dense.m_SampleArray.count)
        return;
    const float u = (time - dense.m_BeginTime) * dense.m_SampleRate;
    float whole;
    const float f = std::modf(u, &whole);
    const int32_t last = dense.m_FrameCount - 1;
    auto clampFrame = [last](float n) -> int32_t
    {
        if (!(n > 0.0f))
            return 0;
        if (n > float(last))
            return last;
        return int32_t(n);
    };
    const int32_t i0 = clampFrame(whole);
    const int32_t i1 = clampFrame(whole + 1.0f);
    const float* a = dense.m_SampleArray.begin() + size_t(i0) * dense.m_CurveCount;
    const float* b = dense.m_SampleArray.begin() + size_t(i1) * dense.m_CurveCount;
    for (uint32_t k = 0; k < dense.m_CurveCount; ++k)
        values[k] = a[k] + f * (b[k] - a[k]);
}

void SampleClipCurves(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    if (output.values == nullptr)
        return;
    const uint32_t s = clip.m_StreamedClip.curveCount;
    const uint32_t d = clip.m_DenseClip.m_CurveCount;
    if (uint64_t(s) + d + uint32_t(memory.constantCount) > uint64_t(output.count))
        return;
    // The common sample: a clip of streamed curves alone at a time that
    // reads no frame (see SeekStream) is its cubics, with no call to make,
    // and so no registers of the caller's to save. Every other sample takes
    // the parts' steps, which do the same for this one.
    StreamedClipCache& cache = memory.cache;
    if (s != 0 && d == 0 && memory.constantCount == 0 && ReadsNoFrame(cache, time))
    {
        cache.cachedTime = time;
        EvaluateCubics(cache, output.values, time);
        return;
    }
    SampleClipParts(clip, time, memory, output.values);
}
