#pragma once
// The plain value records of poses: four floats processed together, the
// transform of translation, rotation and scale, and the human pose with its
// goals and hands. Stored as they are in clip data; nothing here depends on
// the rest of the engine.
#include <cstdint>

struct alignas(16) float3
{
    float x = 0, y = 0, z = 0, w = 0;
};
struct alignas(16) float4
{
    float x = 0, y = 0, z = 0, w = 0;
};
struct xform
{
    float3 t;
    float4 q{0, 0, 0, 1};
    float3 s{1, 1, 1, 0};
};

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0, m_WeightR = 0;
    float3 m_HintT;
    float m_HintWeightT = 0;
};

struct HandPose
{
    xform m_GrabX;
    float m_DoFArray[20] = {};
    float m_Override = 0, m_CloseOpen = 0, m_InOut = 0, m_Grab = 0;
    // How many of the fixed array's entries the stored data holds; the
    // stored form writes this many back.
    int32_t m_DoFCount = 20;
};

struct HumanPose
{
    xform m_RootX;
    float3 m_LookAtPosition;
    float4 m_LookAtWeight;
    HumanGoal m_GoalArray[4];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[55] = {};
    float3 m_TDoFArray[8];
    // Stored entry counts of the fixed arrays above (see HandPose).
    int32_t m_GoalCount = 4;
    int32_t m_DoFCount = 55;
    int32_t m_TDoFCount = 8;
};

// Which parts of a human pose an operation takes: bit 0 the body, 1 to 55
// the muscles, 56 to 59 the goals, 60 and 61 the hands' fingers, 62 to 69
// the translations; bit b is bit b % 32 of word b / 32.
struct HumanPoseMask
{
    uint32_t word0 = 0, word1 = 0, word2 = 0;
};
