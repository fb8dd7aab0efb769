/*
 * Carries one evaluation's settings through the graph walk: PlayableGraph::EvaluateOutputs fills a
 * single PlayableFrameData and hands it to each output in turn, while ScriptFrameInfo holds the
 * smaller set that managed methods get.
 */
#pragma once
// Records handed down one evaluation of a playable graph.
#include <cstdint>

class Playable;

enum PlayableEvaluationKind : int32_t
{
    kPlayableEvaluateFrame = 0,
    kPlayableEvaluateGraphStart = 1,
    kPlayableEvaluateGraphStop = 2,
    kPlayableEvaluateImmediate = 3,
    kPlayableEvaluateDestroy = 4,
};

enum PlayState : int32_t
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1,
};

struct PlayableFrameData
{
    // A plain node that already stored this id is not advanced again in the same frame.
    uint64_t frameId = 0;
    double deltaTime = 0.0;
    double outputTime = 0.0;
    float unusedScale = 1.0f;
    uint64_t clockPosition = 0;
    uint32_t clockSampleRate = 0;
    void* userObject = nullptr;
    float effectiveWeight = 1.0f;
    float weight = 1.0f;
    float effectiveSpeed = 1.0f;
    // EvaluateOutputs starts it as paused for graph stop and destroy, playing otherwise.
    int32_t effectivePlayState = kPlayStatePlaying;
    int32_t evaluationKind = kPlayableEvaluateFrame;
    int32_t threaded = 0;
};

struct PlayableTraversalContext
{
    PlayableFrameData* frameData = nullptr;
    Playable* playable = nullptr;
    Playable* parent = nullptr;
    float weight = 1.0f;
    uint8_t topologyChanged = 0;
};

// What managed playable methods receive about the frame.
struct ScriptFrameInfo
{
    // Bit positions differ from Playable::Flags (kLooped is 4 here, 256 there), so node flags need
    // translating, not copying.
    enum Flags : uint32_t
    {
        kImmediate = 1u << 0,
        kTimeWasSet = 1u << 1,
        kLooped = 1u << 2,
        kHeldAtEnd = 1u << 3,
    };
    uint64_t frameId;
    double deltaTime;
    float weight;
    float effectiveWeight;
    float effectiveSpeed;
    uint32_t flags;
};
