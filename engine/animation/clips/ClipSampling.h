#pragma once
// The clip sampler: one time in, one row of floats out (streamed curves
// first, then dense, then constant). A clip memory holds the mutable state of
// one evaluator of one clip (the streamed key cache moves forward with time
// and restarts on any backward step); the constant blob is never written.
#include <cstdint>

#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/memory/AnivexAllocator.h"

struct StreamedClipKey
{
    float time, c0, c1, c2, c3;
};

struct StreamedClipCache
{
    StreamedClipKey* keys = nullptr;
    int32_t curveCount = 0;
    float cachedTime = 0;
    int32_t readOffset = 0;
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
ClipMemory* CloneClipMemory(const ClipMemory& source, anivex::memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, anivex::memory::Allocator& allocator);
ClipOutput* CreateClipOutput(const Clip& clip, anivex::memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, anivex::memory::Allocator& allocator);

void SeekStreamedClip(const StreamedClip& streamed, StreamedClipCache& cache, float time);
void SampleStreamedClip(const StreamedClip& streamed, StreamedClipCache& cache, float* values, float time);
void SampleDenseClip(const DenseClip& dense, float* values, float time);
void SampleClipCurves(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
