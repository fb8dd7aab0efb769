#pragma once
// The clip sampler: one time in, one row of floats out (streamed curves
// first, then dense, then constant). A clip memory holds the mutable state of
// one evaluator of one clip (the streamed key cache moves forward with time
// and restarts on any backward step); the constant blob is never written.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/memory/AnivexAllocator.h"

// The key each curve of a streamed clip is on, one field at a time: `stride`
// key times, then `stride` of each cubic coefficient c0..c3 (the value at d
// seconds past the key is ((c0 d + c1) d + c2) d + c3). The stride is the
// curve count: the sampler evaluates kStreamedKeyLanes curves at once while
// that many are left and the rest one at a time, so lanes past the count
// would never be read: without them a clip of ten curves keeps 200 bytes of
// keys instead of 240, and every animator's update reads that much less.
constexpr int32_t kStreamedKeyLanes = 4;
enum StreamedKeyField : int32_t
{
    kStreamedKeyTime = 0,
    kStreamedKeyC0 = 1,
    kStreamedKeyC1 = 2,
    kStreamedKeyC2 = 3,
    kStreamedKeyC3 = 4,
    kStreamedKeyFieldCount = 5,
};
inline int32_t StreamedKeyStride(int32_t curveCount)
{
    return curveCount;
}

struct StreamedClipCache
{
    float* keys = nullptr; // kStreamedKeyFieldCount * stride floats
    int32_t curveCount = 0;
    int32_t stride = 0;
    float cachedTime = 0;
    int32_t readOffset = 0;
    // The time of the frame at readOffset, the first the cache has not read,
    // or +infinity past the stream's last frame: a time from cachedTime up to
    // below it reads no frame, so the keys are those the cache holds. Below
    // any time until the cache has been seeked once.
    float nextFrameTime = -std::numeric_limits<float>::infinity();

    float& Key(int32_t field, int32_t curve) { return keys[field * stride + curve]; }
    float Key(int32_t field, int32_t curve) const { return keys[field * stride + curve]; }
};

struct ClipMemory
{
    StreamedClipCache cache;
    int32_t constantCount = 0;
};

struct ClipOutput
{
    float* values = nullptr;
    int32_t count = 0;
};

ClipMemory* CreateClipMemory(const Clip& clip, int32_t curvesToSample, anivex::memory::Allocator& allocator);
// The one block each record takes (clip memory alignment 16, output 8).
size_t ClipMemoryBytes(const Clip& clip);
size_t ClipOutputBytes(const Clip& clip);
ClipMemory* CloneClipMemory(const ClipMemory& source, anivex::memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, anivex::memory::Allocator& allocator);
ClipOutput* CreateClipOutput(const Clip& clip, anivex::memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, anivex::memory::Allocator& allocator);

void SeekStreamedClip(const StreamedClip& streamed, StreamedClipCache& cache, float time);
void SampleStreamedClip(const StreamedClip& streamed, StreamedClipCache& cache, float* values, float time);
void SampleDenseClip(const DenseClip& dense, float* values, float time);
void SampleClipCurves(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
