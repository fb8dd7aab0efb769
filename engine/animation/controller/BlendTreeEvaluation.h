#pragma once
// Blend trees: from a tree constant and the current parameter values to the
// list of weighted leaf clips a state plays and the tree's blended duration.
// Plain arithmetic on the constant; the three runtime records are sized once.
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

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeArgs& args, BlendTreeResult& result,
                       BlendTreeScratch& scratch, const BlendTreeClipLengths& clips);

// Child weights of one inner node for an input (x, y).
void ComputeNodeChildWeights(const BlendTreeNodeConstant& node, BlendTreeScratch& scratch, float* childWeights, float x,
                             float y);
void ThresholdWeights(const float* thresholds, uint32_t n, float x, float* weights);
void DirectionalPairWeights(const Vector2f* positions, uint32_t n, float x, float y, float* weights);
void PolarBandWeights(const Blend2dDataConstant& data, uint32_t n, float x, float y, Vector2f* inputs, float* weights);
void CartesianBandWeights(const Blend2dDataConstant& data, uint32_t n, float x, float y, Vector2f* inputs,
                          float* weights);
