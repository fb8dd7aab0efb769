#pragma once
// Blend trees: from a tree constant and the current parameter values to the
// list of weighted leaf clips a state plays and the tree's blended duration.
// Plain arithmetic on the constant; the three runtime records are sized once.
#include <cmath>
#include <cstdint>

#include "engine/animation/controller/ControllerConstant.h"
#include "engine/animation/memory/AnivexAllocator.h"

struct BlendTreeArgs
{
    const ValueArrayConstant* parameters = nullptr;
    const ValueArray* values = nullptr;
};

struct BlendTreeLeafWeight
{
    float weight = 0;
    uint32_t clipIndex = 0;
    float reciprocalDuration = 1;
    bool mirror = false;
    float cycleOffset = 0;
    int32_t leafNumber = 0;
};

struct BlendTreeResult
{
    BlendTreeLeafWeight* entries = nullptr;
    uint32_t capacity = 0;
    float blendedDuration = 0;
};

struct BlendTreeScratch
{
    float* nodeWeights = nullptr;
    float* childWeights = nullptr;
    int32_t* childMarks = nullptr;
    Vector2f* childInputs = nullptr;
    uint32_t capacity = 0;
};

// Clip lengths by clip index (the controller's clip list): stop minus start
// time of each clip's constant, 0 for a clip without one.
struct BlendTreeClipLengths
{
    const float* lengths = nullptr;
    uint32_t count = 0;
};

BlendTreeArgs* CreateBlendTreeArgs(anivex::memory::Allocator& allocator);
void DestroyBlendTreeArgs(BlendTreeArgs* args, anivex::memory::Allocator& allocator);
BlendTreeResult* CreateBlendTreeResult(uint32_t capacity, anivex::memory::Allocator& allocator);
void DestroyBlendTreeResult(BlendTreeResult* result, anivex::memory::Allocator& allocator);
BlendTreeScratch* CreateBlendTreeScratch(uint32_t nodeCapacity, anivex::memory::Allocator& allocator);
void DestroyBlendTreeScratch(BlendTreeScratch* scratch, anivex::memory::Allocator& allocator);

// The value of a float parameter by id; false when there is none.
bool FindFloatParameter(const BlendTreeArgs& args, uint32_t id, float& value);

// The walk over a tree of more than one node; EvaluateBlendTree has reset the
// result and checked the scratch size.
void EvaluateBlendTreeNodes(const BlendTreeConstant& tree, const BlendTreeArgs& args, BlendTreeResult& result,
                            BlendTreeScratch& scratch, const BlendTreeClipLengths& clips);

// Inline: every state of every animator runs it each update, and most states
// play one clip.
inline void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeArgs& args, BlendTreeResult& result,
                              BlendTreeScratch& scratch, const BlendTreeClipLengths& clips)
{
    BlendTreeLeafWeight* entries = result.entries;
    const uint32_t capacity = result.capacity;
    for (uint32_t i = 0; i < capacity; ++i)
        entries[i].clipIndex = 0xFFFFFFFFu;
    result.blendedDuration = 0;
    const uint32_t nodes = tree.m_NodeArray.count;
    if (nodes == 0 || scratch.capacity < nodes)
    {
        result.blendedDuration = 1;
        return;
    }
    // A state of one clip, the common case: its leaf takes the whole weight
    // without the walk over node weights.
    const BlendTreeNodeConstant& first = *tree.m_NodeArray[0];
    if (nodes == 1 && first.m_ClipID != 0xFFFFFFFFu && capacity > 0)
    {
        BlendTreeLeafWeight& e = entries[0];
        e.weight = 1;
        e.clipIndex = first.m_ClipID;
        e.reciprocalDuration = first.m_Duration == 0 ? 1.0f : 1.0f / first.m_Duration;
        e.mirror = first.m_Mirror;
        e.cycleOffset = first.m_CycleOffset;
        e.leafNumber = 0;
        const float length = first.m_ClipID < clips.count ? clips.lengths[first.m_ClipID] : 0.0f;
        result.blendedDuration = std::fabs(length * first.m_Duration);
        return;
    }
    EvaluateBlendTreeNodes(tree, args, result, scratch, clips);
}

// Child weights of one inner node for an input (x, y).
void ComputeNodeChildWeights(const BlendTreeNodeConstant& node, BlendTreeScratch& scratch, float* childWeights, float x,
                             float y);
void ThresholdWeights(const float* thresholds, uint32_t n, float x, float* weights);
void DirectionalPairWeights(const Vector2f* positions, uint32_t n, float x, float y, float* weights);
void PolarBandWeights(const Blend2dDataConstant& data, uint32_t n, float x, float y, Vector2f* inputs, float* weights);
void CartesianBandWeights(const Blend2dDataConstant& data, uint32_t n, float x, float y, Vector2f* inputs,
                          float* weights);
